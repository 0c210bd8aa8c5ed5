#pragma once
// The headless tour of `panel --screenshot DIR`: drives the panel as a user
// would (the mouse at screen points; menus and modal dialogs answered
// through the platform's responder) and writes a PNG of the panel, the
// preview, each editor and dialog opened from it, the swatch's right-click
// menu and the colour picker.
#include <string>
#include "PanelApp.h"

// The pictures it writes, in order (file names inside DIR).
extern const char* const kPanelTourPictures[];
extern const int kPanelTourPictureCount;

bool RunPanelTour(PanelApp& app, const std::string& dir, std::string& error);

#pragma once
// Shared between the dialog manager and the standard controls (not installed).
#include "platform/Dialogs.h"
#include "platform/Gdi.h"

namespace nimbrel::platform::detail {

// Makes sure the dialog class and the standard control classes exist.
void RegisterStandardClasses();
// Horizontal and vertical dialog base units of a font (pixels per 4 and 8 dialog units).
void BaseUnitsOf(HFONT font, int* baseX, int* baseY);
// Sends WM_COMMAND with a notification code to a control's parent.
void NotifyParent(HWND control, WORD code);

} // namespace nimbrel::platform::detail

#pragma once
// The module's images (PNG files listed in images.txt), compiled in by
// images.cmake; the module registers them under its instance handle at
// start-up (nimbrel::platform::RegisterPngImages).
#include "platform/Resources.h"

extern const nimbrel::platform::PngImageResource nimbrelImageTable[];
extern const int nimbrelImageTableCount;

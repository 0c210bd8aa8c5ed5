#pragma once
// The two-pixel bevel of the swatch buttons and the controller strip, in the
// host colour manager's highlight (20) and shadow (16) and the stock black.
#include "platform/Gdi.h"

enum class BevelStyle { Raised, Sunken };

// Around left, top, right, bottom (right and bottom exclusive).
void DrawBevel(HDC hdc, const RECT& rect, BevelStyle style);

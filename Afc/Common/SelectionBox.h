#pragma once
// The rubber-band outline of the editors' region selection.
#include "platform/Gdi.h"

// A closed rectangle outline with the current pen: (x2, y1) to (x1, y1), to
// (x1, y2), to (x2, y2), back to (x2, y1).
void DrawSelectionBox(HDC hdc, int x1, int y1, int x2, int y2);

// The outline of `box` in XOR mode with a dash-dot pen, so that drawing the
// same box twice leaves the picture as it was.
void XorSelectionBox(HDC hdc, const RECT& box);

// The box spanned by two corners, left <= right and top <= bottom.
RECT OrderedBox(POINT a, POINT b);

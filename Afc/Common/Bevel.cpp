/*
 * Draws a two-pixel button frame with three pens. Raised uses highlight for the outer top and
 * left, black for the outer right and bottom, and shadow for the inner right and bottom. Sunken
 * uses shadow for the outer top and left and highlight for the rest.
 */
#include "Common/Bevel.h"
#include "host/Core.h"

void DrawBevel(HDC hdc, const RECT& r, BevelStyle style) {
    const bool sunken = style == BevelStyle::Sunken;
    HPEN highlight = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNSHADOW));
    HGDIOBJ black = GetStockObject(BLACK_PEN);
    HGDIOBJ old = SelectObject(hdc, sunken ? shadow : highlight);
    // Outer top and left.
    MoveToEx(hdc, r.left, r.bottom - 1, nullptr);
    LineTo(hdc, r.left, r.top);
    // Right and bottom are exclusive, so the last column and row drawn are right - 1 and bottom -
    // 1.
    LineTo(hdc, r.right - 1, r.top);
    // Outer right and bottom.
    SelectObject(hdc, sunken ? HGDIOBJ(highlight) : black);
    LineTo(hdc, r.right - 1, r.bottom - 1);
    LineTo(hdc, r.left, r.bottom - 1);
    // Inner right and bottom.
    SelectObject(hdc, sunken ? highlight : shadow);
    MoveToEx(hdc, r.right - 2, r.top + 1, nullptr);
    LineTo(hdc, r.right - 2, r.bottom - 2);
    LineTo(hdc, r.left + 1, r.bottom - 2);
    SelectObject(hdc, black);
    // The stock black pen is selected first, so neither created pen is still selected when it is
    // deleted.
    if (old != black) SelectObject(hdc, old);
    DeleteObject(highlight);
    DeleteObject(shadow);
}

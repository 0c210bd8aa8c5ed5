/*
 * Draws the outline of a rectangle with the DC's current pen. A variant draws it in XOR with a
 * temporary dash-dot pen and restores the DC afterwards. OrderedBox turns two corners into a
 * rectangle with its sides in order.
 */
#include "Common/SelectionBox.h"

void DrawSelectionBox(HDC hdc, int x1, int y1, int x2, int y2) {
    // LineTo leaves out each segment's end point, so the closing segment does not repaint the
    // start. Each pixel is drawn once, and XOR does not cancel itself there.
    MoveToEx(hdc, x2, y1, nullptr);
    LineTo(hdc, x1, y1);
    LineTo(hdc, x1, y2);
    LineTo(hdc, x2, y2);
    LineTo(hdc, x2, y1);
}

void XorSelectionBox(HDC hdc, const RECT& box) {
    HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    const int oldRop = SetROP2(hdc, R2_XORPEN);
    // Transparent mode leaves the gaps of the dashes untouched instead of filling them.
    const int oldBk = SetBkMode(hdc, TRANSPARENT);
    DrawSelectionBox(hdc, box.left, box.top, box.right, box.bottom);
    SetBkMode(hdc, oldBk);
    SetROP2(hdc, oldRop);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

RECT OrderedBox(POINT a, POINT b) {
    RECT r;
    r.left = a.x < b.x ? a.x : b.x;
    r.right = a.x < b.x ? b.x : a.x;
    r.top = a.y < b.y ? a.y : b.y;
    r.bottom = a.y < b.y ? b.y : a.y;
    return r;
}

// The colour manager and the host's 3D frame.
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Gdi.h"

COLORREF GetCustSysColor(int which) {
    // The platform answers 0 for numbers it does not know; black would not
    // do for a face.
    if (which < 0 || which > COLOR_MENUBAR) which = COLOR_BTNFACE;
    return GetSysColor(which);
}

COLORREF IColorManager::GetColor(int id) const {
    return GetCustSysColor(id);
}

IColorManager* ColorMan() {
    static IColorManager manager;
    return &manager;
}

void WhiteRect3D(HDC hdc, RECT rect, BOOL in) {
    if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
    HPEN white = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNSHADOW));
    const int right = rect.right - 1, bottom = rect.bottom - 1;
    // Top and left edges, then bottom and right (LineTo leaves out the last pixel).
    HGDIOBJ old = SelectObject(hdc, in ? shadow : white);
    MoveToEx(hdc, rect.left, bottom, nullptr);
    LineTo(hdc, rect.left, rect.top);
    LineTo(hdc, right + 1, rect.top);
    SelectObject(hdc, in ? white : shadow);
    MoveToEx(hdc, right, rect.top + 1, nullptr);
    LineTo(hdc, right, bottom);
    LineTo(hdc, rect.left, bottom);
    SelectObject(hdc, old);
    DeleteObject(white);
    DeleteObject(shadow);
}

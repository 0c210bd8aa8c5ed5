// The curve's swatch button in the client's panel: the binding, the images,
// the window procedure, the menu and the tooltip relay.
#include "AFC/CurveEditor.h"
#include "Common/Bevel.h"
#include "Common/SwatchPress.h"
#include "Common/TooltipRelay.h"
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "platform/Windows.h"

namespace {
constexpr int kSwatchWidth = 48, kSwatchHeight = 13;
constexpr int kEnabledStrip = 109, kEnabledMask = 130, kDisabledStrip = 110, kDisabledMask = 111;
enum SwatchCommand { kToggleMode = 1, kCopy = 3, kPaste = 4, kResetCurve = 6 };

// The procedure the tooltip relay stands in front of: one for every swatch
// of the process, saved when the first tooltip is switched on.
WNDPROC savedSwatchProcedure = nullptr;

AFCCtl* CurveOf(HWND w) {
    return reinterpret_cast<AFCCtl*>(GetWindowLongPtr(w, GWLP_USERDATA));
}

SwatchImages ImagesOf(const AFCCtl* c) {
    return SwatchImages{c->imgNormal, c->imgPressed, c->imgDisabled, c->imgDisabledPressed};
}

void ChooseImage(HWND w, AFCCtl* c) {
    c->imgCurrent = ImagesOf(c).Current(IsWindowEnabled(w) != FALSE, c->pressed != 0);
}

HIMAGELIST BuildStrip(int image, int mask) {
    HIMAGELIST list = ImageList_Create(kSwatchWidth, kSwatchHeight, ILC_MASK | ILC_COLOR24, 3, 0);
    HBITMAP bitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(image));
    HBITMAP maskBitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(mask));
    ImageList_Add(list, bitmap, maskBitmap);
    if (bitmap) DeleteObject(bitmap);
    if (maskBitmap) DeleteObject(maskBitmap);
    return list;
}

void DestroyStrips(AFCCtl* c) {
    if (c->himlEnabled) ImageList_Destroy(c->himlEnabled);
    if (c->himlDisabled) ImageList_Destroy(c->himlDisabled);
    c->himlEnabled = c->himlDisabled = nullptr;
}

void PaintSwatch(HDC dc, AFCCtl* c, const RECT& client) {
    if (IsRectEmpty(&client)) return;
    SetBkColor(dc, GetCustSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    DrawBevel(dc, client, c->pressed ? BevelStyle::Sunken : BevelStyle::Raised);
    if (!c->himlEnabled || !c->himlDisabled) return;
    HIMAGELIST list = c->enabled == 1 ? c->himlEnabled : c->enabled == 0 ? c->himlDisabled : nullptr;
    if (!list) return;
    const int width = client.right - client.left, height = client.bottom - client.top;
    const int x = (width + 1) / 2 - kSwatchWidth / 2, y = (height + 1) / 2 - kSwatchHeight / 2;
    ImageList_Draw(list, c->imgCurrent, dc, x, y, ILD_NORMAL);
}

void OnLButtonDown(HWND w, AFCCtl* c) {
    if (c->enabled == 0) return;
    c->pressed = 1;
    c->imgCurrent = IsWindowEnabled(w) ? c->imgPressed : c->imgDisabledPressed;
    InvalidateRect(w, nullptr, TRUE);
}

void OnLButtonUp(HWND w, AFCCtl* c) {
    if (c->enabled == 0) return;
    c->imgCurrent = IsWindowEnabled(w) ? c->imgNormal : c->imgDisabled;
    c->pressed = 0;
    InvalidateRect(w, nullptr, TRUE);
    if (c->hEditor) {
        SetForegroundWindow(c->hEditor);
        SetFocus(c->hEditor);
        return;
    }
    c->EndEdit();
    c->BeginEdit(nullptr, nullptr, nullptr, 0.0f, 1.0f, 0.0f, 1.0f);
}

UINT ShowSwatchMenu(HWND w, AFCCtl* c, POINT p) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kToggleMode, c->enabled ? "Disable" : "Enable");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kCopy, "Copy");
    AppendMenu(menu, MF_STRING | (AFCCtl::GetClipboard() ? MF_ENABLED : MF_GRAYED), kPaste, "Paste");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kResetCurve, "Reset AFC");
    ClientToScreen(w, &p);
    const UINT command =
        UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, w, nullptr));
    DestroyMenu(menu);
    return command;
}

void OnRButtonUp(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    switch (ShowSwatchMenu(w, c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
    case kToggleMode:
        // SetMode tells the panel of the new mode (0x4FF) itself.
        if (c->enabled == 1)
            c->SetMode(0);
        else if (c->enabled == 0)
            c->SetMode(1);
        NotifyPanel(c, WM_AFC_CHANGED, wp, lp);
        break;
    case kCopy:
        c->Copy();
        break;
    case kPaste:
        if (!AFCCtl::GetClipboard()) break;
        c->Paste();
        NotifyPanel(c, WM_AFC_CHANGED, wp, lp);
        break;
    case kResetCurve:
        c->Reset();
        NotifyPanel(c, WM_AFC_CHANGED, wp, lp);
        break;
    default:
        break;
    }
}

void OnEnable(HWND w, AFCCtl* c) {
    ChooseImage(w, c);
    if (c->hasController && c->controller) c->controller->SetEnabled(IsWindowEnabled(w) ? c->enabled : 0);
    InvalidateRect(w, nullptr, TRUE);
}

void OnPaint(HWND w, AFCCtl* c) {
    ChooseImage(w, c);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    PaintSwatch(dc, c, client);
    EndPaint(w, &ps);
}

LRESULT CALLBACK SwatchProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    AFCCtl* c = CurveOf(w);
    if (!c) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, c);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, c);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, c, wp, lp);
        return 0;
    case WM_ENABLE:
        OnEnable(w, c);
        return 0;
    case WM_PAINT:
        OnPaint(w, c);
        return 0;
    case WM_TOOLTIP_RELAY:
        if (c->hToolTip) SendMessage(c->hToolTip, TTM_RELAYEVENT, 0, lp);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}

LRESULT CALLBACK SwatchRelayProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    return RelayToTooltip(savedSwatchProcedure, w, message, wp, lp);
}
} // namespace

void AFCCtl::SetPaintUI(HWND w) {
    hSwatch = w;
    SetWindowLongPtr(w, GWLP_USERDATA, LONG_PTR(this));
    SetWindowLongPtr(w, GWLP_WNDPROC, LONG_PTR(SwatchProc));
    hToolTip = nullptr;
    toolTipOn = 0;
    // A second binding replaces the first one's images rather than leaking them.
    DestroyStrips(this);
    himlEnabled = BuildStrip(kEnabledStrip, kEnabledMask);
    himlDisabled = BuildStrip(kDisabledStrip, kDisabledMask);
    NBSetImage(himlEnabled, 0, 1, 2, 2, kSwatchWidth, kSwatchHeight);
    InvalidateRect(w, nullptr, TRUE);
}

void AFCCtl::NBSetImage(HIMAGELIST, int normal, int pressedImage, int disabled, int disabledPressed,
                        int width, int height) {
    imgNormal = normal;
    imgPressed = pressedImage;
    imgDisabled = disabled;
    imgDisabledPressed = disabledPressed;
    imgWidth = width;
    imgHeight = height;
}

void AFCCtl::ReleasePaintUI() {
    if (hasController && controller) controller->ReleasePaintUI();
    if (hToolTip) DestroyWindow(hToolTip);
    hToolTip = nullptr;
    DestroyStrips(this);
    EndEdit();
}

void AFCCtl::SetTooltip(BOOL on, char* text) {
    if (!hSwatch) return;
    if (hToolTip) {
        if (savedSwatchProcedure) SetWindowLongPtr(hSwatch, GWLP_WNDPROC, LONG_PTR(savedSwatchProcedure));
        RemoveWindowTool(hToolTip, hSwatch);
    }
    if (on) {
        if (!hToolTip) hToolTip = CreateTooltipWindow(hSwatch, hInstance);
        if (!savedSwatchProcedure) savedSwatchProcedure = WNDPROC(GetWindowLongPtr(hSwatch, GWLP_WNDPROC));
        SetWindowLongPtr(hSwatch, GWLP_WNDPROC, LONG_PTR(SwatchRelayProc));
        AddWindowTool(hToolTip, hSwatch, text);
    }
    toolTipOn = on;
}

void AFCCtl::DetachSwatch() {
    DestroyStrips(this);
    if (hSwatch && IsWindow(hSwatch) && CurveOf(hSwatch) == this) SetWindowLongPtr(hSwatch, GWLP_USERDATA, 0);
    hSwatch = nullptr;
}

// The curve's swatch button in the client's panel: the view's binding, its
// images, the window procedure, the menu and the tooltip relay.
#include "AFC/CurveEditor.h"
#include "AFC/CurveSwatchView.h"
#include "Common/Bevel.h"
#include "Common/ImageStrip.h"
#include "Common/PopupMenu.h"
#include "Common/WindowBinding.h"
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "host/Core.h"

namespace {
// Size of one frame in the swatch strips. Bind cuts frames of this size, and PaintSwatch centres
// one frame of it in the client area.
constexpr int kSwatchWidth = 48, kSwatchHeight = 13;
// Resource ids of the enabled and disabled bitmaps and of their masks, read by Bind through
// LoadImageStrip.
constexpr int kEnabledStrip = 109, kEnabledMask = 130, kDisabledStrip = 110, kDisabledMask = 111;
// Ids the popup menu answers for its entries. OnRButtonUp switches on them, and any other answer
// falls to its default case and does nothing.
enum SwatchCommand { kToggleMode = 1, kCopy = 3, kPaste = 4, kResetCurve = 6 };

// The procedure the tooltip relay stands in front of: one for every swatch
// of the process, saved when the first tooltip is switched on.
WNDPROC savedSwatchProcedure = nullptr;

void PaintSwatch(HDC dc, const AFCCtl& c, const CurveSwatchView& s, const RECT& client) {
    if (IsRectEmpty(&client)) return;
    SetBkColor(dc, GetCustSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    DrawBevel(dc, client, s.pressed ? BevelStyle::Sunken : BevelStyle::Raised);
    // The strips exist only from Bind until Release or destruction; without them only the bevel
    // shows.
    if (!s.himlEnabled || !s.himlDisabled) return;
    // Mode 1 draws from the enabled strip and mode 0 from the disabled one; any other mode leaves
    // just the bevel. CurrentImage then picks the frame inside that strip from the window's
    // enabled state and the press.
    HIMAGELIST list = c.enabled == 1 ? s.himlEnabled : c.enabled == 0 ? s.himlDisabled : nullptr;
    if (!list) return;
    const int width = client.right - client.left, height = client.bottom - client.top;
    // Centres the frame, with (n + 1) / 2 rounding odd sizes up. Example: a 60 by 20 client gives
    // x = 30 - 24 = 6 and y = 10 - 6 = 4, leaving 6 pixels at each side, 4 above and 3 below.
    const int x = (width + 1) / 2 - kSwatchWidth / 2, y = (height + 1) / 2 - kSwatchHeight / 2;
    ImageList_Draw(list, s.CurrentImage(), dc, x, y, ILD_NORMAL);
}

void OnLButtonDown(HWND w, AFCCtl* c, CurveSwatchView& s) {
    // A curve in mode 0 ignores the press, so its swatch never shows pressed.
    if (c->enabled == 0) return;
    s.pressed = true;
    InvalidateRect(w, nullptr, TRUE);
}

void OnLButtonUp(HWND w, AFCCtl* c, CurveSwatchView& s) {
    if (c->enabled == 0) return;
    s.pressed = false;
    InvalidateRect(w, nullptr, TRUE);
    // An editor that is already open is only brought forward and focused, and no second edit
    // begins.
    if (c->Editor() && c->Editor()->IsOpen()) {
        SetForegroundWindow(c->Editor()->Window());
        SetFocus(c->Editor()->Window());
        return;
    }
    // Any leftover edit is ended first, so BeginEdit starts with none in progress.
    c->EndEdit();
    c->BeginEdit(nullptr, nullptr, nullptr, 0.0f, 1.0f, 0.0f, 1.0f);
}

void OnRButtonUp(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    // The first entry reads Disable for any non-zero mode, and Paste is greyed while the clipboard
    // holds nothing.
    const UINT command = ShowPopupMenu(
        w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)},
        {MenuEntry{kToggleMode, c->enabled ? "Disable" : "Enable"}, kMenuSeparator, MenuEntry{kCopy, "Copy"},
         MenuEntry{kPaste, "Paste", GreyedUnless(AFCCtl::GetClipboard() != nullptr)}, kMenuSeparator,
         MenuEntry{kResetCurve, "Reset AFC"}});
    switch (command) {
    // Only modes 1 and 0 swap. Any other mode stays as it is, yet the panel still gets
    // WM_AFC_CHANGED below.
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
        // The clipboard is checked again after the menu returns; an empty one skips both the paste
        // and the notice.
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
    // While the window is enabled the controller follows the curve's mode, and while it is
    // disabled the controller gets 0; the curve's own mode is left alone. Example: mode 1 in a
    // disabled panel sends SetEnabled(0), and re-enabling sends SetEnabled(1).
    if (c->hasController && c->controller) c->controller->SetEnabled(IsWindowEnabled(w) ? c->enabled : 0);
    InvalidateRect(w, nullptr, TRUE);
}

void OnPaint(HWND w, AFCCtl* c, const CurveSwatchView& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    PaintSwatch(dc, *c, s, client);
    EndPaint(w, &ps);
}

LRESULT CALLBACK SwatchProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    AFCCtl* c = BoundObject<AFCCtl>(w);
    // Before the curve is bound, or once its swatch view is gone, the window acts as a plain
    // default window.
    if (!c || !c->Swatch()) return DefWindowProc(w, message, wp, lp);
    CurveSwatchView& s = *c->Swatch();
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, c, s);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, c, s);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, c, wp, lp);
        return 0;
    case WM_ENABLE:
        OnEnable(w, c);
        return 0;
    case WM_PAINT:
        OnPaint(w, c, s);
        return 0;
    case WM_TOOLTIP_RELAY:
        s.tooltip.Relay(lp);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}

// Takes the place of the window procedure while a tooltip is on. It passes each message through
// RelayToTooltip with the saved procedure, which every swatch shares.
LRESULT CALLBACK SwatchRelayProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    return RelayToTooltip(savedSwatchProcedure, w, message, wp, lp);
}
} // namespace

// --- The view -----------------------------------------------------------------

CurveSwatchView::~CurveSwatchView() {
    tooltip.Destroy();
    DestroyStrips();
    // Unbinding comes last, while curve_ still names the curve the binding was made with.
    UnbindWindow(hSwatch, &curve_);
    hSwatch = nullptr;
}

void CurveSwatchView::Bind(HWND w) {
    hSwatch = w;
    BindWindow(w, &curve_);
    // From here on messages reach SwatchProc, which finds the curve through the binding made just
    // before.
    SetWindowLongPtr(w, GWLP_WNDPROC, LONG_PTR(SwatchProc));
    tooltip.Forget();
    // A second binding replaces the first one's images rather than leaking them.
    DestroyStrips();
    himlEnabled = LoadImageStrip(kSwatchWidth, kSwatchHeight, 3, kEnabledStrip, kEnabledMask);
    himlDisabled = LoadImageStrip(kSwatchWidth, kSwatchHeight, 3, kDisabledStrip, kDisabledMask);
    // The image indexes return to their defaults until NBSetImage supplies new ones.
    images = SwatchImages{};
    InvalidateRect(w, nullptr, TRUE);
}

void CurveSwatchView::Release() {
    // The binding and the window procedure stay; with the strips gone the swatch paints only its
    // bevel.
    tooltip.Destroy();
    DestroyStrips();
}

void CurveSwatchView::SetTooltip(bool on, const char* text) {
    // Before Bind there is no window to attach a tooltip to, so the call does nothing.
    if (!hSwatch) return;
    tooltip.Set(hSwatch, on, text, SwatchRelayProc, savedSwatchProcedure, hInstance,
                RelayedTooltip::Repeat::Rebind);
}

void CurveSwatchView::ModeChanged(int mode) {
    InvalidateRect(hSwatch, nullptr, TRUE);
    // The panel learns which control changed from the control id in wParam, and the new mode from
    // lParam.
    SendMessage(GetParent(hSwatch), WM_AFC_MODECHANGED, WPARAM(GetDlgCtrlID(hSwatch)), LPARAM(mode));
}

void CurveSwatchView::NotifyPanel(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (!hSwatch) return;
    HWND parent = GetParent(hSwatch);
    if (parent) SendMessage(parent, message, wParam, lParam);
}

void CurveSwatchView::DestroyStrips() {
    DestroyImageStrip(himlEnabled);
    DestroyImageStrip(himlDisabled);
}

// --- The curve's swatch calls -------------------------------------------------

void AFCCtl::SetPaintUI(HWND w) {
    SwatchView().Bind(w);
}

void AFCCtl::NBSetImage(HIMAGELIST, int normal, int pressedImage, int disabled, int disabledPressed, int,
                        int) {
    // Only the four frame indexes are kept; the image list and the last two arguments are ignored.
    SwatchView().images = SwatchImages{normal, pressedImage, disabled, disabledPressed};
}

void AFCCtl::ReleasePaintUI() {
    // The controller releases first, then the swatch drops its tooltip and strips, and any open
    // edit ends last.
    if (hasController && controller) controller->ReleasePaintUI();
    if (swatch_) swatch_->Release();
    EndEdit();
}

void AFCCtl::SetTooltip(BOOL on, char* text) {
    if (swatch_) swatch_->SetTooltip(on != FALSE, text);
}

// The gradient's swatch in the client's panel: the binding, the painter
// (also used by the file dialog's preview and, column for column, by the
// track view), the window procedure, the menu and the tooltip relay.
#include <algorithm>
#include <cmath>
#include "Common/PopupMenu.h"
#include "Common/TooltipRelay.h"
#include "Common/WindowBinding.h"
#include "Controller/AFCControl.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradSwatchView.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
// Ids returned by the swatch's menu. Any other value takes OnRButtonUp's default case, which
// returns without notifying the parent.
enum SwatchCommand { kToggleMode = 1, kCopy = 3, kPaste = 4, kLoad = 6, kSave = 7, kReset = 9 };
// The track view's time axis is clamped to ticks 0 to 3000, and tick / 3000 is the gradient
// fraction. For example, tick 1500 gives 0.5.
constexpr int kTrackTicks = 3000;

// The procedure the tooltip relay stands in front of: one for every swatch
// of the process, saved when the first tooltip is switched on.
WNDPROC savedSwatchProcedure = nullptr;

void VerticalLine(HDC dc, int x, int top, int bottom, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x, top, nullptr);
    // LineTo leaves out its end point, so bottom + 1 makes the line reach bottom inclusively.
    LineTo(dc, x, bottom + 1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Checks only the keyframes at the gradient's lastTime, through KeyAnimatedAt.
bool AnyKeyAnimated(GradCtl* g) {
    for (int i = 0; i < g->count; ++i)
        if (g->keys[i] && KeyAnimatedAt(g->keys[i], g->lastTime)) return true;
    return false;
}

// Red brackets in the four corners: the gradient has a key at this time.
void DrawCornerBrackets(HDC dc, int l, int t, int r, int b) {
    // The length in pixels of each bracket's two arms.
    constexpr int n = 5;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT corners[4][3] = {
        {{l, t + n}, {l, t}, {l + n, t}},
        {{r - n, t}, {r, t}, {r, t + n}},
        {{l, b - n}, {l, b}, {l + n, b}},
        {{r - n, b}, {r, b}, {r, b - n}},
    };
    // Each three-point polyline draws one L-shaped corner.
    for (const auto& c : corners) Polyline(dc, c, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintDisabled(HDC dc, int l, int t, int r, int b) {
    // FillRect leaves out the right and bottom edges, so both are widened by one to cover the
    // inclusive box.
    RECT box{l, t, r + 1, b + 1};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    const POINT outline[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polyline(dc, outline, 5);
    SelectObject(dc, old);
}

// The swatch's box: the client rectangle with its right and bottom edges
// inclusive, so that the frame lies inside the window.
Box2 SwatchBox(HWND w) {
    RECT client;
    GetClientRect(w, &client);
    // For example, a 100 by 20 client area gives the box (0, 0, 99, 19).
    return Box2(0.0f, 0.0f, float(client.right - 1), float(client.bottom - 1));
}

void OnPaint(HWND w, GradCtl* g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // A disabled window still paints through PaintUI, which draws the grey outlined box when
    // passed 0.
    g->PaintUI(dc, SwatchBox(w), IsWindowEnabled(w) ? 1 : 0);
    EndPaint(w, &ps);
}

void OnLButtonUp(GradCtl* g) {
    if (!g->interactive) return;
    if (g->mode == GRAD_KEYLESS) {
        GradPickerCallback& cb = TheGradPicker();
        // The callback is pointed at this gradient's key 0 before the key is checked, so it keeps
        // targeting this gradient even when the check returns early.
        cb.gradient = g;
        cb.key = 0;
        cb.window = g->Swatch() ? g->Swatch()->Window() : nullptr;
        if (g->count < 1 || !g->keys[0]) return;
        // An open picker, which may have been started by another gradient, is kept and only given
        // key 0's colour. Later picks then write to this gradient.
        if (cb.picker)
            cb.picker->SetColor(PackPickerColor(g->keys[0]->color));
        else
            OpenGradPicker(g, 0, GetCOREInterface()->GetMainWindow());
        return;
    }
    // In key mode a click ends any current edit and begins a new one.
    g->EndEdit();
    g->BeginEdit(nullptr, nullptr, nullptr);
}

UINT ShowSwatchMenu(HWND w, GradCtl* g, POINT p) {
    return ShowPopupMenu(w, p,
                         {{kToggleMode, g->mode == GRAD_KEYLESS ? "Key mode" : "Keyless mode"},
                          kMenuSeparator,
                          {kCopy, "Copy"},
                          {kPaste, "Paste", GreyedUnless(GradCtl::GetClipboard() != nullptr)},
                          kMenuSeparator,
                          {kLoad, "Load"},
                          {kSave, "Save"},
                          kMenuSeparator,
                          {kReset, "Reset Gradient"}});
}

void OnRButtonUp(HWND w, GradCtl* g, LPARAM lp) {
    if (!g->interactive) return;
    switch (ShowSwatchMenu(w, g, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
    case kToggleMode:
        if (g->mode == GRAD_KEYLESS) {
            g->SetMode(GRAD_LINEAR);
            g->EndEdit();
        } else {
            g->SetMode(GRAD_KEYLESS);
        }
        break;
    case kCopy:
        g->Copy();
        return;
    case kPaste:
        // A failed paste changes nothing, so the parent is not told.
        if (!g->Paste()) return;
        g->Update(g->lastTime);
        RefreshGradDialog(g);
        break;
    case kLoad:
        g->LoadGrad();
        break;
    case kSave:
        g->SaveGrad(nullptr);
        return;
    case kReset:
        g->Reset();
        break;
    default:
        return;
    }
    // Only commands that can change the gradient reach this line. Copy and Save return earlier.
    NotifySwatchParent(g, GRAD_CHANGED_MSG, 0, 0);
}

LRESULT CALLBACK SwatchProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    GradCtl* g = BoundObject<GradCtl>(w);
    // Covers windows that are not yet bound and those already unbound by ModelClosing.
    if (!g) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_PAINT:
        OnPaint(w, g);
        return 0;
    case WM_ENABLE:
        if (g->controller) g->controller->SetEnabled(wp ? 1 : 0);
        // A repaint is needed because PaintUI draws enabled and disabled swatches differently.
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(g);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, g, lp);
        return 0;
    case WM_TOOLTIP_RELAY:
        if (g->Swatch()) g->Swatch()->Relay(lp);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}

LRESULT CALLBACK SwatchRelayProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    // Every swatch's relay forwards to the one shared saved procedure.
    return RelayToTooltip(savedSwatchProcedure, w, message, wp, lp);
}
} // namespace

// --- Shared with the dialog, the bar and the picker ---------------------------

void NotifySwatchParent(GradCtl* g, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g->Swatch()) g->Swatch()->NotifyParent(message, wParam, lParam);
}

bool KeyAnimatedAt(GradKey* k, int t) {
    IParamBlock2* pb = k->pblock;
    // Only position and colour keyframes count, and only those exactly at t; keyframes on the five
    // shaping values are ignored.
    return pb && (pb->KeyFrameAtTime(gradkey_pos, t) || pb->KeyFrameAtTime(gradkey_color, t));
}

COLORREF ColumnColor(Color c) {
    // Clamps each channel to [0, 1] and truncates: 0.5 gives 127. PackPickerColor rounds the same
    // channel to 128.
    auto channel = [](float v) { return BYTE(int(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return RGB(channel(c.r), channel(c.g), channel(c.b));
}

// --- The view -------------------------------------------------------------------

GradSwatchView::~GradSwatchView() {
    // Unbinds the window so SwatchProc finds no model for it after the view is gone.
    ModelClosing();
}

void GradSwatchView::Bind(HWND window) {
    window_ = window;
    // The model is bound before the procedure is replaced, so SwatchProc finds it from the first
    // message onward.
    BindWindow(window, &model_);
    SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(SwatchProc));
}

void GradSwatchView::Release() {
    tooltip_.Destroy();
}

void GradSwatchView::SetTooltip(bool on, const char* text) {
    if (!window_) return;
    // A second switch only unbinds the tip, as the gradient's swatch always has.
    tooltip_.Set(window_, on, text, SwatchRelayProc, savedSwatchProcedure, hInstance,
                 RelayedTooltip::Repeat::UnbindOnly);
}

void GradSwatchView::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (!window_ || !IsWindow(window_)) return;
    if (HWND parent = GetParent(window_)) SendMessage(parent, message, wParam, lParam);
}

void GradSwatchView::Repaint() {
    if (window_ && IsWindow(window_)) InvalidateRect(window_, nullptr, TRUE);
}

void GradSwatchView::ModelClosing() {
    tooltip_.Destroy();
    UnbindWindow(window_, &model_);
    // With window_ cleared, NotifyParent and Repaint do nothing.
    window_ = nullptr;
}

// --- GradCtl ------------------------------------------------------------------

void GradCtl::SetPaintUI(HWND w) {
    SwatchView().Bind(w);
    // Refreshes the cached key values at the current time before the first paint.
    Update(GetCOREInterface()->GetTime());
    InvalidateRect(w, nullptr, TRUE);
}

void GradCtl::ReleasePaintUI() {
    if (controller) controller->ReleasePaintUI();
    if (swatch_) swatch_->Release();
    EndEdit();
}

void GradCtl::PaintUI(HDC hdc, Box2 box, int enabled) {
    const int l = int(box.left), t = int(box.top), r = int(box.right), b = int(box.bottom);
    if (r < l || b < t) return;
    if (!enabled) {
        PaintDisabled(hdc, l, t, r, b);
        return;
    }
    HDC mem = CreateCompatibleDC(hdc);
    // The bitmap covers from the origin to (r, b) and is blitted at 0, 0. Because of this, the
    // area left of l and above t is copied as well.
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, r + 1, b + 1);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    const float w = float(r - l + 1);
    // The fraction for each column is (x - l) / w. For example, with l = 0 and r = 99, w is 100
    // and the columns take 0 to 0.99, so 1 itself is never drawn.
    for (int x = l; x <= r; ++x) VerticalLine(mem, x, t, b, ColumnColor(GetValue(0, float(x - l) / w)));
    WhiteRect3D(mem, RECT{l, t, r + 1, b + 1}, TRUE);
    // The brackets go over the 3D frame.
    if (AnyKeyAnimated(this)) DrawCornerBrackets(mem, l, t, r, b);
    BitBlt(hdc, 0, 0, r + 1, b + 1, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void GradCtl::SetTooltip(int on, char* text) {
    if (swatch_) swatch_->SetTooltip(on != 0, text);
}

int GradCtl::PaintTrack(HDC hdc, const RECT& rcTrack, const RECT& rcPaint, float zoom, int scroll, DWORD) {
    // A zero or negative zoom would divide by zero, so nothing is drawn.
    if (zoom <= 0.0f) return TRACK_DONE;
    for (int x = rcPaint.left; x < rcPaint.right; ++x) {
        // Rounds (x + scroll) / zoom to the nearest tick. For example, x = 10, scroll = 100 and
        // zoom = 2 give floor(55.5) = 55, so the fraction is 55 / 3000.
        const int ticks = int(std::floor(float(x) / zoom + float(scroll) / zoom + 0.5f));
        const int tick = std::clamp(ticks, 0, kTrackTicks);
        VerticalLine(hdc, x, rcTrack.top, rcTrack.bottom - 1,
                     ColumnColor(GetValue(0, float(tick) / float(kTrackTicks))));
    }
    return TRACK_DONE;
}

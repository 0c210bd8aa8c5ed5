// "SpinnerControl": two arrows over one value, dragged or clicked.
//
// The press, as a state table (events of the spinner window):
//   idle      left down on an arrow -> pressed: capture, remember the value
//                                      and the point; CC_SPINNER_BUTTONDOWN
//   pressed   move off the press row -> dragging (as below)
//   dragging  move                  -> value = start + (press y - y) * scale,
//                                      within the limits; CC_SPINNER_CHANGE
//                                      (dragging) when it changed
//   pressed   left up               -> idle: value +/- scale by the arrow;
//                                      CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP
//   dragging  left up               -> idle: CC_SPINNER_BUTTONUP
//   pressed or dragging: right down, or the capture taken away
//                                   -> idle: value = start (CC_SPINNER_CHANGE
//                                      when it differed); CC_SPINNER_BUTTONUP
//                                      with the cancel flag
#include "CustomControlsInternal.h"
#include "host/CustomControls.h"
#include "host/Core.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace nimbrel::host::detail;

namespace {

// The same name registers the class and is passed to StateOf on every state lookup.
constexpr const char* kClass = "SpinnerControl";

// None is idle; Pressed lasts until the pointer leaves the row it was pressed on; Dragging lasts
// from then until the press ends.
enum class Press { None, Pressed, Dragging };
enum class Arrow { Up, Down };

// One per spinner window: it is created on WM_NCCREATE, kept in window slot 0 and deleted on
// WM_NCDESTROY.
struct SpinnerState {
    bool isInt = false;
    float value = 0.0f;
    // The default limits span the whole float range, so an unlimited spinner clamps nothing.
    float minimum = std::numeric_limits<float>::lowest();
    float maximum = std::numeric_limits<float>::max();
    // The change per arrow click, and per pixel of vertical drag.
    float scale = 1.0f;
    // The linked field that shows the value, or null when none is linked.
    HWND edit = nullptr;
    // The press in progress.
    Press press = Press::None;
    Arrow arrow = Arrow::Up;
    // The value restored on a cancel, and the base that each drag step is computed from.
    float startValue = 0.0f;
    int pressY = 0;
};

SpinnerState* State(HWND w) {
    return StateOf<SpinnerState>(w, kClass);
}

// Rounds to the nearest whole number only for an int spinner; std::round takes halves away from
// zero, so 2.5 gives 3 and -2.5 gives -3.
float Kind(const SpinnerState& s, float v) {
    return s.isInt ? std::round(v) : v;
}

// Clamps to the limits first, then applies the int rounding.
float Limit(const SpinnerState& s, float v) {
    return Kind(s, std::clamp(v, s.minimum, s.maximum));
}

// Does nothing when no field is linked or the field's window is gone.
void ShowInEdit(HWND w) {
    SpinnerState* s = State(w);
    if (!s || !s->edit || !IsWindow(s->edit)) return;
    char text[64];
    // An int spinner's value is whole already; "%.0f" also keeps values past
    // the int range (the default limits) printable. Adding 0 turns -0 into 0.
    std::snprintf(text, sizeof text, s->isInt ? "%.0f" : "%.3f", double(s->value) + 0.0);
    SetWindowTextA(s->edit, text);
}

// Stores a value and shows it; answers whether it changed.
bool Store(HWND w, float v) {
    SpinnerState* s = State(w);
    if (!s) return false;
    // The comparison is exact; the field text is rewritten even when the value is unchanged, but
    // the window is redrawn only on a change.
    const bool changed = v != s->value;
    s->value = v;
    ShowInEdit(w);
    if (changed) InvalidateRect(w, nullptr, FALSE);
    return changed;
}

void NotifyChange(HWND w, bool dragging) {
    NotifyParent(w, CC_SPINNER_CHANGE, dragging ? TRUE : FALSE);
}

// The upper half of the client area is the up arrow and the rest is the down arrow. For a client
// height of 21, middle is 10, so up covers 0..10 and down covers 10..21.
RECT ArrowRect(HWND w, Arrow a) {
    RECT r;
    GetClientRect(w, &r);
    const int middle = (r.top + r.bottom) / 2;
    if (a == Arrow::Up)
        r.bottom = middle;
    else
        r.top = middle;
    return r;
}

void PaintArrow(HDC dc, RECT r, Arrow a, bool sunk, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, sunk ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A small triangle, centred; one pixel lower and righter while sunk.
    const int cx = (r.left + r.right) / 2 + (sunk ? 1 : 0);
    const int cy = (r.top + r.bottom) / 2 + (sunk ? 1 : 0);
    // The triangle's half width is a quarter of the width or a third of the height, whichever is
    // smaller, and at least 1. A 16x10 rect gives min(4, 3) = 3.
    const int half = std::max(1, std::min((r.right - r.left) / 4, (r.bottom - r.top) / 3));
    POINT p[3];
    if (a == Arrow::Up) {
        // With half 3, half / 2 is 1: the base sits at cy + 1 and the tip at cy - 2.
        p[0] = {cx - half, cy + half / 2};
        p[1] = {cx + half, cy + half / 2};
        p[2] = {cx, cy - half + half / 2};
    } else {
        p[0] = {cx - half, cy - half / 2};
        p[1] = {cx + half, cy - half / 2};
        p[2] = {cx, cy + half - half / 2};
    }
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // A new pen and brush are made on each paint; they are deleted only after the old objects are
    // selected back, because GDI objects are not deleted while selected.
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH brush = CreateSolidBrush(ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, p, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

LRESULT OnPaint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return 0;
    const SpinnerState* s = State(w);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    for (Arrow a : {Arrow::Up, Arrow::Down}) {
        // Only the pressed arrow is drawn sunk, both while pressed and while dragging.
        const bool sunk = s && s->press != Press::None && s->arrow == a;
        PaintArrow(dc, ArrowRect(w, a), a, sunk, enabled);
    }
    EndPaint(w, &ps);
    return 0;
}

LRESULT OnLButtonDown(HWND w, int y) {
    SpinnerState* s = State(w);
    // A second press during a press in progress is ignored.
    if (!s || s->press != Press::None) return 0;
    RECT up = ArrowRect(w, Arrow::Up);
    // A y equal to the middle row goes to the down arrow.
    s->arrow = y < up.bottom ? Arrow::Up : Arrow::Down;
    s->press = Press::Pressed;
    s->startValue = s->value;
    s->pressY = y;
    // With the capture held, moves and the release still arrive when the pointer is outside the
    // window.
    SetCapture(w);
    InvalidateRect(w, nullptr, FALSE);
    NotifyParent(w, CC_SPINNER_BUTTONDOWN, 0);
    return 0;
}

LRESULT OnMouseMove(HWND w, int y) {
    SpinnerState* s = State(w);
    if (!s || s->press == Press::None) return 0;
    // Moving along the press row does not start a drag; once Dragging, the press stays Dragging
    // even back on that row.
    if (s->press == Press::Pressed && y == s->pressY) return 0; // not a drag yet
    s->press = Press::Dragging;
    // The value is computed from the start each time, not added up. With start 5, scale 0.5, press
    // y 40 and y 30, the value is 5 + 10 * 0.5 = 10; moving below the press row lowers it.
    const float v = Limit(*s, s->startValue + float(s->pressY - y) * s->scale);
    if (Store(w, v)) NotifyChange(w, true);
    return 0;
}

void EndPress(HWND w, bool cancelled) {
    SpinnerState* s = State(w);
    if (!s || s->press == Press::None) return;
    const Press press = s->press;
    // The press is cleared before ReleaseCapture because that call sends WM_CAPTURECHANGED here,
    // and OnCaptureChanged would otherwise end the press again as a cancel.
    s->press = Press::None;
    if (GetCapture() == w) ReleaseCapture();
    InvalidateRect(w, nullptr, FALSE);
    // The state is looked up again rather than reused after ReleaseCapture, which sends
    // WM_CAPTURECHANGED before it returns.
    s = State(w);
    if (!s) return;
    if (cancelled) {
        if (Store(w, s->startValue)) NotifyChange(w, false);
    } else if (press == Press::Pressed) {
        const float step = s->arrow == Arrow::Up ? s->scale : -s->scale;
        if (Store(w, Limit(*s, s->value + step))) NotifyChange(w, false);
    }
    if (IsWindow(w)) NotifyParent(w, CC_SPINNER_BUTTONUP, cancelled ? TRUE : FALSE);
}

LRESULT OnCaptureChanged(HWND w, HWND newCapture) {
    SpinnerState* s = State(w);
    // Losing the capture to another window ends the press as a cancel.
    if (s && s->press != Press::None && newCapture != w) EndPress(w, true);
    return 0;
}

LRESULT CALLBACK SpinnerProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // Every other handler tolerates a missing state.
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new SpinnerState));
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        delete State(w);
        // The slot is zeroed so that it holds no freed pointer after the delete.
        SetWindowLongPtrA(w, 0, 0);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // the arrows cover the window
    case WM_PAINT:
        return OnPaint(w);
    case WM_ENABLE:
        // This redraws the arrows in text or gray ink to match the new state.
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    // Double clicks are routed as presses so that quick clicks each step the value.
    case WM_LBUTTONDBLCLK:
        return OnLButtonDown(w, GET_Y_LPARAM(lParam));
    case WM_MOUSEMOVE:
        return OnMouseMove(w, GET_Y_LPARAM(lParam));
    case WM_LBUTTONUP:
        EndPress(w, false);
        return 0;
    case WM_RBUTTONDOWN:
        EndPress(w, true);
        return 0;
    case WM_CAPTURECHANGED:
        return OnCaptureChanged(w, reinterpret_cast<HWND>(lParam));
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// Holds only the window handle; each call looks up the state again and falls back to 0 or FALSE
// when none is found.
class SpinnerHandle final : public ISpinnerControl {
public:
    explicit SpinnerHandle(HWND w) : w_(w) {}
    HWND GetHwnd() override { return w_; }
    float GetFVal() override {
        const SpinnerState* s = State(w_);
        return s ? s->value : 0.0f;
    }
    int GetIVal() override {
        const SpinnerState* s = State(w_);
        if (!s) return 0;
        // The value is rounded and then clamped into the int range before the cast, so the default
        // maximum of about 3.4e38 reads as INT_MAX.
        const double v = std::round(double(s->value));
        return int(
            std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }
    void SetValue(float value, int notify) override {
        SpinnerState* s = State(w_);
        // A NaN value is ignored. The notice is sent whenever notify is set, even when the value
        // did not change.
        if (!s || std::isnan(value)) return;
        Store(w_, Limit(*s, value));
        if (notify) NotifyChange(w_, false);
    }
    void SetValue(int value, int notify) override { SetValue(float(value), notify); }
    void SetLimits(float minimum, float maximum, int limitCurValue) override {
        SpinnerState* s = State(w_);
        if (!s || std::isnan(minimum) || std::isnan(maximum)) return;
        // Swapped limits are accepted, so (10, 0) stores 0..10; the current value is pulled inside
        // them only when limitCurValue is nonzero.
        s->minimum = std::min(minimum, maximum);
        s->maximum = std::max(minimum, maximum);
        if (limitCurValue) Store(w_, Limit(*s, s->value));
    }
    void SetLimits(int minimum, int maximum, int limitCurValue) override {
        SetLimits(float(minimum), float(maximum), limitCurValue);
    }
    float GetFMin() override {
        const SpinnerState* s = State(w_);
        return s ? s->minimum : 0.0f;
    }
    float GetFMax() override {
        const SpinnerState* s = State(w_);
        return s ? s->maximum : 0.0f;
    }
    void SetScale(float scale) override {
        // An infinite or NaN scale is ignored; zero or a negative scale is kept, and a negative
        // scale reverses both clicks and drags.
        if (SpinnerState* s = State(w_); s && std::isfinite(scale)) s->scale = scale;
    }
    float GetScale() override {
        const SpinnerState* s = State(w_);
        return s ? s->scale : 0.0f;
    }
    void LinkToEdit(HWND edit, EditSpinnerType type) override {
        SpinnerState* s = State(w_);
        if (!s) return;
        // An earlier, different field gets SetEditSpinner with null before the new one is linked.
        if (s->edit && s->edit != edit) SetEditSpinner(s->edit, nullptr);
        s->edit = edit;
        s->isInt = type == EDITTYPE_INT;
        // Switching to int rounds the current value at once; the limits are not applied again
        // here.
        s->value = Kind(*s, s->value);
        SetEditSpinner(edit, w_);
        ShowInEdit(w_);
    }
    void Enable(BOOL enable) override {
        if (State(w_)) EnableWindow(w_, enable);
    }
    void Disable() override { Enable(FALSE); }
    BOOL IsEnabled() override { return State(w_) ? IsWindowEnabled(w_) : FALSE; }

private:
    HWND w_;
};

} // namespace

namespace nimbrel::host::detail {

void RegisterSpinnerClass(HINSTANCE instance) {
    RegisterGlobalClass(instance, kClass, SpinnerProcedure, 0, nullptr);
}

// Takes the text of the linked field. strtod skips leading white space and trailing spaces or tabs
// are allowed, so " 3.5 " is accepted, but "12abc", empty text, out-of-range text and inf or nan
// are rejected.
void SpinnerTakeText(HWND spinner, const std::string& text) {
    SpinnerState* s = State(spinner);
    if (!s) return;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        ShowInEdit(spinner); // not a number: the field shows the value again
        return;
    }
    // The clamp is done in double before narrowing, so a finite 1e300 becomes the maximum instead
    // of a float infinity. The change notice is sent even when the value stayed the same.
    Store(spinner, Limit(*s, float(std::clamp(v, double(s->minimum), double(s->maximum)))));
    ShowInEdit(spinner); // the field shows the value as kept (limited, rounded)
    NotifyChange(spinner, false);
}

} // namespace nimbrel::host::detail

// Each call returns a new handle for the caller to free with ReleaseISpinner, or null when no
// spinner state is found for the window.
ISpinnerControl* GetISpinner(HWND window) {
    return State(window) ? new SpinnerHandle(window) : nullptr;
}

void ReleaseISpinner(ISpinnerControl* spinner) {
    delete spinner;
}

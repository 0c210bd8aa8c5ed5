/*
 * Converts between frames and client x positions across a groove inset by kMargin at each end,
 * paints that groove, and turns left-button presses and captured drags into host time changes.
 * CreateTimeSlider registers the class once, creates the window and stores the last frame, at
 * least 1, in its user data, where the conversions and the painting read it back. The thumb is
 * placed from the host's time at each paint, not from a stored position, so the invalidation in
 * GoTo redraws it at the frame just set.
 */
#include "TimeSlider.h"
#include <algorithm>
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

namespace {
constexpr const char* kClassName = "NimbrelTimeSlider";
constexpr TimeValue kTicksPerFrame = 160;
constexpr int kMargin = 8; // groove ends, so that the thumb fits at frames 0 and last
constexpr int kThumbWidth = 9;

int LastFrame(HWND w) {
    return int(GetWindowLongPtrA(w, GWLP_USERDATA));
}

int FrameAt(HWND w, int x) {
    RECT r;
    GetClientRect(w, &r);
    const int span = std::max(1, int(r.right) - 2 * kMargin);
    const int last = LastFrame(w);
    // Adding span / 2 rounds to the nearest frame: with span 200 and last 100, x = 9 gives (1 *
    // 100 + 100) / 200 = 1. An x left of the margin gives a negative frame, which the clamp turns
    // into 0.
    const int frame = ((x - kMargin) * last + span / 2) / span;
    return std::clamp(frame, 0, last);
}

int XOf(HWND w, int frame) {
    RECT r;
    GetClientRect(w, &r);
    const int span = std::max(1, int(r.right) - 2 * kMargin);
    // Integer division truncates, so a tick or the thumb may sit up to a pixel left of the exact
    // spot, e.g. span 150 and last 100 put frame 1 at 8 + 150 / 100 = 9.
    return kMargin + frame * span / std::max(1, LastFrame(w));
}

void GoTo(HWND w, int x) {
    GetCOREInterface()->SetTime(FrameAt(w, x) * kTicksPerFrame);
    InvalidateRect(w, nullptr, TRUE);
}

void OnPaint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    const int mid = r.bottom / 2;
    // The groove, sunken.
    WhiteRect3D(dc, RECT{kMargin, mid - 2, r.right - kMargin, mid + 2}, TRUE);
    // Ticks below the groove, longer every ten frames.
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // The previous pen is kept so that it is back in the DC before the shadow pen is deleted.
    HGDIOBJ old = SelectObject(dc, shadow);
    const int last = LastFrame(w);
    for (int f = 0; f <= last; f += 5) {
        const int x = XOf(w, f);
        MoveToEx(dc, x, mid + 6, nullptr);
        LineTo(dc, x, mid + (f % 10 == 0 ? 11 : 8));
    }
    SelectObject(dc, old);
    DeleteObject(shadow);
    // The thumb at the host's frame.
    const int frame = std::clamp(int(GetCOREInterface()->GetTime() / kTicksPerFrame), 0, last);
    const int x = XOf(w, frame);
    // With kThumbWidth 9 the thumb covers x - 4 through x + 4, because the right edge of a RECT is
    // exclusive.
    RECT thumb{x - kThumbWidth / 2, mid - 8, x + kThumbWidth / 2 + 1, mid + 5};
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    WhiteRect3D(dc, thumb, FALSE);
    EndPaint(w, &ps);
}

LRESULT CALLBACK SliderProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint(w);
        return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps mouse moves arriving while the button is held, even outside the window,
        // and the GetCapture check below tells such a drag from a plain hover.
        SetCapture(w);
        GoTo(w, GET_X_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == w) GoTo(w, GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == w) ReleaseCapture();
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

void RegisterSliderClass() {
    WNDCLASSA c{};
    if (GetClassInfoA(nullptr, kClassName, &c)) return;
    c.lpfnWndProc = SliderProc;
    c.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    c.lpszClassName = kClassName;
    RegisterClassA(&c);
}
} // namespace

HWND CreateTimeSlider(HWND parent, int id, int x, int y, int width, int height, int lastFrame) {
    RegisterSliderClass();
    HWND w = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                             HMENU(INT_PTR(id)), nullptr, nullptr);
    // Values below 1 are stored as 1, so that LastFrame never returns 0 for a window this function
    // made.
    if (w) SetWindowLongPtrA(w, GWLP_USERDATA, LONG_PTR(std::max(1, lastFrame)));
    return w;
}

// The track view window: a frame ruler and one track that the animatable
// paints itself.
#include "CustomControlsInternal.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "host/Reference.h"
#include "host/TrackView.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace nimbrel::host::detail;

namespace {

// Registered class name; State also passes it to StateOf to fetch a window's TrackViewState.
constexpr const char* kClass = "HostTrackView";
constexpr int kRulerHeight = 20;
// Ruler labels keep at least this many pixels apart.
constexpr int kLabelSpacing = 40;

// Per-window state, stored in extra window slot 0 between WM_NCCREATE and WM_NCDESTROY.
struct TrackViewState {
    Animatable* anim = nullptr;
    float zoom = 0.1f; // pixels per tick
    int scroll = 0;    // pixels
};

TrackViewState* State(HWND w) {
    return StateOf<TrackViewState>(w, kClass);
}

// The std::max clamps stop the rectangle from inverting: a client 15 pixels high gets bottom 22,
// equal to its top, so the track is empty.
RECT TrackRect(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    // Inside the sunken frame below the ruler.
    return RECT{c.left + 1, kRulerHeight + 2, std::max(c.left + 1, c.right - 1),
                std::max(kRulerHeight + 2, int(c.bottom) - 2)};
}

// Frames between ruler labels: 1, 2, 5, 10, 20, 50 ... so that labels keep apart.
int LabelStep(float pixelsPerFrame) {
    // Each pass doubles, turns 2 into 5, or doubles again. With 3 pixels per frame, steps 1, 2, 5
    // and 10 span 3, 6, 15 and 30 pixels, all under 40, so the step ends at 20; the million cap
    // stops the loop when pixels per frame is near zero.
    int step = 1;
    for (int k = 0; step * pixelsPerFrame < float(kLabelSpacing) && step < 1000000; ++k)
        step = (k % 3 == 0) ? step * 2 : (k % 3 == 1) ? step / 2 * 5 : step * 2;
    return step;
}

void PaintRuler(HDC dc, const RECT& client, const TrackViewState& s) {
    RECT ruler{client.left, client.top, client.right, client.top + kRulerHeight};
    FillRect(dc, &ruler, GetSysColorBrush(COLOR_WINDOW));
    const float pixelsPerFrame = s.zoom * float(GetTicksPerFrame());
    const int step = LabelStep(pixelsPerFrame);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The first label is at or left of the scrolled edge and is a multiple of step; floor keeps
    // this right for negative scroll. Scroll 130, 3 pixels per frame and step 20 give frame 40 at
    // x = -10.
    const int first = int(std::floor(float(s.scroll) / pixelsPerFrame / float(step))) * step;
    for (int frame = first;; frame += step) {
        const int x = int(std::lround(float(frame) * pixelsPerFrame)) - s.scroll;
        // The loop's only exit is the first label at or past the right edge.
        if (x >= client.right) break;
        MoveToEx(dc, x, ruler.bottom - 6, nullptr);
        LineTo(dc, x, ruler.bottom);
        const std::string label = std::to_string(frame);
        TextOutA(dc, x + 2, ruler.top + 2, label.c_str(), int(label.size()));
    }
    MoveToEx(dc, ruler.left, ruler.bottom - 1, nullptr);
    LineTo(dc, ruler.right, ruler.bottom - 1);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

LRESULT OnPaint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return 0;
    const TrackViewState* s = State(w);
    RECT client;
    GetClientRect(w, &client);
    HBRUSH face = CreateSolidBrush(GetCustSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (s) {
        PaintRuler(dc, client, *s);
        const RECT track = TrackRect(w);
        RECT paint;
        if (IntersectRect(&paint, &ps.rcPaint, &track)) {
            // Without an animatable the answer is TRACK_DORESTOFTRACK; any answer but TRACK_DONE
            // has the damaged part of the track filled with the window colour.
            const int answer =
                s->anim ? s->anim->PaintTrack(dc, track, paint, s->zoom, s->scroll, 0) : TRACK_DORESTOFTRACK;
            if (answer != TRACK_DONE) FillRect(dc, &paint, GetSysColorBrush(COLOR_WINDOW));
        }
        // The frame sits one pixel outside the track, matching TrackRect's insets.
        WhiteRect3D(dc, RECT{track.left - 1, track.top - 1, track.right + 1, track.bottom + 1}, TRUE);
    }
    EndPaint(w, &ps);
    return 0;
}

LRESULT CALLBACK TrackViewProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new TrackViewState));
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        delete State(w);
        // Zeroed after the delete so no later lookup reaches freed state.
        SetWindowLongPtrA(w, 0, 0);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // painted in full by WM_PAINT
    case WM_PAINT:
        return OnPaint(w);
    case WM_SIZE:
        // Repaints everything without erasing, since the ruler and the track follow the size.
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

HWND CreateTrackViewWindow(HWND parent, Animatable* anim, int x, int y, int width, int height) {
    RegisterGlobalClass(CustomControlsInstance(), kClass, TrackViewProcedure, CS_HREDRAW | CS_VREDRAW,
                        nullptr);
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE);
    HWND w = CreateWindowExA(0, kClass, "Track View", style, x, y, width, height, parent, nullptr,
                             CustomControlsInstance(), nullptr);
    SetTrackViewAnimatable(w, anim);
    return w;
}

void SetTrackViewAnimatable(HWND trackView, Animatable* anim) {
    if (TrackViewState* s = State(trackView)) {
        s->anim = anim;
        InvalidateRect(trackView, nullptr, FALSE);
    }
}

void SetTrackViewZoom(HWND trackView, float zoom, int scroll) {
    TrackViewState* s = State(trackView);
    // Rejects non-positive, NaN and infinite zoom, keeping the old zoom and scroll, since the
    // ruler divides by pixels per frame; scroll itself is not checked.
    if (!s || !(zoom > 0.0f) || !std::isfinite(zoom)) return;
    s->zoom = zoom;
    s->scroll = scroll;
    InvalidateRect(trackView, nullptr, FALSE);
}

RECT GetTrackViewTrackRect(HWND trackView) {
    return State(trackView) ? TrackRect(trackView) : RECT{0, 0, 0, 0};
}

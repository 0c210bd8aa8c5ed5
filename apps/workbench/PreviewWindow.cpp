/*
 * Implements the preview window as a Win32 window class whose per-window state (renderer,
 * callback, copied frame and its number) hangs off GWLP_USERDATA. CreatePreviewWindow allocates
 * that state and passes it in through the creation parameters, and WM_CREATE stores it.
 * kPreviewFrameMessage copies the newest frame out of the renderer and invalidates the window, and
 * WM_PAINT converts and blits that copy. WM_NCDESTROY frees the state.
 */
#include "PreviewWindow.h"
#include <utility>
#include <vector>
#include "platform/Gdi.h"

namespace {
constexpr const char* kClassName = "NimbrelPreview";

struct PreviewState {
    PreviewRenderer* renderer;
    std::function<void(int)> shown;
    RgbImage image;
    int number = 0;
};

PreviewState* StateOf(HWND w) {
    return reinterpret_cast<PreviewState*>(GetWindowLongPtrA(w, GWLP_USERDATA));
}

void OnFrame(HWND w, PreviewState& s) {
    int number = 0;
    // Two posted messages can find the same finished frame; comparing with the stored number skips
    // the second repaint and the second `shown` call.
    if (!s.renderer->LatestFrame(s.image, number) || number == s.number) return;
    s.number = number;
    InvalidateRect(w, nullptr, FALSE);
    if (s.shown) s.shown(number);
}

void OnPaint(HWND w, PreviewState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    if (s.image.width > 0) {
        // Bottom-up is the bitmap's default; a negative height keeps our rows top-down.
        const int stride = (3 * s.image.width + 3) & ~3;
        std::vector<BYTE> rows(std::size_t(stride) * std::size_t(s.image.height), 0);
        for (int y = 0; y < s.image.height; ++y)
            for (int x = 0; x < s.image.width; ++x) {
                const std::uint8_t* from =
                    &s.image.rgb[(std::size_t(y) * std::size_t(s.image.width) + x) * 3];
                BYTE* to = rows.data() + std::size_t(y) * std::size_t(stride) + 3 * std::size_t(x);
                // The image is stored R, G, B, but a 24-bit DIB wants B, G, R, so the first and
                // third bytes swap places.
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), s.image.width, -s.image.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        SetDIBitsToDevice(dc, 0, 0, DWORD(s.image.width), DWORD(s.image.height), 0, 0, 0,
                          UINT(s.image.height), rows.data(), &info, DIB_RGB_COLORS);
    } else {
        // Until the first frame arrives, the window shows a placeholder.
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, "Rendering...", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(w, &ps);
}

LRESULT CALLBACK PreviewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // This is null for messages that arrive before WM_CREATE stores the state and after
    // WM_NCDESTROY clears it, which is why each handler checks it.
    PreviewState* s = StateOf(w);
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        return 0;
    case kPreviewFrameMessage:
        if (s) OnFrame(w, *s);
        return 0;
    case WM_PAINT:
        if (s) {
            OnPaint(w, *s);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // the frame covers the whole client area
    case WM_CLOSE:
        // Alt+F4 on the preview: it belongs to the main window and goes with
        // it (the host keeps drawing into it until then).
        return 0;
    // This is the last message a window gets; the pointer is cleared before the delete so later
    // lookups see null, not freed memory.
    case WM_NCDESTROY:
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        delete s;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}
} // namespace

HWND CreatePreviewWindow(HWND owner, int x, int y, PreviewRenderer& renderer,
                         std::function<void(int)> shown) {
    WNDCLASSA c{};
    // The class is registered only on the first call, and later windows reuse it.
    if (!GetClassInfoA(nullptr, kClassName, &c)) {
        c.lpfnWndProc = PreviewProc;
        c.lpszClassName = kClassName;
        RegisterClassA(&c);
    }
    const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    RECT frame{0, 0, renderer.Width(), renderer.Height()};
    // Grows the rectangle from client size to outer size, so the client area matches the frame
    // exactly.
    AdjustWindowRect(&frame, style, FALSE);
    auto* state = new PreviewState{&renderer, std::move(shown), {}, 0};
    HWND w = CreateWindowExA(0, kClassName, "Preview", style, x, y, frame.right - frame.left,
                             frame.bottom - frame.top, owner, nullptr, nullptr, state);
    // On success the window owns the state and frees it at WM_NCDESTROY; on failure it is freed
    // here.
    if (!w) delete state;
    return w;
}

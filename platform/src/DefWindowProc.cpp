// The platform's default processing of messages that a window procedure
// passes on.
#include "WindowInternal.h"

#include "platform/Dialogs.h"

#include <algorithm>
#include <cstring>

using namespace nimbrel::platform::detail;

namespace {

// Stores the text a WM_SETTEXT or WM_NCCREATE carries. A null pointer, or an integer resource id
// in place of a string, leaves the window with empty text. The result is TRUE in every case.
LRESULT OnSetText(Window& w, LPARAM lParam) {
    LPCSTR text = reinterpret_cast<LPCSTR>(lParam);
    w.text = (text && !IS_INTRESOURCE(text)) ? text : "";
    return TRUE;
}

// Copies at most size - 1 characters and always ends them with a null. For example, text "Hello"
// with size 4 copies "Hel" and returns 3. A null buffer or a zero size writes nothing and returns
// 0.
LRESULT OnGetText(const Window& w, WPARAM size, LPARAM lParam) {
    LPSTR buffer = reinterpret_cast<LPSTR>(lParam);
    if (buffer == nullptr || size == 0) return 0;
    std::size_t n = std::min<std::size_t>(w.text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, w.text.data(), n);
    buffer[n] = '\0';
    return LRESULT(n);
}

// The point arrives in screen coordinates. Outside the window rectangle it is HTNOWHERE, and
// inside the client area it is HTCLIENT. Above the client area, within its width, it is HTCAPTION
// when the window has a caption. Anything else inside the window counts as border.
LRESULT OnHitTest(HWND handle, const Window& w, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT window;
    GetWindowRect(handle, &window);
    if (p.x < window.left || p.x >= window.right || p.y < window.top || p.y >= window.bottom)
        return HTNOWHERE;
    POINT client = p;
    ScreenToClient(handle, &client);
    RECT area;
    GetClientRect(handle, &area);
    if (client.x >= 0 && client.y >= 0 && client.x < area.right && client.y < area.bottom) return HTCLIENT;
    // WS_CAPTION is made of two style bits, so both must be set for the window to have a caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION && client.y < 0 && client.x >= 0 && client.x < area.right)
        return HTCAPTION;
    return HTBORDER;
}

// The wParam is the window under the cursor and the low word of lParam is its hit-test code. A
// parent's TRUE answer stops the child from setting its own cursor.
LRESULT OnSetCursor(HWND handle, const Window& w, WPARAM wParam, LPARAM lParam) {
    // The parent has the first say over its children's cursor.
    if ((w.style & WS_CHILD) && w.parent) {
        if (SendMessageA(w.parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    }
    // Only the window under the cursor shows its class cursor; a parent asked
    // on a child's behalf leaves it to the child.
    if (reinterpret_cast<HWND>(wParam) == handle && SHORT(LOWORD(DWORD_PTR(lParam))) == HTCLIENT &&
        w.windowClass->cursor) {
        SetCursor(w.windowClass->cursor);
        return TRUE;
    }
    return FALSE;
}

// The window is looked up again by handle. WM_MOVE reports the client origin, which is the window
// position plus the client offset. Each coordinate is cut to 16 bits.
void OnWindowPosChanged(HWND handle, const WINDOWPOS* pos) {
    if (pos == nullptr) return;
    WindowPtr w = FindQuiet(handle);
    if (!w) return;
    RECT in = ClientRectInWindow(*w);
    if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageA(handle, WM_MOVE, 0,
                     MAKELPARAM(WORD(w->rect.left + in.left), WORD(w->rect.top + in.top)));
    // The WM_MOVE handler may have destroyed the window, so WM_SIZE is sent only if the handle is
    // still live.
    if (!(pos->flags & SWP_NOCLIENTSIZE) && IsWindow(handle))
        SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(WORD(in.right - in.left), WORD(in.bottom - in.top)));
}

// Returns the icon that was in the slot before. Only captioned windows redraw their frame, and
// only when the icon actually changed. Any wParam other than ICON_BIG sets the small icon.
LRESULT OnSetIcon(HWND handle, Window& w, WPARAM which, LPARAM lParam) {
    HICON& slot = which == ICON_BIG ? w.iconBig : w.iconSmall;
    HICON previous = slot;
    slot = reinterpret_cast<HICON>(lParam);
    if (previous != slot && (w.style & WS_CAPTION) == WS_CAPTION)
        RedrawWindow(handle, nullptr, nullptr, RDW_FRAME);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT OnGetIcon(const Window& w, WPARAM which) {
    switch (which) {
    case ICON_BIG:
        return reinterpret_cast<LRESULT>(w.iconBig);
    case ICON_SMALL:
        return reinterpret_cast<LRESULT>(w.iconSmall);
    default: // ICON_SMALL2: the small icon, else the big one in its place
        return reinterpret_cast<LRESULT>(w.iconSmall ? w.iconSmall : w.iconBig);
    }
}

// A size change of a top-level overlapped window or of a window with a
// sizing frame is held within the window's tracking limits
// (WM_GETMINMAXINFO), as when the user sizes it.
void OnWindowPosChanging(HWND handle, const Window& w, WINDOWPOS* pos) {
    // The limits start from the defaults, and then the window may change them. The upper bound is
    // raised to the minimum when it is below it, so std::clamp always gets lo <= hi. For example,
    // min 100 and max 50 fix the width at 100.
    if (pos == nullptr || (pos->flags & SWP_NOSIZE)) return;
    const bool overlapped = !(w.style & (WS_POPUP | WS_CHILD));
    if (!overlapped && !(w.style & WS_THICKFRAME)) return;
    MINMAXINFO info = nimbrel::platform::detail::DefaultMinMaxInfo();
    SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    pos->cx = std::clamp<int>(pos->cx, info.ptMinTrackSize.x,
                              std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    pos->cy = std::clamp<int>(pos->cy, info.ptMinTrackSize.y,
                              std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
}

} // namespace

// An unknown handle gets 0 for every message.
LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        // The title is set here, so a procedure that swallows WM_NCCREATE has none.
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A null CREATESTRUCT leaves the text untouched but still allows creation.
        if (cs) OnSetText(*w, reinterpret_cast<LPARAM>(cs->lpszName));
        return TRUE;
    }
    case WM_SETTEXT:
        return OnSetText(*w, lParam);
    case WM_GETTEXT:
        return OnGetText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before it is compared with
        // SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A window procedure that passes WM_PAINT on still gets the BeginPaint and EndPaint pair,
        // with nothing drawn in between.
        BeginPaint(handle, &ps);
        EndPaint(handle, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Answers 1 only when the class background was actually painted.
        return EraseWithClassBackground(*w, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_SETICON:
        return OnSetIcon(handle, *w, wParam, lParam);
    case WM_GETICON:
        return OnGetIcon(*w, wParam);
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(handle, *w, reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(handle, reinterpret_cast<const WINDOWPOS*>(lParam));
        return 0;
    case WM_NCHITTEST:
        return OnHitTest(handle, *w, lParam);
    case WM_SETCURSOR:
        return OnSetCursor(handle, *w, wParam, lParam);
    case WM_CANCELMODE:
        if (GetCapture() == handle) ReleaseCapture();
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_CONTEXTMENU:
        // The parent's own default handling forwards the message again, so it climbs until some
        // window handles it or a non-child is reached.
        if ((w->style & WS_CHILD) && w->parent) SendMessageA(w->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL: // a child that does not scroll passes the wheel to its parent
        if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, WM_MOUSEWHEEL, wParam, lParam);
        return 0;
    case WM_GETFONT:
        // By default a window reports no font. Dialogs answer WM_GETFONT in their own default
        // processing.
        return 0;
    default:
        return 0;
    }
}

// Window geometry: frames, client areas, coordinates, moving and sizing.
#include "WindowInternal.h"

#include <algorithm>
#include <atomic>

namespace nimbrel::platform::detail {
namespace {
// Screen size in pixels, read by GetSystemMetrics and DefaultMinMaxInfo and changed only by
// SetScreenSize; it stays 1920x1080 until SetScreenSize is called.
std::atomic<int> screenWidth{1920};
std::atomic<int> screenHeight{1080};

// Frame metrics of the classic look: thin border 1, fixed frame 3, sizing
// frame 4, caption and menu bar 19, client edge 2, scroll bars 16.
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaption = 19;
constexpr int kMenu = 19;
constexpr int kEdge = 2;
constexpr int kScrollBar = 16;

// Only one frame width applies, chosen in the order sizing, then dialog, then thin border; edges
// are then added on top. For example, a style with WS_THICKFRAME and WS_CAPTION gets a frame of 4
// and a top of 4 + 19 = 23, and 42 with a menu.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu) {
    int frame = 0;
    if (style & WS_THICKFRAME) {
        frame = kSizingFrame;
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = kFixedFrame;
    } else if (style & WS_BORDER) {
        frame = kBorder;
    }
    if (exStyle & WS_EX_CLIENTEDGE) frame += kEdge;
    if (exStyle & WS_EX_STATICEDGE) frame += kBorder;
    RECT r{frame, frame, frame, frame};
    // Both bits must be set, because WS_CAPTION is WS_BORDER | WS_DLGFRAME; a lone border or
    // dialog frame gets no caption.
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
    if (hasMenu) r.top += kMenu;
    return r;
}
} // namespace

// Scroll bars take room only on the right and the bottom, so the left and top insets stay the
// frame alone.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
    RECT r = FrameInsets(style, exStyle, hasMenu);
    if (style & WS_VSCROLL) r.right += kScrollBar;
    if (style & WS_HSCROLL) r.bottom += kScrollBar;
    return r;
}

RECT ClientRectInWindow(const Window& w) {
    // Only a window that is not a child counts its menu.
    RECT in = NonClientInsets(w.style, w.exStyle, !(w.style & WS_CHILD) && w.menu != nullptr);
    LONG width = w.rect.right - w.rect.left;
    LONG height = w.rect.bottom - w.rect.top;
    // The max clamps keep the client rect from turning inverted when the window is smaller than
    // its frame. For example, a width of 6 with insets of 4 on each side gives right = max(4, 2) =
    // 4, which is zero width.
    RECT r{in.left, in.top, std::max(in.left, width - in.right), std::max(in.top, height - in.bottom)};
    return r;
}

// A window's rect is relative to its parent's client area, so the origins are summed up the parent
// chain. A parent handle that FindQuiet cannot resolve ends the chain there, and the rest is
// treated as screen coordinates.
POINT ClientOriginOnScreen(const Window& w) {
    RECT in = ClientRectInWindow(w);
    POINT p{w.rect.left + in.left, w.rect.top + in.top};
    if (w.parent) {
        if (WindowPtr parent = FindQuiet(w.parent)) {
            POINT up = ClientOriginOnScreen(*parent);
            p.x += up.x;
            p.y += up.y;
        }
    }
    return p;
}

// Visible only when every ancestor has WS_VISIBLE. Unlike ClientOriginOnScreen, an unresolvable
// parent makes the result false.
bool IsVisibleOnScreen(const Window& w) {
    if (!(w.style & WS_VISIBLE)) return false;
    if (!w.parent) return true;
    WindowPtr parent = FindQuiet(w.parent);
    return parent && IsVisibleOnScreen(*parent);
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // When IsEmpty reports the overlap empty, all four edges are zeroed so no inverted rect is
    // returned.
    if (IsEmpty(r)) r = {0, 0, 0, 0};
    return r;
}

RECT Union(const RECT& a, const RECT& b) {
    // An empty operand is ignored, so a union with an empty rect returns the other one unchanged.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace nimbrel::platform::detail

using namespace nimbrel::platform::detail;

namespace {
// Gives the outer corner of the window, not its client area, so unlike ClientOriginOnScreen it
// adds none of its own insets, only the parent's client origin.
POINT WindowOriginOnScreen(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    if (w.parent) {
        if (WindowPtr parent = FindQuiet(w.parent)) {
            POINT up = ClientOriginOnScreen(*parent);
            p.x += up.x;
            p.y += up.y;
        }
    }
    return p;
}

bool Contains(const RECT& r, POINT p) {
    // Half-open: a point on the right or bottom edge is outside.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT ScreenRect(const Window& w) {
    POINT o = WindowOriginOnScreen(w);
    return {o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// The deepest visible window under a screen point, starting at `w`. A disabled
// child takes no mouse input: the point stays with its parent.
HWND DeepestAt(const WindowPtr& w, POINT screen) {
    // The first child in `children` order that is visible and holds the point wins; later children
    // are not checked.
    for (HWND child : w->children) {
        WindowPtr c = FindQuiet(child);
        if (!c || !(c->style & WS_VISIBLE) || !Contains(ScreenRect(*c), screen)) continue;
        if (c->style & WS_DISABLED) return w->handle;
        return DeepestAt(c, screen);
    }
    return w->handle;
}
} // namespace

BOOL GetClientRect(HWND handle, RECT* rect) {
    WindowPtr w = Find(handle);
    if (!w || rect == nullptr) return FALSE;
    RECT in = ClientRectInWindow(*w);
    *rect = {0, 0, in.right - in.left, in.bottom - in.top};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    WindowPtr w = Find(handle);
    if (!w || rect == nullptr) return FALSE;
    *rect = ScreenRect(*w);
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    if (flags & SWP_NOMOVE) {
        x = w->rect.left;
        y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        width = w->rect.right - w->rect.left;
        height = w->rect.bottom - w->rect.top;
    }
    // Negative sizes are clamped to 0 before the WM_WINDOWPOSCHANGING handler sees them.
    WINDOWPOS pos{handle, insertAfter, x, y, std::max(0, width), std::max(0, height), flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may edit `pos`, and everything below applies `pos` rather than the
        // arguments. It may also destroy the window, which ends the call with FALSE.
        SendMessageA(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!IsWindow(handle)) return FALSE;
    }
    // The old state must be captured before `w->rect` changes, because sized, moved and the parent
    // repaint compare against it.
    const RECT oldRect = w->rect;
    const RECT oldClient = ClientRectInWindow(*w);
    const bool wasOnScreen = IsVisibleOnScreen(*w);
    w->rect = {pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
    const RECT newClient = ClientRectInWindow(*w);
    // Sizing is judged on the client area, not the window. Moving a window from (10,10) to (20,10)
    // at the same size gives moved true and sized false, which adds SWP_NOCLIENTSIZE below.
    const bool sized = (oldClient.right - oldClient.left) != (newClient.right - newClient.left) ||
                       (oldClient.bottom - oldClient.top) != (newClient.bottom - newClient.top);
    const bool moved = oldRect.left + oldClient.left != w->rect.left + newClient.left ||
                       oldRect.top + oldClient.top != w->rect.top + newClient.top;
    if (!(pos.flags & SWP_NOZORDER)) {
        // HWND_TOPMOST and HWND_NOTOPMOST are handled like HWND_TOP: the window is only raised.
        if (pos.hwndInsertAfter == HWND_TOP || pos.hwndInsertAfter == HWND_TOPMOST ||
            pos.hwndInsertAfter == HWND_NOTOPMOST) {
            BringToTop(*w);
        } else {
            PlaceAfter(*w, pos.hwndInsertAfter);
        }
    }
    if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    // The hide flag is applied after the show flag, so when both are set the window ends up
    // hidden.
    if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    const bool onScreen = IsVisibleOnScreen(*w);

    if (!(pos.flags & SWP_NOREDRAW)) {
        // The area the window left (or uncovered by hiding) is the parent's to repaint.
        if (wasOnScreen && w->parent && (sized || moved || !onScreen)) {
            if (WindowPtr parent = FindQuiet(w->parent)) AddToUpdate(*parent, &oldRect, true);
        }
        // The window repaints itself and all of its children when it was newly shown, moved or
        // sized.
        if (onScreen && (sized || moved || !wasOnScreen))
            RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    // These flags tell the WM_WINDOWPOSCHANGED handler whether the client size or origin actually
    // changed.
    pos.flags |= (sized ? 0 : SWP_NOCLIENTSIZE) | (moved ? 0 : SWP_NOCLIENTMOVE);
    SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // The result reports whether the window survived the WM_WINDOWPOSCHANGED handler.
    return IsWindow(handle);
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    // The z-order is kept; a repaint of FALSE suppresses all invalidation.
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    WindowPtr w = Find(handle);
    if (!w || point == nullptr) return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    // ScreenToClient subtracts this same origin, so the two calls undo each other.
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    WindowPtr w = Find(handle);
    if (!w || point == nullptr) return FALSE;
    POINT o = ClientOriginOnScreen(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    // A null handle or the desktop means screen coordinates, with origin 0,0.
    if (from && from != Desktop()) {
        WindowPtr w = Find(from);
        // An unknown handle returns 0 before any point is changed.
        if (!w) return 0;
        a = ClientOriginOnScreen(*w);
    }
    if (to && to != Desktop()) {
        WindowPtr w = Find(to);
        if (!w) return 0;
        b = ClientOriginOnScreen(*w);
    }
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The last error is cleared so that a zero result from equal origins reads as success.
    SetLastError(ERROR_SUCCESS);
    // The offset is packed as dx in the low word and dy in the high word, each cut to 16 bits.
    return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

// Grows a client rect outward into a window rect. For example, client {0,0,100,100} with a sizing
// frame and caption and no menu becomes {-4,-23,104,104}.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) return FALSE;
    // Scroll bars are not counted, as on the platform.
    RECT in = NonClientInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

HWND WindowFromPoint(POINT screen) {
    // Top-level windows are tried in TopLevelWindows order, and the first visible one holding the
    // point wins.
    for (HWND top : TopLevelWindows()) {
        WindowPtr w = FindQuiet(top);
        if (!w || !(w->style & WS_VISIBLE) || !Contains(ScreenRect(*w), screen)) continue;
        // A window that is see-through for the mouse (a tooltip) leaves the point to the one below.
        if (SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(WORD(SHORT(screen.x)), WORD(SHORT(screen.y)))) ==
            HTTRANSPARENT)
            continue;
        return DeepestAt(w, screen);
    }
    return nullptr;
}

// The point and the child rects share the parent's client coordinates. Only direct children are
// checked, and hidden or disabled ones are not skipped, unlike in DeepestAt.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
    WindowPtr p = Find(parent);
    if (!p) return nullptr;
    RECT area;
    GetClientRect(parent, &area);
    // A point outside the client area, including one on the frame, gives nullptr rather than the
    // parent.
    if (!Contains(area, client)) return nullptr;
    for (HWND child : p->children) {
        WindowPtr c = FindQuiet(child);
        if (c && Contains(c->rect, client)) return child;
    }
    return parent;
}

// The same constants drive FrameInsets, so metrics read here agree with AdjustWindowRectEx. Any
// unlisted index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return screenWidth.load();
    case SM_CYSCREEN:
        return screenHeight.load();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return kScrollBar;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizingFrame;
    case SM_CYMENU:
        return kMenu;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

namespace nimbrel::platform {
void SetScreenSize(int width, int height) {
    // Each size is clamped to at least 1. The desktop rect is then updated to match, so its
    // geometry follows the new size.
    screenWidth = std::max(1, width);
    screenHeight = std::max(1, height);
    if (WindowPtr desktop = FindQuiet(Desktop()))
        desktop->rect = {0, 0, screenWidth.load(), screenHeight.load()};
}
} // namespace nimbrel::platform

namespace nimbrel::platform::detail {
// The maximized size follows the current screen size, and the tracking limit is 12 pixels larger
// in each direction. Value-initialisation leaves ptMaxPosition at 0,0.
MINMAXINFO DefaultMinMaxInfo() {
    MINMAXINFO info{};
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    info.ptMaxSize = {width, height};
    info.ptMinTrackSize = {112, 27}; // room for a caption's buttons
    info.ptMaxTrackSize = {width + 12, height + 12};
    return info;
}
} // namespace nimbrel::platform::detail

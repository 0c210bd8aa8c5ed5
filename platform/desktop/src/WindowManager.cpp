// The layer's z-order list knows nothing of ownership, so activation raises
// the owned windows itself: a colour picker or a modeless dialog never ends
// up behind the window that owns it.
#include "WindowManager.h"

#include "platform/Embedding.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <algorithm>

#include <vector>

namespace nimbrel::platform::desktop {
namespace {

bool OwnedBy(HWND window, HWND owner) {
    for (HWND o = GetWindow(window, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
        if (o == owner) return true;
    return false;
}

bool Topmost(HWND window) {
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Raises each window of `group` (top of the z-order first) so that they keep their order.
void RaiseInOrder(const std::vector<HWND>& group) {
    for (auto it = group.rbegin(); it != group.rend(); ++it) BringWindowToTop(*it);
}

std::uint32_t PixelOf(COLORREF c) { // COLORREF 0x00BBGGRR to an image's 0x00RRGGBB
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void Fill(Image& image, RECT r, std::uint32_t pixel) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, image.width);
    r.bottom = std::min<LONG>(r.bottom, image.height);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = pixel;
}

// A raised button with a cross, as the platform draws its close box.
void DrawCloseBox(Image& image, const RECT& box) {
    const LONG w = box.right - box.left, h = box.bottom - box.top;
    Fill(image, box, PixelOf(GetSysColor(COLOR_BTNFACE)));
    Fill(image, {box.left, box.top, box.right, box.top + 1}, PixelOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    Fill(image, {box.left, box.top, box.left + 1, box.bottom}, PixelOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    Fill(image, {box.left, box.bottom - 1, box.right, box.bottom}, PixelOf(GetSysColor(COLOR_BTNSHADOW)));
    Fill(image, {box.right - 1, box.top, box.right, box.bottom}, PixelOf(GetSysColor(COLOR_BTNSHADOW)));
    const std::uint32_t ink = PixelOf(GetSysColor(COLOR_BTNTEXT));
    const LONG side = std::min(w, h) - 8;
    for (LONG i = 0; i < side; ++i) {
        const LONG x = box.left + (w - side) / 2 + i, y = box.top + (h - side) / 2 + i;
        const LONG mirrored = box.left + (w - side) / 2 + side - 1 - i;
        Fill(image, {x, y, x + 2, y + 1}, ink);
        Fill(image, {mirrored - 1, y, mirrored + 1, y + 1}, ink);
    }
}

// The sizing edges (right, bottom) of a window with a sizing frame under a
// screen point: the frame's width, and at least a few pixels, from the edge.
int SizingEdgesAt(HWND window, POINT p) {
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME)) return 0;
    RECT frame;
    GetWindowRect(window, &frame);
    if (!PtInRect(&frame, p)) return 0;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const LONG grip = std::max<LONG>(4, origin.x - frame.left);
    int edges = 0;
    if (p.x >= frame.right - grip) edges |= 1;
    if (p.y >= frame.bottom - grip) edges |= 2;
    return edges;
}

} // namespace

bool CloseBoxOf(HWND window, RECT* box) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    if ((style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION || !(style & WS_SYSMENU)) return false;
    RECT frame;
    GetWindowRect(window, &frame);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The caption band as the layer draws it: inside the frame edge, one caption high.
    const bool clientEdge = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
    const LONG edge = (origin.x - frame.left) - (clientEdge ? 2 : 0);
    const LONG band = GetSystemMetrics(SM_CYCAPTION) - 1;
    const LONG side = band - 4;
    if (side < 8) return false;
    const LONG right = frame.right - edge - 2, top = frame.top + edge + 2;
    *box = {right - side - 2, top, right, top + side};
    return true;
}

void DrawCloseBoxes(Image& screen) {
    for (HWND w : ScreenWindows()) {
        RECT box;
        if (!IsWindowVisible(w) || !CloseBoxOf(w, &box)) continue;
        const POINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        HWND under = WindowFromPoint(centre);
        if (under && GetAncestor(under, GA_ROOT) != w) continue; // another window lies on top
        DrawCloseBox(screen, box);
    }
}

void ActivateWindow(HWND window) {
    if (!IsWindow(window)) return;
    BringWindowToTop(window);
    std::vector<HWND> owned, topmost;
    for (HWND w : ScreenWindows()) {
        if (w == window) continue;
        if (Topmost(w))
            topmost.push_back(w);
        else if (OwnedBy(w, window))
            owned.push_back(w);
    }
    RaiseInOrder(owned);
    RaiseInOrder(topmost);
    SetForegroundWindow(window);
    HWND focus = GetFocus();
    if (!focus || (focus != window && !IsChild(window, focus))) SetFocus(window);
}

bool WindowManager::OnPress(POINT screen, bool leftButton) {
    HWND hit = WindowFromPoint(screen);
    if (!hit) return false;
    HWND root = GetAncestor(hit, GA_ROOT);
    if (!root || !IsWindowEnabled(root)) return false; // the owner of an open modal dialog
    // Menus and tips never take the activation (a menu's own loop handles its clicks).
    if (GetWindowLongA(root, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return false;
    if (GetForegroundWindow() != root) ActivateWindow(root);
    if (!leftButton) return false;
    RECT close;
    if (CloseBoxOf(root, &close) && PtInRect(&close, screen)) {
        CloseWindowAsUser(root);
        return true;
    }
    RECT frame;
    GetWindowRect(root, &frame);
    const int edges = SizingEdgesAt(root, screen);
    const LRESULT hitTest =
        SendMessageA(root, WM_NCHITTEST, 0, MAKELPARAM(WORD(SHORT(screen.x)), WORD(SHORT(screen.y))));
    if (edges == 0 && hitTest != HTCAPTION) return false;
    window_ = root;
    edges_ = edges;
    grab_ = {screen.x - frame.left, screen.y - frame.top};
    size_ = {frame.right - frame.left, frame.bottom - frame.top};
    return true;
}

void WindowManager::DragTo(POINT screen) {
    if (!IsWindow(window_)) {
        window_ = nullptr;
        return;
    }
    RECT frame;
    GetWindowRect(window_, &frame);
    if (edges_ == 0) {
        SetWindowPos(window_, nullptr, screen.x - grab_.x, screen.y - grab_.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The grabbed edge follows the mouse; the window's own limits hold it.
    const POINT moved{screen.x - (frame.left + grab_.x), screen.y - (frame.top + grab_.y)};
    const int width = (edges_ & kRight) ? size_.cx + moved.x : frame.right - frame.left;
    const int height = (edges_ & kBottom) ? size_.cy + moved.y : frame.bottom - frame.top;
    ResizeWindowAsUser(window_, width, height);
}

HCURSOR WindowManager::CursorAt(POINT screen) const {
    HWND hit = WindowFromPoint(screen);
    HWND root = hit ? GetAncestor(hit, GA_ROOT) : nullptr;
    const int edges = window_ ? edges_ : root && IsWindowEnabled(root) ? SizingEdgesAt(root, screen) : 0;
    switch (edges) {
    case kRight:
        return LoadCursorA(nullptr, IDC_SIZEWE);
    case kBottom:
        return LoadCursorA(nullptr, IDC_SIZENS);
    case kRight | kBottom:
        return LoadCursorA(nullptr, IDC_SIZENWSE);
    default:
        return nullptr;
    }
}

bool WindowManager::KeepOnScreen() {
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool resized = screen.cx != screen_.cx || screen.cy != screen_.cy;
    screen_ = screen;
    for (auto it = shown_.begin(); it != shown_.end();) it = IsWindow(*it) ? std::next(it) : shown_.erase(it);
    bool moved = false;
    for (HWND w : ScreenWindows()) {
        if (!IsWindowVisible(w) || (!shown_.insert(w).second && !resized)) continue;
        RECT r;
        GetWindowRect(w, &r);
        LONG dx = 0, dy = 0;
        if (r.right > screen.cx) dx = screen.cx - r.right;
        if (r.left + dx < 0) dx = -r.left;
        if (r.bottom > screen.cy) dy = screen.cy - r.bottom;
        if (r.top + dy < 0) dy = -r.top;
        if (dx == 0 && dy == 0) continue;
        SetWindowPos(w, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        moved = true;
    }
    return moved;
}

} // namespace nimbrel::platform::desktop

// The layer's z-order list knows nothing of ownership, so activation raises
// the owned windows itself: a colour picker or a modeless dialog never ends
// up behind the window that owns it.
#include "WindowManager.h"

#include "platform/Embedding.h"
#include "platform/Window.h"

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

} // namespace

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
    const LRESULT hitTest =
        SendMessageA(root, WM_NCHITTEST, 0, MAKELPARAM(WORD(SHORT(screen.x)), WORD(SHORT(screen.y))));
    if (hitTest != HTCAPTION) return false;
    RECT r;
    GetWindowRect(root, &r);
    moving_ = root;
    grab_ = {screen.x - r.left, screen.y - r.top};
    return true;
}

void WindowManager::MoveTo(POINT screen) {
    if (!IsWindow(moving_)) {
        moving_ = nullptr;
        return;
    }
    SetWindowPos(moving_, nullptr, screen.x - grab_.x, screen.y - grab_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace nimbrel::platform::desktop

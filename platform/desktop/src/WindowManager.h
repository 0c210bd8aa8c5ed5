#pragma once
// What a window manager does on the one-window screen: a press activates the
// top-level window under the mouse (raised with the windows it owns, topmost
// windows staying on top), and a drag on a caption moves the window.
#include "platform/WinTypes.h"

namespace nimbrel::platform::desktop {

// Raises `window` (a top-level window), then the windows it owns above it,
// then the topmost windows above all; makes it the foreground window and,
// unless the focus is already inside it, gives it the focus.
void ActivateWindow(HWND window);

class WindowManager {
public:
    // A button press at a screen point, before the layer hears it. Answers
    // true when it starts moving a window by its caption: the press and the
    // drag are then the window manager's, the layer hears nothing of them.
    bool OnPress(POINT screen, bool leftButton);
    bool Moving() const { return moving_ != nullptr; }
    void MoveTo(POINT screen);
    void EndMove() { moving_ = nullptr; }

private:
    HWND moving_ = nullptr;
    POINT grab_{0, 0}; // the press relative to the window's top left corner
};

} // namespace nimbrel::platform::desktop

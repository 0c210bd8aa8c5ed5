#pragma once
// What a window manager does on the one-window screen: a press activates the
// top-level window under the mouse (raised with the windows it owns, topmost
// windows staying on top), and a drag on a caption moves the window.
#include "platform/Headless.h"
#include "platform/WinTypes.h"

#include <set>

namespace nimbrel::platform::desktop {

// Raises `window` (a top-level window), then the windows it owns above it,
// then the topmost windows above all; makes it the foreground window and,
// unless the focus is already inside it, gives it the focus.
void ActivateWindow(HWND window);

// The close box the window manager adds to the caption of a top-level window
// with a system menu (the layer draws captions without one), in screen
// coordinates; false for a window without one.
bool CloseBoxOf(HWND window, RECT* box);
// Draws the close boxes of the visible windows onto the composed screen,
// where no other window covers them.
void DrawCloseBoxes(Image& screen);

class WindowManager {
public:
    // A button press at a screen point, before the layer hears it. Answers
    // true when the window manager takes it: a press on a close box (the
    // window is closed as by the user), on a caption, which starts moving the
    // window, or on the right or bottom edge of a sizing frame, which starts
    // sizing it; the layer hears nothing of the press and the drag.
    bool OnPress(POINT screen, bool leftButton);
    bool Dragging() const { return window_ != nullptr; }
    void DragTo(POINT screen);
    void EndDrag() { window_ = nullptr; }
    // The cursor the window manager shows at a point of a window's frame
    // (sizing arrows on a sizing edge), null elsewhere.
    HCURSOR CursorAt(POINT screen) const;

    // Keeps the top-level windows on the screen: a window shown for the
    // first time, and every window once the screen changed size, that reaches
    // past an edge is moved back inside (its top left corner first when it is
    // larger than the screen, so that its caption stays in reach). Answers
    // whether a window moved.
    bool KeepOnScreen();

private:
    enum Edge { kRight = 1, kBottom = 2 };
    HWND window_ = nullptr; // moved or sized
    int edges_ = 0;         // sizing: the edges that follow the mouse; 0 when moving
    POINT grab_{0, 0};      // the press relative to the window's top left corner
    SIZE size_{0, 0};       // sizing: the window's size at the press
    std::set<HWND> shown_;  // windows KeepOnScreen has seen shown
    SIZE screen_{0, 0};     // the screen size KeepOnScreen saw last
};

} // namespace nimbrel::platform::desktop

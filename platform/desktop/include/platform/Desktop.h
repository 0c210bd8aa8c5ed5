#pragma once
// The interactive backend: shows the layer's windows on a real display
// through SDL2 and feeds the user's mouse and keys back in through the same
// embedding calls the tests use. Its own library (NimbrelDesktop); the module
// never links it.
//
// One SDL window plays the whole screen: the layer's screen coordinates are
// the SDL window's pixel coordinates, so z-order, owned popups, capture and
// cursor confinement behave exactly as the layer models them, whatever window
// manager (or none, under Xvfb) runs the display.
#include "platform/Headless.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>

// The library shows only Desktop; its workings stay inside it.
#define NIMBREL_DESKTOP_API __attribute__((visibility("default")))

namespace nimbrel::platform {

struct DesktopOptions {
    const char* title = "Nimbrel Workbench"; // the SDL window's title (what xdotool searches for)
    // The screen size the layer reports; 0 for the display's usable area (a
    // laptop's screen without its panels). The user may resize the window
    // later: the layer's screen follows it.
    int width = 1600;
    int height = 1000;
    // SDL's dummy video driver: nothing is shown, everything else runs (tests without a display).
    bool headless = false;
};

class NIMBREL_DESKTOP_API Desktop {
public:
    // Opens the display and installs the interactive responder (popup menus,
    // modal dialogs, message boxes and file dialogs then run nested event
    // loops until the user ends them). Check Ok() before use. One desktop at
    // a time: a second one while the first is open is not Ok().
    explicit Desktop(const DesktopOptions& options = {});
    ~Desktop(); // restores the previous responder, closes the display
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ok() const;
    const char* Error() const; // why the display could not be opened

    // One pass of the event loop: waits up to `timeoutMs` for an event (or a
    // Wake), delivers input, posted messages and pending paints, presents the
    // screen when it changed. Answers false once the user closed the SDL
    // window, Quit was called or the program posted its quit message
    // (PostQuitMessage).
    bool Step(int timeoutMs = 16);
    // Runs `hook` at the start of every Step, the nested loops' of menus,
    // modal dialogs, message boxes and file dialogs included: a driver inside
    // the program (a random-input run) feeds its next input from there. An
    // empty hook removes it.
    void SetStepHook(std::function<void()> hook);
    // Steps until the last visible top-level window is gone or Quit; answers 0.
    int Run();
    void Quit();

    // Thread-safe: makes a waiting Step return at once (a render thread that
    // posted a message to a window calls it so that the message is delivered now).
    static void Wake();

    // The screen as last presented, read back from the display.
    Image PresentedScreen() const;

    struct Impl; // the backend's state (internal)

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace nimbrel::platform

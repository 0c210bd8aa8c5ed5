#pragma once
// The backend's state behind Desktop (not installed).
#include "Cursors.h"
#include "Display.h"
#include "InteractiveResponder.h"
#include "WindowManager.h"

#include "platform/Desktop.h"
#include "platform/Responder.h"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::platform::desktop {

// Takes the user's input first while a nested loop runs (an open popup
// menu): answers true when it consumed the event.
class EventFilter {
public:
    virtual ~EventFilter() = default;
    virtual bool Filter(const SDL_Event& event) = 0;
};

} // namespace nimbrel::platform::desktop

namespace nimbrel::platform {

struct __attribute__((visibility("hidden"))) Desktop::Impl {
    Impl() : responder(*this) {}

    bool Open(const DesktopOptions& options);
    void Close();
    bool Step(int timeoutMs);

    // One event, through the innermost filter first; a dispatcher to the handlers.
    void Handle(const SDL_Event& event);
    void KeepStateOfFiltered(const SDL_Event& event);
    void OnMouseMotion(const SDL_MouseMotionEvent& motion);
    void OnMouseButton(const SDL_MouseButtonEvent& button, bool down);
    void OnMouseWheel(const SDL_MouseWheelEvent& wheel);
    void OnKey(const SDL_KeyboardEvent& key, bool down);
    void OnTextInput(const SDL_TextInputEvent& text);
    void OnWindowEvent(const SDL_WindowEvent& window);
    void ElapseHoverWhenRested();
    void ConfineToClipRectangle();
    void PresentWhenChanged();

    desktop::Display display;
    desktop::Cursors cursors;
    desktop::WindowManager windows;
    desktop::InteractiveResponder responder;
    Responder* previousResponder = nullptr;
    std::vector<desktop::EventFilter*> filters; // innermost last
    std::function<void()> stepHook;
    std::string error;
    bool ok = false;
    bool quit = false;
    bool changed = true; // the screen may differ from what was presented
    Uint32 lastPresent = 0;
    int buttonsHeld = 0;
    Uint32 lastMotion = 0;
    bool hoverElapsed = true;
    bool confined = false; // the SDL pointer is held to `confinement`
    RECT confinement{0, 0, 0, 0};
};

} // namespace nimbrel::platform

// The event loop: SDL's events become the layer's input through the same
// embedding calls the tests use; posted messages, pending paints and the
// hover time are delivered; the composed screen is presented when it changed.
#include "DesktopInternal.h"
#include "KeyMap.h"

#include "platform/Embedding.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "platform/Window.h"

#include <mutex>

using namespace nimbrel::platform::desktop;

namespace nimbrel::platform {
namespace {

constexpr Uint32 kHoverTime = 400;   // the platform's default mouse hover time, in milliseconds
constexpr Uint32 kRefreshTime = 500; // drawing outside any message still shows within this
constexpr int kWheelNotch = 120;     // the wheel delta of one notch

// One desktop at a time (SDL's video is process-wide); Wake may come from
// any thread, so the open state sits behind a lock.
struct WakeState {
    std::mutex mutex;
    Uint32 eventType = 0; // registered once per process
    bool open = false;
};

WakeState& Waking() {
    static WakeState* state = new WakeState;
    return *state;
}

Uint32 WakeEventType() {
    WakeState& w = Waking();
    std::lock_guard lock(w.mutex);
    return w.eventType;
}

UINT MessageOf(Uint8 button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return 0;
    }
}

// Text input arrives as UTF-8; the layer's text is single-byte (Latin-1), so
// characters beyond it are dropped.
void TypeUtf8(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned codePoint = *p;
        int extra = 0;
        if (codePoint >= 0xF0) {
            codePoint &= 0x07;
            extra = 3;
        } else if (codePoint >= 0xE0) {
            codePoint &= 0x0F;
            extra = 2;
        } else if (codePoint >= 0xC0) {
            codePoint &= 0x1F;
            extra = 1;
        }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            codePoint = (codePoint << 6) | (*p & 0x3F);
        if (codePoint >= 0x20 && codePoint < 0x100 && codePoint != 0x7F) TypeCharacter(char(codePoint));
    }
}

bool AnyWindowShown() {
    for (HWND w : ScreenWindows())
        if (IsWindowVisible(w)) return true;
    return false;
}

} // namespace

bool Desktop::Impl::Open(const DesktopOptions& options) {
    WakeState& w = Waking();
    {
        std::lock_guard lock(w.mutex);
        if (w.open) {
            error = "a desktop is already open";
            return false;
        }
        w.open = true;
    }
    if (options.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"); // the first click into the window counts
    // The screen is drawn in software: the window's own framebuffer takes it
    // as it is, where an OpenGL texture would start the GL driver's threads
    // for nothing (an environment setting still overrides this).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the display could not be opened: ") + SDL_GetError();
        SDL_Quit();
        std::lock_guard lock(w.mutex);
        w.open = false;
        return false;
    }
    if (!display.Open(options.title, options.width, options.height, &error)) {
        SDL_Quit();
        std::lock_guard lock(w.mutex);
        w.open = false;
        return false;
    }
    int width = options.width, height = options.height;
    SDL_GetWindowSize(display.Window(), &width, &height);
    SetScreenSize(width, height);
    SDL_StartTextInput();
    previousResponder = SetResponder(&responder);
    {
        std::lock_guard lock(w.mutex);
        if (w.eventType == 0) w.eventType = SDL_RegisterEvents(1);
    }
    ok = true;
    return true;
}

void Desktop::Impl::Close() {
    if (!ok) return;
    ok = false;
    if (GetResponder() == &responder) SetResponder(previousResponder);
    cursors.Clear();
    SDL_CaptureMouse(SDL_FALSE);
    WakeState& w = Waking();
    {
        // No Wake pushes into SDL while it closes.
        std::lock_guard lock(w.mutex);
        w.open = false;
        display.Close();
        SDL_Quit();
    }
}

bool Desktop::Impl::Step(int timeoutMs) {
    if (!ok) return false;
    if (stepHook) stepHook();
    SDL_Event event;
    const bool got =
        timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) != 0 : SDL_PollEvent(&event) != 0;
    if (got) {
        Handle(event);
        while (ok && SDL_PollEvent(&event)) Handle(event);
    }
    if (DispatchPostedMessages() > 0) changed = true;
    MSG quitMessage;
    if (PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
    ElapseHoverWhenRested();
    if (windows.KeepOnScreen()) changed = true;
    ConfineToClipRectangle();
    PresentWhenChanged();
    cursors.Show(GetCursor());
    return !quit;
}

void Desktop::Impl::Handle(const SDL_Event& event) {
    const Uint32 wake = WakeEventType();
    if (wake != 0 && event.type == wake) {
        changed = true;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        quit = true;
        return;
    case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        return;
    default:
        break;
    }
    if (!filters.empty() && filters.back()->Filter(event)) {
        KeepStateOfFiltered(event);
        changed = true;
        return;
    }
    switch (event.type) {
    case SDL_MOUSEMOTION:
        OnMouseMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        OnMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL:
        OnMouseWheel(event.wheel);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        OnTextInput(event.text);
        break;
    default:
        return;
    }
    changed = true;
}

void Desktop::Impl::KeepStateOfFiltered(const SDL_Event& event) {
    // A release taken by a nested loop still lets go of the key or button
    // (and of SDL's capture), as it does on the platform.
    if (event.type == SDL_MOUSEBUTTONUP) {
        buttonsHeld &= ~SDL_BUTTON(event.button.button);
        const int vk = event.button.button == SDL_BUTTON_LEFT    ? VK_LBUTTON
                       : event.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
                                                                 : VK_MBUTTON;
        SetKeyDown(vk, false);
        if (buttonsHeld == 0) SDL_CaptureMouse(SDL_FALSE);
    } else if (event.type == SDL_KEYUP) {
        if (const int vk = VirtualKeyOf(event.key.keysym.sym)) SetKeyDown(vk, false);
    }
}

void Desktop::Impl::OnMouseMotion(const SDL_MouseMotionEvent& motion) {
    const POINT p{motion.x, motion.y};
    lastMotion = SDL_GetTicks();
    hoverElapsed = false;
    if (windows.Dragging()) {
        windows.DragTo(p);
        return;
    }
    // Over the desktop or a window's frame the layer sets no cursor: the
    // window manager's shows there (the arrow, or sizing arrows on a sizing edge).
    if (!SendMouseInput(WM_MOUSEMOVE, p) && !GetCapture()) {
        const HCURSOR frameCursor = windows.CursorAt(p);
        SetCursor(frameCursor ? frameCursor : LoadCursorA(nullptr, IDC_ARROW));
    }
}

void Desktop::Impl::OnMouseButton(const SDL_MouseButtonEvent& button, bool down) {
    const UINT message = MessageOf(button.button, down);
    if (message == 0) return;
    const POINT p{button.x, button.y};
    hoverElapsed = true; // a press ends the rest
    if (down) {
        buttonsHeld |= SDL_BUTTON(button.button);
        SDL_CaptureMouse(SDL_TRUE); // the drag goes on outside the window, as capture does on the platform
        if (!windows.OnPress(p, button.button == SDL_BUTTON_LEFT)) SendMouseInput(message, p);
    } else {
        buttonsHeld &= ~SDL_BUTTON(button.button);
        if (windows.Dragging() && button.button == SDL_BUTTON_LEFT)
            windows.EndDrag();
        else
            SendMouseInput(message, p);
        if (buttonsHeld == 0) SDL_CaptureMouse(SDL_FALSE);
    }
}

void Desktop::Impl::OnMouseWheel(const SDL_MouseWheelEvent& wheel) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    const int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (notches != 0) SendMouseWheel(notches * kWheelNotch, POINT{x, y});
}

void Desktop::Impl::OnKey(const SDL_KeyboardEvent& key, bool down) {
    if (down && key.keysym.sym == SDLK_F4 && (key.keysym.mod & KMOD_ALT)) {
        // Alt+F4 closes the active window, as the platform's window manager does.
        HWND active = GetForegroundWindow();
        if (!active && GetFocus()) active = GetAncestor(GetFocus(), GA_ROOT);
        if (active && IsWindowEnabled(active)) CloseWindowAsUser(active);
        return;
    }
    const int vk = VirtualKeyOf(key.keysym.sym);
    if (vk == 0) return;
    // Printable keys make their text through text input, in the user's own layout.
    const KeyCharacters characters =
        MakesTextInput(key.keysym.sym, key.keysym.mod) ? KeyCharacters::None : KeyCharacters::Translate;
    HoldKey(vk, down, characters);
}

void Desktop::Impl::OnTextInput(const SDL_TextInputEvent& text) {
    TypeUtf8(text.text);
}

void Desktop::Impl::OnWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SetScreenSize(window.data1, window.data2);
        changed = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        changed = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        quit = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        // Keys let go elsewhere never come back up here: no modifier stays held.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            if (GetKeyState(vk) < 0) HoldKey(vk, false);
        SDL_Event lost{};
        lost.type = SDL_WINDOWEVENT;
        lost.window = window;
        if (!filters.empty()) filters.back()->Filter(lost); // an open menu closes
        break;
    }
    default:
        break;
    }
}

void Desktop::Impl::ElapseHoverWhenRested() {
    if (hoverElapsed || buttonsHeld != 0 || SDL_GetTicks() - lastMotion < kHoverTime) return;
    hoverElapsed = true;
    ElapseHoverTime();
    if (DispatchPostedMessages() > 0) changed = true;
}

void Desktop::Impl::ConfineToClipRectangle() {
    // The real pointer stays where ClipCursor holds the layer's (none: the whole screen).
    RECT clip{0, 0, 0, 0};
    GetClipCursor(&clip);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool whole = clip.left <= screen.left && clip.top <= screen.top && clip.right >= screen.right &&
                       clip.bottom >= screen.bottom;
    if (whole == !confined && (whole || EqualRect(&clip, &confinement))) return;
    confined = !whole;
    confinement = clip;
    if (whole) {
        SDL_SetWindowMouseRect(display.Window(), nullptr);
        return;
    }
    const SDL_Rect area{int(clip.left), int(clip.top), int(clip.right - clip.left),
                        int(clip.bottom - clip.top)};
    SDL_SetWindowMouseRect(display.Window(), &area);
}

void Desktop::Impl::PresentWhenChanged() {
    if (PaintPendingWindows() > 0) changed = true;
    const Uint32 now = SDL_GetTicks();
    if (!changed && now - lastPresent < kRefreshTime) return;
    Image screen = RenderScreen();
    DrawCloseBoxes(screen);
    display.Present(screen);
    changed = false;
    lastPresent = now;
}

Desktop::Desktop(const DesktopOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->Open(options);
}

Desktop::~Desktop() {
    impl_->Close();
}

bool Desktop::Ok() const {
    return impl_->ok;
}

const char* Desktop::Error() const {
    return impl_->error.c_str();
}

bool Desktop::Step(int timeoutMs) {
    return impl_->Step(timeoutMs);
}

void Desktop::SetStepHook(std::function<void()> hook) {
    impl_->stepHook = std::move(hook);
}

int Desktop::Run() {
    while (impl_->Step(16))
        if (!AnyWindowShown()) break;
    return 0;
}

void Desktop::Quit() {
    impl_->quit = true;
    Wake();
}

void Desktop::Wake() {
    WakeState& w = Waking();
    std::lock_guard lock(w.mutex);
    if (!w.open || w.eventType == 0) return;
    SDL_Event event{};
    event.type = w.eventType;
    SDL_PushEvent(&event);
}

Image Desktop::PresentedScreen() const {
    return impl_->display.ReadBack();
}

} // namespace nimbrel::platform

// Mouse capture, the cursor and its confinement, keyboard focus and key state,
// and the embedding side that feeds input in.
#include "ResourcesInternal.h"
#include "WindowInternal.h"

#include "platform/Embedding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

using namespace nimbrel::platform::detail;

namespace {

// Key state byte per virtual key: 0x80 down, 0x01 toggled.
std::array<std::atomic<unsigned char>, 256> keys{};

// Process-wide input state reached only through State(); the fields besides packedPosition are
// plain members that the input calls below read and write directly.
struct InputState {
    // The window that gets every mouse message whatever the position; SetCapture sets it, and
    // ReleaseCapture or ForgetWindowInInput clears it.
    HWND capture = nullptr;
    // Always a root window, because SetForegroundWindow stores GetAncestor(GA_ROOT);
    // GetForegroundWindow drops it once the window is gone.
    HWND foreground = nullptr;
    // Reported by GetMessageTime and set by NoteMessage for each input sent in.
    DWORD messageTime = 0;
    // Screen position reported by GetMessagePos, set together with messageTime.
    POINT messagePosition{0, 0};
    HWND focus = nullptr;
    // Only stored and swapped: SetCursor returns the old value and GetCursor reads it back.
    HCURSOR cursor = nullptr;
    // The cursor position, readable from any thread (PostMessage stamps it).
    std::atomic<std::uint64_t> packedPosition{0};
    // The low 32 bits are x and the high 32 bits are y; going through uint32_t keeps negative
    // values, so x = -1, stored as 0xFFFFFFFF, comes back as -1.
    POINT Position() const {
        std::uint64_t v = packedPosition.load();
        return {LONG(std::uint32_t(v)), LONG(std::uint32_t(v >> 32))};
    }
    // Both coordinates go into one 64-bit store, so a reader on another thread never gets the x of
    // one position with the y of another.
    void SetPosition(POINT p) {
        packedPosition.store(std::uint64_t(std::uint32_t(p.x)) | (std::uint64_t(std::uint32_t(p.y)) << 32));
    }
    // While set, Confine bounds the cursor by clip instead of the screen; ClipCursor keeps clip
    // normalised, on screen and at least one pixel in size.
    bool clipped = false;
    RECT clip{0, 0, 0, 0};
    // The last button press, for telling a double click from two presses.
    struct Press {
        UINT message = 0; // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN; 0 after a double click
        HWND window = nullptr;
        DWORD time = 0;
        POINT point{0, 0};
    } lastPress;
};

// A function-local static, built on first use.
InputState& State() {
    static InputState state;
    return state;
}

// Cache of shared system cursors keyed by instance and "#id"; next is the handle value for the
// next new entry and moves on by 2 each time.
struct Cursors {
    std::mutex mutex;
    std::map<std::pair<HINSTANCE, std::string>, HCURSOR> loaded;
    ULONG_PTR next = 0x00010003;
};

Cursors& TheCursors() {
    // Allocated and never deleted, so it stays valid even if called during static destruction.
    static Cursors* cursors = new Cursors;
    return *cursors;
}

// The primary screen's size, with its origin at 0,0.
RECT ScreenArea() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The cursor never leaves the screen nor the confinement rectangle, whose
// right and bottom edges are exclusive.
POINT Confine(POINT p) {
    const InputState& s = State();
    RECT area = s.clipped ? s.clip : ScreenArea();
    // The max keeps the upper bound at or above the lower one for an empty area, where std::clamp
    // would otherwise get hi < lo; on an 800x600 area, x = 900 becomes 799.
    p.x = std::clamp(p.x, area.left, std::max(area.left, area.right - 1));
    p.y = std::clamp(p.y, area.top, std::max(area.top, area.bottom - 1));
    return p;
}

bool Down(int vk) {
    // Masking to 0..255 keeps any int within the table, so 0x141 reads the slot for 0x41.
    return (keys[std::size_t(vk & 0xFF)].load() & 0x80) != 0;
}

// The toggle bit flips only on an up-to-down change, so auto-repeated downs leave it alone: the
// first down gives 0x81, another down stays 0x81, up gives 0x01, and the next down gives 0x80.
void SetDown(int vk, bool down) {
    auto& k = keys[std::size_t(vk & 0xFF)];
    unsigned char old = k.load();
    unsigned char toggle = old & 0x01;
    if (down && !(old & 0x80)) toggle ^= 0x01;
    k.store(static_cast<unsigned char>((down ? 0x80 : 0) | toggle));
}

// True only for the listed integer ids; LoadCursorA refuses every other id when it is given no
// instance.
bool SystemCursorId(ULONG_PTR id) {
    switch (id) {
    case 32512:
    case 32513:
    case 32514:
    case 32515:
    case 32516:
    case 32642:
    case 32643:
    case 32644:
    case 32645:
    case 32646:
    case 32648:
    case 32649:
    case 32650:
    case 32651:
        return true;
    default:
        return false;
    }
}

bool InputBlocked(HWND handle) {
    // Walks from the window up through its parents until FindQuiet gives no window; a single
    // disabled ancestor blocks input to the whole subtree.
    for (WindowPtr w = FindQuiet(handle); w; w = FindQuiet(w->parent)) {
        if (w->style & WS_DISABLED) return true;
    }
    return false;
}

// Built from the key table as it stands; SendMouseInput updates the button first, so a button-down
// message reports its own button and a button-up message does not.
WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (Down(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (Down(VK_SHIFT)) flags |= MK_SHIFT;
    if (Down(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// Taken at static initialisation; RealMilliseconds counts from here, so the clock starts near
// zero.
const auto startTime = std::chrono::steady_clock::now();

// The clock behind GetTickCount: real time plus what AdvanceTime added, or,
// while fixed, a time that only AdvanceTime moves.
struct Clock {
    // While true, GetTickCount returns fixedNow and ignores real time.
    std::atomic<bool> fixed{false};
    // Milliseconds added to real time; it can go negative after UseFixedClock(false).
    std::atomic<std::int64_t> offset{0};
    std::atomic<DWORD> fixedNow{0};
};
Clock& TheClock() {
    static Clock clock;
    return clock;
}
std::int64_t RealMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime)
        .count();
}

std::atomic<UINT> doubleClickTime{500}; // the platform's default, in milliseconds

// A second press of the same button on the same window, within the
// double-click time and inside the double-click rectangle centred on the
// first press, is a double click for windows whose class asks for them; a
// third press starts again.
UINT ClassifyPress(UINT message, HWND target, POINT screen) {
    // Example: with a 500 ms double-click time and SM_CXDOUBLECLK and SM_CYDOUBLECLK of 4, a left
    // press at (100,100) at t = 1000 and another at (102,101) at t = 1300 on the same window gives
    // WM_LBUTTONDBLCLK.
    InputState::Press& last = State().lastPress;
    const DWORD now = GetTickCount();
    // now - last.time is unsigned DWORD subtraction, so the interval stays right when the tick
    // count wraps.
    const bool again = last.message == message && last.window == target &&
                       now - last.time <= doubleClickTime.load() &&
                       std::abs(screen.x - last.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(screen.y - last.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    const bool wantsDoubleClicks = (GetClassLongPtrA(target, GCL_STYLE) & CS_DBLCLKS) != 0;
    if (again && wantsDoubleClicks) {
        // Clearing the message means the next press cannot match, so a third press counts as a new
        // first press.
        last.message = 0;
        // Each button's double-click message sits the same distance above its down message, so one
        // offset serves the left, right and middle buttons.
        return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
    }
    // Any press that is not turned into a double click, including one on a class without
    // CS_DBLCLKS, becomes the new first press.
    last = {message, target, now, screen};
    return message;
}

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

} // namespace

namespace nimbrel::platform::detail {
// The state is cleared before each message is sent, so a handler that calls GetCapture or GetFocus
// no longer sees itself; the foreground slot is cleared without a message.
void ForgetWindowInInput(HWND handle) {
    InputState& s = State();
    if (s.capture == handle) {
        s.capture = nullptr;
        SendMessageA(handle, WM_CAPTURECHANGED, 0, 0);
    }
    if (s.focus == handle) {
        s.focus = nullptr;
        SendMessageA(handle, WM_KILLFOCUS, 0, 0);
    }
    if (s.foreground == handle) s.foreground = nullptr;
}

void NoteMessage(DWORD time, POINT screen) {
    State().messageTime = time;
    State().messagePosition = screen;
}
} // namespace nimbrel::platform::detail

// An unknown window leaves capture alone and gives null; asking again for the current holder
// returns it without a message, and the old holder learns of the new one through lParam once
// capture has already moved.
HWND SetCapture(HWND handle) {
    if (!Find(handle)) return nullptr;
    InputState& s = State();
    HWND previous = s.capture;
    if (previous == handle) return previous;
    s.capture = handle;
    if (previous && IsWindow(previous))
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

// Succeeds even when nothing held capture, and then sends no message.
BOOL ReleaseCapture() {
    InputState& s = State();
    HWND previous = s.capture;
    s.capture = nullptr;
    if (previous && IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return State().capture;
}

// Null lifts confinement; otherwise the corners are sorted so swapped ones still work, and the
// rectangle is cut to the screen.
BOOL ClipCursor(const RECT* rect) {
    InputState& s = State();
    if (rect == nullptr) {
        s.clipped = false;
    } else {
        RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
               std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
        RECT screen = ScreenArea();
        RECT inside = Intersect(r, screen);
        // Example: on an 800x600 screen, (900,700,1000,800) does not meet the screen, so clip
        // becomes (799,599,800,600) and the cursor is pinned at (799,599).
        s.clip = IsEmpty(inside) ? RECT{std::clamp(r.left, screen.left, screen.right - 1),
                                        std::clamp(r.top, screen.top, screen.bottom - 1), 0, 0}
                                 : inside;
        if (IsEmpty(inside)) { // a degenerate rectangle pins the cursor to one point
            s.clip.right = s.clip.left + 1;
            s.clip.bottom = s.clip.top + 1;
        }
        s.clipped = true;
    }
    // Moves the cursor into the new area at once rather than at the next movement.
    s.SetPosition(Confine(s.Position()));
    return TRUE;
}

// Reports the whole screen when no confinement is set.
BOOL GetClipCursor(RECT* rect) {
    if (rect == nullptr) return FALSE;
    const InputState& s = State();
    *rect = s.clipped ? s.clip : ScreenArea();
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    *point = State().Position();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // A point outside the allowed area lands on its nearest edge rather than being refused.
    State().SetPosition(Confine(POINT{x, y}));
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A module's own cursors come from its resources.
    if (instance != nullptr) return LoadImageHandle(instance, ImageKind::Cursor, name);
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    // IS_INTRESOURCE tells an integer id from a string pointer, so a string name without an
    // instance is refused.
    if (!(IS_INTRESOURCE(name) && SystemCursorId(id))) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::string key = "#" + std::to_string(id);
    Cursors& c = TheCursors();
    std::lock_guard lock(c.mutex);
    // try_emplace inserts a null placeholder only on the first request for this key; the handle is
    // then assigned under the same lock.
    auto [it, added] = c.loaded.try_emplace({instance, key}, nullptr);
    if (added) {
        it->second = reinterpret_cast<HCURSOR>(c.next);
        c.next += 2;
    }
    return it->second; // the same resource always gives the same shared cursor
}

HCURSOR SetCursor(HCURSOR cursor) {
    return std::exchange(State().cursor, cursor);
}
HCURSOR GetCursor() {
    return State().cursor;
}
// Cursors are shared cache entries, so destroying one releases nothing and always reports success.
BOOL DestroyCursor(HCURSOR) {
    return TRUE;
}

// Null clears focus. WM_KILLFOCUS goes to the old window before the state changes, and the new
// window is checked again afterwards because that handler may destroy it; in that case the stored
// focus is left as it was and the old window is returned.
HWND SetFocus(HWND handle) {
    InputState& s = State();
    HWND previous = s.focus;
    if (handle != nullptr && !Find(handle)) return nullptr;
    if (previous == handle) return previous;
    if (previous && IsWindow(previous)) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    }
    if (handle != nullptr && !IsWindow(handle)) return previous;
    s.focus = handle;
    if (handle) SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

LONG GetMessageTime() {
    return LONG(State().messageTime);
}

DWORD GetMessagePos() {
    POINT p = State().messagePosition;
    // Each coordinate is cut to a signed 16-bit word, x low and y high, so x = -5 becomes 0xFFFB.
    return DWORD(MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y))));
}

BOOL BringWindowToTop(HWND handle) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    BringToTop(*w);
    return TRUE;
}

BOOL SetForegroundWindow(HWND handle) {
    if (!Find(handle)) return FALSE;
    // Focus and foreground differ: a child handle makes its top-level window the foreground window
    // and brings that window up.
    HWND root = GetAncestor(handle, GA_ROOT);
    BringWindowToTop(root);
    State().foreground = root;
    return TRUE;
}

HWND GetForegroundWindow() {
    HWND foreground = State().foreground;
    return IsWindow(foreground) ? foreground : nullptr;
}

// Active and foreground are the same slot here.
HWND SetActiveWindow(HWND handle) {
    HWND previous = GetForegroundWindow();
    if (!SetForegroundWindow(handle)) return nullptr;
    return previous;
}

HWND GetActiveWindow() {
    return GetForegroundWindow();
}

HWND GetFocus() {
    HWND focus = State().focus;
    return IsWindow(focus) ? focus : nullptr;
}

SHORT GetKeyState(int virtualKey) {
    unsigned char k = keys[std::size_t(virtualKey & 0xFF)].load();
    // Down sets the high bits, so the SHORT is negative; down and toggled gives 0xFF81, that is
    // -127.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    // Reports only whether the key is down, never the toggle bit.
    return static_cast<SHORT>(Down(virtualKey) ? 0x8000 : 0);
}

DWORD GetTickCount() {
    const Clock& c = TheClock();
    return c.fixed.load() ? c.fixedNow.load() : DWORD(RealMilliseconds() + c.offset.load());
}

UINT GetDoubleClickTime() {
    return doubleClickTime.load();
}

BOOL SetDoubleClickTime(UINT milliseconds) {
    // Zero restores the 500 ms default.
    doubleClickTime = milliseconds == 0 ? 500 : milliseconds;
    return TRUE;
}

namespace nimbrel::platform {

// The side-neutral key stays down while either side is down: after LSHIFT down, RSHIFT down and
// LSHIFT up, VK_SHIFT is still down, and its toggle flips only when the first side goes down.
void SetKeyDown(int virtualKey, bool down) {
    SetDown(virtualKey, down);
    auto combine = [](int combined, int left, int right) { SetDown(combined, Down(left) || Down(right)); };
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        combine(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        combine(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        break;
    case VK_LMENU:
    case VK_RMENU:
        combine(VK_MENU, VK_LMENU, VK_RMENU);
        break;
    default:
        break;
    }
}

// Clears the toggle bits as well, and forgets the last press so the next press cannot pair with an
// old one; capture, focus and the clock are left alone.
void ResetInputState() {
    for (auto& k : keys) k.store(0);
    State().lastPress = {};
}

// Freezing takes the current reading; unfreezing sets the offset so that real time carries on from
// the frozen value: frozen at 5000 and advanced by 200, with 8000 real milliseconds, the offset
// becomes -2800 and GetTickCount still reads 5200.
void UseFixedClock(bool fixed) {
    Clock& c = TheClock();
    if (fixed == c.fixed.load()) return;
    if (fixed) {
        c.fixedNow = GetTickCount();
        c.fixed = true;
    } else {
        c.offset = std::int64_t(c.fixedNow.load()) - RealMilliseconds(); // time goes on from where it stood
        c.fixed = false;
    }
}

void AdvanceTime(DWORD milliseconds) {
    Clock& c = TheClock();
    if (c.fixed.load())
        c.fixedNow += milliseconds;
    else
        c.offset += milliseconds;
}

// The position is confined and recorded, and button state updated, before any target is chosen, so
// even input that reaches no window moves the cursor and changes GetKeyState.
HWND SendMouseInput(UINT message, POINT screenPoint) {
    InputState& s = State();
    const POINT position = Confine(screenPoint);
    s.SetPosition(position);
    NoteMessage(GetTickCount(), position);
    NoteMousePosition(position);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetDown(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetDown(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        SetDown(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetDown(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        SetDown(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        SetDown(VK_MBUTTON, false);
        break;
    default:
        break;
    }
    // A capturing window gets every message with no hit test and no WM_SETCURSOR, even outside its
    // client area.
    HWND target = IsWindow(s.capture) ? s.capture : nullptr;
    const bool captured = target != nullptr;
    if (!captured) {
        target = WindowFromPoint(position);
        if (!target || InputBlocked(target)) return nullptr;
        POINT client = position;
        ScreenToClient(target, &client);
        RECT area;
        GetClientRect(target, &area);
        if (client.x < area.left || client.x >= area.right || client.y < area.top || client.y >= area.bottom)
            return nullptr; // the frame takes no client mouse messages
        // The hit-test code is always HTCLIENT since points outside the client area were dropped;
        // the window is checked again because the handler may destroy it.
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(WORD(HTCLIENT), WORD(message)));
        if (!IsWindow(target)) return nullptr;
    }
    // Only down messages are classified; a double-click message passed in by the caller is sent
    // unchanged.
    if (IsButtonDown(message)) message = ClassifyPress(message, target, position);
    POINT client = position;
    ScreenToClient(target, &client);
    // Client coordinates can be negative for a captured window and are cut to 16 bits each.
    SendMessageA(target, message, MouseKeyFlags(), MAKELPARAM(WORD(SHORT(client.x)), WORD(SHORT(client.y))));
    return target;
}

// The wheel goes to the focus window first and falls back to the window under the point only
// without focus; lParam carries screen coordinates, not client ones.
HWND SendMouseWheel(int delta, POINT screenPoint) {
    InputState& s = State();
    const POINT position = Confine(screenPoint);
    s.SetPosition(position);
    NoteMessage(GetTickCount(), position);
    NoteMousePosition(position);
    HWND target = GetFocus();
    if (!target) {
        target = WindowFromPoint(position);
        if (!target || InputBlocked(target)) return nullptr;
    }
    const WPARAM wParam = MAKEWPARAM(WORD(MouseKeyFlags()), WORD(SHORT(delta)));
    SendMessageA(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(WORD(SHORT(position.x)), WORD(SHORT(position.y))));
    return target;
}

// wasDown is read before the update so bit 30 shows the previous state; the key table changes even
// with no focus window. Example: a second WM_KEYDOWN while held gives lParam 0x40000001, and
// WM_KEYUP gives 0xC0000001.
HWND SendKeyInput(UINT message, int virtualKey) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool wasDown = Down(virtualKey);
    SetKeyDown(virtualKey, down);
    NoteMessage(GetTickCount(), State().Position());
    HWND target = GetFocus();
    if (!target) return nullptr;
    // Repeat count 1; bit 30 the previous state, bit 31 set on release.
    LPARAM flags = 1 | (wasDown ? (LPARAM(1) << 30) : 0) | (down ? 0 : (LPARAM(1) << 31));
    SendMessageA(target, message, WPARAM(virtualKey), flags);
    return target;
}

} // namespace nimbrel::platform

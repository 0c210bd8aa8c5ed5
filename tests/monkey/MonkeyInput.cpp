/*
 * Turns random draws into mouse, key, wheel and text events and pushes them into SDL's queue,
 * aimed at whatever visible windows the layer reports. Next makes one gesture: it advances the
 * fixed clock, may answer a file dialog, and otherwise picks a point with PickPoint and rolls for
 * the kind of gesture. Every choice draws from random_, so the same seed gives the same gestures
 * as long as the same windows come up. Protect should be called before Next or WindDown, because
 * until then the guards for the main window and the preview do nothing. Record keeps the latest
 * gestures under a mutex so another thread can read them with Recent.
 */
#include "MonkeyInput.h"
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <vector>
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Window.h"

using namespace nimbrel::platform;

namespace {
// Record drops the oldest entry once more than 40 are kept.
constexpr std::size_t kRecentGestures = 40;
// Any top-level window that has a child with this control id is treated as a file dialog.
constexpr int kFileNameBox = 1152; // the file dialog's name box

// Falls back to the class name when the title is empty; titles longer than 95 characters are cut.
std::string TitleOf(HWND w) {
    char title[96] = "";
    GetWindowTextA(w, title, sizeof title);
    char className[64] = "";
    GetClassNameA(w, className, sizeof className);
    return std::string(title[0] ? title : className);
}

std::vector<HWND> VisibleTopLevel() {
    std::vector<HWND> windows;
    for (HWND w : ScreenWindows())
        if (IsWindowVisible(w)) windows.push_back(w);
    return windows;
}

// The callback gets the vector through LPARAM and adds each visible child it is given.
std::vector<HWND> VisibleChildren(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM l) {
            if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        LPARAM(&children));
    return children;
}

std::string At(POINT p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Keys a person presses in editors, lists, spinners and dialogs.
constexpr int kKeys[] = {SDLK_a,      SDLK_c,        SDLK_v,   SDLK_x,         SDLK_z,      SDLK_0,
                         SDLK_1,      SDLK_5,        SDLK_9,   SDLK_PERIOD,    SDLK_MINUS,  SDLK_SPACE,
                         SDLK_RETURN, SDLK_ESCAPE,   SDLK_TAB, SDLK_BACKSPACE, SDLK_DELETE, SDLK_INSERT,
                         SDLK_LEFT,   SDLK_RIGHT,    SDLK_UP,  SDLK_DOWN,      SDLK_HOME,   SDLK_END,
                         SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_F1,  SDLK_F2,        SDLK_F4,     SDLK_F10};
// Text as the keyboard types it: numbers, signs, letters, a Latin-1 letter.
constexpr const char* kTexts[] = {"0",   "1",   "0.5", "-3",    "1e9", "99999", ".",   "-",
                                  "abc", "x y", "é",   "1e-40", "nan", "inf",   "12.", ","};
} // namespace

MonkeyInput::MonkeyInput(std::uint64_t seed, std::string tempDir)
    : random_(seed), tempDir_(std::move(tempDir)) {}

// Returns a copy made under the lock, so the reader never sees the deque while Record is changing
// it.
std::deque<std::string> MonkeyInput::Recent() const {
    std::lock_guard lock(recentMutex_);
    return recent_;
}

void MonkeyInput::Record(const std::string& what) {
    std::lock_guard lock(recentMutex_);
    // The number is the gesture count when the entry is recorded; WindDown entries count too.
    recent_.push_back("#" + std::to_string(count_) + " " + what);
    if (recent_.size() > kRecentGestures) recent_.pop_front();
}

// Returns false when no main window is protected or it has been destroyed; otherwise it tests a 40
// by 40 pixel square at the window's top right corner.
bool MonkeyInput::OnProtectedCloseBox(POINT p) const {
    if (!protected_ || !IsWindow(protected_)) return false;
    RECT r;
    GetWindowRect(protected_, &r);
    // The close box sits at the caption's right end; keep clear of the whole corner.
    return p.x >= r.right - 40 && p.x < r.right && p.y >= r.top && p.y < r.top + 40;
}

// Draws until a point is on the screen and off the protected close box. In 85 of 100 rolls, when
// any window is visible, it aims at a window; otherwise it keeps a random point on the screen.
POINT MonkeyInput::PickPoint(std::string& where) {
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (;;) {
        POINT p{LONG(random_() % std::uint64_t(width)), LONG(random_() % std::uint64_t(height))};
        where = "screen";
        const std::vector<HWND> windows = VisibleTopLevel();
        const unsigned roll = unsigned(random_() % 100);
        if (roll < 85 && !windows.empty()) {
            // Mostly the topmost windows (dialogs and editors come up on top).
            const std::size_t index = random_() % 2 ? 0 : random_() % windows.size();
            HWND target = windows[index];
            const std::vector<HWND> children = VisibleChildren(target);
            // Two thirds of the time the point goes to a visible child instead of the window
            // itself.
            if (!children.empty() && random_() % 3 != 0) target = children[random_() % children.size()];
            RECT r;
            GetWindowRect(target, &r);
            if (r.right > r.left && r.bottom > r.top) {
                // Now and then along a control's bottom edge, where markers sit
                // (the gradient bar's keys).
                if (target != windows[index] && random_() % 4 == 0) r.top = std::max(r.top, r.bottom - 8);
                p = {r.left + LONG(random_() % std::uint64_t(r.right - r.left)),
                     r.top + LONG(random_() % std::uint64_t(r.bottom - r.top))};
                where = "'" + TitleOf(target) + "'";
            }
        }
        // Windows may reach past the screen's edges, so a point inside one can still be off-screen
        // and is drawn again.
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height && !OnProtectedCloseBox(p)) return p;
    }
}

void MonkeyInput::Move(POINT p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    SDL_PushEvent(&e);
}

void MonkeyInput::Button(POINT p, std::uint8_t button, bool down, std::uint8_t clicks) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = p.x;
    e.button.y = p.y;
    SDL_PushEvent(&e);
}

void MonkeyInput::Key(int sdlKey, bool down, std::uint16_t modifiers) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sdlKey;
    e.key.keysym.mod = modifiers;
    SDL_PushEvent(&e);
}

void MonkeyInput::Text(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts the text to fit SDL's fixed text buffer.
    SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
    SDL_PushEvent(&e);
}

// A key with the modifiers held around it, and its text where X makes one.
void MonkeyInput::TypeKey(std::uint16_t modifiers, std::string& what) {
    // Modifiers go down in the order Shift, Ctrl, Alt, each press carrying the state built up so
    // far; they come up in the same order. For Ctrl+Alt, Ctrl goes down with Ctrl set, Alt goes
    // down with both set, and the key carries both.
    int key = kKeys[random_() % (sizeof kKeys / sizeof kKeys[0])];
    // Alt+F4 on the main window would end the program.
    if (key == SDLK_F4 && (modifiers & KMOD_ALT) && GetForegroundWindow() == protected_) key = SDLK_F2;
    struct Modifier {
        std::uint16_t flag;
        int key;
    } const held[] = {{KMOD_LSHIFT, SDLK_LSHIFT}, {KMOD_LCTRL, SDLK_LCTRL}, {KMOD_LALT, SDLK_LALT}};
    std::uint16_t state = 0;
    for (const Modifier& m : held)
        if (modifiers & m.flag) {
            state |= m.flag;
            Key(m.key, true, state);
        }
    Key(key, true, state);
    // Keys whose codes are printable ASCII, such as letters, digits and space, also send text
    // unless Ctrl or Alt is held; Return and Delete fall outside 32..126. With Shift held, 'a'
    // (97) becomes 'A' (65).
    const bool printable = key >= 32 && key < 127;
    if (printable && !(state & (KMOD_LCTRL | KMOD_LALT))) {
        char text[2] = {char(key), 0};
        if ((state & KMOD_LSHIFT) && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 32);
        Text(text);
    }
    Key(key, false, state);
    for (const Modifier& m : held)
        if (modifiers & m.flag) {
            state &= std::uint16_t(~m.flag);
            Key(m.key, false, state);
        }
    what = std::string("key ") + SDL_GetKeyName(key) + ((modifiers & KMOD_LSHIFT) ? " +Shift" : "") +
           ((modifiers & KMOD_LCTRL) ? " +Ctrl" : "") + ((modifiers & KMOD_LALT) ? " +Alt" : "");
}

// A file dialog on the screen is answered now and then: Cancel (Escape) or a
// file in the temporary folder, typed into the name box with Enter.
bool MonkeyInput::AnswerFileDialog() {
    // A random draw happens only for windows that have the name box, so the number of draws
    // depends on how many file dialogs are open. Each such dialog is answered one time in four:
    // Escape or a file name, half and half.
    for (HWND w : VisibleTopLevel()) {
        HWND name = GetDlgItem(w, kFileNameBox);
        if (!name || random_() % 4 != 0) continue;
        if (random_() % 2) {
            Key(SDLK_ESCAPE, true, 0);
            Key(SDLK_ESCAPE, false, 0);
            Record("file dialog '" + TitleOf(w) + "': Escape");
            return true;
        }
        static constexpr const char* kNames[] = {"monkey.nbsc", "monkey.ini", "monkey.vrd", "missing.nbsc"};
        // The file is one of four fixed names inside the run's temporary folder.
        const std::string path = tempDir_ + "/" + kNames[random_() % 4];
        SetWindowTextA(name, path.c_str()); // as typed: the box's text is what Open reads
        SetFocus(name);
        Key(SDLK_RETURN, true, 0);
        Key(SDLK_RETURN, false, 0);
        Record("file dialog '" + TitleOf(w) + "': " + path + " Enter");
        return true;
    }
    return false;
}

void MonkeyInput::Next() {
    ++count_;
    // Moves the clock forward 20 to 619 ms, so two clicks in a row sometimes fall inside the
    // double-click time and sometimes do not.
    AdvanceTime(DWORD(20 + random_() % 600)); // past the double-click time now and then
    if (AnswerFileDialog()) return;
    std::string where;
    const POINT p = PickPoint(where);
    const std::string at = " at " + At(p) + " on " + where;
    // The roll splits as follows: 0–17 move, 18–39 click (left, right or middle), 40–47 double
    // click, 48–61 drag, 62–69 wheel, 70–89 key, 90–99 text.
    const unsigned roll = unsigned(random_() % 100);
    if (roll < 18) {
        Move(p);
        Record("move" + at);
    } else if (roll < 40) {
        // Within clicks, left takes 16 rolls, right 5 and middle 1.
        const std::uint8_t button = roll < 34   ? SDL_BUTTON_LEFT
                                    : roll < 39 ? SDL_BUTTON_RIGHT
                                                : SDL_BUTTON_MIDDLE;
        Move(p);
        Button(p, button, true);
        Button(p, button, false);
        Record(std::string(button == SDL_BUTTON_LEFT    ? "click"
                           : button == SDL_BUTTON_RIGHT ? "right click"
                                                        : "middle click") +
               at);
    } else if (roll < 48) {
        // Two press/release pairs at one point with click counts 1 and then 2, with no clock
        // advance between them.
        Move(p);
        Button(p, SDL_BUTTON_LEFT, true, 1);
        Button(p, SDL_BUTTON_LEFT, false, 1);
        Button(p, SDL_BUTTON_LEFT, true, 2);
        Button(p, SDL_BUTTON_LEFT, false, 2);
        Record("double click" + at);
    } else if (roll < 62) {
        // A drag in a few steps to a point near by or anywhere; now and then
        // cancelled with the right button before the left lets go.
        std::string toWhere;
        POINT to = random_() % 2 ? PickPoint(toWhere)
                                 : POINT{p.x + LONG(random_() % 121) - 60, p.y + LONG(random_() % 121) - 60};
        to.x = std::max<LONG>(0, std::min<LONG>(to.x, GetSystemMetrics(SM_CXSCREEN) - 1));
        to.y = std::max<LONG>(0, std::min<LONG>(to.y, GetSystemMetrics(SM_CYSCREEN) - 1));
        Move(p);
        Button(p, SDL_BUTTON_LEFT, true);
        // Between 1 and 6 moves use integer steps and the last lands exactly on the target: from x
        // 0 to 100 in 3 steps gives 33, 66, 100.
        const int steps = 1 + int(random_() % 6);
        for (int i = 1; i <= steps; ++i)
            Move(POINT{p.x + (to.x - p.x) * i / steps, p.y + (to.y - p.y) * i / steps});
        // One drag in five gets a right press and release while the left button is still down.
        const bool cancelled = random_() % 5 == 0;
        if (cancelled) {
            Button(to, SDL_BUTTON_RIGHT, true);
            Button(to, SDL_BUTTON_RIGHT, false);
        }
        Button(to, SDL_BUTTON_LEFT, false);
        Record(std::string(cancelled ? "drag cancelled" : "drag") + at + " to " + At(to));
    } else if (roll < 70) {
        Move(p);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // The wheel turn is between -3 and 3, and 0 is included.
        e.wheel.y = int(random_() % 7) - 3;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
        Record("wheel " + std::to_string(e.wheel.y) + at);
    } else if (roll < 90) {
        const unsigned m = unsigned(random_() % 10);
        // Half of key gestures get no modifier, 2 in 10 get Shift, 2 in 10 Ctrl and 1 in 10 Alt;
        // one in eight also adds Shift on top.
        const std::uint16_t modifiers = m < 5 ? 0 : m < 7 ? KMOD_LSHIFT : m < 9 ? KMOD_LCTRL : KMOD_LALT;
        std::string what;
        TypeKey(std::uint16_t(modifiers | (random_() % 8 == 0 ? KMOD_LSHIFT : 0)), what);
        Record(what + " (focus '" + (GetFocus() ? TitleOf(GetFocus()) : std::string("none")) + "')");
    } else {
        const char* text = kTexts[random_() % (sizeof kTexts / sizeof kTexts[0])];
        Text(text);
        Record(std::string("text \"") + text + "\"");
    }
}

// Counts as a gesture, moves the clock 600 ms so no double click joins, and sends Escape. It then
// closes at most one window: the first visible, enabled top-level window that is neither the main
// window nor the preview. It stops at a popup menu, because the Escape ends it, and skips tips.
void MonkeyInput::WindDown() {
    ++count_;
    AdvanceTime(600);
    Key(SDLK_ESCAPE, true, 0);
    Key(SDLK_ESCAPE, false, 0);
    // The topmost enabled window other than the main window and the preview
    // closes as the user closes it.
    for (HWND w : VisibleTopLevel()) {
        if (w == protected_ || w == preview_ || !IsWindowEnabled(w)) continue;
        char className[64] = "";
        GetClassNameA(w, className, sizeof className);
        if (std::string(className) == "#32768") break;              // Escape closes the menu
        if (std::string(className) == "tooltips_class32") continue; // a tip belongs to its control
        Record("close '" + TitleOf(w) + "'");
        CloseWindowAsUser(w);
        return;
    }
    Record("Escape");
}

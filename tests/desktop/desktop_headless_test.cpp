// The interactive backend on SDL's dummy driver: SDL events pushed into its
// queue stand for the user, and reach the layer's windows as input.
#include "TestWindow.h"

#include "host/ColorPicker.h"
#include "platform/Desktop.h"
#include "platform/FileDialogs.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include "TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace nimbrel::platform;
using namespace desktoptest;

namespace {

// Headless options at 800 x 600 by default; the screen-size and pixel checks below depend on this
// size.
DesktopOptions Headless(int width = 800, int height = 600) {
    DesktopOptions options;
    options.title = "Nimbrel Desktop Test";
    options.width = width;
    options.height = height;
    options.headless = true;
    return options;
}

// Each test gets its own headless Desktop, built as a member before SetUp runs. Input state is
// cleared before and after the test, and every window is destroyed at the end, so no test sees
// another's windows or held keys.
class DesktopHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        // An ASSERT in SetUp skips the test body when the Desktop failed to open.
        ASSERT_TRUE(desktop.Ok()) << desktop.Error();
    }
    void TearDown() override {
        DestroyAllWindows();
        ResetInputState();
    }

    // Steps until `done` or 200 steps of the loop.
    bool StepUntil(const std::function<bool()>& done) {
        // done is checked before every Step(5) and once more after the loop, so a condition that
        // is already true returns at once without stepping.
        for (int i = 0; i < 200 && !done(); ++i) desktop.Step(5);
        return done();
    }

    Desktop desktop{Headless()};
};

// Pushed events wait in SDL's queue until the layer's next Step; the positions are screen
// coordinates taken straight from GetWindowRect.
void PushMotion(POINT p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    SDL_PushEvent(&e);
}

void PushButton(POINT p, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = p.x;
    e.button.y = p.y;
    SDL_PushEvent(&e);
}

// The move comes first so the pointer is over the target when the press arrives.
void PushClick(POINT p, Uint8 button = SDL_BUTTON_LEFT) {
    PushMotion(p);
    PushButton(p, button, true);
    PushButton(p, button, false);
}

// Modifiers go in the keysym, so the layer sees Alt held for Alt+F4 or AltGr.
void PushKey(SDL_Keycode key, bool down, Uint16 modifiers = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = modifiers;
    SDL_PushEvent(&e);
}

// A key as X delivers it: down, the text it makes (if any), up.
void PushTyped(SDL_Keycode key, const char* text = nullptr) {
    PushKey(key, true);
    if (text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // SDL_strlcpy cuts the text to the event's fixed buffer and terminates it.
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    PushKey(key, false);
}

TEST_F(DesktopHeadless, PresentsTheComposedScreenAtTheWindowSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    TestWindow t = OpenTestWindow("Presented", 40, 30);
    // One step composes and presents the screen before the comparison.
    desktop.Step(0);
    const Image shown = desktop.PresentedScreen();
    const Image composed = RenderScreen();
    ASSERT_EQ(shown.width, 800);
    ASSERT_EQ(shown.height, 600);
    ASSERT_EQ(shown.pixels.size(), composed.pixels.size());
    // What the layer composes, but for the close box the window manager adds
    // at the right end of the caption.
    RECT frame;
    GetWindowRect(t.window, &frame);
    // Starts inverted (left 800, right 0) so the first differing pixel sets all four sides; if no
    // pixel differs, left stays above right and the next assertion fails.
    RECT changed{800, 600, 0, 0};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (shown.At(x, y) != composed.At(x, y)) {
                // Right and bottom are exclusive, hence x + 1 and y + 1.
                changed = {std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y),
                           std::max<LONG>(changed.right, x + 1), std::max<LONG>(changed.bottom, y + 1)};
            }
    ASSERT_LT(changed.left, changed.right);
    // The differences must lie within 30 pixels left of the frame's right edge and no lower than
    // the caption height plus 4.
    EXPECT_GE(changed.left, frame.right - 30);
    EXPECT_LE(changed.right, frame.right);
    EXPECT_GE(changed.top, frame.top);
    EXPECT_LE(changed.bottom, frame.top + GetSystemMetrics(SM_CYCAPTION) + 4);
    // The window stands where the layer has it, over the desktop colour.
    const COLORREF desktopColour = GetSysColor(COLOR_BACKGROUND);
    const std::uint32_t desktopPixel =
        ((desktopColour & 0xFF) << 16) | (desktopColour & 0xFF00) | ((desktopColour >> 16) & 0xFF);
    // (10, 10) lies above and to the left of the window opened at (40, 30), so it shows the
    // desktop.
    EXPECT_EQ(shown.At(10, 10), desktopPixel);
    const POINT inside = CentreOf(t.window);
    EXPECT_NE(shown.At(inside.x, inside.y), desktopPixel);

    // A click on the close box closes the window as the user would.
    PushClick(POINT{(changed.left + changed.right) / 2, (changed.top + changed.bottom) / 2});
    EXPECT_TRUE(StepUntil([&] { return !IsWindow(t.window); }));
}

TEST_F(DesktopHeadless, AltF4ClosesTheActiveWindow) {
    TestWindow back = OpenTestWindow("Back", 40, 30);
    TestWindow front = OpenTestWindow("Front", 200, 150);
    // The click makes front active, so Alt+F4 goes to it rather than to back.
    PushClick(CentreOf(front.window));
    ASSERT_TRUE(StepUntil([&] { return GetForegroundWindow() == front.window; }));
    // Alt goes down first and comes up last, with the Alt modifier on both F4 events.
    PushKey(SDLK_LALT, true, KMOD_LALT);
    PushKey(SDLK_F4, true, KMOD_LALT);
    PushKey(SDLK_F4, false, KMOD_LALT);
    PushKey(SDLK_LALT, false);
    EXPECT_TRUE(StepUntil([&] { return !IsWindow(front.window); }));
    EXPECT_TRUE(IsWindow(back.window));
}

TEST_F(DesktopHeadless, ClickReachesTheButtonUnderTheMouse) {
    TestWindow t = OpenTestWindow("Click", 40, 30);
    PushClick(CentreOf(t.button));
    EXPECT_TRUE(StepUntil([] { return Heard().clicks == 1; }));
    // A click on the window beside the button presses nothing.
    RECT r;
    GetWindowRect(t.button, &r);
    // 40 right of and 60 below the button's corner is inside the window but off the button.
    PushClick(POINT{r.right + 40, r.bottom + 60});
    // Fixed steps rather than StepUntil, because the expected result is that nothing changes.
    for (int i = 0; i < 5; ++i) desktop.Step(1);
    EXPECT_EQ(Heard().clicks, 1);
    // The left button must not read as held after its release.
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(DesktopHeadless, DragOnTheCaptionMovesTheWindowAndRaisesIt) {
    TestWindow below = OpenTestWindow("Below", 40, 30);
    TestWindow above = OpenTestWindow("Above", 200, 120);
    RECT before;
    GetWindowRect(below.window, &before);
    // 60 right and 10 down from the top-left corner is on below's caption, left of above, which
    // starts at (200, 120).
    const POINT caption{before.left + 60, before.top + 10};
    // Guards the setup: the press must land on below and not on the window opened over it.
    ASSERT_EQ(WindowFromPoint(caption), below.window);
    PushMotion(caption);
    PushButton(caption, SDL_BUTTON_LEFT, true);
    PushMotion(POINT{caption.x + 50, caption.y + 25});
    PushButton(POINT{caption.x + 50, caption.y + 25}, SDL_BUTTON_LEFT, false);
    ASSERT_TRUE(StepUntil([&] {
        RECT now;
        GetWindowRect(below.window, &now);
        // Waits for a move of exactly the drag, (50, 25), and for the button to read as released.
        return now.left == before.left + 50 && now.top == before.top + 25 &&
               !(GetKeyState(VK_LBUTTON) & 0x8000);
    }));
    EXPECT_EQ(ScreenWindows().front(), below.window);
    EXPECT_EQ(GetForegroundWindow(), below.window);
    (void)above;
}

// A window that opens reaching past the screen's edge comes back inside;
// once the user makes the screen window smaller, every window is moved back
// into the smaller screen; a window moved past the edge by the user stays.
TEST_F(DesktopHeadless, WindowsAreKeptOnTheScreen) {
    // At (700, 500) a 320 x 200 window would end at (1020, 700); the layer moves it so it ends at
    // (800, 600).
    TestWindow past = OpenTestWindow("Past the corner", 700, 500);
    TestWindow inside = OpenTestWindow("Inside", 300, 200);
    desktop.Step(0);
    RECT r;
    GetWindowRect(past.window, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    GetWindowRect(inside.window, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);

    // Moves the window past the edge (600 plus its width); unlike at creation, the next step
    // leaves it there.
    MoveWindow(inside.window, 600, 450, r.right - r.left, r.bottom - r.top, TRUE);
    desktop.Step(0);
    GetWindowRect(inside.window, &r);
    EXPECT_EQ(r.left, 600) << "a window the user moved stays where it was put";

    // The screen window shrinks to 640 x 480; after the step both windows must fit, the one left
    // past the edge included.
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 640;
    resized.window.data2 = 480;
    SDL_PushEvent(&resized);
    desktop.Step(0);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    for (HWND w : {past.window, inside.window}) {
        GetWindowRect(w, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 640);
        EXPECT_LE(r.bottom, 480);
    }
}

struct SizingCase {
    const char* name;
    int dx, dy;        // where on the frame the press lands, from the bottom right corner
    HCURSOR cursor;    // what the mouse shows there
    int grow;          // the drag, in both directions
    int wider, taller; // what the window's size gains
};

TEST_F(DesktopHeadless, DragOnASizingEdgeSizesTheWindow) {
    // Offsets are from the bottom-right corner. (-2, -80) is on the right edge, so a 30 drag only
    // widens; the corner widens and heightens by 30 each.
    const SizingCase cases[] = {
        {"right edge", -2, -80, LoadCursorA(nullptr, IDC_SIZEWE), 30, 30, 0},
        {"bottom edge", -100, -2, LoadCursorA(nullptr, IDC_SIZENS), 30, 0, 30},
        {"corner", -2, -2, LoadCursorA(nullptr, IDC_SIZENWSE), 30, 30, 30},
    };
    TestWindow t = OpenTestWindow("Sizing", 40, 30);
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT before;
        GetWindowRect(t.window, &before);
        // Read again for each case, because an earlier case has already grown the window.
        const POINT grip{before.right + c.dx, before.bottom + c.dy};
        const POINT to{grip.x + c.grow, grip.y + c.grow};
        PushMotion(grip);
        // Waits for the sizing cursor so the press comes after the layer has seen the pointer on
        // that edge.
        ASSERT_TRUE(StepUntil([&] { return GetCursor() == c.cursor; }));
        PushButton(grip, SDL_BUTTON_LEFT, true);
        PushMotion(to);
        PushButton(to, SDL_BUTTON_LEFT, false);
        EXPECT_TRUE(StepUntil([&] {
            RECT now;
            GetWindowRect(t.window, &now);
            // Sizing from the right or bottom must leave the top-left corner where it was.
            return now.right - now.left == before.right - before.left + c.wider &&
                   now.bottom - now.top == before.bottom - before.top + c.taller && now.left == before.left &&
                   now.top == before.top;
        }));
    }
}

TEST_F(DesktopHeadless, TheRealPointerIsHeldWhereClipCursorHoldsTheLayers) {
    SDL_Window* screen = nullptr;
    // Searches IDs 1 to 63 for the first SDL window and takes it as the layer's screen.
    for (Uint32 id = 1; id < 64 && !screen; ++id) screen = SDL_GetWindowFromID(id);
    ASSERT_NE(screen, nullptr);
    const RECT clip{100, 80, 300, 200};
    ClipCursor(&clip);
    desktop.Step(0);
    // The clip (100, 80)-(300, 200) must appear as SDL's mouse rect with width 200 and height 120.
    const SDL_Rect* held = SDL_GetWindowMouseRect(screen);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->x, 100);
    EXPECT_EQ(held->y, 80);
    EXPECT_EQ(held->w, 200);
    EXPECT_EQ(held->h, 120);
    ClipCursor(nullptr);
    desktop.Step(0);
    // Releasing the clip removes SDL's mouse rect.
    EXPECT_EQ(SDL_GetWindowMouseRect(screen), nullptr);
}

TEST_F(DesktopHeadless, KeysAndTextReachTheFocusedEditOnce) {
    TestWindow t = OpenTestWindow("Keys", 40, 30);
    // Typing starts only once the click has given the edit the focus.
    PushClick(CentreOf(t.edit));
    ASSERT_TRUE(StepUntil([&] { return GetFocus() == t.edit; }));
    PushTyped(SDLK_h, "h");
    PushKey(SDLK_LSHIFT, true);
    PushTyped(SDLK_i, "I");
    PushKey(SDLK_LSHIFT, false);
    PushTyped(SDLK_SPACE, " ");
    PushTyped(SDLK_x, "x");
    PushTyped(SDLK_BACKSPACE);     // no text: the key itself makes the character
    PushTyped(SDLK_e, "\xC3\xA9"); // text beyond ASCII arrives in the layer's single-byte text
    // AltGr (right Alt) makes text of its own; the key adds nothing to it.
    PushKey(SDLK_RALT, true, KMOD_RALT);
    PushKey(SDLK_q, true, KMOD_RALT);
    SDL_Event at{};
    at.type = SDL_TEXTINPUT;
    SDL_strlcpy(at.text.text, "@", sizeof at.text.text);
    SDL_PushEvent(&at);
    PushKey(SDLK_q, false, KMOD_RALT);
    PushKey(SDLK_RALT, false);
    EXPECT_TRUE(StepUntil([&] { return TextOf(t.edit) == "hI \xE9@"; })) << TextOf(t.edit);
    // Shift must read as released after its key-up.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(DesktopHeadless, WheelGoesToTheFocusWindowOrItsParent) {
    TestWindow t = OpenTestWindow("Wheel", 40, 30);
    // The wheel follows the focus, not the window under the pointer.
    SetFocus(t.window);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Two notches up and one down at 120 per notch: 240 - 120 = 120.
    e.wheel.y = 2;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    EXPECT_TRUE(StepUntil([] { return Heard().wheel == 120; })) << Heard().wheel;
    // A child that does not scroll passes the wheel to its parent.
    SetFocus(t.button);
    e.wheel.y = 1;
    SDL_PushEvent(&e);
    // One more notch passed up from the button to its parent: 120 + 120 = 240.
    EXPECT_TRUE(StepUntil([] { return Heard().wheel == 240; })) << Heard().wheel;
}

TEST_F(DesktopHeadless, HoverIsHeardOnceTheMouseRests) {
    TestWindow t = OpenTestWindow("Hover", 40, 30);
    RECT r;
    GetWindowRect(t.window, &r);
    // A point low in the window's client area, so the move reaches TestWindowProcedure and arms
    // hover tracking.
    PushMotion(POINT{r.left + 200, r.bottom - 30});
    desktop.Step(0);
    EXPECT_EQ(Heard().hovers, 0); // just arrived
    EXPECT_TRUE(StepUntil([] { return Heard().hovers == 1; }));
    // Further steps with no motion must not bring a second hover.
    for (int i = 0; i < 5; ++i) desktop.Step(5);
    EXPECT_EQ(Heard().hovers, 1); // once per rest
}

struct MenuKeysCase {
    const char* name;
    std::vector<SDL_Keycode> keys; // SDLK_UNKNOWN: the screen window loses the keyboard
    UINT chosen;
};

TEST_F(DesktopHeadless, PopupMenuAnswersTheKeyboard) {
    const MenuKeysCase cases[] = {
        {"Escape dismisses", {SDLK_ESCAPE}, 0},
        {"Down, Enter: the first item", {SDLK_DOWN, SDLK_RETURN}, kMenuCopy},
        {"Down skips the separator", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, kMenuPaste},
        {"Enter on a greyed item chooses nothing", {SDLK_UP, SDLK_RETURN, SDLK_ESCAPE}, 0},
        {"the screen window losing the keyboard dismisses", {SDLK_DOWN, SDLK_UNKNOWN}, 0},
    };
    TestWindow t = OpenTestWindow("Menu", 40, 30);
    for (const MenuKeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so each compares against the count taken before its own
        // right click.
        const int opened = Heard().menusOpened;
        PushClick(POINT{200, 150}, SDL_BUTTON_RIGHT);
        for (SDL_Keycode key : c.keys) {
            if (key != SDLK_UNKNOWN) {
                PushTyped(key);
                continue;
            }
            SDL_Event lost{};
            lost.type = SDL_WINDOWEVENT;
            lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&lost);
        }
        // No item has this value, so the wait can tell when a new answer, 0 included, has been
        // stored.
        Heard().menuChoice = 12345;
        ASSERT_TRUE(
            StepUntil([&] { return Heard().menusOpened == opened + 1 && Heard().menuChoice != 12345; }));
        EXPECT_EQ(Heard().menuChoice, c.chosen);
        desktop.Step(0);
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr); // the menu is gone from the screen
    }
    (void)t;
}

struct BoxCase {
    const char* name;
    UINT type;
    SDL_Keycode key;
    int answer;
};

TEST_F(DesktopHeadless, MessageBoxIsAWindowAnsweredByItsKeys) {
    const BoxCase cases[] = {
        {"Enter takes the default button", MB_YESNO | MB_ICONQUESTION, SDLK_RETURN, IDYES},
        {"Enter on a second default", MB_YESNO | MB_DEFBUTTON2, SDLK_RETURN, IDNO},
        {"Escape cancels", MB_OKCANCEL, SDLK_ESCAPE, IDCANCEL},
        {"Escape in an OK box is OK", MB_OK, SDLK_ESCAPE, IDOK},
    };
    TestWindow t = OpenTestWindow("Owner", 40, 30);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        PushTyped(c.key);
        EXPECT_EQ(MessageBoxA(t.window, "The file could not be read.", "Load", c.type), c.answer);
        // The owner must be enabled again once the box has returned.
        EXPECT_TRUE(IsWindowEnabled(t.window));
    }
}

TEST_F(DesktopHeadless, MessageBoxButtonClickedWithTheMouse) {
    TestWindow t = OpenTestWindow("Owner", 40, 30);
    // The first posted message reaches the owner inside the box's own loop;
    // it acts once the box has been presented.
    int visits = 0;
    Heard().onApp = [&] {
        HWND box = FindWindowA("#32770", "Replace");
        // Reposts itself until the third visit and until the box exists, so the box has been
        // presented before the click.
        if (++visits < 3 || !box) {
            PostMessageA(t.window, WM_APP, 0, 0);
            return;
        }
        EXPECT_FALSE(IsWindowEnabled(t.window)); // the owner waits for the box
        const Image shown = desktop.PresentedScreen();
        EXPECT_TRUE(WritePng(shown, testsupport::ScreenshotPath("desktop_message_box.png").c_str()));
        // Clicking No must make MessageBoxA return IDNO.
        PushClick(CentreOf(GetDlgItem(box, IDNO)));
    };
    // The first post; it runs only when a loop dispatches it, here the box's.
    PostMessageA(t.window, WM_APP, 0, 0);
    EXPECT_EQ(MessageBoxA(t.window, "scene.nbs already exists.\nDo you want to replace it?", "Replace",
                          MB_YESNO | MB_ICONWARNING),
              IDNO);
    EXPECT_GE(visits, 3);
    EXPECT_TRUE(IsWindowEnabled(t.window));
}

TEST_F(DesktopHeadless, RunEndsWhenTheLastWindowClosesOrTheUserQuits) {
    TestWindow t = OpenTestWindow("Closing", 40, 30);
    // Run returns 0 once the last window has closed.
    PostMessageA(t.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(desktop.Run(), 0);
    EXPECT_FALSE(IsWindow(t.window));

    TestWindow open = OpenTestWindow("Still open", 40, 30);
    SDL_Event quit{};
    quit.type = SDL_QUIT; // the screen window's close box
    SDL_PushEvent(&quit);
    EXPECT_EQ(desktop.Run(), 0);
    EXPECT_TRUE(IsWindow(open.window));
    // After the user quits, Step reports false even though a window is still open.
    EXPECT_FALSE(desktop.Step(0));
}

TEST(DesktopOpen, OneDesktopAtATime) {
    DesktopOptions options;
    options.headless = true;
    Desktop first(options);
    ASSERT_TRUE(first.Ok()) << first.Error();
    Desktop second(options);
    // A second Desktop fails while the first exists and gives a non-empty error.
    EXPECT_FALSE(second.Ok());
    EXPECT_STRNE(second.Error(), "");
    EXPECT_FALSE(second.Step(0));
}

// Without a size the screen is the display's usable area (the dummy
// driver's display: 1024 x 768).
TEST(DesktopOpen, WithoutASizeTheScreenFillsTheDisplay) {
    DesktopOptions options;
    options.headless = true;
    options.width = 0;
    options.height = 0;
    Desktop desktop(options);
    ASSERT_TRUE(desktop.Ok()) << desktop.Error();
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), usable.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), usable.h);
    desktop.Step(0);
    // The presented image has the same width.
    EXPECT_EQ(desktop.PresentedScreen().width, usable.w);
}

// A drop-down list opens its list below the box; the user clicks an item,
// or clicks elsewhere to close it without a change.
TEST_F(DesktopHeadless, DropDownListChosenWithTheMouse) {
    TestWindow t = OpenTestWindow("Mode", 40, 30);
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, 20,
                                 110, 150, 120, t.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(102)),
                                 nullptr, nullptr);
    SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (const char* mode : {"Particle Age", "Velocity", "Emitter Distance"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The dropped list is its own top-level window, found by class; the lookup gives null while
    // the list is closed.
    auto list = [] { return FindWindowA("ComboLBox", nullptr); };

    PushClick(CentreOf(combo));
    ASSERT_TRUE(StepUntil([&] { return list() != nullptr; }));
    desktop.Step(0);
    EXPECT_TRUE(
        WritePng(desktop.PresentedScreen(), testsupport::ScreenshotPath("desktop_drop_down.png").c_str()));
    RECT r;
    GetClientRect(list(), &r);
    // Three items fill the list's client height, so 5/6 of it is the middle of the third: with
    // height 48, y 40 lies inside 32..48.
    POINT third{r.right / 2, r.bottom * 5 / 6}; // the last of three items
    ClientToScreen(list(), &third);
    PushClick(third);
    EXPECT_TRUE(StepUntil([&] { return list() == nullptr; }));
    // Index 2 is the third item.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // Closing the list must release the mouse capture it held.
    EXPECT_EQ(GetCapture(), nullptr);

    PushClick(CentreOf(combo));
    ASSERT_TRUE(StepUntil([&] { return list() != nullptr; }));
    // A click on the desktop closes the list and keeps the choice at 2.
    PushClick(POINT{700, 500}); // the desktop
    EXPECT_TRUE(StepUntil([&] { return list() == nullptr; }));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
}

// The colour picker is a window like any other: the user drags in its
// hue-saturation field and presses OK.
struct PickerClient : HSVCallback {
    // Each ColorChanged call with its buttonUp flag, in arrival order.
    std::vector<std::pair<DWORD, BOOL>> changes;
    // -1 until ButtonUp arrives, then 1 for accept and 0 for cancel.
    int accepted = -1;
    bool gone = false;
    void ColorChanged(DWORD color, BOOL buttonUp) override { changes.push_back({color, buttonUp}); }
    void ButtonUp(BOOL accept) override { accepted = accept ? 1 : 0; }
    void BeingDestroyed(IPoint2) override { gone = true; }
};

TEST_F(DesktopHeadless, ColourPickerDrivenWithTheMouse) {
    TestWindow t = OpenTestWindow("Owner", 40, 30);
    PickerClient client;
    IPoint2 at{300, 200};
    ColorPicker* picker = CreateColorPicker(t.window, RGB(200, 40, 40), &at, &client, "Key Color");
    ASSERT_NE(picker, nullptr);
    const HWND window = picker->GetHWnd();
    POINT from{20, 20}, to{100, 60}; // inside the hue-saturation field, client coordinates
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    PushMotion(from);
    PushButton(from, SDL_BUTTON_LEFT, true);
    PushMotion(to);
    PushButton(to, SDL_BUTTON_LEFT, false);
    // Waits for a change reported with the button up, which ends the drag.
    ASSERT_TRUE(StepUntil([&] { return !client.changes.empty() && client.changes.back().second; }));
    EXPECT_FALSE(client.changes.front().second); // live while dragging
    const DWORD chosen = picker->GetColor();
    EXPECT_EQ(client.changes.back().first, chosen);
    EXPECT_NE(chosen, RGB(200, 40, 40));
    desktop.Step(0);
    EXPECT_TRUE(
        WritePng(desktop.PresentedScreen(), testsupport::ScreenshotPath("desktop_color_picker.png").c_str()));
    // OK ends the picker: ButtonUp records the acceptance and BeingDestroyed sets gone.
    PushClick(CentreOf(GetDlgItem(window, IDOK)));
    EXPECT_TRUE(StepUntil([&] { return client.gone; }));
    EXPECT_EQ(client.accepted, 1);
    EXPECT_FALSE(IsWindow(window));
}

// The file dialog: the user picks a file in the list with a double click, or
// types a name and presses Enter; Escape cancels.
class DesktopFileDialog : public DesktopHeadless {
protected:
    void SetUp() override {
        DesktopHeadless::SetUp();
        // Three files, two of which match the *.grd filter.
        folder = std::filesystem::path(::testing::TempDir()) / "desktop_files";
        std::filesystem::create_directories(folder);
        for (const char* name : {"fire.grd", "smoke.grd", "notes.txt"}) std::ofstream(folder / name) << "x";
        owner = OpenTestWindow("Owner", 40, 30);
    }

    // Runs GetOpenFileName over the folder's gradient files; "" when cancelled.
    std::string Open() {
        // Room for a 259-character path; nMaxFile gives the same size.
        char file[260] = {};
        const std::string initial = folder.string();
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner.window;
        // Description and pattern pairs, each ending in \0; the literal's own terminator ends the
        // list.
        ofn.lpstrFilter = "Gradients (*.grd)\0*.grd\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = initial.c_str();
        // OFN_FILEMUSTEXIST refuses a typed name that does not exist.
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        return GetOpenFileNameA(&ofn) ? file : "";
    }

    // Runs `act` inside the dialog's loop once the dialog is on the screen.
    void WhenOpen(std::function<void(HWND)> act) {
        // Keeps reposting WM_APP to the owner until the dialog titled Open exists, then runs act
        // once.
        Heard().onApp = [this, act] {
            HWND dialog = FindWindowA("#32770", "Open");
            if (!dialog) {
                PostMessageA(owner.window, WM_APP, 0, 0);
                return;
            }
            const std::function<void(HWND)> run = act; // this hook goes with the next line
            // Cleared before running so the hook fires only once; act survives in run, because
            // this lambda is destroyed along with the hook.
            Heard().onApp = nullptr;
            run(dialog);
        };
        PostMessageA(owner.window, WM_APP, 0, 0);
    }

    std::filesystem::path folder;
    TestWindow owner;
};

TEST_F(DesktopFileDialog, DoubleClickOnAFileOpensIt) {
    WhenOpen([](HWND dialog) {
        HWND list = GetDlgItem(dialog, 1120);
        RECT r;
        GetWindowRect(list, &r);
        // The list is sorted: "fire.grd" first, "smoke.grd" second; the text file is not listed.
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
        // Half an item into the second row, plus 4 for the border: with item height 16, y is r.top
        // + 4 + 24.
        const POINT second{r.left + 30, r.top + 4 + int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)) * 3 / 2};
        PushClick(second);
        PushClick(second); // the second press in time is a double click
        EXPECT_TRUE(WritePng(RenderScreen(), testsupport::ScreenshotPath("desktop_file_dialog.png").c_str()));
    });
    EXPECT_EQ(Open(), (folder / "smoke.grd").string());
}

TEST_F(DesktopFileDialog, TypedNameAcceptedWithEnterAndEscapeCancels) {
    WhenOpen([](HWND dialog) {
        // The click gives that control the focus before typing.
        PushClick(CentreOf(GetDlgItem(dialog, 1152)));
        PushTyped(SDLK_f, "f");
        PushTyped(SDLK_i, "i");
        PushTyped(SDLK_r, "r");
        PushTyped(SDLK_e, "e");
        PushTyped(SDLK_PERIOD, ".");
        for (SDL_Keycode k : {SDLK_g, SDLK_r, SDLK_d}) {
            // A letter's SDL keycode is its lowercase character, so it also serves as the typed
            // text.
            const char text[2] = {char(k), 0};
            PushTyped(k, text);
        }
        PushTyped(SDLK_RETURN);
    });
    EXPECT_EQ(Open(), (folder / "fire.grd").string());
    EXPECT_TRUE(IsWindowEnabled(owner.window));

    // A second run of the dialog; Escape makes Open return the empty string.
    WhenOpen([](HWND) { PushTyped(SDLK_ESCAPE); });
    EXPECT_EQ(Open(), "");
}

} // namespace

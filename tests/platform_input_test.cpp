// Input as a user gives it: keys pressed on the focused control through a
// message loop's routing (characters, the dialog's Tab, Enter and Escape),
// double clicks from two presses, window icons, tracking limits on sizing
// calls, finding windows, and pictures of a window with the windows it owns.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Dialog templates are registered under this module handle and created from it.
HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

std::string OutputPath(const std::string& name) {
    return std::string(NIMBREL_BINARY_DIR) + "/" + name;
}

// COLORREF keeps red in the low byte, while Image uses 0xRRGGBB. For example, RGB(40, 120, 200)
// becomes 0x2878C8, the colour ListeningProc paints.
std::uint32_t Pixel(COLORREF c) {
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Only the first 'rows' rows are searched, and never more than the image has. The colour must
// match exactly.
bool Shows(const Image& image, int rows, std::uint32_t colour) {
    for (int y = 0; y < std::min(rows, image.height); ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) == colour) return true;
    return false;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    // A class name longer than 63 characters is cut off and stays zero-terminated.
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// What a window heard: messages of interest as short names, in order.
std::vector<std::string> heard;

// Key messages carry the key or character code in wParam. For a command, the low word is the ID
// and the high word the notification. The wheel delta is the signed high word, so -240 prints as
// negative.
std::string Describe(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_KEYDOWN:
        return "down " + std::to_string(wParam);
    case WM_KEYUP:
        return "up " + std::to_string(wParam);
    case WM_CHAR:
        return "char " + std::to_string(wParam);
    case WM_COMMAND:
        return "command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam));
    case WM_LBUTTONDOWN:
        return "ldown";
    case WM_LBUTTONDBLCLK:
        return "ldbl";
    case WM_RBUTTONDOWN:
        return "rdown";
    case WM_RBUTTONDBLCLK:
        return "rdbl";
    case WM_MBUTTONDOWN:
        return "mdown";
    case WM_MBUTTONDBLCLK:
        return "mdbl";
    case WM_MOUSEWHEEL:
        return "wheel " + std::to_string(SHORT(HIWORD(wParam)));
    default:
        // Hear drops the empty name, so other messages leave no trace.
        return {};
    }
}

void Hear(UINT message, WPARAM wParam) {
    std::string name = Describe(message, wParam);
    if (!name.empty()) heard.push_back(name);
}

// A control that keeps every key from the dialog, as a custom edit field does.
LRESULT CALLBACK GreedyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // These flags ask the dialog manager to leave every key, Tab and Enter included, to this
    // control.
    if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    Hear(m, wp);
    return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK ListeningProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Messages are logged before they are handled, so a wheel message passed on to the parent is
    // logged again by the parent.
    Hear(m, wp);
    if (m == WM_GETMINMAXINFO) {
        // Only the minimum tracking size is set. It is what holds the resizable windows in the
        // sizing test to 320 x 180.
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {320, 180};
        return 0;
    }
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        // RGB(40, 120, 200) is the 0x2878C8 that the screenshot tests look for.
        HBRUSH brush = CreateSolidBrush(RGB(40, 120, 200));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Hears the button commands (edit notifications are not what these tests are about).
INT_PTR CALLBACK CommandLoggingDialog(HWND, UINT message, WPARAM wParam, LPARAM) {
    // BN_CLICKED is zero, so button presses are logged as "command <id> 0".
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) Hear(message, wParam);
    // The dialog procedure reports every WM_INITDIALOG and WM_COMMAND as handled.
    return message == WM_INITDIALOG ? TRUE : message == WM_COMMAND ? TRUE : FALSE;
}

// These IDs match the controls of template 950 below. Cancel uses ID 2, which is IDCANCEL.
constexpr int kLine = 10, kNote = 11, kPlainMulti = 12, kGreedy = 13, kApply = 20, kOther = 21;

// The static control has no WS_TABSTOP, so Tab skips it. Apply is the default button.
const char* kTemplates = R"(
dialog 950 "Keys" 0 0 200 120
  control EDIT 10 "" 5 5 90 12 WS_TABSTOP WS_BORDER
  control EDIT 11 "" 5 20 90 30 ES_MULTILINE ES_WANTRETURN WS_TABSTOP WS_BORDER
  control EDIT 12 "" 5 55 90 30 ES_MULTILINE WS_TABSTOP WS_BORDER
  control InputTestGreedy 13 "" 100 5 90 12 WS_TABSTOP
  control STATIC 14 "label" 100 20 90 8
  control BUTTON 20 "Apply" 5 100 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  control BUTTON 21 "Other" 60 100 50 14 WS_TABSTOP
  control BUTTON 2 "Cancel" 115 100 50 14 WS_TABSTOP
end
)";

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Classes and templates are registered once per process, because registering a class a
        // second time would fail the ASSERT.
        static bool registered = false;
        if (!registered) {
            // The double-click class differs from the plain one only by CS_DBLCLKS. Both use
            // ListeningProc.
            for (auto [name, proc, style] :
                 {std::tuple{"InputTestGreedy", &GreedyProc, 0u},
                  std::tuple{"InputTestPlain", &ListeningProc, 0u},
                  std::tuple{"InputTestDouble", &ListeningProc, UINT(CS_DBLCLKS)}}) {
                WNDCLASSA wc{};
                wc.style = style;
                wc.lpfnWndProc = proc;
                wc.lpszClassName = name;
                ASSERT_NE(RegisterClassA(&wc), 0);
            }
            std::string error;
            ASSERT_TRUE(RegisterDialogTemplates(Instance(), kTemplates, &error)) << error;
            registered = true;
        }
        heard.clear();
        // The fixed clock makes time move only through AdvanceTime. Passing 0 to
        // SetDoubleClickTime restores the default, which is why a later test reads 500 ms even
        // after another test set 200.
        ResetInputState();
        UseFixedClock(true);
        SetDoubleClickTime(0);
    }
    void TearDown() override {
        // Windows are destroyed before the count is checked. The real clock and a clean input
        // state are restored for the next test.
        DestroyAllWindows();
        EXPECT_EQ(CountWindows(), 0u);
        UseFixedClock(false);
        ResetInputState();
    }
    HWND OpenKeysDialog() {
        // The dialog is modeless. Whatever creating and showing it logged is cleared, so only the
        // keys of the test are left.
        HWND d = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(950), nullptr, CommandLoggingDialog, 0);
        if (d) ShowWindow(d, SW_SHOW);
        heard.clear();
        return d;
    }
    static HWND Window(const char* className, const char* title, RECT r, DWORD style = WS_POPUP | WS_VISIBLE,
                       HWND owner = nullptr) {
        // The RECT is converted to a position and a size. For example, {10, 10, 60, 60} gives a 50
        // x 50 window at (10,10).
        return CreateWindowExA(0, className, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               owner, nullptr, nullptr, nullptr);
    }
};

// ---- Keys ------------------------------------------------------------------

TEST_F(InputTest, TypedKeysBecomeCharactersInTheFocusedEdit) {
    HWND d = OpenKeysDialog();
    ASSERT_NE(d, nullptr);
    HWND line = GetDlgItem(d, kLine);
    SetFocus(line);
    TypeKeys("Ab 1.5-x(7)?");
    EXPECT_EQ(TextOf(line), "Ab 1.5-x(7)?");
    // Backspace removes '?', Home moves to the start and Delete removes 'A'.
    PressKey(VK_BACK);
    PressKey(VK_HOME);
    PressKey(VK_DELETE);
    EXPECT_EQ(TextOf(line), "b 1.5-x(7)");
    // Pressing and releasing Caps Lock turns it on, so the plain 'q' then comes out as 'Q'.
    HoldKey(VK_CAPITAL, true);
    HoldKey(VK_CAPITAL, false);
    PressKey(VK_END);
    TypeKeys("q");
    EXPECT_EQ(TextOf(line), "b 1.5-x(7)Q") << "Caps Lock on";
    // The dialog procedure logs only button clicks, so an empty log means no key pressed a button.
    EXPECT_TRUE(heard.empty()) << "no key reached the dialog's commands";
}

TEST_F(InputTest, TranslateMessagePostsTheCharacterOfAKey) {
    HWND w = Window("InputTestPlain", "plain", {10, 10, 60, 60});
    struct Case {
        int vk;
        bool shift, control;
        int character; // 0: none
    };
    // Control+A gives character 1. Shift+7 gives '&' and Shift+minus gives '_'. Numpad 4 gives
    // '4'. The arrow key and Shift on their own give nothing.
    const Case cases[] = {
        {'A', false, false, 'a'},
        {'A', true, false, 'A'},
        {'A', false, true, 1},
        {'7', false, false, '7'},
        {'7', true, false, '&'},
        {VK_OEM_PERIOD, false, false, '.'},
        {VK_OEM_MINUS, true, false, '_'},
        {VK_NUMPAD0 + 4, false, false, '4'},
        {VK_RETURN, false, false, '\r'},
        {VK_ESCAPE, false, false, 0x1B},
        {VK_LEFT, false, false, 0},
        {VK_SHIFT, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.vk));
        SetKeyDown(VK_SHIFT, c.shift);
        SetKeyDown(VK_CONTROL, c.control);
        // The fields are window, message, key, lParam 1, time 0 and point.
        MSG key{w, WM_KEYDOWN, WPARAM(c.vk), 1, 0, {0, 0}};
        // TranslateMessage returns nonzero only when it posts a character.
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.character != 0);
        MSG posted{};
        // The posted character is removed from the queue, so the next case starts without it.
        const BOOL found = PeekMessageA(&posted, w, WM_CHAR, WM_CHAR, PM_REMOVE);
        EXPECT_EQ(found != FALSE, c.character != 0);
        if (found) {
            EXPECT_EQ(posted.wParam, WPARAM(c.character));
        }
        // Both modifiers are released, so one case's keys do not carry into the next.
        SetKeyDown(VK_SHIFT, false);
        SetKeyDown(VK_CONTROL, false);
    }
    // A key release is never turned into a character.
    MSG up{w, WM_KEYUP, WPARAM('A'), 1, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&up));
}

// Enter: a multi-line edit that asks for it breaks the line; everywhere else
// the dialog presses the focused push button or its default button.
TEST_F(InputTest, EnterGoesToTheEditThatWantsItElseToTheDefaultButton) {
    HWND d = OpenKeysDialog();
    ASSERT_NE(d, nullptr);
    struct Case {
        int focus;
        std::vector<std::string> commands;
    };
    // Each case types "a", Enter, "b" into a different focus. The expected lines are the button
    // commands the dialog procedure logs.
    const Case cases[] = {
        {kLine, {"command 20 0"}},       // single-line edit: the default button
        {kNote, {}},                     // ES_WANTRETURN: a new line instead
        {kPlainMulti, {"command 20 0"}}, // multi-line without ES_WANTRETURN: the default button
        {kOther, {"command 21 0"}},      // a focused push button presses itself
        {kApply, {"command 20 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("focus " + std::to_string(c.focus));
        HWND focus = GetDlgItem(d, c.focus);
        SetFocus(focus);
        heard.clear();
        TypeKeys("a\nb");
        EXPECT_EQ(heard, c.commands);
        if (c.focus == kNote) {
            EXPECT_EQ(TextOf(focus), "a\r\nb");
        }
        if (c.focus == kLine || c.focus == kPlainMulti) {
            // In these cases the edit never received the Enter, so its text has no line break.
            EXPECT_EQ(TextOf(focus), "ab") << "the dialog took the Enter";
        }
    }
    // A greyed default button is not pressed.
    EnableWindow(GetDlgItem(d, kApply), FALSE);
    SetFocus(GetDlgItem(d, kLine));
    heard.clear();
    PressKey(VK_RETURN);
    EXPECT_TRUE(heard.empty());
}

TEST_F(InputTest, EscapeCancelsAndSpacePressesTheFocusedButton) {
    HWND d = OpenKeysDialog();
    SetFocus(GetDlgItem(d, kLine));
    // Escape reaches the dialog as a click of IDCANCEL. It puts no character into the edit.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(heard, (std::vector<std::string>{"command 2 0"}));
    EXPECT_EQ(TextOf(GetDlgItem(d, kLine)), "") << "no Escape character in the edit";
    heard.clear();
    SetFocus(GetDlgItem(d, kOther));
    // Space presses the focused button.
    PressKey(VK_SPACE);
    EXPECT_EQ(heard, (std::vector<std::string>{"command 21 0"}));
}

TEST_F(InputTest, TabWalksTheTabStopsBothWaysAndSelectsAnEditsText) {
    HWND d = OpenKeysDialog();
    // This is the order in which focus should move, one Tab press per entry, starting from kLine.
    // Tab skips the static control and wraps from Cancel back to kLine.
    const int forward[] = {kNote, kPlainMulti, kGreedy, kApply, kOther, IDCANCEL, kLine};
    SetFocus(GetDlgItem(d, kLine));
    SetWindowTextA(GetDlgItem(d, kNote), "old");
    for (int id : forward) {
        // When focus is on the greedy control, focus is moved to Apply by hand and the check for
        // that step is skipped. The next Tab then goes on to Other.
        if (GetFocus() == GetDlgItem(d, kGreedy)) {
            // The greedy control keeps Tab too; move on past it by hand.
            SetFocus(GetDlgItem(d, kApply));
            continue;
        }
        PressKey(VK_TAB);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
    }
    HoldKey(VK_SHIFT, true);
    // Shift+Tab from kLine, the first stop, wraps back to the last stop.
    PressKey(VK_TAB);
    HoldKey(VK_SHIFT, false);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL) << "Shift+Tab wraps back to the last tab stop";
    // Entered by Tab, an edit has its text selected: typing replaces it.
    SetFocus(GetDlgItem(d, kLine));
    // Tab from kLine enters kNote with "old" selected, so typing "new" replaces it.
    PressKey(VK_TAB);
    TypeKeys("new");
    EXPECT_EQ(TextOf(GetDlgItem(d, kNote)), "new");
    // rfind with position 0 tests for the prefix, so no logged message may be a command.
    for (const std::string& h : heard) EXPECT_EQ(h.rfind("command", 0), std::string::npos) << h;
}

TEST_F(InputTest, AControlThatWantsAllKeysHearsDownCharAndUpInOrder) {
    HWND d = OpenKeysDialog();
    SetFocus(GetDlgItem(d, kGreedy));
    PressKey(VK_RETURN);
    PressKey(VK_TAB);
    PressKey('X');
    // Enter is key 13 and gives character 13. Tab is 9 and gives 9. 'X' is key 88 and gives 'x'
    // (120), because no Shift is held.
    const std::vector<std::string> expected = {"down 13", "char 13", "up 13",    "down 9", "char 9",
                                               "up 9",    "down 88", "char 120", "up 88"};
    EXPECT_EQ(heard, expected) << "no command: the dialog left Enter and Tab to the control";
}

TEST_F(InputTest, KeysOutsideADialogAreTranslatedAndDispatched) {
    HWND w = Window("InputTestPlain", "plain", {10, 10, 60, 60});
    SetFocus(w);
    TypeKeys("a!");
    // '!' is typed as Shift+1. Shift (16) goes down first and up last, with key 49 and character
    // 33 in between.
    const std::vector<std::string> expected = {"down 65", "char 97", "up 65", "down 16",
                                               "down 49", "char 33", "up 49", "up 16"};
    EXPECT_EQ(heard, expected);
    // PressKey returns the window that got the key. F1 gives no character but still goes to the
    // focus.
    EXPECT_EQ(PressKey(VK_F1), w);
}

TEST_F(InputTest, AKeyWithoutCharactersAndTextTypedAsCharacters) {
    // How a backend whose system makes the text delivers a printable key.
    HWND w = Window("InputTestPlain", "plain", {10, 10, 60, 60});
    SetFocus(w);
    // With KeyCharacters::None the key down is not translated into a character. The text arrives
    // separately, through TypeCharacter.
    HoldKey('Q', true, KeyCharacters::None);
    // TypeCharacter delivers '@' (64) to the focused window and returns that window.
    EXPECT_EQ(TypeCharacter('@'), w);
    HoldKey('Q', false, KeyCharacters::None);
    DispatchPostedMessages(); // nothing was translated behind the key
    const std::vector<std::string> expected = {"down 81", "char 64", "up 81"};
    EXPECT_EQ(heard, expected);
    SetFocus(nullptr);
    // With no focus, the character goes nowhere and the result is null.
    EXPECT_EQ(TypeCharacter('x'), nullptr);
}

TEST_F(InputTest, TheWheelGoesToTheFocusAndOnToItsParent) {
    HWND parent = Window("InputTestPlain", "parent", {10, 10, 200, 200});
    HWND child = CreateWindowExA(0, "InputTestPlain", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, parent,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    SetFocus(child);
    // The wheel goes first to the focus. ListeningProc passes it to the default procedure, which
    // hands it to the parent, so it is logged twice.
    EXPECT_EQ(SendMouseWheel(-240, POINT{150, 150}), child);
    const std::vector<std::string> expected = {"wheel -240", "wheel -240"}; // the child, then its parent
    EXPECT_EQ(heard, expected);
    POINT p;
    // Sending the wheel also moves the cursor to the given point.
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 150);
    SetFocus(nullptr);
    heard.clear();
    // (100,100) lies inside the parent and outside the child, which covers screen 15..64.
    EXPECT_EQ(SendMouseWheel(120, POINT{100, 100}), parent) << "no focus: the window under the mouse";
}

// ---- Double clicks ------------------------------------------------------------

TEST_F(InputTest, TwoPressesMakeADoubleClickOnlyWithinTimeAndDistance) {
    HWND doubles = Window("InputTestDouble", "doubles", {100, 100, 300, 300});
    HWND plain = Window("InputTestPlain", "plain", {400, 100, 600, 300});
    struct Case {
        const char* name;
        HWND window;
        DWORD delay;
        int dx, dy;
        UINT down;
        std::vector<std::string> expected;
    };
    // From these cases, the time limit is 500 ms inclusive, and up to 2 pixels of movement on each
    // axis still counts as a double click while 3 does not. A class without CS_DBLCLKS never gets
    // a double click.
    const Case cases[] = {
        {"quick, same spot", doubles, 100, 0, 0, WM_LBUTTONDOWN, {"ldown", "ldbl"}},
        {"at the time limit", doubles, 500, 2, -2, WM_LBUTTONDOWN, {"ldown", "ldbl"}},
        {"too slow", doubles, 501, 0, 0, WM_LBUTTONDOWN, {"ldown", "ldown"}},
        {"too far across", doubles, 10, 3, 0, WM_LBUTTONDOWN, {"ldown", "ldown"}},
        {"too far down", doubles, 10, 0, 3, WM_LBUTTONDOWN, {"ldown", "ldown"}},
        {"right button", doubles, 10, 0, 0, WM_RBUTTONDOWN, {"rdown", "rdbl"}},
        {"middle button", doubles, 10, 0, 0, WM_MBUTTONDOWN, {"mdown", "mdbl"}},
        {"class without CS_DBLCLKS", plain, 10, 0, 0, WM_LBUTTONDOWN, {"ldown", "ldown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInputState();
        // Each case starts 10 s after the previous one, so its first press cannot pair with the
        // last press of the case before.
        AdvanceTime(10000); // well apart from the case before
        heard.clear();
        RECT r;
        GetWindowRect(c.window, &r);
        const POINT first{r.left + 50, r.top + 50};
        // Each button's up message follows its down message by one (for example WM_LBUTTONDOWN + 1
        // is WM_LBUTTONUP), for the left, right and middle buttons alike.
        const UINT up = c.down + 1;
        SendMouseInput(c.down, first);
        SendMouseInput(up, first);
        AdvanceTime(c.delay);
        const POINT second{first.x + c.dx, first.y + c.dy};
        SendMouseInput(c.down, second);
        SendMouseInput(up, second);
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(InputTest, AThirdPressStartsAgainAndTheTimeIsSettable) {
    HWND w = Window("InputTestDouble", "doubles", {100, 100, 300, 300});
    const POINT p{150, 150};
    // The presses are 50 ms apart. The second becomes a double click, and the third starts over as
    // a single press.
    for (int i = 0; i < 3; ++i) {
        SendMouseInput(WM_LBUTTONDOWN, p);
        SendMouseInput(WM_LBUTTONUP, p);
        AdvanceTime(50);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"ldown", "ldbl", "ldown"}));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    // With the limit set to 200 ms, two presses 300 ms apart stay single.
    ASSERT_TRUE(SetDoubleClickTime(200));
    EXPECT_EQ(GetDoubleClickTime(), 200u);
    heard.clear();
    AdvanceTime(1000);
    SendMouseInput(WM_LBUTTONDOWN, p);
    AdvanceTime(300);
    SendMouseInput(WM_LBUTTONDOWN, p);
    EXPECT_EQ(heard, (std::vector<std::string>{"ldown", "ldown"}));
    // A press on another window between the two is no double click either.
    HWND other = Window("InputTestDouble", "other", {400, 100, 500, 200});
    heard.clear();
    AdvanceTime(1000);
    // No time passes between these three presses. Only the press on the other window breaks the
    // pair.
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONDOWN, {450, 150});
    SendMouseInput(WM_LBUTTONDOWN, p);
    EXPECT_EQ(heard, (std::vector<std::string>{"ldown", "ldown", "ldown"}));
    EXPECT_NE(other, w);
}

// ---- Icons and sizing -----------------------------------------------------------

TEST_F(InputTest, SetIconStoresBothSizesAndAnswersThePreviousOne) {
    HWND w = Window("InputTestPlain", "With icon", {10, 10, 210, 110}, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    const std::vector<std::uint32_t> pixels(32 * 32, 0xC03020);
    ASSERT_TRUE(RegisterIconResource(Instance(), 7001, 32, 32, pixels));
    ASSERT_TRUE(
        RegisterIconResource(Instance(), 7002, 32, 32, std::vector<std::uint32_t>(32 * 32, 0x2040C0)));
    HICON big = LoadIconA(Instance(), MAKEINTRESOURCEA(7001)),
          small = LoadIconA(Instance(), MAKEINTRESOURCEA(7002));
    ASSERT_NE(big, nullptr);
    // A new window has no icon, and WM_SETICON returns the previous one, here 0.
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), 0);
    // ICON_SMALL2 falls back to the big icon while no small one is set.
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big))
        << "the big one stands in";
    // The caption's colour is searched for in the top SM_CYCAPTION + 4 rows.
    EXPECT_TRUE(Shows(RenderWindow(w), GetSystemMetrics(SM_CYCAPTION) + 4, 0xC03020u))
        << "the caption shows the icon";
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(small));
    // Clearing the big icon returns the one it held before.
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_TRUE(SaveWindowScreenshot(w, OutputPath("input_icon.png").c_str()));
}

TEST_F(InputTest, SizingCallsHoldResizableAndOverlappedWindowsToTheirTrackingLimits) {
    struct Case {
        const char* name;
        DWORD style;
        bool child;
        int width, height; // after MoveWindow to 100 x 100
    };
    // Windows with a sizing frame and overlapped windows are held to the 320 x 180 minimum. A
    // popup without a frame and a child window take any size.
    const Case cases[] = {
        {"popup with a sizing frame", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, false, 320, 180},
        {"overlapped top-level window", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, false, 320, 180},
        {"popup without a sizing frame", WS_POPUP | WS_VISIBLE, false, 100, 100},
        {"child window", WS_CHILD | WS_VISIBLE, true, 100, 100},
    };
    HWND parent = Window("InputTestPlain", "parent", {0, 0, 800, 600});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowExA(0, "InputTestPlain", c.name, c.style, 10, 10, 400, 300,
                                 c.child ? parent : nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        MoveWindow(w, 20, 20, 100, 100, TRUE);
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        // Width 50 is below the minimum, so a held window stays 320 wide. Height 500 is above 180
        // and is kept in every case.
        SetWindowPos(w, nullptr, 0, 0, 50, 500, SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(w, &r);
        EXPECT_EQ(r.right - r.left, c.width == 320 ? 320 : 50);
        EXPECT_EQ(r.bottom - r.top, 500);
        DestroyWindow(w);
    }
}

// ---- Finding windows --------------------------------------------------------------

BOOL CALLBACK Collect(HWND w, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

BOOL CALLBACK StopAtSecond(HWND w, LPARAM list) {
    auto* seen = reinterpret_cast<std::vector<HWND>*>(list);
    seen->push_back(w);
    // Returning FALSE once two windows are collected stops the enumeration. EnumChildWindows then
    // returns FALSE.
    return seen->size() < 2;
}

TEST_F(InputTest, FindWindowByClassAndTitleAmongTopLevelWindows) {
    HWND editor = Window("InputTestPlain", "Animation Flow Curve", {0, 0, 100, 100});
    HWND hidden = Window("InputTestDouble", "Gradient", {0, 0, 100, 100}, WS_POPUP);
    HWND child = CreateWindowExA(0, "InputTestDouble", "Inside", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, editor,
                                 reinterpret_cast<HMENU>(5), nullptr, nullptr);
    HWND child2 = CreateWindowExA(0, "InputTestDouble", "Inside", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, editor,
                                  reinterpret_cast<HMENU>(6), nullptr, nullptr);
    HWND grandchild = CreateWindowExA(0, "InputTestPlain", "Deep", WS_CHILD, 0, 0, 5, 5, child,
                                      reinterpret_cast<HMENU>(7), nullptr, nullptr);
    struct Case {
        const char* className;
        const char* title;
        HWND expected;
    };
    // Class and title match without regard to case. A hidden top-level window is still found.
    // Child windows are never matched here, and one wrong part of the pair means no match.
    const Case cases[] = {
        {nullptr, "Animation Flow Curve", editor},
        {"inputtestplain", nullptr, editor},
        {"InputTestPlain", "animation flow curve", editor},
        {nullptr, "Gradient", hidden},
        {"InputTestPlain", "Gradient", nullptr},
        {nullptr, "Inside", nullptr},
        {"NoSuchClass", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className ? c.className : "(any)") + " / " +
                     (c.title ? c.title : "(any)"));
        EXPECT_EQ(FindWindowA(c.className, c.title), c.expected);
    }
    // Children: first match, then the next after it; a window's own children are its to search.
    HWND first = FindWindowExA(editor, nullptr, nullptr, "Inside");
    ASSERT_NE(first, nullptr);
    HWND second = FindWindowExA(editor, first, nullptr, "Inside");
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(FindWindowExA(editor, second, nullptr, "Inside"), nullptr);
    EXPECT_EQ(FindWindowExA(editor, nullptr, nullptr, "Deep"), nullptr);
    EXPECT_EQ(FindWindowExA(child, nullptr, nullptr, "Deep"), grandchild);

    std::vector<HWND> tops;
    EXPECT_TRUE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops)));
    // EnumWindows lists the top-level windows, the hidden one included, but no children.
    EXPECT_EQ(tops.size(), 2u);
    std::vector<HWND> below;
    EXPECT_TRUE(EnumChildWindows(editor, Collect, reinterpret_cast<LPARAM>(&below)));
    // Child enumeration goes down every level: child, its grandchild and child2.
    ASSERT_EQ(below.size(), 3u);
    const auto at = std::find(below.begin(), below.end(), child);
    ASSERT_TRUE(at != below.end() && at + 1 != below.end());
    EXPECT_EQ(*(at + 1), grandchild) << "a window's children come right after it";
    EXPECT_NE(std::find(below.begin(), below.end(), child2), below.end());
    std::vector<HWND> stopped;
    EXPECT_FALSE(EnumChildWindows(editor, StopAtSecond, reinterpret_cast<LPARAM>(&stopped)));
    EXPECT_EQ(stopped.size(), 2u);
}

// ---- Pictures with owned windows --------------------------------------------------

TEST_F(InputTest, AScreenshotShowsTheWindowsItOwnsWhereTheScreenShowsThem) {
    HWND owner = Window("InputTestPlain", "Owner", {100, 100, 300, 250}, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    // A tip hanging over the owner's right edge, owned through the owner's child.
    HWND child = CreateWindowExA(0, "InputTestPlain", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, owner,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // The owner passed is the child, yet the tip counts as the owner's: it shows in the owner's
    // picture. The tip reaches x = 340, past the owner's right edge at 300.
    HWND tip =
        Window("InputTestDouble", "tip", {280, 200, 340, 230}, WS_POPUP | WS_BORDER | WS_VISIBLE, child);
    // A window of someone else's over the owner stays out of the picture.
    HWND stranger = Window("Static", "stranger", {120, 200, 180, 240});
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(stranger, nullptr);
    Image picture = RenderWindowWithOwned(owner);
    // The picture spans the owner and everything it owns. That is 100..340 across, which is 240
    // pixels, and 100..250 down.
    EXPECT_EQ(picture.width, 340 - 100);
    EXPECT_EQ(picture.height, 250 - 100);
    // (310,215) lies inside the tip and beyond the owner.
    EXPECT_EQ(picture.At(310 - 100, 215 - 100), 0x2878C8u) << "the tip's inside, beyond the owner's edge";
    // (330,110) lies outside both the owner and the tip.
    EXPECT_EQ(picture.At(330 - 100, 110 - 100), Pixel(GetSysColor(COLOR_BACKGROUND))) << "the desktop";
    EXPECT_EQ(picture.At(150 - 100, 220 - 100), 0x2878C8u) << "the owner, not the stranger over it";
    EXPECT_TRUE(WritePng(picture, OutputPath("input_owned.png").c_str()));
    EXPECT_EQ(RenderWindow(owner).width, 200) << "a plain screenshot leaves the owned windows out";
}

struct MenuPictureResponder : Responder {
    Image picture;
    HWND shown = nullptr;
    std::string shownClass;
    // This is called while the menu is open. It records the menu window and its class, takes a
    // picture of the owner with the menu, and answers command 2.
    UINT AnswerPopupMenu(const PopupMenuQuestion& question) override {
        shown = question.window;
        shownClass = ClassOf(shown);
        picture = RenderWindowWithOwned(question.owner);
        return 2;
    }
};

TEST_F(InputTest, AnOpenPopupMenuShowsOverItsOwner) {
    HWND owner =
        Window("InputTestPlain", "Menu owner", {100, 100, 400, 300}, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 1, "Smooth");
    AppendMenuA(menu, MF_STRING, 2, "Corner");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 3, "Delete");
    MenuPictureResponder responder;
    {
        // The responder answers only while this scope is open.
        ScopedResponder scope(responder);
        // With TPM_RETURNCMD, TrackPopupMenu returns the responder's answer.
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 350, 200, 0, owner, nullptr), 2);
    }
    DestroyMenu(menu);
    ASSERT_NE(responder.shown, nullptr);
    EXPECT_FALSE(IsWindow(responder.shown)) << "the menu window goes with the answer";
    EXPECT_EQ(responder.shownClass, "#32768");
    // The menu opens at x = 350, which is 250 into the picture. A menu wider than 50 pixels makes
    // the picture wider than the owner's 300.
    EXPECT_GT(responder.picture.width, 300) << "the menu reaches past the owner's right edge";
    EXPECT_TRUE(WritePng(responder.picture, OutputPath("input_menu.png").c_str()));
}

TEST_F(InputTest, TheScreenShowsEveryVisibleTopLevelWindowInZOrder) {
    // The screen size is set back to 1920 x 1080 at the end, for later tests.
    SetScreenSize(400, 300);
    HWND below = Window("InputTestPlain", "below", {10, 10, 200, 200});
    HWND above = Window("Static", "above", {100, 100, 300, 250}, WS_POPUP | WS_BORDER | WS_VISIBLE);
    Window("InputTestPlain", "hidden", {300, 10, 390, 90}, WS_POPUP);
    ASSERT_NE(above, nullptr);
    Image screen = RenderScreen();
    EXPECT_EQ(screen.width, 400);
    EXPECT_EQ(screen.height, 300);
    // (50,50) is covered only by the lower window, which paints 0x2878C8.
    EXPECT_EQ(screen.At(50, 50), 0x2878C8u);
    EXPECT_NE(screen.At(150, 150), 0x2878C8u) << "the window above covers the one below";
    EXPECT_EQ(screen.At(350, 50), Pixel(GetSysColor(COLOR_BACKGROUND))) << "a hidden window is not shown";
    // Once raised, the lower window covers (150,150) and comes first in ScreenWindows, which lists
    // the topmost window first.
    BringWindowToTop(below);
    EXPECT_EQ(RenderScreen().At(150, 150), 0x2878C8u);
    EXPECT_EQ(ScreenWindows().front(), below);
    SetScreenSize(1920, 1080);
}

struct MenuPointingResponder : Responder {
    std::vector<int> itemsDown; // the item under each pixel row of the menu, top to bottom
    Image highlighted;
    UINT AnswerPopupMenu(const PopupMenuQuestion& question) override {
        RECT r;
        GetWindowRect(question.window, &r);
        // The scan runs down the centre column, from 2 rows above the menu to 2 rows below it.
        // Each run of rows over the same item is recorded once, and -1 means no item.
        for (LONG y = r.top - 2; y < r.bottom + 2; ++y) {
            const int item = MenuItemAt(question.window, POINT{(r.left + r.right) / 2, y});
            if (itemsDown.empty() || itemsDown.back() != item) itemsDown.push_back(item);
        }
        // Item 1 is "Corner". Returning 0 chooses no command.
        HighlightMenuItem(question.window, 1);
        highlighted = RenderWindowWithOwned(question.owner);
        return 0;
    }
};

TEST_F(InputTest, AnOpenMenuTellsTheItemUnderAPointAndShowsOneHighlighted) {
    HWND owner = Window("InputTestPlain", "Menu owner", {100, 100, 400, 300}, WS_POPUP | WS_VISIBLE);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Smooth");
    AppendMenuA(menu, MF_STRING, 2, "Corner");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 3, "Delete");
    MenuPointingResponder responder;
    {
        ScopedResponder scope(responder);
        TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    }
    DestroyMenu(menu);
    // The separator counts as item 2, so "Delete" is item 3.
    const std::vector<int> expected = {-1, 0, 1, 2, 3, -1}; // outside, the four items, outside
    EXPECT_EQ(responder.itemsDown, expected);
    EXPECT_TRUE(
        Shows(responder.highlighted, responder.highlighted.height, Pixel(GetSysColor(COLOR_HIGHLIGHT))));
    EXPECT_TRUE(WritePng(responder.highlighted, OutputPath("input_menu_highlight.png").c_str()));
}

TEST_F(InputTest, ATooltipUnderTheMouseLeavesThePointToTheWindowBelow) {
    // This registers the tooltip class before it is used.
    InitCommonControls();
    HWND below = Window("InputTestPlain", "below", {10, 10, 200, 200});
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "tip", WS_POPUP | WS_VISIBLE, 50, 50, 80, 20,
                               below, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The topmost tooltip covers (60,60), yet both hit testing and the click skip it and go to the
    // window below.
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), below);
    EXPECT_EQ(SendMouseInput(WM_LBUTTONDOWN, POINT{60, 60}), below);
    SendMouseInput(WM_LBUTTONUP, POINT{60, 60});
}

} // namespace

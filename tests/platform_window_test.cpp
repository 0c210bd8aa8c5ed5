// Windows and messages of the platform layer: ordering, subclassing, state,
// geometry, painting, input routing and stale handles.
#include "platform/Embedding.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One message as the window procedure received it, kept so tests can check both order and
// parameters.
struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// LoggingProc and RefusingCreate fill this list. It holds messages for every window, and a test
// clears it before each step whose messages it inspects. Windows whose procedure has been swapped
// out no longer add to it.
std::vector<Logged> journal;

// Answers WM_PAINT with a BeginPaint/EndPaint pair, which the painting tests rely on to validate
// the window; every other message goes to the default handling after being recorded.
LRESULT CALLBACK LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    journal.push_back({w, m, wp, lp});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Messages of interest, in order, for one window (null: all windows).
std::vector<UINT> Messages(HWND only = nullptr) {
    // Any message not in this list is dropped, so other messages the platform sends along the way
    // do not disturb the expected sequences.
    static const UINT interesting[] = {WM_NCCREATE,        WM_CREATE,     WM_SIZE,      WM_MOVE,
                                       WM_SHOWWINDOW,      WM_ENABLE,     WM_DESTROY,   WM_NCDESTROY,
                                       WM_PARENTNOTIFY,    WM_CANCELMODE, WM_PAINT,     WM_ERASEBKGND,
                                       WM_CAPTURECHANGED,  WM_SETFOCUS,   WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
                                       WM_WINDOWPOSCHANGED};
    std::vector<UINT> out;
    for (const Logged& l : journal) {
        if (only && l.window != only) continue;
        if (std::find(std::begin(interesting), std::end(interesting), l.message) != std::end(interesting))
            out.push_back(l.message);
    }
    return out;
}

// Registers the logging class once per process. Before each test it resets the journal, the key
// state and the cursor clip; after each test it destroys every window and checks that none
// survive. This keeps windows, capture, keys and clips from leaking between tests.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = LoggingProc;
            wc.lpszClassName = "PlatformTestLogging";
            // The 16 extra bytes are what UserDataAndExtraBytesHoldWhatTheOwnerStores reads at
            // offset 8 and expects to fail at offset 9.
            wc.cbWndExtra = 16;
            // The cross is the class cursor that the mouse-routing tests expect to see after
            // WM_SETCURSOR.
            wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        journal.clear();
        // Clears keys left down by earlier tests, such as Ctrl in the mouse-routing test, so
        // GetKeyState starts with every key up.
        nimbrel::platform::ResetInputState();
        // Removes a clip left by the confinement test; otherwise later cursor positions would be
        // clamped to its box.
        ClipCursor(nullptr);
    }
    void TearDown() override {
        nimbrel::platform::DestroyAllWindows();
        EXPECT_EQ(nimbrel::platform::CountWindows(), 0u);
        // Releases capture so a window from the next test does not start out with it.
        ReleaseCapture();
    }
    // The default rectangle makes a 300 by 200 window at (100,50). With no WS_CHILD and a null
    // parent, the window is top-level.
    static HWND TopLevel(DWORD style = WS_VISIBLE, RECT r = {100, 50, 400, 250}) {
        return CreateWindowExA(0, "PlatformTestLogging", "Top", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    }
    // The lower-case class name exercises case-insensitive lookup. The control id travels in the
    // HMENU argument, which is where a child window takes its id.
    static HWND Child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowExA(0, "platformtestlogging", "Child", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               nullptr, nullptr);
    }
};

TEST_F(WindowTest, ClassesAreFoundByNameWithoutCaseAndRegisteredOnce) {
    // Registering the same name in another case fails with ERROR_CLASS_ALREADY_EXISTS. Lookup by
    // any case finds the first registration. GetClassNameA returns the registered spelling, 19
    // characters long.
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "PLATFORMTESTLOGGING";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSA found{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "platformTestLogging", &found));
    EXPECT_EQ(found.lpfnWndProc, &LoggingProc);
    EXPECT_EQ(found.cbWndExtra, 16);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    HWND w =
        CreateWindowExA(0, "platformtestlogging", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(UnregisterClassA("PlatformTestLogging", nullptr), FALSE) << "a class with windows stays";
    char name[64];
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 19);
    EXPECT_STREQ(name, "PlatformTestLogging");
}

TEST_F(WindowTest, CreationSendsItsMessagesInThePlatformsOrder) {
    HWND top = TopLevel();
    ASSERT_NE(top, nullptr);
    // A top-level window hears WM_SHOWWINDOW because of WS_VISIBLE. The visible child's sequence
    // below has none.
    EXPECT_EQ(Messages(top), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    journal.clear();
    HWND child = Child(top, 7, {10, 20, 60, 40});
    ASSERT_NE(child, nullptr);
    // The child is created, sized and placed; then its parent hears of it.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY}));
    // WM_PARENTNOTIFY is expected last. Its low word is the event, its high word the child id 7,
    // and lParam the child handle.
    const Logged& notify = journal.back();
    EXPECT_EQ(notify.window, top);
    EXPECT_EQ(LOWORD(notify.wParam), WM_CREATE);
    EXPECT_EQ(HIWORD(notify.wParam), 7);
    EXPECT_EQ(reinterpret_cast<HWND>(notify.lParam), child);
    // WM_SIZE carries the client size, WM_MOVE the client origin in the parent.
    for (const Logged& l : journal) {
        if (l.window != child) continue;
        if (l.message == WM_SIZE) {
            EXPECT_EQ(l.lParam, MAKELPARAM(50, 20));
        }
        if (l.message == WM_MOVE) {
            EXPECT_EQ(l.lParam, MAKELPARAM(10, 20));
        }
    }
}

// Returning -1 from WM_CREATE refuses creation. The half-made window still gets WM_DESTROY and
// WM_NCDESTROY, and CreateWindowExA returns null.
LRESULT CALLBACK RefusingCreate(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    journal.push_back({w, m, wp, lp});
    if (m == WM_CREATE) return -1;
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(WindowTest, AWindowThatRefusesCreationIsDestroyedAndNoHandleEscapes) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RefusingCreate;
    wc.lpszClassName = "PlatformTestRefusing";
    RegisterClassA(&wc);
    HWND w =
        CreateWindowExA(0, "PlatformTestRefusing", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(nimbrel::platform::CountWindows(), 0u);
}

TEST_F(WindowTest, ChildWindowsNeedALiveParent) {
    // A WS_CHILD window with no parent fails with ERROR_TLW_WITH_WSCHILD. A dead parent handle
    // fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(Child(nullptr, 1, {0, 0, 1, 1}), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    HWND top = TopLevel();
    DestroyWindow(top);
    EXPECT_EQ(Child(top, 1, {0, 0, 1, 1}), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// WM_DESTROY runs depth-first with each parent before its children: top, a, a1, b. WM_NCDESTROY
// runs children first: a1, a, b, top. So a window's final message always comes after those of its
// children.
TEST_F(WindowTest, DestroyGoesParentFirstForWmDestroyAndChildrenFirstForTheFinalMessage) {
    HWND top = TopLevel();
    HWND a = Child(top, 1, {0, 0, 10, 10});
    HWND a1 = Child(a, 11, {0, 0, 5, 5});
    HWND b = Child(top, 2, {20, 0, 30, 10});
    journal.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : journal)
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) order.push_back({l.window, l.message});
    std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY}, {a, WM_DESTROY},    {a1, WM_DESTROY},
                                                {b, WM_DESTROY},   {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},
                                                {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND w : {top, a, a1, b}) EXPECT_FALSE(IsWindow(w));
}

// Globals, because a window procedure has no other way to reach the test's data.
HWND seenChildDuringParentDestroy = nullptr;
BOOL childAliveDuringParentDestroy = FALSE;
LRESULT CALLBACK ChecksChildOnDestroy(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) childAliveDuringParentDestroy = IsWindow(seenChildDuringParentDestroy);
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(WindowTest, ChildrenStillExistWhileTheParentHandlesWmDestroy) {
    HWND top = TopLevel();
    seenChildDuringParentDestroy = Child(top, 3, {0, 0, 4, 4});
    // The procedure is swapped after creation, so only top's destruction is watched. The child is
    // expected to still be a window when top handles WM_DESTROY.
    SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChecksChildOnDestroy));
    DestroyWindow(top);
    EXPECT_TRUE(childAliveDuringParentDestroy);
}

TEST_F(WindowTest, DestroyingAChildTellsTheParentFirst) {
    HWND top = TopLevel();
    HWND child = Child(top, 9, {0, 0, 4, 4});
    journal.clear();
    DestroyWindow(child);
    // The parent's WM_PARENTNOTIFY, with WM_DESTROY in its low word, comes before any message to
    // the child. Afterwards the parent has no children left.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0].window, top);
    EXPECT_EQ(journal[0].message, WM_PARENTNOTIFY);
    EXPECT_EQ(LOWORD(journal[0].wParam), WM_DESTROY);
    EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
}

TEST_F(WindowTest, OwnedWindowsAreDestroyedWithTheirOwner) {
    HWND owner = TopLevel();
    // A WS_POPUP window given a parent handle becomes owned. GetParent and GW_OWNER both return
    // the owner, and the owned window dies with it.
    HWND owned = CreateWindowExA(0, "PlatformTestLogging", "Owned", WS_POPUP, 0, 0, 10, 10, owner, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(GetParent(owned), owner) << "a pop-up's parent is its owner";
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
}

// --- Subclassing and user data ------------------------------------------

WNDPROC originalProc = nullptr;
// One entry for each WM_USER+1 the subclass sees, counted to show which procedure got the message.
std::vector<std::string> subclassTrace;

// Answers WM_USER+1 with wParam 1 itself, returning 42. Everything else goes on through
// CallWindowProcA to originalProc, which must be set before any message reaches this procedure.
LRESULT CALLBACK SubclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 1) {
        subclassTrace.push_back("subclass");
        if (wp == 1) return 42; // handled here, not passed on
    }
    return CallWindowProcA(originalProc, w, m, wp, lp);
}

TEST_F(WindowTest, AReplacedProcedureSeesMessagesFirstAndCanPassThemOn) {
    HWND w = TopLevel();
    // Setting the procedure returns the previous one, here the class's LoggingProc, which the
    // subclass must pass messages on to.
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(originalProc, &LoggingProc);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
    journal.clear();
    subclassTrace.clear();

    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 1, 0), 42);
    EXPECT_TRUE(journal.empty()) << "a message the subclass answers never reaches the original";
    // wParam 0 passes through the subclass to LoggingProc. That gives one journal entry and a
    // second trace entry.
    SendMessageA(w, WM_USER + 1, 0, 0);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].message, WM_USER + 1);
    EXPECT_EQ(subclassTrace.size(), 2u);

    // Restoring the old procedure ends the subclass.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
    // Once the procedure is restored, wParam 1 goes straight to LoggingProc, so the trace stays at
    // two.
    SendMessageA(w, WM_USER + 1, 1, 0);
    EXPECT_EQ(subclassTrace.size(), 2u);
}

// State a window procedure reaches through GWLP_USERDATA. The window does not own it, so it must
// outlive every message sent while its pointer is stored.
struct Owner {
    int clicks = 0;
};

LRESULT CALLBACK UserDataProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Null until the test stores a pointer; messages before that get the default handling.
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (m == WM_LBUTTONUP && owner) {
        ++owner->clicks;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(WindowTest, UserDataAndExtraBytesHoldWhatTheOwnerStores) {
    HWND w = TopLevel();
    Owner owner;
    // User data starts at 0, so the first store returns 0 as the previous value.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner)), 0);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UserDataProc));
    SendMessageA(w, WM_LBUTTONUP, 0, 0);
    SendMessageA(w, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(owner.clicks, 2);
    // Clearing returns the stored pointer. No pointer to the local Owner is left behind once it
    // goes out of scope.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 0), reinterpret_cast<LONG_PTR>(&owner));

    // Non-negative indexes address the class's extra bytes. With an 8-byte LONG_PTR, offset 8
    // covers bytes 8 to 15 of the 16, while offset 9 would reach byte 16.
    EXPECT_EQ(SetWindowLongPtrA(w, 8, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, 8), 0x1234);
    // Cleared first, so the error checked afterwards can only come from the read at offset 9.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(w, 9), 0) << "past the class's 16 extra bytes";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

// Destroys its own window from inside a message, then uses the dead handle. Returning 2 shows that
// IsWindow already saw the window gone.
LRESULT CALLBACK SelfDestroying(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) {
        DestroyWindow(w);
        // The window is gone but this call is still running: nothing may crash.
        return IsWindow(w) ? 1 : 2;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(WindowTest, StaleHandlesFailQuietlyEverywhere) {
    HWND w = TopLevel();
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SelfDestroying));
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 2);
    EXPECT_FALSE(IsWindow(w));

    // Cleared first, so ERROR_INVALID_WINDOW_HANDLE is known to come from this send to the dead
    // handle.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    RECT r{1, 2, 3, 4};
    POINT p{5, 6};
    // Each call below returns its failure value for the dead handle. GetWindowTextA still writes
    // an empty string into this buffer, which started as "abc".
    char text[8] = "abc";
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(GetClientRect(w, &r));
    EXPECT_FALSE(GetWindowRect(w, &r));
    EXPECT_FALSE(MoveWindow(w, 0, 0, 1, 1, TRUE));
    EXPECT_FALSE(InvalidateRect(w, nullptr, TRUE));
    EXPECT_FALSE(UpdateWindow(w));
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_FALSE(SetWindowTextA(w, "x"));
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 1), 0);
    EXPECT_EQ(GetParent(w), nullptr);
    EXPECT_EQ(GetDlgItem(w, 1), nullptr);
    EXPECT_EQ(GetDlgCtrlID(w), 0);
    // Capture and focus cannot go to a dead window: both calls report no previous holder, and
    // capture stays empty.
    EXPECT_EQ(SetCapture(w), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetFocus(w), nullptr);
    EXPECT_FALSE(ClientToScreen(w, &p));
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(w, &ps), nullptr);
    EXPECT_EQ(GetDC(w), nullptr);
    EXPECT_EQ(CallWindowProcA(nullptr, w, WM_USER, 0, 0), 0);
}

// --- State, text, relations --------------------------------------------------

TEST_F(WindowTest, EnableSendsCancelModeAndEnableOnlyOnChange) {
    // EnableWindow returns whether the window was disabled before, not whether it succeeded. Only
    // a real change sends messages: disabling sends WM_CANCELMODE and then WM_ENABLE with FALSE,
    // while enabling sends WM_ENABLE with TRUE alone.
    HWND w = TopLevel();
    journal.clear();
    EXPECT_FALSE(EnableWindow(w, TRUE)) << "already enabled: no message";
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(EnableWindow(w, FALSE)) << "answers whether it was disabled before";
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CANCELMODE, WM_ENABLE}));
    EXPECT_EQ(journal.back().wParam, WPARAM(FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    journal.clear();
    EXPECT_TRUE(EnableWindow(w, TRUE));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ENABLE}));
    EXPECT_EQ(journal.back().wParam, WPARAM(TRUE));
    EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(WindowTest, DisablingTheCaptureOrFocusWindowTakesThemAway) {
    HWND w = TopLevel();
    SetCapture(w);
    SetFocus(w);
    // Disabling the window also moves focus away from it, along with the capture.
    EnableWindow(w, FALSE);
    EXPECT_EQ(GetCapture(), nullptr) << "the default handling of WM_CANCELMODE releases capture";
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, WindowTextTruncatesToTheBuffer) {
    // GetWindowTextA copies at most size minus one characters plus a terminator and returns the
    // count. So the 20-character text in a 5-byte buffer gives 4, "Anim". A null text clears the
    // title.
    HWND w = TopLevel();
    char buffer[32];
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Top");
    EXPECT_TRUE(SetWindowTextA(w, "Animation Flow Curve"));
    EXPECT_EQ(GetWindowTextLengthA(w), 20);
    char small[5];
    EXPECT_EQ(GetWindowTextA(w, small, sizeof small), 4);
    EXPECT_STREQ(small, "Anim");
    SetWindowTextA(w, nullptr);
    EXPECT_EQ(GetWindowTextLengthA(w), 0);
}

TEST_F(WindowTest, ControlIdsFindChildren) {
    // Children are found by the id given at creation. Sibling order follows creation order, a then
    // b. A top-level window has no parent for GetParent, but its GA_PARENT ancestor is the
    // desktop.
    HWND top = TopLevel();
    HWND a = Child(top, 1034, {0, 0, 10, 10});
    HWND b = Child(top, 1036, {0, 0, 10, 10});
    EXPECT_EQ(GetDlgItem(top, 1036), b);
    EXPECT_EQ(GetDlgCtrlID(a), 1034);
    EXPECT_EQ(GetDlgItem(top, 999), nullptr);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(IsChild(top, a));
    EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "the first child created is on top";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetAncestor(a, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    SetDlgItemTextA(top, 1034, "min");
    char text[8];
    // Returns the copied length, 3, not counting the terminator.
    EXPECT_EQ(GetDlgItemTextA(top, 1034, text, sizeof text), 3u);
    EXPECT_STREQ(text, "min");
}

TEST_F(WindowTest, SetParentMovesAChildUnderAnotherWindow) {
    // Positions stay relative to the parent. The child keeps its offset of 10, so moving it under
    // second, whose left edge is 200, puts its screen left at 210. SetParent returns the old
    // parent.
    HWND first = TopLevel(WS_VISIBLE, {0, 0, 100, 100});
    HWND second = TopLevel(WS_VISIBLE, {200, 0, 300, 100});
    HWND child = Child(first, 5, {10, 10, 20, 20});
    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(GetParent(child), second);
    EXPECT_EQ(GetDlgItem(second, 5), child);
    EXPECT_EQ(GetDlgItem(first, 5), nullptr);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 210) << "its position is now relative to the new parent";
    EXPECT_EQ(SetParent(second, child), nullptr) << "never under its own descendant";
    DestroyWindow(second);
    // The child now belongs to second, so it dies with it.
    EXPECT_FALSE(IsWindow(child));
}

// --- Geometry ----------------------------------------------------------------

TEST_F(WindowTest, ClientAndWindowRectanglesFollowTheFrame) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT want{0, 0, 300, 200};
    // AdjustWindowRect grows the wanted 300 by 200 client area by this style's frame, so the
    // window gets exactly that client area while its outer corner sits at (40,30).
    ASSERT_TRUE(AdjustWindowRect(&want, style, FALSE));
    HWND top = CreateWindowExA(0, "PlatformTestLogging", "", style, 40, 30, want.right - want.left,
                               want.bottom - want.top, nullptr, nullptr, nullptr, nullptr);
    RECT client, window;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    GetWindowRect(top, &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);

    // The child's rectangle places it at client (5,6) in top. Its screen position is therefore
    // top's client origin plus that offset.
    HWND child = Child(top, 1, {5, 6, 25, 16});
    GetWindowRect(child, &window);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    EXPECT_EQ(window.left, origin.x + 5);
    EXPECT_EQ(window.top, origin.y + 6);
    // One pixel right and two down from the child's outer corner maps to client (1,2), because the
    // child has no frame.
    POINT p{window.left + 1, window.top + 2};
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    POINT q{0, 0};
    // Converting the child's client origin into top's client coordinates gives the child's offset,
    // (5,6).
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 6);
}

TEST_F(WindowTest, MovingAndSizingSendSizeOnlyWhenTheClientSizeChanges) {
    HWND top = TopLevel();
    HWND child = Child(top, 1, {0, 0, 10, 10});
    journal.clear();
    // The same 10 by 10 size at a new place adds WM_MOVE but no WM_SIZE. Next, the same place with
    // a 40 by 30 size adds WM_SIZE but no WM_MOVE. journal[2] is that WM_SIZE only because the
    // move logs exactly these three messages.
    MoveWindow(child, 5, 5, 10, 10, TRUE);
    EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
    journal.clear();
    MoveWindow(child, 5, 5, 40, 30, TRUE);
    EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(journal[2].lParam, MAKELPARAM(40, 30));
    // SWP_NOMOVE and SWP_NOZORDER keep the position and order, so the 0,0 is ignored and only the
    // 8 by 9 size applies.
    SetWindowPos(child, nullptr, 0, 0, 8, 9, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 9);
}

// --- Painting ----------------------------------------------------------------

TEST_F(WindowTest, InvalidationIsPaintedOnceWithItsUpdateRectangle) {
    HWND top = TopLevel();
    nimbrel::platform::PaintPendingWindows(); // the first paint after showing
    journal.clear();
    // PaintPendingWindows returns how many windows it painted, and nothing is invalid now.
    EXPECT_EQ(nimbrel::platform::PaintPendingWindows(), 0);

    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    // The two invalid areas merge into one bounding rectangle, x 10 to 40 and y 5 to 20. The erase
    // flag of the second makes BeginPaint send WM_ERASEBKGND. It is logged after WM_PAINT because
    // LoggingProc records WM_PAINT before calling BeginPaint.
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, TRUE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 40);
    EXPECT_EQ(update.bottom, 20);
    UpdateWindow(top);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    journal.clear();
    UpdateWindow(top);
    EXPECT_TRUE(Messages().empty()) << "painting validated the window";
}

// The -1 sentinel lets a test tell a zero rectangle written by BeginPaint apart from no paint at
// all.
RECT paintedRect{-1, -1, -1, -1};
LRESULT CALLBACK RecordsPaintRect(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        EXPECT_NE(BeginPaint(w, &ps), nullptr);
        paintedRect = ps.rcPaint;
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(WindowTest, APaintMessageWithNothingInvalidHasAnEmptyPaintRectangle) {
    HWND w = TopLevel();
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordsPaintRect));
    // UpdateWindow first paints what showing made invalid. The WM_PAINT sent next therefore finds
    // nothing invalid, and BeginPaint gives a zero rectangle.
    UpdateWindow(w);
    SendMessageA(w, WM_PAINT, 0, 0); // painted on request with nothing invalid
    EXPECT_EQ(paintedRect.left, 0);
    EXPECT_EQ(paintedRect.right, 0);
    EXPECT_EQ(paintedRect.bottom, 0);
}

TEST_F(WindowTest, RedrawWindowPaintsAtOnceAndAnInternalPaintHasAnEmptyRegion) {
    HWND top = TopLevel();
    HWND child = Child(top, 1, {0, 0, 10, 10});
    nimbrel::platform::PaintPendingWindows();
    journal.clear();
    // RDW_ALLCHILDREN carries the invalidation to children, and RDW_UPDATENOW paints them before
    // returning, parent before child.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<HWND> painted;
    for (const Logged& l : journal)
        if (l.message == WM_PAINT) painted.push_back(l.window);
    EXPECT_EQ(painted, (std::vector<HWND>{top, child}));

    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordsPaintRect));
    paintedRect = {-1, -1, -1, -1};
    // RDW_INTERNALPAINT asks for a WM_PAINT without making anything invalid.
    RedrawWindow(child, nullptr, nullptr, RDW_INTERNALPAINT | RDW_UPDATENOW);
    EXPECT_EQ(paintedRect.right, 0) << "painted with nothing invalid";
    EXPECT_EQ(paintedRect.bottom, 0);
}

TEST_F(WindowTest, HiddenWindowsAreNotPaintedAndShowingInvalidatesThem) {
    // With style 0 the parent is hidden, so the child is not visible despite WS_VISIBLE and its
    // invalid area is not painted. Showing the parent invalidates both windows, so two are
    // painted.
    HWND top = TopLevel(0);
    HWND child = Child(top, 1, {0, 0, 10, 10});
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_EQ(nimbrel::platform::PaintPendingWindows(), 0);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(nimbrel::platform::PaintPendingWindows(), 2) << "parent, then child";
}

TEST_F(WindowTest, ZeroSizedWindowsHaveNothingToPaint) {
    HWND top = TopLevel();
    // A 0 by 0 child has no client area, so invalidating it leaves no update region.
    HWND child = Child(top, 1, {0, 0, 0, 0});
    nimbrel::platform::PaintPendingWindows();
    InvalidateRect(child, nullptr, TRUE);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
}

// --- Capture, cursor, focus, keys, mouse routing -------------------------------

TEST_F(WindowTest, CaptureChangesAreAnnounced) {
    // SetCapture returns the previous holder. The window losing capture gets WM_CAPTURECHANGED
    // with the new holder in lParam, and ReleaseCapture sends the same message to b. Destroying
    // the holder clears capture.
    HWND a = TopLevel();
    HWND b = TopLevel();
    journal.clear();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_CAPTURECHANGED}));
    EXPECT_EQ(journal.back().window, a);
    EXPECT_EQ(reinterpret_cast<HWND>(journal.back().lParam), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(journal.back().window, b);
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window loses capture";
}

TEST_F(WindowTest, FocusMovesWithKillBeforeSet) {
    HWND a = TopLevel();
    HWND b = TopLevel();
    SetFocus(a);
    journal.clear();
    // SetFocus returns the window that had focus. The old window gets WM_KILLFOCUS before the new
    // one gets WM_SETFOCUS.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowTest, KeyStateComesFromTheEmbeddingInput) {
    // A key that is down sets the sign bit, 0x8000, of the SHORT from GetKeyState, making it
    // negative. VK_CONTROL reflects the left Ctrl key set through the embedding, while VK_SHIFT
    // can be set directly.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    nimbrel::platform::SetKeyDown(VK_LCONTROL, true);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    nimbrel::platform::SetKeyDown(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    nimbrel::platform::SetKeyDown(VK_LCONTROL, false);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(WindowTest, CursorConfinementHoldsTheCursorInside) {
    RECT box{100, 100, 200, 150};
    // The clip's right and bottom are exclusive. So x 500 is clamped to 199, one less than right
    // 200, and y 20 is raised to top 100. Removing the clip lets (500,20) through unchanged.
    ClipCursor(&box);
    SetCursorPos(500, 20);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 100);
    RECT got;
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 200);
    ClipCursor(nullptr);
    SetCursorPos(500, 20);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);
}

TEST_F(WindowTest, LoadCursorGivesSharedSystemCursorsAndSetCursorSwapsThem) {
    // System cursors are shared, so loading the same id twice gives one handle, and the unknown id
    // 1 gives null. SetCursor returns the previous cursor, so setting it back returns cross.
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_CROSS), cross);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), cross);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    HCURSOR before = SetCursor(cross);
    EXPECT_EQ(SetCursor(before), cross);
}

TEST_F(WindowTest, MouseInputGoesToTheWindowUnderThePointOrTheCapture) {
    // The top-level window at (100,100) has no frame, so the child at client (10,10) starts at
    // screen (110,110). The point (115,112) therefore lands in the child at client (5,2).
    HWND top = TopLevel(WS_VISIBLE, {100, 100, 400, 300});
    HWND child = Child(top, 1, {10, 10, 60, 40});
    nimbrel::platform::SetKeyDown(VK_CONTROL, true);
    journal.clear();
    EXPECT_EQ(nimbrel::platform::SendMouseInput(WM_LBUTTONDOWN, {115, 112}), child);
    ASSERT_FALSE(journal.empty());
    const Logged& down = journal.back();
    EXPECT_EQ(down.message, WM_LBUTTONDOWN);
    // wParam combines the pressed button with Ctrl, taken from the key state set just above.
    EXPECT_EQ(down.wParam, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(down.lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(down.lParam), 2);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS)) << "the class cursor, through WM_SETCURSOR";

    SetCapture(child);
    // With capture, the move at (90,95) goes to the child although it lies outside it. Its x is 90
    // minus 110, which gives -20.
    EXPECT_EQ(nimbrel::platform::SendMouseInput(WM_MOUSEMOVE, {90, 95}), child);
    EXPECT_EQ(GET_X_LPARAM(journal.back().lParam), -20) << "captured moves may leave the window";
    ReleaseCapture();

    // Once the child is disabled, its parent gets the click. Once the parent is disabled too,
    // nobody gets it and the result is null.
    EnableWindow(child, FALSE);
    EXPECT_EQ(nimbrel::platform::SendMouseInput(WM_LBUTTONUP, {115, 112}), top)
        << "a disabled child leaves the click to its parent";
    EnableWindow(top, FALSE);
    EXPECT_EQ(nimbrel::platform::SendMouseInput(WM_LBUTTONUP, {115, 112}), nullptr);
}

// Answers WM_SETCURSOR with TRUE after choosing the wait cursor. The test expects this answer to
// win over the child's class cursor, so the parent must be asked before the child's class cursor
// is applied.
LRESULT CALLBACK ParentSetsWaitCursor(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETCURSOR) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return LoggingProc(w, m, wp, lp);
}

TEST_F(WindowTest, TheChildsClassCursorShowsUnlessTheParentDecides) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "PlatformTestArrow";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    HWND top = TopLevel(WS_VISIBLE, {0, 0, 200, 200}); // class cursor: the cross
    HWND child = CreateWindowExA(0, "PlatformTestArrow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // (20,20) lies inside the child's 10 to 60 range and shows its arrow. (150,150) lies only in
    // top and shows top's cross.
    nimbrel::platform::SendMouseInput(WM_MOUSEMOVE, {20, 20});
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    nimbrel::platform::SendMouseInput(WM_MOUSEMOVE, {150, 150});
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
    SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentSetsWaitCursor));
    nimbrel::platform::SendMouseInput(WM_MOUSEMOVE, {20, 20});
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(WindowTest, BringingForwardReordersTheWindowsUnderThePoint) {
    // Both windows cover the same area, so the point finds whichever is on top.
    // SetForegroundWindow raises below, and destroying the foreground window leaves none.
    HWND below = TopLevel(WS_VISIBLE, {0, 0, 100, 100});
    HWND above = TopLevel(WS_VISIBLE, {0, 0, 100, 100});
    EXPECT_EQ(WindowFromPoint({50, 50}), above) << "the newest top-level window is on top";
    EXPECT_TRUE(SetForegroundWindow(below));
    EXPECT_EQ(GetForegroundWindow(), below);
    EXPECT_EQ(WindowFromPoint({50, 50}), below);
    DestroyWindow(below);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowTest, FedInputStampsTheMessageTimeAndPosition) {
    HWND top = TopLevel(WS_VISIBLE, {0, 0, 100, 100});
    // The fed move sets the packed x and y that GetMessagePos returns, and a message time no later
    // than the current tick count.
    nimbrel::platform::SendMouseInput(WM_MOUSEMOVE, {30, 40});
    const DWORD pos = GetMessagePos();
    EXPECT_EQ(GET_X_LPARAM(LPARAM(pos)), 30);
    EXPECT_EQ(GET_Y_LPARAM(LPARAM(pos)), 40);
    EXPECT_LE(DWORD(GetMessageTime()), GetTickCount());
    (void)top;
}

// --- The posted-message queue -------------------------------------------------

TEST_F(WindowTest, PostedMessagesComeBackInOrderThenQuitThenPaint) {
    // Posted messages come back in posting order. A window or range filter picks the first match,
    // and PM_NOREMOVE leaves it queued. WM_QUIT follows the posted messages. b's paint is produced
    // only once nothing else is queued.
    HWND a = TopLevel();
    HWND b = TopLevel();
    // Paints pending from creation are done here, so the only paint later is the one from b's
    // invalidation.
    nimbrel::platform::PaintPendingWindows();
    EXPECT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
    EXPECT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
    EXPECT_TRUE(PostMessageA(a, WM_COMMAND, 3, 0));
    PostQuitMessage(5);
    InvalidateRect(b, nullptr, FALSE);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u) << "filtered by window";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u) << "filtered by message range";
    std::vector<UINT> order;
    // GetMessageA returns zero for WM_QUIT, so the loop ends with m holding the quit message. The
    // WM_COMMAND taken out earlier no longer appears.
    while (GetMessageA(&m, nullptr, 0, 0)) {
        order.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(m.wParam, 5u) << "WM_QUIT carries the exit code";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, b);
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "painting validated the window";
}

TEST_F(WindowTest, MessagesPostedToAWindowDieWithIt) {
    // Destroying a window drops the messages queued for it and refuses new ones. Of the two posted
    // messages only b's is dispatched, so the count is 1.
    HWND a = TopLevel();
    HWND b = TopLevel();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER, 0, 0);
    DestroyWindow(a);
    EXPECT_FALSE(PostMessageA(a, WM_USER, 0, 0));
    journal.clear();
    EXPECT_EQ(nimbrel::platform::DispatchPostedMessages(), 1);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].window, b);
}

} // namespace

/*
 * Gives the desktop tests one window class whose procedure records the input it receives into a
 * single shared Record, plus helpers to open such a window with a button and an edit and to read
 * positions and text. OpenTestWindow registers the class on first use and resets the Record. The
 * procedure then writes into it as messages arrive, and tests poll Heard() to see the results. All
 * windows of this class share that Record, so opening another window discards what the earlier one
 * heard.
 */
#pragma once
// A small top-level window for the desktop tests: a push button, an edit and
// a right-click menu, recording what the user's input did to them.
#include "platform/CommonControls.h"
#include "platform/Dialogs.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Window.h"

#include <functional>
#include <string>

namespace desktoptest {

// Control IDs passed in the children's HMENU slot; WM_COMMAND carries them in its low word.
constexpr int kButtonId = 100, kEditId = 101;
// TrackPopupMenu with TPM_RETURNCMD returns one of these item IDs, or 0 when nothing is chosen.
constexpr UINT kMenuCopy = 40001, kMenuPaste = 40002, kMenuGreyed = 40003;

struct Record {
    int clicks = 0;      // BN_CLICKED from the button
    UINT menuChoice = 0; // what the last right-click menu answered (0: dismissed)
    // Counted whether or not an item is chosen, so a test can tell that a new menu has run.
    int menusOpened = 0;
    int wheel = 0;               // the sum of the wheel deltas heard
    int hovers = 0;              // WM_MOUSEHOVER heard (the window asks for it on every move)
    std::function<void()> onApp; // run when the window gets WM_APP
};

// One Record for the whole process, created on the first call.
inline Record& Heard() {
    static Record record;
    return record;
}

inline LRESULT CALLBACK TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Only BN_CLICKED from the button counts; every other WM_COMMAND, the edit's included, is
        // swallowed here.
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) ++Heard().clicks;
        return 0;
    case WM_RBUTTONUP: {
        // Built on each right-button release and destroyed after tracking, so no menu outlives the
        // message.
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kMenuCopy, "Copy");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kMenuPaste, "Paste");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, kMenuGreyed, "Greyed");
        // The message carries signed client coordinates, but TrackPopupMenu takes screen
        // coordinates.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        ++Heard().menusOpened;
        // TPM_RETURNCMD returns the chosen ID instead of sending WM_COMMAND, so the choice ends up
        // only in menuChoice.
        Heard().menuChoice = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x,
                                                 p.y, 0, window, nullptr));
        DestroyMenu(menu);
        return 0;
    }
    case WM_APP:
        // The hook is optional; a test posts WM_APP here to act from inside another modal loop.
        if (Heard().onApp) Heard().onApp();
        return 0;
    case WM_MOUSEMOVE: {
        // Hover tracking ends after one WM_MOUSEHOVER, so it is re-armed on every move.
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_HOVER;
        track.hwndTrack = window;
        track.dwHoverTime = HOVER_DEFAULT;
        TrackMouseEvent(&track);
        return 0;
    }
    case WM_MOUSEHOVER:
        ++Heard().hovers;
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is a signed delta; without the SHORT cast a -120 turn would add 65416.
        Heard().wheel += SHORT(HIWORD(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        // Fills the whole client area so the window never shows the desktop colour behind it.
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

struct TestWindow {
    HWND window = nullptr;
    HWND button = nullptr;
    HWND edit = nullptr;
};

// At (x, y) on the screen, 320 x 200 with its frame.
inline TestWindow OpenTestWindow(const char* title, int x, int y) {
    // The static lambda registers the class only once per process.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestWindowProcedure;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "DesktopTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    // Clears every count and the onApp hook.
    Heard() = Record{};
    TestWindow t;
    t.window = CreateWindowExA(0, "DesktopTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 320,
                               200, nullptr, nullptr, nullptr, nullptr);
    // The ID goes in the HMENU slot, so the button's BN_CLICKED arrives carrying kButtonId.
    t.button =
        CreateWindowExA(0, "Button", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 100, 30,
                        t.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    t.edit =
        CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20, 70, 200, 24,
                        t.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(t.button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(t.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return t;
}

// The centre of a window on the screen.
inline POINT CentreOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // Integer halves of the window rectangle, e.g. left 40 and right 360 give x 200.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline std::string TextOf(HWND window) {
    // Text longer than 255 characters is cut off; the zeroed buffer yields an empty string if the
    // call fails.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

} // namespace desktoptest

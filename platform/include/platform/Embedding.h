#pragma once
// The embedding side of the layer: what a test, the workbench or an
// interactive backend uses to feed input and drive painting. None of this is
// platform API; the module never calls it.
#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

namespace nimbrel::platform {

// Key state as GetKeyState reports it. Setting a left or right Ctrl, Shift or
// Alt key also sets the combined key.
void SetKeyDown(int virtualKey, bool down);
// All keys and buttons up, toggles cleared.
void ResetInputState();

// Moves the mouse to `screenPoint` (held inside the ClipCursor rectangle) and
// delivers a mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...) where the
// platform would: to the capture window, else to the deepest visible window
// under the point (a disabled child passes it to its parent; a disabled
// top-level window gets nothing). Button messages update the button key state;
// the word parameter carries the MK_ flags. A press that completes a double
// click on a window whose class has CS_DBLCLKS arrives as WM_LBUTTONDBLCLK
// (R, M: see GetDoubleClickTime). Answers the window that got it.
HWND SendMouseInput(UINT message, POINT screenPoint);
// Turns the mouse wheel by `delta` (120 per notch; positive
// away from the user) with the mouse at `screenPoint`. WM_MOUSEWHEEL goes to
// the focus window, else to the window under the point; the word parameter
// carries the delta in its high word and the MK_ flags in its low word, the
// long parameter the screen point. Answers the window that got it.
HWND SendMouseWheel(int delta, POINT screenPoint);
// Sets the key state and sends WM_KEYDOWN / WM_KEYUP to the focus window
// (straight to its procedure: no dialog keyboard handling, no characters).
HWND SendKeyInput(UINT message, int virtualKey);

// Acting as the user at the keyboard. The key goes to the focus window as a
// message loop delivers it: inside a dialog through the outermost dialog's
// IsDialogMessage (Tab, Enter, Escape), elsewhere through TranslateMessage
// and DispatchMessage; the characters that translation posts (WM_CHAR) are
// delivered the same way at once. Answers the window that had the focus.
HWND PressKey(int virtualKey); // key down, its characters, key up
// Whether a key down also delivers the characters the US layout makes of it.
// A backend whose system turns keys into text itself (any layout) delivers
// that text through TypeCharacter and the printable keys alone.
enum class KeyCharacters { Translate, None };
// Only down or only up: Shift or Ctrl held around other keys, or a real
// keyboard's keys as they go down and up (a key down while down is a repeat).
HWND HoldKey(int virtualKey, bool down, KeyCharacters characters = KeyCharacters::Translate);
// One character of text input as WM_CHAR to the focus window, through the
// routing of a message loop (Enter, Tab and Escape act in dialogs). Answers
// the window that had the focus.
HWND TypeCharacter(char character);
// Types `text` key by key on the US layout, Shift held for capitals and
// symbols; '\n' is Enter, '\t' Tab, '\b' Backspace. A character no key
// makes arrives as WM_CHAR alone.
void TypeKeys(const char* text);

// The clock behind GetTickCount and the message times. A fixed clock stands
// still but for AdvanceTime, so that tests of timed input (double clicks) do
// not depend on the machine's speed; leaving it lets time run on from there.
void UseFixedClock(bool fixed);
void AdvanceTime(DWORD milliseconds);

// The screen size that SM_CXSCREEN / SM_CYSCREEN report (default 1920 x 1080).
void SetScreenSize(int width, int height);

// Sends WM_PAINT to every visible window with a pending update, parents
// before children; answers how many were sent.
int PaintPendingWindows();

// Dispatches the posted messages waiting now (not those they post in turn);
// answers how many.
int DispatchPostedMessages();

// The visible and hidden top-level windows, top of the z-order first.
std::vector<HWND> ScreenWindows();

// An open popup menu's window (class "#32768") as the user points at it: the
// index of the item under `screenPoint` (separators included), -1 for none;
// and the item shown highlighted (-1: none), as the mouse or the arrow keys
// move over the menu.
int MenuItemAt(HWND menuWindow, POINT screenPoint);
void HighlightMenuItem(HWND menuWindow, int index);

// Live windows, for leak checks in tests.
std::size_t CountWindows();
// Destroys every top-level window (and so all windows).
void DestroyAllWindows();

} // namespace nimbrel::platform

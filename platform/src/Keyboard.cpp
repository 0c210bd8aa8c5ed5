// Characters from keys (TranslateMessage over the US layout) and the
// embedding side that presses keys and types text as a user would, through
// the routing of a message loop.
#include "WindowInternal.h"

#include "platform/Dialogs.h"
#include "platform/Embedding.h"

#include <cctype>
#include <cstring>
#include <strings.h>

using namespace nimbrel::platform::detail;

namespace {

bool Held(int vk) {
    return GetKeyState(vk) < 0;
}
bool Toggled(int vk) {
    return (GetKeyState(vk) & 1) != 0;
}

struct Pair {
    int vk;
    char plain, shifted;
};
// Main keyboard first, so that typed text uses it; the keypad's keys last.
const Pair kKeys[] = {
    {VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'},   {VK_BACK, '\b', '\b'},   {VK_TAB, '\t', '\t'},
    {VK_ESCAPE, 0x1B, 0x1B},  {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
    {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},
};

// The character a key makes with the modifiers held now; 0 for none.
int CharacterOf(int vk) {
    const bool shift = Held(VK_SHIFT);
    if (vk >= 'A' && vk <= 'Z') {
        if (Held(VK_CONTROL)) return vk - 'A' + 1; // Ctrl+A is 0x01 ...
        return (shift != Toggled(VK_CAPITAL)) ? vk : std::tolower(vk);
    }
    if (Held(VK_CONTROL)) return 0;
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    for (const Pair& p : kKeys)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    return 0;
}

// The key (and whether Shift makes it) for a character; false when no key does.
bool KeyFor(char c, int* vk, bool* shift) {
    *shift = false;
    if (c >= 'a' && c <= 'z') {
        *vk = std::toupper(c);
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *vk = c;
        *shift = true;
        return true;
    }
    if (c >= '0' && c <= '9') {
        *vk = c;
        return true;
    }
    if (c == '\n' || c == '\r') {
        *vk = VK_RETURN;
        return true;
    }
    const char* shiftedDigits = ")!@#$%^&*(";
    if (const char* at = c ? std::strchr(shiftedDigits, c) : nullptr) {
        *vk = '0' + int(at - shiftedDigits);
        *shift = true;
        return true;
    }
    for (const Pair& p : kKeys) {
        if (p.plain == c || p.shifted == c) {
            *vk = p.vk;
            *shift = p.plain != c;
            return true;
        }
    }
    return false;
}

bool IsDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, WC_DIALOG) == 0;
}

// The dialog whose keyboard handling a message loop would ask first: the
// outermost dialog around the window.
HWND DialogAround(HWND window) {
    HWND found = nullptr;
    for (HWND w = window; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (IsDialog(w)) found = w;
    return found;
}

void Route(MSG msg) {
    HWND dialog = DialogAround(msg.hwnd);
    if (dialog && IsDialogMessageA(dialog, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// Delivers the keyboard messages waiting in the queue (the characters just
// translated), as the message loop's next rounds would.
void DeliverQueuedKeys() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) Route(msg);
}

HWND DeliverKey(UINT message, int vk, nimbrel::platform::KeyCharacters characters) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool wasDown = Held(vk);
    nimbrel::platform::SetKeyDown(vk, down);
    HWND focus = GetFocus();
    if (!focus) return nullptr;
    // Repeat count 1; bit 30 the previous state, bit 31 set on release.
    const LPARAM flags = 1 | (wasDown ? (LPARAM(1) << 30) : 0) | (down ? 0 : (LPARAM(1) << 31));
    MSG msg{focus, message, WPARAM(vk), flags, GetTickCount(), {0, 0}};
    GetCursorPos(&msg.pt);
    NoteMessage(msg.time, msg.pt);
    if (characters == nimbrel::platform::KeyCharacters::None) {
        // The key alone: its text comes as characters of their own. (Dialogs
        // act only on Tab, Enter and Escape, which make no text.)
        DispatchMessageA(&msg);
        return focus;
    }
    Route(msg);
    DeliverQueuedKeys();
    return focus;
}

} // namespace

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    const int c = CharacterOf(int(msg->wParam));
    if (c == 0) return FALSE;
    PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, WPARAM(c), msg->lParam);
    return TRUE;
}

namespace nimbrel::platform {

HWND PressKey(int virtualKey) {
    HWND focus = DeliverKey(WM_KEYDOWN, virtualKey, KeyCharacters::Translate);
    DeliverKey(WM_KEYUP, virtualKey, KeyCharacters::Translate);
    return focus;
}

HWND HoldKey(int virtualKey, bool down, KeyCharacters characters) {
    return DeliverKey(down ? WM_KEYDOWN : WM_KEYUP, virtualKey, characters);
}

HWND TypeCharacter(char character) {
    HWND focus = GetFocus();
    if (!focus) return nullptr;
    MSG msg{focus, WM_CHAR, WPARAM(static_cast<unsigned char>(character)), 1, GetTickCount(), {0, 0}};
    GetCursorPos(&msg.pt);
    NoteMessage(msg.time, msg.pt);
    Route(msg);
    return focus;
}

void TypeKeys(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        int vk = 0;
        bool shift = false;
        if (!KeyFor(*p, &vk, &shift)) {
            if (HWND focus = GetFocus()) {
                MSG msg{focus, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1, GetTickCount(), {0, 0}};
                Route(msg);
            }
            continue;
        }
        const bool holdShift = shift && !Held(VK_SHIFT);
        if (holdShift) HoldKey(VK_SHIFT, true);
        PressKey(vk);
        if (holdShift) HoldKey(VK_SHIFT, false);
    }
}

} // namespace nimbrel::platform

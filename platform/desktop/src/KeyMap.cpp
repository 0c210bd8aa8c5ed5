// SDL names keys by what the US layout prints on them, as the layer's
// virtual keys do for letters and digits; the rest go through a table.
#include "KeyMap.h"

#include "platform/Messages.h"

namespace nimbrel::platform::desktop {
namespace {

struct Pair {
    SDL_Keycode key;
    int vk;
};

const Pair kKeys[] = {
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_HOME, VK_HOME},
    {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_UP, VK_UP},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
};

} // namespace

int VirtualKeyOf(SDL_Keycode key) {
    // SDL names letter keys by their lowercase character, in one run, so the offset carries over:
    // SDLK_c is two past SDLK_a and gives 'A' + 2 = 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    // F1 to F12 run in order in both sets; F13 and above fall through to the table, which lacks
    // them, and give 0.
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    // Keypad 0 is checked on its own because SDL places it after keypad 9; keypad 5 gives
    // VK_NUMPAD0 + 1 + 4, that is VK_NUMPAD5.
    if (key == SDLK_KP_0) return VK_NUMPAD0;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    // A linear search of the table; each left and right modifier and both Enter keys map to one
    // combined virtual key.
    for (const Pair& p : kKeys)
        if (p.key == key) return p.vk;
    return 0;
}

bool MakesTextInput(SDL_Keycode key, Uint16 modifiers) {
    // Right Alt is AltGr on many layouts: its characters come as text.
    if (modifiers & (KMOD_CTRL | KMOD_LALT)) return false;
    // Shift is not excluded above, so Shift+a still counts as text, since the text event carries
    // the capital.
    if (key >= 0x20 && key < 0x7F) return true; // SDL names printable keys by their character
    switch (key) {
    case SDLK_KP_0:
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_5:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_PLUS:
    case SDLK_KP_MINUS:
    case SDLK_KP_PERIOD:
    case SDLK_KP_DIVIDE:
        // Keypad digits and the period make text only with Num Lock on, while the four operators
        // always do.
        return (modifiers & KMOD_NUM) != 0 || key == SDLK_KP_MULTIPLY || key == SDLK_KP_PLUS ||
               key == SDLK_KP_MINUS || key == SDLK_KP_DIVIDE;
    default:
        return false;
    }
}

} // namespace nimbrel::platform::desktop

#pragma once
// The keyboard as the layer knows it: SDL keys to the platform's virtual keys.
#include <SDL.h>

namespace nimbrel::platform::desktop {

// The virtual key of an SDL key (left and right Shift, Ctrl and Alt give
// the combined key); 0 for a key the layer has no name for.
int VirtualKeyOf(SDL_Keycode key);

// Whether the system also delivers this key's text as text input (a
// printable key without Ctrl or left Alt), so that the key itself must not
// make characters a second time.
bool MakesTextInput(SDL_Keycode key, Uint16 modifiers);

} // namespace nimbrel::platform::desktop

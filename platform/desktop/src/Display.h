#pragma once
// The SDL window that plays the screen: opened at the screen's size (or the
// display's usable area), resizable by the user, shows
// composed frames, reads back what it shows.
#include "platform/Headless.h"

#include <SDL.h>

#include <string>

namespace nimbrel::platform::desktop {

class Display {
public:
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Answers false with the reason in `error`. A width or height of 0 or
    // less fills the display's usable area; a window larger than that area
    // opens at its top left corner.
    bool Open(const char* title, int width, int height, std::string* error);
    void Close();
    // Shows `screen` (its size should be the window's; a smaller one sits at the top left).
    void Present(const Image& screen);
    Image ReadBack() const;
    SDL_Window* Window() const { return window_; }
    Uint32 WindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

private:
    SDL_Window* window_ = nullptr;
};

} // namespace nimbrel::platform::desktop

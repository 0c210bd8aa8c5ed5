// The screen window: the composed frame goes onto the window's own surface,
// which works the same on X11 and on the dummy driver (no renderer needed).
#include "Display.h"

#include <algorithm>
#include <cstring>

namespace nimbrel::platform::desktop {

Display::~Display() {
    Close();
}

bool Display::Open(const char* title, int width, int height, std::string* error) {
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = std::string("the window could not be opened: ") + SDL_GetError();
        return false;
    }
    return true;
}

void Display::Close() {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void Display::Present(const Image& screen) {
    if (!window_ || screen.width <= 0 || screen.height <= 0) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    // Image pixels are 0x00RRGGBB words: SDL's RGB888 (XRGB8888).
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(screen.pixels.data()), screen.width, screen.height, 32,
        screen.width * int(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
}

Image Display::ReadBack() const {
    Image image;
    SDL_Surface* shown = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!shown) return image;
    image.width = shown->w;
    image.height = shown->h;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                      SDL_PIXELFORMAT_RGB888, image.pixels.data(), image.width * int(sizeof(std::uint32_t)));
    for (std::uint32_t& p : image.pixels) p &= 0x00FFFFFF;
    return image;
}

} // namespace nimbrel::platform::desktop

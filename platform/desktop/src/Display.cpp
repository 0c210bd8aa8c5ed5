// The screen window: the composed frame goes onto the window's own surface,
// which works the same on X11 and on the dummy driver (no renderer needed).
#include "Display.h"

#include <algorithm>
#include <cstring>

namespace nimbrel::platform::desktop {

Display::~Display() {
    Close();
}

namespace {
// The part of the first display that windows may take (without panels and
// docks); the whole display where the driver does not say.
SDL_Rect UsableArea() {
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0) return area;
    if (SDL_GetDisplayBounds(0, &area) == 0 && area.w > 0 && area.h > 0) return area;
    return SDL_Rect{0, 0, 1600, 1000};
}
} // namespace

bool Display::Open(const char* title, int width, int height, std::string* error) {
    const SDL_Rect usable = UsableArea();
    const bool fill = width <= 0 || height <= 0;
    if (fill) {
        width = usable.w;
        height = usable.h;
    }
    // Centred where it fits; otherwise at the usable area's top left, so
    // that the screen's top left (where the windows start) is on the display.
    const int x = width < usable.w ? int(SDL_WINDOWPOS_CENTERED) : usable.x;
    const int y = height < usable.h ? int(SDL_WINDOWPOS_CENTERED) : usable.y;
    window_ = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = std::string("the window could not be opened: ") + SDL_GetError();
        return false;
    }
    // A window manager's frame around a window that fills the usable area
    // would push it past the edges: the window shrinks by the frame.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (fill && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (top | left | bottom | right) != 0) {
        SDL_SetWindowSize(window_, width - left - right, height - top - bottom);
        SDL_SetWindowPosition(window_, usable.x + left, usable.y + top);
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

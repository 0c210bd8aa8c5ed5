// A module's cursor has a picture (GetIconInfo: colour, mask, hot spot) that
// becomes an SDL colour cursor; the system's cursors have none and map by
// their resource ids onto SDL's own shapes.
#include "Cursors.h"

#include "platform/Gdi.h"
#include "platform/Window.h"

#include <vector>

namespace nimbrel::platform::desktop {
namespace {

// Pairs a system cursor resource id with the SDL shape shown for it.
struct SystemShape {
    LPCSTR id;
    SDL_SystemCursor shape;
};

// Make searches this table in order; several ids, such as IDC_UPARROW and IDC_HELP, share SDL's
// arrow.
const SystemShape kShapes[] = {
    {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
    {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
    {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
    {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
    {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_NO, SDL_SYSTEM_CURSOR_NO},
    {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},
    {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
    {IDC_HELP, SDL_SYSTEM_CURSOR_ARROW},
};

// The bitmap's pixels as 0x00RRGGBB, rows top-down; empty when unreadable.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, int* width, int* height) {
    std::vector<std::uint32_t> pixels;
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return pixels;
    *width = info.bmWidth;
    *height = info.bmHeight;
    BITMAPINFO layout{};
    layout.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    layout.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for top-down rows, and 32 bits per pixel leaves rows unpadded, so
    // pixel (x, y) sits at y times width plus x.
    layout.bmiHeader.biHeight = -info.bmHeight;
    layout.bmiHeader.biPlanes = 1;
    layout.bmiHeader.biBitCount = 32;
    layout.bmiHeader.biCompression = BI_RGB;
    pixels.resize(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &layout, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A partial read counts as unreadable; width and height stay set but the pixels come back
    // empty.
    if (rows != info.bmHeight) pixels.clear();
    return pixels;
}

SDL_Cursor* FromPicture(HCURSOR cursor) {
    ICONINFO icon{};
    if (!GetIconInfo(cursor, &icon)) return nullptr;
    int width = 0, height = 0, maskWidth = 0, maskHeight = 0;
    const std::vector<std::uint32_t> colour = PixelsOf(icon.hbmColor, &width, &height);
    const std::vector<std::uint32_t> mask = PixelsOf(icon.hbmMask, &maskWidth, &maskHeight);
    // GetIconInfo hands over its bitmaps, so both are deleted before any early return.
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
    // A cursor without a colour bitmap, or whose mask differs in size, gets no picture; Make then
    // falls back to the arrow.
    if (colour.empty() || mask.size() != colour.size()) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through the pitch, which may exceed four times the width.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     std::size_t(y) * std::size_t(surface->pitch));
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const bool transparent = (mask[i] & 0xFFFFFF) != 0; // white in the mask
            // Masked pixels become fully transparent; the rest get alpha 0xFF over their colour.
            row[x] = transparent ? 0 : (0xFF000000u | (colour[i] & 0xFFFFFF));
        }
    }
    SDL_Cursor* made = SDL_CreateColorCursor(surface, int(icon.xHotspot), int(icon.yHotspot));
    SDL_FreeSurface(surface);
    return made;
}

} // namespace

Cursors::~Cursors() {
    Clear();
}

void Cursors::Clear() {
    for (auto& entry : made_)
        if (entry.second) SDL_FreeCursor(entry.second);
    made_.clear();
    // Cleared so the next Show applies its cursor even if it is the handle last shown.
    known_ = false;
}

SDL_Cursor* Cursors::Make(HCURSOR cursor) {
    for (const SystemShape& s : kShapes)
        if (LoadCursorA(nullptr, s.id) == cursor) return SDL_CreateSystemCursor(s.shape);
    if (SDL_Cursor* picture = FromPicture(cursor)) return picture;
    return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
}

void Cursors::Show(HCURSOR cursor) {
    // Repeated calls with the shown handle do nothing.
    if (known_ && cursor == shown_) return;
    known_ = true;
    shown_ = cursor;
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    auto it = made_.find(cursor);
    // One SDL cursor per handle, made on first sight and kept until Clear; a null result is cached
    // too, and then only the visibility changes.
    if (it == made_.end()) it = made_.emplace(cursor, Make(cursor)).first;
    if (it->second) SDL_SetCursor(it->second);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace nimbrel::platform::desktop

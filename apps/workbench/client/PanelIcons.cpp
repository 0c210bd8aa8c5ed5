#include "PanelIcons.h"
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "platform/Window.h"

namespace {
// A 24-bit bitmap from colours given as 0xRRGGBB, rows top-down.
HBITMAP MakeBitmap(int width, int height, const std::vector<std::uint32_t>& colours) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const int stride = (3 * width + 3) & ~3;
    std::vector<BYTE> rows(std::size_t(stride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[std::size_t(y * width + x)];
            BYTE* p = rows.data() + std::size_t(y) * std::size_t(stride) + 3 * std::size_t(x);
            p[0] = BYTE(c & 0xFF); // blue first, as the platform stores pixels
            p[1] = BYTE((c >> 8) & 0xFF);
            p[2] = BYTE((c >> 16) & 0xFF);
        }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(screen, bitmap, 0, UINT(height), rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Whether pixel (x, y) of a width x height icon is ink: a bar and one or two
// triangles pointing left or right, centred.
bool Ink(TransportIcon icon, int x, int y, int width, int height) {
    const int cy = height / 2;
    const int half = height / 3; // the triangles' half height
    const int dy = std::abs(y - cy);
    if (dy > half) return false;
    const int cx = width / 2;
    // A triangle whose tip is at column tip, pointing by dir (+1 right, -1
    // left): its base is half columns behind the tip, and each row's ink runs
    // from the base towards the tip, shorter the further the row is from the middle.
    auto triangle = [&](int tip, int dir) {
        const int base = tip - dir * half;
        const int reach = base + dir * (half - dy);
        return dir > 0 ? x >= base && x <= reach : x <= base && x >= reach;
    };
    switch (icon) {
    case TransportIcon::FirstFrame:
        return (x >= cx - half - 2 && x <= cx - half - 1) || triangle(cx - half + 1, -1) ||
               triangle(cx + 1, -1);
    case TransportIcon::PreviousFrame:
        return triangle(cx - half / 2, -1);
    case TransportIcon::NextFrame:
        return triangle(cx + half / 2, 1);
    case TransportIcon::LastFrame:
        return (x >= cx + half + 1 && x <= cx + half + 2) || triangle(cx + half - 1, 1) ||
               triangle(cx - 1, 1);
    }
    return false;
}
} // namespace

IconBitmaps MakeTransportIcon(TransportIcon icon, int width, int height) {
    std::vector<std::uint32_t> picture(std::size_t(width * height)), blend(picture.size()),
        hover(picture.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y * width + x);
            const bool ink = Ink(icon, x, y, width, height);
            picture[at] = 0x203040; // dark slate
            blend[at] = ink ? 0x000000 : 0xFFFFFF;
            // The hover tint lightens the whole face a little.
            hover[at] = 0xE0E0E0;
        }
    return {MakeBitmap(width, height, picture), MakeBitmap(width, height, blend),
            MakeBitmap(width, height, hover)};
}

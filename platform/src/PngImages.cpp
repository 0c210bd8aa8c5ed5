// A module's images compiled in as PNG files, decoded through libpng and
// registered as its bitmap, cursor and icon resources.
#include "ResourcesInternal.h"

#include <png.h>

#include <cstring>

using namespace nimbrel::platform::detail;

namespace {

// Alpha below half counts as transparent for cursors and icons.
constexpr unsigned kOpaqueAlpha = 128;

// Has libpng convert the image to RGBA, then packs each pixel as 0xRRGGBB: (0x12, 0x34, 0x56, 255)
// becomes 0x123456. A mask pixel becomes white when its channel average is at least 128, so (200,
// 100, 90), average 130, becomes 0xFFFFFF. For cursors and icons, alpha below kOpaqueAlpha marks
// the pixel transparent and black.
bool Decode(const nimbrel::platform::PngImageResource& entry, ImageResource* out) {
    if (entry.data == nullptr || entry.size == 0) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, entry.data, entry.size)) return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    out->width = int(png.width);
    out->height = int(png.height);
    const std::size_t n = std::size_t(png.width) * std::size_t(png.height);
    // Width and height are already written to out when a zero-sized image is rejected.
    if (n == 0) return false;
    out->pixels.resize(n);
    using Kind = nimbrel::platform::ImageResourceKind;
    const bool withAlpha = entry.kind == Kind::Cursor || entry.kind == Kind::Icon;
    if (withAlpha) out->transparent.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const png_byte* p = &bytes[i * 4];
        std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        if (entry.kind == Kind::Mask) rgb = (p[0] + p[1] + p[2]) / 3 >= 128 ? 0xFFFFFF : 0;
        if (withAlpha && p[3] < kOpaqueAlpha) {
            out->transparent[i] = true;
            rgb = 0;
        }
        out->pixels[i] = rgb;
    }
    out->monochrome = entry.kind == Kind::Mask;
    out->cursor = entry.kind == Kind::Cursor;
    out->hotX = entry.hotX;
    out->hotY = entry.hotY;
    return true;
}

// Masks and any other kind register as bitmaps.
ImageKind KindOf(nimbrel::platform::ImageResourceKind kind) {
    using Kind = nimbrel::platform::ImageResourceKind;
    switch (kind) {
    case Kind::Cursor:
        return ImageKind::Cursor;
    case Kind::Icon:
        return ImageKind::Icon;
    default:
        return ImageKind::Bitmap;
    }
}

} // namespace

namespace nimbrel::platform {

// Every entry is decoded before any is registered, so one unreadable PNG registers nothing. A
// count of 0 with a null table succeeds.
bool RegisterPngImages(HINSTANCE instance, const PngImageResource* table, int count, std::string* error) {
    if (instance == nullptr || count < 0 || (table == nullptr && count > 0)) return false;
    std::vector<std::shared_ptr<const ImageResource>> decoded;
    for (int i = 0; i < count; ++i) {
        auto image = std::make_shared<ImageResource>();
        if (!Decode(table[i], image.get())) {
            if (error) *error = "image " + std::to_string(table[i].id) + " is not a readable PNG";
            return false;
        }
        decoded.push_back(std::move(image));
    }
    for (int i = 0; i < count; ++i)
        AddImageResource(instance, KindOf(table[i].kind), table[i].id, decoded[std::size_t(i)]);
    return true;
}

} // namespace nimbrel::platform

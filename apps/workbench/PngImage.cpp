/*
 * Moves 8-bit RGB images between memory and PNG files through libpng's simplified API, and builds
 * contact sheets by shrinking frames into thumbnails and laying them out in a grid. Thumbnail,
 * ThumbnailWidth and ContactSheet only do arithmetic on RgbImage buffers. The caller picks a width
 * with ThumbnailWidth, shrinks each frame with Thumbnail, and passes all of them to ContactSheet.
 */
#include "PngImage.h"
#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    // The buffer must hold exactly width × height × 3 bytes, because libpng reads that many bytes
    // with no bounds of its own.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        error = path + ": empty or inconsistent image";
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(image.width);
    img.height = png_uint_32(image.height);
    img.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed tightly, at width × 3 bytes each.
    if (!png_image_write_to_file(&img, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + img.message;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = path + ": " + img.message;
        return false;
    }
    // The format is set after the header is read, so libpng converts whatever the file holds into
    // packed RGB.
    img.format = PNG_FORMAT_RGB;
    RgbImage out;
    out.width = int(img.width);
    out.height = int(img.height);
    // The buffer is sized by libpng's own macro for the format chosen above.
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) {
        error = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    // `image` is only replaced on success, so a failed read leaves the caller's image as it was.
    image = std::move(out);
    return true;
}

RgbImage Thumbnail(const RgbImage& frame, int maxWidth) {
    // The factor is ceil(width / maxWidth): 640 / 160 gives 4 (160 wide), and 641 gives 5 (128
    // wide). Pixels past the last whole block are dropped.
    const int factor = std::max(1, (frame.width + maxWidth - 1) / std::max(1, maxWidth));
    RgbImage t;
    t.width = frame.width / factor;
    t.height = frame.height / factor;
    t.rgb.resize(size_t(t.width) * size_t(t.height) * 3);
    const int area = factor * factor;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int sy = 0; sy < factor; ++sy)
                    for (int sx = 0; sx < factor; ++sx)
                        sum += frame.rgb[(size_t(y * factor + sy) * size_t(frame.width) +
                                          size_t(x * factor + sx)) *
                                             3 +
                                         size_t(k)];
                t.rgb[(size_t(y) * size_t(t.width) + size_t(x)) * 3 + size_t(k)] =
                    std::uint8_t((sum + area / 2) / area);
            }
    return t;
}

int ThumbnailWidth(int frames) {
    // Runs of 49 frames or more get 120-pixel thumbnails.
    return frames > 48 ? 120 : 160;
}

RgbImage ContactSheet(const std::vector<RgbImage>& thumbnails) {
    RgbImage sheet;
    if (thumbnails.empty()) return sheet;
    const int tw = thumbnails[0].width, th = thumbnails[0].height;
    if (tw <= 0 || th <= 0) return sheet;
    const int n = int(thumbnails.size());
    // There are about sqrt(n × 4/3 × th/tw) columns. Twelve 160×120 thumbnails give sqrt(12),
    // which rounds up to 4 columns and 3 rows, making a sheet 650×368.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(n) * 4.0 / 3.0 * th / tw))));
    const int rows = (n + columns - 1) / columns;
    constexpr int kGap = 2;
    sheet.width = columns * tw + (columns + 1) * kGap;
    sheet.height = rows * th + (rows + 1) * kGap;
    // Each byte is set to 24, a dark grey, which also fills any cell left empty.
    sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 24);
    for (int i = 0; i < n; ++i) {
        const RgbImage& t = thumbnails[size_t(i)];
        // Thumbnails of a different size from the first are skipped, and their cell stays
        // background.
        if (t.width != tw || t.height != th) continue;
        const int ox = kGap + (i % columns) * (tw + kGap), oy = kGap + (i / columns) * (th + kGap);
        for (int y = 0; y < th; ++y)
            std::copy_n(t.rgb.begin() + std::ptrdiff_t(size_t(y) * size_t(tw) * 3), size_t(tw) * 3,
                        sheet.rgb.begin() +
                            std::ptrdiff_t((size_t(oy + y) * size_t(sheet.width) + size_t(ox)) * 3));
    }
    return sheet;
}

// The workbench's GIF writer: frames come back from the file as they went in
// (exactly when a frame has few colours, closely when it has many), whether a
// frame changed everywhere, in one pixel or not at all.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include "GifImage.h"

namespace {
namespace fs = std::filesystem;

RgbImage Blank(int w, int h) {
    RgbImage image;
    image.width = w;
    image.height = h;
    image.rgb.assign(size_t(w) * size_t(h) * 3, 0);
    return image;
}

void Put(RgbImage& image, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* px = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    px[0] = r, px[1] = g, px[2] = b;
}

// Four flat quadrants: four colours, each alone in its histogram cell.
RgbImage Quadrants(int w, int h) {
    RgbImage image = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, low = y >= h / 2;
            Put(image, x, y, right ? 200 : 16, low ? 120 : 40, right && low ? 248 : 64);
        }
    return image;
}

// Far more shades than a palette holds: a smooth ramp with seeded noise.
RgbImage Ramp(int w, int h, unsigned seed) {
    RgbImage image = Blank(w, h);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-6, 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto level = [&](int v) { return std::uint8_t(std::clamp(v + jitter(random), 0, 255)); };
            Put(image, x, y, level(x * 255 / (w - 1)), level(y * 255 / (h - 1)), level(128));
        }
    return image;
}

double MeanDifference(const RgbImage& a, const RgbImage& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

std::string Scratch(const std::string& name) {
    const fs::path dir = fs::path(NIMBREL_BINARY_DIR) / "workbench_gif";
    fs::create_directories(dir);
    return (dir / name).string();
}

std::vector<RgbImage> WriteAndRead(const std::string& path, const std::vector<RgbImage>& frames) {
    GifWriter gif;
    std::string error;
    EXPECT_TRUE(gif.Open(path, frames[0].width, frames[0].height, 4, error)) << error;
    for (const RgbImage& frame : frames) EXPECT_TRUE(gif.Add(frame, error)) << error;
    EXPECT_TRUE(gif.Close(error)) << error;
    std::vector<RgbImage> decoded;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadGif(path, decoded, w, h, error)) << error;
    EXPECT_EQ(w, frames[0].width);
    EXPECT_EQ(h, frames[0].height);
    return decoded;
}
} // namespace

TEST(WorkbenchGif, FewColourFramesComeBackExactlyWhateverChanged) {
    const int w = 37, h = 23; // odd sizes: the changed rectangle is no multiple of anything
    RgbImage first = Quadrants(w, h);
    RgbImage onePixel = first;
    Put(onePixel, 30, 5, 255, 0, 0);
    RgbImage block = onePixel;
    for (int y = 10; y < 14; ++y)
        for (int x = 3; x < 9; ++x) Put(block, x, y, 0, 255, 0);
    RgbImage inverted = block;
    for (std::uint8_t& v : inverted.rgb) v = std::uint8_t(255 - v);
    // Second to last: a frame equal to the one before it (nothing to store).
    const std::vector<RgbImage> frames{first, onePixel, onePixel, block, inverted, inverted, first};
    const std::vector<RgbImage> decoded = WriteAndRead(Scratch("few_colours.gif"), frames);
    ASSERT_EQ(decoded.size(), frames.size());
    for (size_t f = 0; f < frames.size(); ++f) EXPECT_EQ(decoded[f].rgb, frames[f].rgb) << "frame " << f;
}

TEST(WorkbenchGif, ManyShadesComeBackClose) {
    const std::vector<RgbImage> frames{Ramp(96, 64, 1), Ramp(96, 64, 2)};
    const std::vector<RgbImage> decoded = WriteAndRead(Scratch("many_shades.gif"), frames);
    ASSERT_EQ(decoded.size(), frames.size());
    // 256 colours over a ramp in two channels leave cells about 16 levels
    // wide, a mean error near 4; a misplaced or wrong palette is far off.
    for (size_t f = 0; f < frames.size(); ++f) EXPECT_LT(MeanDifference(decoded[f], frames[f]), 6.0) << f;
}

TEST(WorkbenchGif, QuantizeKeepsAtMostTheColoursAskedFor) {
    const RgbImage ramp = Ramp(64, 64, 3);
    for (int colours : {1, 2, 16, 255, 256}) {
        const IndexedImage indexed = Quantize(ramp, colours);
        EXPECT_EQ(indexed.palette.size(), size_t(colours) * 3) << colours;
        for (std::uint8_t index : indexed.indices) ASSERT_LT(int(index), colours) << colours;
    }
    // Pixels left out get the index past the palette: the transparent one.
    std::vector<std::uint8_t> use(size_t(64) * 64, 1);
    use[0] = 0;
    const IndexedImage masked = Quantize(ramp, 255, &use);
    EXPECT_EQ(masked.indices[0], 255);
    EXPECT_LT(masked.indices[1], 255);
}

TEST(WorkbenchGif, RefusesWhatItCannotWrite) {
    std::string error;
    GifWriter nowhere;
    EXPECT_FALSE(nowhere.Open(Scratch("missing-folder/x.gif"), 8, 8, 4, error));
    EXPECT_NE(error.find("x.gif"), std::string::npos) << error;

    GifWriter gif;
    ASSERT_TRUE(gif.Open(Scratch("sizes.gif"), 8, 8, 4, error)) << error;
    error.clear();
    EXPECT_FALSE(gif.Add(Blank(8, 9), error));
    EXPECT_NE(error.find("8x8"), std::string::npos) << error;
    EXPECT_TRUE(gif.Add(Blank(8, 8), error)) << error;
    EXPECT_TRUE(gif.Close(error)) << error;

    std::vector<RgbImage> frames;
    int w = 0, h = 0;
    error.clear();
    EXPECT_FALSE(ReadGif(Scratch("sizes.gif") + ".absent", frames, w, h, error));
    EXPECT_FALSE(error.empty());
}

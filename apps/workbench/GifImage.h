#pragma once
// Animated GIF files (giflib) of the demo's frames. Each frame gets its own
// palette by median cut. After the first, a frame stores only the rectangle
// around the pixels that changed, with the unchanged ones in it transparent:
// the bunny and the ground stay put, so most of a frame is left as it was.
#include <cstdint>
#include <string>
#include <vector>
#include "PngImage.h"

// A frame reduced to at most 256 colours: one palette index a pixel.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> palette; // 3 bytes a colour, at most 256 colours
    std::vector<std::uint8_t> indices; // rows top to bottom
};

// Median cut over a 5-bit-per-channel histogram: the box with the most
// pixels times extent is split at its median until there are maxColours
// (1 to 256) boxes or none holds two shades; each box's colour is the mean of
// its pixels. With `use` (one flag a pixel), pixels flagged 0 count for
// nothing and get the index maxColours (the transparent one; maxColours must
// then be below 256).
IndexedImage Quantize(const RgbImage& frame, int maxColours = 256,
                      const std::vector<std::uint8_t>* use = nullptr);

// Writes frames of one size as a looping animation, one frame at a time so
// that a long run never holds all of its frames.
class GifWriter {
public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter(); // closes a file still open (without reporting)

    // delay: time each frame shows, in hundredths of a second.
    bool Open(const std::string& path, int width, int height, int delay, std::string& error);
    bool Add(const RgbImage& frame, std::string& error);
    // Finishes the file; false when writing failed.
    bool Close(std::string& error);

    const std::string& Path() const { return path; }

private:
    bool Failed(const char* what, int code, std::string& error);

    // One image block: `indexed` placed at (left, top); transparent < 0 for none.
    bool PutImage(const IndexedImage& indexed, int left, int top, int transparent, std::string& error);

    void* file = nullptr; // GifFileType*, kept out of this header
    std::string path;
    int width = 0, height = 0, delay = 0;
    RgbImage previous; // the last frame added (what the changes are against)
};

// Decodes every frame of a GIF into RGB (each frame drawn over the previous
// one at its place, its transparent pixels leaving what was there). False
// with `error` set on a file giflib refuses.
bool ReadGif(const std::string& path, std::vector<RgbImage>& frames, int& width, int& height,
             std::string& error);

#pragma once
// 8-bit RGB images: PNG files (libpng) and the contact sheet.
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // rows top to bottom, 3 bytes a pixel
};

bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
// Decodes any PNG into 8-bit RGB (palette, grey and alpha are converted).
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

// A frame scaled down by the least whole factor (box filter) that makes it at
// most maxWidth wide.
RgbImage Thumbnail(const RgbImage& frame, int maxWidth = 160);
// The thumbnail width for a run of `frames`: smaller for long runs, so that
// their contact sheet stays about as wide as a screen.
int ThumbnailWidth(int frames);
// Thumbnails of one size side by side in a grid of about 4:3 overall, on a
// dark background with 2-pixel gaps.
RgbImage ContactSheet(const std::vector<RgbImage>& thumbnails);

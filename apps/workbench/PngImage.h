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

// Frames side by side in a grid (about 4:3 overall), each scaled down by a
// whole factor so that a thumbnail is at most maxThumbWidth wide.
RgbImage ContactSheet(const std::vector<RgbImage>& frames, int maxThumbWidth = 160);

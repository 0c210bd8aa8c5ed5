// workbench_demo_check W H FRAMES DIR_A DIR_B
// Decodes every frame and the contact sheet of two demo runs, checks their
// sizes (the sheet against one rebuilt from the decoded frames) and that the
// two runs gave the same pixels.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "PngImage.h"

namespace {
int Fail(const std::string& why) {
    std::fprintf(stderr, "workbench_demo_check: %s\n", why.c_str());
    return 1;
}

bool Load(const std::string& path, int w, int h, RgbImage& image, std::string& error) {
    if (!ReadPng(path, image, error)) return false;
    if (w > 0 && (image.width != w || image.height != h)) {
        error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                ", expected " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 6) return Fail("usage: workbench_demo_check W H FRAMES DIR_A DIR_B");
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    const std::string dirs[2] = {argv[4], argv[5]};
    std::string error;
    std::vector<RgbImage> decoded[2], thumbnails[2];
    for (int d = 0; d < 2; ++d) {
        for (int f = 0; f < frames; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%03d.png", f);
            RgbImage image;
            if (!Load(dirs[d] + name, w, h, image, error)) return Fail(error);
            thumbnails[d].push_back(Thumbnail(image));
            decoded[d].push_back(std::move(image));
        }
        const RgbImage expected = ContactSheet(thumbnails[d]);
        RgbImage sheet;
        if (!Load(dirs[d] + "/contact_sheet.png", expected.width, expected.height, sheet, error))
            return Fail(error);
        if (sheet.rgb != expected.rgb) return Fail(dirs[d] + "/contact_sheet.png does not show the frames");
    }
    for (int f = 0; f < frames; ++f)
        if (decoded[0][size_t(f)].rgb != decoded[1][size_t(f)].rgb)
            return Fail("frame " + std::to_string(f) + " differs between two runs with the same arguments");
    // The picture is not empty: particles and meshes leave more than a handful of colours.
    const std::vector<std::uint8_t>& px = decoded[0].back().rgb;
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const int key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3);
        if (!seen[size_t(key)]) ++colours, seen[size_t(key)] = true;
    }
    if (colours < 32) return Fail("the last frame holds only " + std::to_string(colours) + " colours");
    std::printf("%d frames of %dx%d decoded twice, identical; contact sheets match\n", frames, w, h);
    return 0;
}

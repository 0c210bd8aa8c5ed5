// workbench_panel_check DIR NAME[:MIN_COLOURS] ...
// Decodes each screenshot of the panel's tour and checks that it is a
// picture of a window: at least 80 x 40 pixels and more than a handful of
// colours (a window left unpainted is one or two). Not pixel for pixel: the
// pictures change with every look the panel gets.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "PngImage.h"

namespace {
int CountColours(const RgbImage& image) {
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        const auto& px = image.rgb;
        const int key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3);
        if (!seen[size_t(key)]) ++colours, seen[size_t(key)] = true;
    }
    return colours;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: workbench_panel_check DIR NAME[:MIN_COLOURS] ...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        std::string name = argv[i];
        int minColours = 4;
        if (const size_t colon = name.find(':'); colon != std::string::npos) {
            minColours = std::atoi(name.c_str() + colon + 1);
            name.resize(colon);
        }
        const std::string path = std::string(argv[1]) + "/" + name;
        RgbImage image;
        std::string error;
        if (!ReadPng(path, image, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
            continue;
        }
        const int colours = CountColours(image);
        std::printf("%-34s %4d x %-4d %5d colours\n", name.c_str(), image.width, image.height, colours);
        if (image.width < 80 || image.height < 40 || colours < minColours) {
            std::fprintf(stderr,
                         "%s: %dx%d with %d colours does not look like a window (at least %d wanted)\n",
                         path.c_str(), image.width, image.height, colours, minColours);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

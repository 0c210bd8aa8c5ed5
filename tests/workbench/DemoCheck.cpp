// workbench_demo_check W H FIRST FRAMES DIR...
// Decodes the frames FIRST..FIRST+FRAMES-1, the contact sheet and the
// animated GIF of one or more demo runs: sizes right, the sheet equal to one
// rebuilt from the decoded frames, the GIF holding every frame close to its
// PNG, and all runs giving the same pixels and the same GIF bytes. Writes the
// first, middle and last GIF frames of the first run as gif_check_*.png
// beside it, for a person to look at.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "GifImage.h"
#include "PngImage.h"

namespace {
// Mean difference per channel the GIF's 256-colour palette may leave.
constexpr double kGifTolerance = 6.0;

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

double MeanDifference(const RgbImage& a, const RgbImage& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return a.rgb.empty() ? 0.0 : sum / double(a.rgb.size());
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The run's GIF against its decoded PNG frames; error empty when it matches.
std::string CheckGif(const std::string& dir, int w, int h, const std::vector<RgbImage>& frames, bool keep) {
    const std::string path = dir + "/demo.gif";
    std::vector<RgbImage> gif;
    int gw = 0, gh = 0;
    std::string error;
    if (!ReadGif(path, gif, gw, gh, error)) return error;
    if (gw != w || gh != h) return path + ": " + std::to_string(gw) + "x" + std::to_string(gh);
    if (gif.size() != frames.size())
        return path + " holds " + std::to_string(gif.size()) + " frames, expected " +
               std::to_string(frames.size());
    for (size_t f = 0; f < gif.size(); ++f) {
        const double d = MeanDifference(gif[f], frames[f]);
        if (d > kGifTolerance)
            return path + ": frame " + std::to_string(f) + " is off its PNG by " + std::to_string(d) +
                   " levels on average";
    }
    if (keep && (!WritePng(dir + "/gif_check_first.png", gif.front(), error) ||
                 !WritePng(dir + "/gif_check_middle.png", gif[gif.size() / 2], error) ||
                 !WritePng(dir + "/gif_check_last.png", gif.back(), error)))
        return error;
    return {};
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 6) return Fail("usage: workbench_demo_check W H FIRST FRAMES DIR...");
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), first = std::atoi(argv[3]),
              frames = std::atoi(argv[4]);
    const std::vector<std::string> dirs(argv + 5, argv + argc);
    std::string error;
    std::vector<std::vector<RgbImage>> decoded(dirs.size());
    for (size_t d = 0; d < dirs.size(); ++d) {
        std::vector<RgbImage> thumbnails;
        for (int f = first; f < first + frames; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%03d.png", f);
            RgbImage image;
            if (!Load(dirs[d] + name, w, h, image, error)) return Fail(error);
            thumbnails.push_back(Thumbnail(image, ThumbnailWidth(frames)));
            decoded[d].push_back(std::move(image));
        }
        const RgbImage expected = ContactSheet(thumbnails);
        RgbImage sheet;
        if (!Load(dirs[d] + "/contact_sheet.png", expected.width, expected.height, sheet, error))
            return Fail(error);
        if (sheet.rgb != expected.rgb) return Fail(dirs[d] + "/contact_sheet.png does not show the frames");
        if (std::string why = CheckGif(dirs[d], w, h, decoded[d], d == 0); !why.empty()) return Fail(why);
    }
    for (size_t d = 1; d < dirs.size(); ++d) {
        for (int f = 0; f < frames; ++f)
            if (decoded[d][size_t(f)].rgb != decoded[0][size_t(f)].rgb)
                return Fail("frame " + std::to_string(first + f) + " differs between " + dirs[0] + " and " +
                            dirs[d]);
        if (Bytes(dirs[d] + "/demo.gif") != Bytes(dirs[0] + "/demo.gif"))
            return Fail("demo.gif differs between " + dirs[0] + " and " + dirs[d]);
    }
    // The picture is not empty: particles and meshes leave more than a handful of colours.
    const std::vector<std::uint8_t>& px = decoded[0].back().rgb;
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const int key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3);
        if (!seen[size_t(key)]) ++colours, seen[size_t(key)] = true;
    }
    if (colours < 32) return Fail("the last frame holds only " + std::to_string(colours) + " colours");
    std::printf("frames %d..%d of %dx%d decoded from %zu run(s), identical; contact sheets and GIFs match\n",
                first, first + frames - 1, w, h, dirs.size());
    return 0;
}

#pragma once
// The workbench's renderer: primary visibility and a sun shadow ray per
// sample, traced from several threads through the client's shading queries
// (which go to the module's ray accelerator). One sample at each pixel centre,
// then four more at pixels whose neighbours saw another surface or another
// side of a shadow border. Each pixel depends only on its own rays and on
// the centre pass, so the picture is the same for any thread count.
#include <cstdint>
#include <vector>
#include "DemoClient.h"
#include "DemoScene.h"

struct FrameImage {
    int width = 0, height = 0;
    std::vector<Color> pixels; // linear
    std::vector<float> depth;  // distance to the first surface; +inf for sky
};

struct TraceStats {
    std::uint64_t rays = 0;
    double seconds = 0.0;
};

void TraceFrame(DemoScene& scene, IDemoEmitter& shader, int threads, FrameImage& image, TraceStats& stats);

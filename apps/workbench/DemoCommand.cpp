// nimbrel-workbench demo: the library's main job end to end. A client
// plug-in's emitter sizes, fades and colours its particles with flow curves
// and a gradient read through a flow-curve controller; the workbench renders
// them over a ray-traced bunny, writes frames, a contact sheet, an animated
// GIF, the scene, presets and the gradient file, then reloads the scene and
// checks that the last frame comes out the same. A run may render any range
// of frames: the particles always replay from frame 0, so a frame's bytes do
// not depend on which run rendered it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "CommandOptions.h"
#include "Commands.h"
#include "Composite.h"
#include "DemoScene.h"
#include "DemoSession.h"
#include "GifImage.h"
#include "PngImage.h"
#include "Progress.h"
#include "RayTracer.h"
#include "host/INode.h"
#include "host/SceneIO.h"

namespace {

struct DemoOptions {
    std::string out = "demo-out";
    int first = 0;
    int frames = 96; // long enough to see the fountain grow and settle
    int width = 480, height = 360;
    int threads = 2;
};

constexpr TimeValue kTicksPerFrame = 160;
constexpr int kLastFrame = 9999; // four digits in the frame names at most
constexpr int kGifDelay = 4;     // hundredths of a second: 25 frames a second
constexpr const char* kUsage =
    "usage: nimbrel-workbench demo [--out DIR] [--first K] [--frames N] [--size WxH] [--threads N]";

// Returns an error text, empty when the arguments are good.
std::string ParseOptions(const std::vector<std::string>& args, DemoOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name, value;
        if (std::string why =
                NextOption(args, i, {"--out", "--first", "--frames", "--size", "--threads"}, name, value);
            !why.empty())
            return why;
        if (name == "--out") {
            if (value.empty()) return "--out needs a folder";
            o.out = value;
        } else if (name == "--first") {
            if (!ParseInt(value, 0, kLastFrame, o.first))
                return "--first takes 0 to " + std::to_string(kLastFrame);
        } else if (name == "--frames") {
            if (!ParseInt(value, 1, 1000, o.frames)) return "--frames takes 1 to 1000";
        } else if (name == "--threads") {
            if (!ParseInt(value, 1, 64, o.threads)) return "--threads takes 1 to 64";
        } else if (name == "--size") {
            if (!ParseSize(value, 16, 4096, o.width, o.height)) return "--size takes WxH, each 16 to 4096";
        } else {
            return "unknown argument '" + name + "'";
        }
    }
    if (o.first + o.frames - 1 > kLastFrame)
        return "--first and --frames go past frame " + std::to_string(kLastFrame);
    return {};
}

struct RenderTotals {
    TraceStats trace;
    std::uint64_t particleRays = 0;
    double particleSeconds = 0.0;
    int minParticles = 1 << 30, maxParticles = 0;
    long sumParticles = 0;
    int shadowed = 0, drawn = 0;
};

// One frame of the emitter at t over the traced scene.
RgbImage RenderFrame(DemoScene& scene, IDemoEmitter& emitter, INode* emitterNode, TimeValue t, int threads,
                     RenderTotals& totals) {
    NotifyRenderBegin(t);
    FrameImage image;
    TraceFrame(scene, emitter, threads, image, totals.trace);
    std::vector<ParticleSprite> sprites;
    emitter.Evaluate(t, emitterNode, sprites);
    const auto start = std::chrono::steady_clock::now();
    CompositeStats cs;
    CompositeParticles(scene, emitter, sprites, image, cs);
    totals.particleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.particleRays += cs.rays;
    NotifyRenderEnd(t);
    const int n = int(sprites.size());
    totals.minParticles = std::min(totals.minParticles, n);
    totals.maxParticles = std::max(totals.maxParticles, n);
    totals.sumParticles += n;
    totals.drawn += cs.drawn;
    totals.shadowed += cs.shadowed;
    RgbImage rgb;
    rgb.width = image.width;
    rgb.height = image.height;
    rgb.rgb = ToRGB8(image);
    return rgb;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "nimbrel-workbench demo: %s\n", what.c_str());
    return 1;
}

// Owns a reference target the demo made or loaded.
struct TargetDeleter {
    void operator()(ReferenceTarget* t) const {
        if (t) t->DeleteThis();
    }
};
using TargetPtr = std::unique_ptr<ReferenceTarget, TargetDeleter>;

struct ReloadResult {
    size_t differing = 0; // pixels that differ (all of them when the sizes differ)
};

// Reads the scene file into fresh objects (the classes recreated through the
// registry), renders the frame at t from them and compares it with `expected`.
// False with `error` set when the file does not hold the emitter, its controls
// and its node.
bool ReloadAndCompare(const DemoSession& session, DemoScene& scene, const std::string& scenePath, TimeValue t,
                      int threads, const RgbImage& expected, ReloadResult& result, std::string& error) {
    std::vector<ReferenceTarget*> roots;
    if (LoadSceneFile(scenePath.c_str(), roots) != IO_OK) {
        error = "cannot reload " + scenePath;
        return false;
    }
    std::vector<TargetPtr> owned;
    for (ReferenceTarget* r : roots) owned.emplace_back(r);
    IDemoEmitter* emitter = roots.size() == 2 ? session.Emitter(roots[0]) : nullptr;
    auto* node = roots.size() == 2 ? dynamic_cast<INode*>(roots[1]) : nullptr;
    if (!emitter || !node || !emitter->HasControls()) {
        error = scenePath + " does not hold the emitter, its controls and its node";
        return false;
    }
    RenderTotals totals;
    const RgbImage frame = RenderFrame(scene, *emitter, node, t, threads, totals);
    if (frame.width != expected.width || frame.height != expected.height) {
        result.differing = size_t(expected.width) * size_t(expected.height);
        return true;
    }
    result.differing = 0;
    for (size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
        result.differing += frame.rgb[i] != expected.rgb[i] || frame.rgb[i + 1] != expected.rgb[i + 1] ||
                            frame.rgb[i + 2] != expected.rgb[i + 2];
    return true;
}

} // namespace

int RunDemo(const CommandLine& cl) {
    DemoOptions o;
    if (std::string why = ParseOptions(cl.rest, o); !why.empty()) {
        std::fprintf(stderr, "nimbrel-workbench demo: %s\n%s\n", why.c_str(), kUsage);
        return 2;
    }
    const auto wallStart = std::chrono::steady_clock::now();
    std::string error;
    DemoSession session;
    if (!session.Open(cl, error)) return Fail(error);

    DemoScene scene;
    if (!scene.Build(DefaultBunnyPath(), o.width, o.height, error)) return Fail(error);

    TargetPtr emitterTarget(session.CreateEmitter(error));
    if (!emitterTarget) return Fail(error);
    IDemoEmitter* emitter = session.Emitter(emitterTarget.get());
    TargetPtr nodeTarget(new INode("Emitter"));
    auto* emitterNode = static_cast<INode*>(nodeTarget.get());
    Matrix3 at;
    at.SetTrans(emitter->EmitterPosition());
    emitterNode->SetNodeTM(at);

    std::error_code ec;
    const std::filesystem::path out(o.out);
    std::filesystem::create_directories(out, ec);
    if (ec) return Fail("cannot create " + o.out + ": " + ec.message());

    // Frames, each also added to the GIF as it is made.
    RenderTotals totals;
    // Only the thumbnails and the last frame are kept.
    std::vector<RgbImage> thumbnails;
    thumbnails.reserve(size_t(o.frames));
    RgbImage lastFrame;
    const int last = o.first + o.frames - 1;
    const std::string gifPath = (out / "demo.gif").string();
    GifWriter gif;
    if (!gif.Open(gifPath, o.width, o.height, kGifDelay, error)) return Fail(error);
    {
        ProgressBar bar("rendering", o.frames);
        for (int f = o.first; f <= last; ++f) {
            lastFrame = RenderFrame(scene, *emitter, emitterNode, f * kTicksPerFrame, o.threads, totals);
            char name[32];
            std::snprintf(name, sizeof name, "frame_%03d.png", f);
            if (!WritePng((out / name).string(), lastFrame, error)) return Fail(error);
            if (!gif.Add(lastFrame, error)) return Fail(error);
            thumbnails.push_back(Thumbnail(lastFrame, ThumbnailWidth(o.frames)));
            bar.Step(f - o.first + 1);
        }
    }
    if (!gif.Close(error)) return Fail(error);
    const std::string sheetPath = (out / "contact_sheet.png").string();
    if (!WritePng(sheetPath, ContactSheet(thumbnails), error)) return Fail(error);

    // Scene, presets, gradient file.
    const std::string scenePath = (out / "demo.nbsc").string();
    const std::string presetPath = (out / "presets.ini").string();
    const std::string gradientPath = (out / "colour.vrd").string();
    if (SaveSceneFile(scenePath.c_str(), {emitterTarget.get(), emitterNode}) != IO_OK)
        return Fail("cannot write " + scenePath);
    std::filesystem::remove(presetPath, ec); // presets are written into a fresh file
    if (!emitter->WritePresets(presetPath.c_str())) return Fail("cannot write " + presetPath);
    if (!emitter->WriteGradientFile(gradientPath.c_str())) return Fail("cannot write " + gradientPath);

    ReloadResult reload;
    {
        ProgressBar bar("reload check", 1);
        if (!ReloadAndCompare(session, scene, scenePath, last * kTicksPerFrame, o.threads, lastFrame, reload,
                              error))
            return Fail(error);
        bar.Step(1);
    }
    const bool identical = reload.differing == 0;

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const std::uint64_t rays = totals.trace.rays + totals.particleRays;
    const double raySeconds = totals.trace.seconds + totals.particleSeconds;
    std::printf("Nimbrel Custom Controls demo\n");
    std::printf("  module        %s\n", session.Module().path.c_str());
    std::printf("  client        %s\n", session.Client().path.c_str());
    std::printf("  frames        %d x %dx%d  %s/frame_%03d.png .. frame_%03d.png\n", o.frames, o.width,
                o.height, o.out.c_str(), o.first, last);
    std::printf("  contact sheet %s\n", sheetPath.c_str());
    std::printf("  animation     %s  (%d frames a second, looping)\n", gifPath.c_str(), 100 / kGifDelay);
    std::printf("  scene         %s\n", scenePath.c_str());
    std::printf("  presets       %s  [Size Curve] [Opacity Curve] [Colour Gradient]\n", presetPath.c_str());
    std::printf("  gradient      %s\n", gradientPath.c_str());
    std::printf(
        "  particles     %d to %d per frame (%.0f on average); %.0f%% of those drawn in the bunny's shadow\n",
        totals.minParticles, totals.maxParticles, double(totals.sumParticles) / o.frames,
        totals.drawn ? 100.0 * totals.shadowed / totals.drawn : 0.0);
    std::printf("  meshes        bunny %d faces (two-sided), ground 2 faces, ray-traced by %d thread%s\n",
                scene.BunnyFaces(), o.threads, o.threads == 1 ? "" : "s");
    std::printf("  rays          %llu in %.2fs: %.2f million rays per second\n", (unsigned long long)rays,
                raySeconds, raySeconds > 0.0 ? double(rays) / raySeconds / 1e6 : 0.0);
    if (identical)
        std::printf(
            "  reload check  passed: the reloaded scene renders frame %d identically, pixel for pixel\n",
            last);
    else
        std::printf("  reload check  FAILED: the reloaded scene renders frame %d with %zu differing pixels\n",
                    last, reload.differing);
    std::printf("  time          %.1fs\n", wall);
    return identical ? 0 : 1;
}

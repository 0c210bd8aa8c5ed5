#include "PreviewRenderer.h"
#include <utility>
#include "Composite.h"
#include "host/Render.h"

PreviewRenderer::PreviewRenderer(IDemoEmitter& s, int w, int h, int n)
    : shader(s), width(w), height(h), threads(n) {}

PreviewRenderer::~PreviewRenderer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
}

bool PreviewRenderer::Start(const std::string& bunnyPath, std::function<void()> ready, std::string& error) {
    if (!scene.Build(bunnyPath, width, height, error)) return false;
    frameReady = std::move(ready);
    worker = std::thread([this] { Run(); });
    return true;
}

void PreviewRenderer::Request(std::vector<ParticleSprite> sprites) {
    {
        std::lock_guard lock(mutex);
        pending = std::move(sprites);
        ++requested;
    }
    changed.notify_all();
}

bool PreviewRenderer::LatestFrame(RgbImage& image, int& number) {
    std::lock_guard lock(mutex);
    if (frames == 0) return false;
    image = latest;
    number = frames;
    return true;
}

void PreviewRenderer::WaitUntilCurrent() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stopping || rendered == requested; });
}

bool PreviewRenderer::Stale(std::uint64_t generation) {
    std::lock_guard lock(mutex);
    return stopping || requested != generation;
}

void PreviewRenderer::Run() {
    // One render for the life of the preview: the accelerator captures the
    // meshes at the first query and keeps its tree until the end.
    NotifyRenderBegin(0);
    bool traced = false;
    for (;;) {
        std::vector<ParticleSprite> sprites;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return stopping || requested != rendered; });
            if (stopping) break;
            sprites = std::move(pending);
            pending.clear();
            generation = requested;
        }
        if (!traced) {
            TraceStats stats;
            TraceFrame(scene, shader, threads, background, stats);
            traced = true;
        }
        bool stale = Stale(generation);
        RgbImage rgb;
        if (!stale) {
            FrameImage frame = background;
            CompositeStats stats;
            CompositeParticles(scene, shader, sprites, frame, stats);
            rgb.width = frame.width;
            rgb.height = frame.height;
            rgb.rgb = ToRGB8(frame);
        }
        {
            std::lock_guard lock(mutex);
            // A newer request leaves this one's picture unseen; the loop takes the newer one next.
            stale = stale || stopping || requested != generation;
            if (!stale) {
                latest = std::move(rgb);
                ++frames;
            }
        }
        if (stale) continue;
        // Announced before it counts as rendered, so that whoever waits for the
        // current frame finds its message already posted.
        if (frameReady) frameReady();
        {
            std::lock_guard lock(mutex);
            rendered = generation;
        }
        changed.notify_all();
    }
    NotifyRenderEnd(0);
}

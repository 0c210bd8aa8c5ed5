#pragma once
// The live preview's renderer. The demo scene's meshes (bunny and ground) do
// not change while the panel runs, so a background thread traces them once
// through the accelerator (TraceFrame, several threads) and keeps that picture;
// every request then composites a fresh set of particles over a copy of it,
// each particle's sun ray again through the accelerator.
//
// Requests come from the user-interface thread with the particles already
// evaluated there (the curves and the gradient belong to that thread). A new
// request makes the frame in progress stale: it is dropped at its next stage
// instead of being shown, and the newest request is rendered next (latest
// wins). A finished frame is stored and announced through the callback, on
// the render thread; the callback posts a message to the user-interface thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "DemoClient.h"
#include "DemoScene.h"
#include "PngImage.h"
#include "RayTracer.h"

class PreviewRenderer {
public:
    // `shader` answers the shading queries (it must outlive the renderer);
    // `threads` trace the meshes.
    PreviewRenderer(IDemoEmitter& shader, int width, int height, int threads);
    ~PreviewRenderer(); // stops and joins the render thread
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;

    // Builds the scene and starts the render thread. False with `error` set
    // when the bunny cannot be read.
    bool Start(const std::string& bunnyPath, std::function<void()> frameReady, std::string& error);
    // Renders these particles next, dropping whatever is in progress.
    void Request(std::vector<ParticleSprite> sprites);
    // The newest finished frame and its number (1 for the first); false
    // before the first.
    bool LatestFrame(RgbImage& image, int& number);
    // Blocks until the newest request is rendered (or the renderer stops).
    void WaitUntilCurrent();

    int Width() const { return width; }
    int Height() const { return height; }

private:
    void Run();
    bool Stale(std::uint64_t generation);

    IDemoEmitter& shader;
    const int width, height, threads;
    DemoScene scene;
    FrameImage background; // render thread only
    std::function<void()> frameReady;

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::uint64_t requested = 0; // generation of the newest request
    std::uint64_t rendered = 0;  // generation of the newest finished (or dropped as stale) request
    std::vector<ParticleSprite> pending;
    RgbImage latest;
    int frames = 0;
    std::thread worker;
};

#include "RayTracer.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {
const Color kClay(0.82f, 0.74f, 0.64f);
const Color kGroundA(0.46f, 0.50f, 0.56f);
const Color kGroundB(0.38f, 0.42f, 0.48f);
const Color kSkyLow(0.62f, 0.70f, 0.82f);
const Color kSkyHigh(0.20f, 0.28f, 0.46f);
const Color kSun(1.0f, 0.95f, 0.85f);
constexpr float kAmbient = 0.30f;
constexpr float kSurfaceOffset = 1e-3f;

Color Mul(const Color& a, const Color& b) {
    return Color(a.r * b.r, a.g * b.g, a.b * b.b);
}

Color Sky(const Ray& r) {
    const float u = std::clamp(r.dir.y * 1.6f + 0.2f, 0.0f, 1.0f);
    return kSkyLow * (1.0f - u) + kSkyHigh * u;
}

Color Albedo(const DemoScene& scene, const SurfaceHit& hit, const Point3& p) {
    if (hit.nodeID != scene.GroundNodeID()) return kClay;
    // Half-metre tiles that fade out towards the horizon.
    const int cx = int(std::floor(p.x * 2.0f)), cz = int(std::floor(p.z * 2.0f));
    return ((cx + cz) & 1) ? kGroundA : kGroundB;
}

struct RowWorker {
    DemoScene& scene;
    IDemoEmitter& shader;
    FrameImage& image;
    std::atomic<int>& nextRow;
    std::uint64_t rays = 0;

    void Run() {
        ShadeContext sc(&scene.context);
        shader.PrepareShading(sc);
        const Camera& cam = scene.camera;
        for (int y = nextRow.fetch_add(1); y < image.height; y = nextRow.fetch_add(1)) {
            for (int x = 0; x < image.width; ++x) {
                Ray ray = cam.PrimaryRay(float(x) + 0.5f, float(y) + 0.5f);
                SurfaceHit hit;
                ++rays;
                const size_t at = size_t(y) * size_t(image.width) + size_t(x);
                if (!shader.Trace(sc, ray, hit)) {
                    image.pixels[at] = Sky(ray);
                    image.depth[at] = std::numeric_limits<float>::infinity();
                    continue;
                }
                const Point3 p = ray.p + ray.dir * hit.t;
                float light = 0.0f;
                const float facing = DotProd(hit.normal, scene.toSun);
                if (facing > 0.0f) {
                    Ray shadow;
                    shadow.p = p + hit.normal * kSurfaceOffset;
                    shadow.dir = scene.toSun;
                    ++rays;
                    if (!shader.Blocked(sc, shadow, hit.nodeID, hit.face)) light = facing;
                }
                if (hit.nodeID == scene.BunnyNodeID()) {
                    // Smooth shading; the shadow test above used the true face.
                    const Point3 n = scene.SmoothNormal(hit.face, p);
                    light = light > 0.0f ? std::max(0.0f, DotProd(n, scene.toSun)) : 0.0f;
                    hit.normal = DotProd(n, ray.dir) > 0.0f ? -n : n;
                }
                const Color albedo = Albedo(scene, hit, p);
                // A touch of sky from above on top of the ambient term.
                const float skyLight = kAmbient * (0.75f + 0.25f * hit.normal.y);
                image.pixels[at] = Mul(albedo, kSun * light + kSkyLow * skyLight);
                image.depth[at] = hit.t;
            }
        }
    }
};
} // namespace

void TraceFrame(DemoScene& scene, IDemoEmitter& shader, int threads, FrameImage& image, TraceStats& stats) {
    image.width = scene.camera.width;
    image.height = scene.camera.height;
    image.pixels.assign(size_t(image.width) * size_t(image.height), Color(0.0f, 0.0f, 0.0f));
    image.depth.assign(image.pixels.size(), 0.0f);

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> nextRow{0};
    std::vector<RowWorker> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) workers.push_back(RowWorker{scene, shader, image, nextRow});
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&workers, i] { workers[size_t(i)].Run(); });
    workers[0].Run();
    for (std::thread& t : pool) t.join();
    stats.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const RowWorker& w : workers) stats.rays += w.rays;
}

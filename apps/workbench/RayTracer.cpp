/*
 * Traces a frame in two parallel passes over rows handed out through a shared atomic counter. The
 * centre pass writes each pixel's colour, depth and a key describing what it saw. The edge pass
 * compares each key with its four neighbours and supersamples where they differ. Each worker keeps
 * its own ray count and edge results, which TraceFrame applies only after all threads have joined.
 */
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
    // Blends by ray height: a dir.y of 0 gives u = 0.2, mostly low sky, and a dir.y of 0.5 or more
    // clamps to 1, all high sky.
    const float u = std::clamp(r.dir.y * 1.6f + 0.2f, 0.0f, 1.0f);
    return kSkyLow * (1.0f - u) + kSkyHigh * u;
}

// Half-unit tiles on the ground: 0 or 1 (always 0 elsewhere).
int Tile(const DemoScene& scene, const SurfaceHit& hit, const Point3& p) {
    if (hit.nodeID != scene.GroundNodeID()) return 0;
    // Checker parity: x = 0.7, z = 0.3 gives cells 1 and 0, an odd sum, tile 1; x = 0.7, z = -0.2
    // gives 1 and -1, an even sum, tile 0.
    const int cx = int(std::floor(p.x * 2.0f)), cz = int(std::floor(p.z * 2.0f));
    return (cx + cz) & 1;
}

Color Albedo(const DemoScene& scene, const SurfaceHit& hit, int tile) {
    if (hit.nodeID != scene.GroundNodeID()) return kClay;
    return tile ? kGroundA : kGroundB;
}

// What a sample saw: the surface (node id, -1 for sky), whether the sun
// reached it and which ground tile. Neighbours that saw different things
// mark an edge.
int SampleKey(int nodeID, bool lit, int tile) {
    // Packs three facts into one int: node 3, lit, tile 1 gives (3*2+1)*2+1 = 15, and the same
    // node in shadow gives 13.
    return nodeID < 0 ? -1 : (nodeID * 2 + (lit ? 1 : 0)) * 2 + tile;
}

struct RowWorker {
    DemoScene& scene;
    IDemoEmitter& shader;
    FrameImage& image;
    std::vector<int>& keys;
    std::atomic<int>& nextRow;
    std::uint64_t rays = 0;

    Color Sample(ShadeContext& sc, float x, float y, float& depth, int& key) {
        Ray ray = scene.camera.PrimaryRay(x, y);
        SurfaceHit hit;
        ++rays;
        if (!shader.Trace(sc, ray, hit)) {
            depth = std::numeric_limits<float>::infinity();
            key = -1;
            return Sky(ray);
        }
        const Point3 p = ray.p + ray.dir * hit.t;
        float light = 0.0f;
        const float facing = DotProd(hit.normal, scene.toSun);
        if (facing > 0.0f) {
            Ray shadow;
            // The origin is lifted along the normal, so the shadow ray starts just off the surface
            // it leaves.
            shadow.p = p + hit.normal * kSurfaceOffset;
            shadow.dir = scene.toSun;
            ++rays;
            if (!shader.Blocked(sc, shadow, hit.nodeID, hit.face)) light = facing;
        }
        const int tile = Tile(scene, hit, p);
        key = SampleKey(hit.nodeID, light > 0.0f, tile);
        if (hit.nodeID == scene.BunnyNodeID()) {
            // Smooth shading; the shadow test above used the true face.
            const Point3 n = scene.SmoothNormal(hit.face, p);
            // A shadowed sample stays at zero; a lit one takes the smooth normal's cosine, clamped
            // at zero.
            light = light > 0.0f ? std::max(0.0f, DotProd(n, scene.toSun)) : 0.0f;
            // The normal is flipped to face the viewer, and it then feeds the sky term below.
            hit.normal = DotProd(n, ray.dir) > 0.0f ? -n : n;
        }
        const Color albedo = Albedo(scene, hit, tile);
        // A touch of sky from above on top of the ambient term.
        const float skyLight = kAmbient * (0.75f + 0.25f * hit.normal.y);
        depth = hit.t;
        return Mul(albedo, kSun * light + kSkyLow * skyLight);
    }

    // One sample at every pixel centre.
    void RunCentres() {
        ShadeContext sc(&scene.context);
        shader.PrepareShading(sc);
        // Each fetch_add claims one whole row, so no two threads write the same pixel, and threads
        // that finish early take more rows.
        for (int y = nextRow.fetch_add(1); y < image.height; y = nextRow.fetch_add(1))
            for (int x = 0; x < image.width; ++x) {
                const size_t at = size_t(y) * size_t(image.width) + size_t(x);
                image.pixels[at] = Sample(sc, float(x) + 0.5f, float(y) + 0.5f, image.depth[at], keys[at]);
            }
    }

    // Pixels on an edge (a silhouette or a shadow border) get four more
    // samples; the centre pass's keys are only read here, so the result does
    // not depend on which thread took which row.
    void RunEdges() {
        ShadeContext sc(&scene.context);
        shader.PrepareShading(sc);
        const int w = image.width, h = image.height;
        for (int y = nextRow.fetch_add(1); y < h; y = nextRow.fetch_add(1))
            for (int x = 0; x < w; ++x) {
                const size_t at = size_t(y) * size_t(w) + size_t(x);
                const int k = keys[at];
                const bool edge = (x > 0 && keys[at - 1] != k) || (x + 1 < w && keys[at + 1] != k) ||
                                  (y > 0 && keys[at - size_t(w)] != k) ||
                                  (y + 1 < h && keys[at + size_t(w)] != k);
                if (!edge) continue;
                Color sum(0.0f, 0.0f, 0.0f);
                float depth;
                int key;
                // Four samples on a 2x2 grid at quarter offsets: (0.25, 0.25), (0.75, 0.25),
                // (0.25, 0.75) and (0.75, 0.75). Their average replaces the colour, while depth
                // and key keep the centre pass's values.
                for (int s = 0; s < 4; ++s)
                    sum = sum + Sample(sc, float(x) + 0.25f + 0.5f * float(s & 1),
                                       float(y) + 0.25f + 0.5f * float(s >> 1), depth, key);
                edgeColours.push_back({at, sum * 0.25f});
            }
    }

    // Written back after the edge pass so that no thread reads a pixel another changes.
    struct EdgeColour {
        size_t at;
        Color colour;
    };
    std::vector<EdgeColour> edgeColours;
};
} // namespace

void TraceFrame(DemoScene& scene, IDemoEmitter& shader, int threads, FrameImage& image, TraceStats& stats) {
    image.width = scene.camera.width;
    image.height = scene.camera.height;
    image.pixels.assign(size_t(image.width) * size_t(image.height), Color(0.0f, 0.0f, 0.0f));
    image.depth.assign(image.pixels.size(), 0.0f);

    const auto start = std::chrono::steady_clock::now();
    std::vector<int> keys(image.pixels.size(), -1);
    std::atomic<int> nextRow{0};
    std::vector<RowWorker> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        workers.push_back(RowWorker{scene, shader, image, keys, nextRow, 0, {}});
    // Each pass restarts the row counter. The calling thread runs worker 0, so threads-1 extra
    // threads start, and joining them all before returning makes every centre-pass key visible to
    // the edge pass.
    auto runAll = [&](void (RowWorker::*pass)()) {
        nextRow = 0;
        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i)
            pool.emplace_back([&workers, i, pass] { (workers[size_t(i)].*pass)(); });
        (workers[0].*pass)();
        for (std::thread& t : pool) t.join();
    };
    runAll(&RowWorker::RunCentres);
    runAll(&RowWorker::RunEdges);
    // Each row belongs to one worker, so the edge lists never share a pixel, and the order of
    // workers here does not change the result.
    for (const RowWorker& w : workers)
        for (const RowWorker::EdgeColour& e : w.edgeColours) image.pixels[e.at] = e.colour;
    // Both stats are added to rather than set, so one TraceStats can total several frames.
    stats.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const RowWorker& w : workers) stats.rays += w.rays;
}

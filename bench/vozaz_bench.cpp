// VozazEvu side by side with Embree 3 (rtcIntersect1, nearest hit, and its
// BVH build on one thread) and a brute-force loop (bunny only).
// Names: <operation>/<implementation>/<scene>; query rates are rays per
// second (items_per_second), measured in real time over 1 and 2 threads.
// Goals (scripts/bench-ratios prints them): the first build of the million
// scene within 1.2x Embree's, its camera rays (nearest hit) at least a
// quarter of Embree's rate, and on those rays two threads at least 1.85x
// as fast as one.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "VozazEvu/VozazEvu.h"
#include "../tests/vozaz_scene.h"

using namespace vozaz_test;

namespace {

struct BenchScene {
    std::string name;
    Scene scene;
    WorldTriangles tris;
    Box3 box;
    std::vector<Ray> primary;
    std::vector<Ray> random;
    std::unique_ptr<VozazEvu> ours;
    RTCDevice device = nullptr;
    RTCScene embree = nullptr;
};

RTCScene BuildEmbree(RTCDevice device, Scene& s) {
    RTCScene scene = rtcNewScene(device);
    for (int i = 0; i < s.rgc.NumRenderInstances(); ++i) {
        RenderInstance* inst = s.rgc.GetRenderInstance(i);
        Mesh& m = *inst->mesh;
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), size_t(m.getNumVerts())));
        auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), size_t(m.getNumFaces())));
        for (int k = 0; k < m.getNumVerts(); ++k) {
            Point3 p = inst->objToWorld.PointTransform(m.verts[k]);
            v[3 * k] = p.x;
            v[3 * k + 1] = p.y;
            v[3 * k + 2] = p.z;
        }
        for (int f = 0; f < m.getNumFaces(); ++f)
            for (int c = 0; c < 3; ++c) idx[3 * f + c] = m.faces[f].v[c];
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        rtcReleaseGeometry(g);
    }
    rtcCommitScene(scene);
    return scene;
}

// Scenes prepared so far, released before main returns: the accelerator
// holds host references, which are released while the host still runs.
std::vector<BenchScene*>& PreparedScenes() {
    static std::vector<BenchScene*> scenes;
    return scenes;
}

void ReleaseScenes() {
    for (BenchScene* b : PreparedScenes()) {
        b->ours.reset();
        rtcReleaseScene(b->embree);
        rtcReleaseDevice(b->device);
        b->embree = nullptr;
        b->device = nullptr;
    }
    PreparedScenes().clear();
}

void Prepare(BenchScene& b) {
    PreparedScenes().push_back(&b);
    b.tris = CollectTriangles(b.scene.rgc);
    b.box = SceneBox(b.tris);
    b.primary = CameraRays(b.box, 256, 256);
    std::mt19937 rng(7u);
    b.random = RandomRays(b.box, 65536, rng);
    b.ours = std::make_unique<VozazEvu>();
    b.ours->Build(&b.scene.rgc);
    b.device = rtcNewDevice("threads=1");
    b.embree = BuildEmbree(b.device, b.scene);
}

BenchScene& Bunny() {
    static BenchScene b;
    static bool ready = [] {
        b.name = "bunny";
        Mesh* m = b.scene.NewMesh();
        LoadBunny(*m);
        b.scene.AddMesh(m, true);
        Prepare(b);
        return true;
    }();
    (void)ready;
    return b;
}

BenchScene& Million() {
    static BenchScene b;
    static bool ready = [] {
        b.name = "million";
        MillionScene(b.scene);
        Prepare(b);
        return true;
    }();
    (void)ready;
    return b;
}

enum class Query { First, Nearest, All };

// Time ratios ours / Embree aimed for on the million scene: the first build,
// and camera rays at a quarter of Embree's rate or better.
constexpr double kColdBuildGoal = 1.2;
constexpr double kCameraRaysGoal = 4.0;
// Two threads against one on the same rays, as a speed-up.
constexpr double kTwoThreadGoal = 1.85;

// Rays are handed to the benchmark threads in buckets of 256 dealt in turn, as
// a renderer deals out its buckets: contiguous halves would give one thread
// the sky and the other the bunny.
constexpr size_t kBucket = 256;

template <typename Trace> void ForMyRays(const benchmark::State& state, size_t n, Trace&& trace) {
    const size_t threads = size_t(state.threads()), me = size_t(state.thread_index());
    for (size_t begin = me * kBucket; begin < n; begin += threads * kBucket)
        for (size_t i = begin, end = std::min(n, begin + kBucket); i < end; ++i) trace(i);
}

size_t MyRayCount(const benchmark::State& state, size_t n) {
    size_t count = 0;
    ForMyRays(state, n, [&](size_t) { ++count; });
    return count;
}

BenchScene* MillionPtr();

void OursQuery(benchmark::State& state, BenchScene* (*get)(), Query q, bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    RapidHitData hit;
    hit.nearest = q == Query::Nearest;
    size_t hits = 0;
    for (auto _ : state) {
        ForMyRays(state, rays.size(), [&](size_t i) {
            Ray r = rays[i];
            if (q == Query::All) {
                delete hit.next;
                hit.next = nullptr;
                hit.tail = nullptr;
                hit.t = -1.0f;
                hit.cell = nullptr;
            }
            hits += size_t(b.ours->Intersect(r, &hit, q == Query::All, false));
        });
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MyRayCount(state, rays.size())));
    // Counters are summed over threads unless averaged.
    if (get == MillionPtr && primary && q == Query::Nearest)
        state.counters["goal_embree"] = benchmark::Counter(kCameraRaysGoal, benchmark::Counter::kAvgThreads);
    if (get == MillionPtr && primary && q == Query::Nearest && state.threads() > 1)
        state.counters["speedup_goal"] = benchmark::Counter(kTwoThreadGoal, benchmark::Counter::kAvgThreads);
}

void EmbreeNearest(benchmark::State& state, BenchScene* (*get)(), bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t hits = 0;
    for (auto _ : state) {
        ForMyRays(state, rays.size(), [&](size_t i) {
            RTCRayHit rh;
            rh.ray.org_x = rays[i].p.x;
            rh.ray.org_y = rays[i].p.y;
            rh.ray.org_z = rays[i].p.z;
            rh.ray.dir_x = rays[i].dir.x;
            rh.ray.dir_y = rays[i].dir.y;
            rh.ray.dir_z = rays[i].dir.z;
            rh.ray.tnear = 0.0f;
            rh.ray.tfar = std::numeric_limits<float>::infinity();
            rh.ray.mask = 0xFFFFFFFFu;
            rh.ray.time = 0.0f;
            rh.ray.flags = 0;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(b.embree, &context, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        });
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MyRayCount(state, rays.size())));
}

// Nearest hit by testing every face (Moller-Trumbore, float, two-sided).
void BruteNearest(benchmark::State& state, BenchScene* (*get)(), bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    const WorldTriangles& w = b.tris;
    const size_t n = w.a.size();
    // Rays per iteration: the brute force is slow, a slice is enough.
    const size_t count = std::min<size_t>(rays.size(), 2048);
    size_t hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            const Ray& r = rays[(i * 97) % rays.size()];
            float best = std::numeric_limits<float>::infinity();
            for (size_t f = 0; f < n; ++f) {
                Point3 e1 = w.b[f] - w.a[f], e2 = w.c[f] - w.a[f];
                Point3 pv = CrossProd(r.dir, e2);
                float det = DotProd(e1, pv);
                if (det == 0.0f) continue;
                float inv = 1.0f / det;
                Point3 tv = r.p - w.a[f];
                float u = DotProd(tv, pv) * inv;
                if (u < 0.0f || u > 1.0f) continue;
                Point3 qv = CrossProd(tv, e1);
                float v = DotProd(r.dir, qv) * inv;
                if (v < 0.0f || u + v > 1.0f) continue;
                float t = DotProd(e2, qv) * inv;
                if (t >= 0.0f && t < best) best = t;
            }
            hits += best < std::numeric_limits<float>::infinity();
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void OursBuild(benchmark::State& state, BenchScene* (*get)()) {
    BenchScene& b = *get();
    VozazEvu acc;
    // One untimed build first, here and for Embree: the timed builds then run
    // on memory the process already holds, as the build of every render after
    // the first does, instead of on pages fresh from the system.
    acc.Build(&b.scene.rgc);
    for (auto _ : state) {
        acc.Empty();
        acc.Build(&b.scene.rgc);
    }
    state.counters["faces"] = acc.NumFaces();
}

void EmbreeBuild(benchmark::State& state, BenchScene* (*get)()) {
    BenchScene& b = *get();
    rtcReleaseScene(BuildEmbree(b.device, b.scene));
    for (auto _ : state) {
        RTCScene s = BuildEmbree(b.device, b.scene);
        state.PauseTiming();
        rtcReleaseScene(s);
        state.ResumeTiming();
    }
}

// Processor seconds of f in this process (all its threads), which other
// work on a shared machine disturbs less than the wall clock; page faults
// count, as the kernel's time on the process's behalf.
template <typename F> double SecondsOf(F&& f) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    const double start = now();
    f();
    return now() - start;
}

// The first build of a session runs in a process of its own: this program
// started anew with kColdChild and the implementation's name. The child
// builds the scene's input, then times one build, whose allocations land on
// pages the process has never touched (a forked child would inherit the
// benchmark's heap, much of it already in memory), and writes the seconds
// to its standard output.
constexpr const char* kColdChild = "--vozaz-first-build-child=";

int FirstBuildChild(const std::string& which) {
    Scene scene;
    MillionScene(scene);
    double seconds = -1.0;
    if (which == "ours") {
        VozazEvu acc;
        seconds = SecondsOf([&] { acc.Build(&scene.rgc); });
        if (acc.NumFaces() == 0) seconds = -1.0;
        std::printf("%.9f\n", seconds);
        std::fflush(stdout);
        _exit(seconds < 0.0 ? 1 : 0); // the host's shut-down is not part of this
    }
    if (which == "embree") {
        RTCDevice device = rtcNewDevice("threads=1");
        seconds = SecondsOf([&] { BuildEmbree(device, scene); });
        std::printf("%.9f\n", seconds);
        std::fflush(stdout);
        _exit(0);
    }
    return 1;
}

// Seconds reported by a first-build child for `which`; -1 if it fails.
double FirstBuildInChild(const char* which) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1.0;
    const std::string arg = std::string(kColdChild) + which;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl("/proc/self/exe", "vozaz_bench", arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string out;
    char chunk[64];
    for (ssize_t n; child > 0 && (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) return -1.0;
    return std::strtod(out.c_str(), nullptr);
}

void FirstBuild(benchmark::State& state, const char* which, double goal) {
    for (auto _ : state) {
        const double seconds = FirstBuildInChild(which);
        if (seconds < 0.0) {
            state.SkipWithError("the first-build child process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (goal > 0.0) state.counters["goal_embree"] = goal;
}

BenchScene* BunnyPtr() {
    return &Bunny();
}
BenchScene* MillionPtr() {
    return &Million();
}

void RegisterAll() {
    struct SceneEntry {
        const char* name;
        BenchScene* (*get)();
        bool brute;
        int buildIterations;
    };
    const SceneEntry scenes[] = {{"bunny", BunnyPtr, true, 50}, {"million", MillionPtr, false, 5}};
    const struct {
        const char* name;
        Query q;
    } queries[] = {{"first", Query::First}, {"nearest", Query::Nearest}, {"all", Query::All}};
    // The first build of the million scene, each in a fresh process.
    benchmark::RegisterBenchmark("build_cold/ours/million", FirstBuild, "ours", kColdBuildGoal)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("build_cold/embree/million", FirstBuild, "embree", 0.0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    for (const SceneEntry& s : scenes) {
        std::string sc = s.name;
        benchmark::RegisterBenchmark(("build/ours/" + sc).c_str(), OursBuild, s.get)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(s.buildIterations);
        benchmark::RegisterBenchmark(("build/embree/" + sc).c_str(), EmbreeBuild, s.get)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(s.buildIterations);
        for (bool primary : {true, false}) {
            std::string rays = primary ? "_primary" : "_random";
            for (const auto& q : queries) {
                benchmark::RegisterBenchmark((q.name + rays + "/ours/" + sc).c_str(), OursQuery, s.get, q.q,
                                             primary)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3)
                    ->UseRealTime()
                    ->Threads(1)
                    ->Threads(2);
            }
            benchmark::RegisterBenchmark(("nearest" + rays + "/embree/" + sc).c_str(), EmbreeNearest, s.get,
                                         primary)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3)
                ->UseRealTime()
                ->Threads(1)
                ->Threads(2);
            if (s.brute)
                benchmark::RegisterBenchmark(("nearest" + rays + "/brute/" + sc).c_str(), BruteNearest, s.get,
                                             primary)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3)
                    ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kColdChild, std::strlen(kColdChild)) == 0)
        return FirstBuildChild(argv[1] + std::strlen(kColdChild));
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseScenes();
    return 0;
}

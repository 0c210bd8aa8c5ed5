// VozazEvu side by side with Embree 3 (rtcIntersect1, nearest hit, and its
// BVH build on one thread) and a brute-force loop (bunny only).
// Names: <operation>/<implementation>/<scene>; query rates are rays per
// second (items_per_second), measured in real time over 1 and 2 threads.
// Goals (scripts/bench-ratios prints each figure with its goal, and MISSED
// where it falls short):
// - camera rays on one thread, nearest hit: at least half Embree's rate on
//   the bunny, a quarter on the million scene;
// - random rays on the million scene: at least 0.35 of Embree's rate;
// - random rays on the bunny: at least 150 times the brute force's rate;
// - camera rays on two threads: at least 1.85 times the one-thread rate;
// - the first build of the million scene, in a process that has already done
//   other work: within 1.2 times Embree's (also given in a fresh process);
// - the fresh memory of that build per triangle: within 1.5 times Embree's.
// Entries marked "countable" can also be run once under callgrind
// (--vozaz-count=<entry>), which bench-ratios does where a goal is missed,
// to print instructions per ray beside the times.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <sys/resource.h>
#include <valgrind/callgrind.h>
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

// Rate ratios ours / peer aimed for, and the speed-up of two threads over one.
constexpr double kBunnyCameraRateGoal = 0.5;    // / Embree
constexpr double kMillionCameraRateGoal = 0.25; // / Embree
constexpr double kMillionRandomRateGoal = 0.35; // / Embree
constexpr double kBunnyRandomBruteGoal = 150.0; // / the brute force
constexpr double kTwoThreadGoal = 1.85;
// Time and memory ratios ours / Embree aimed for: the first build, and its
// fresh memory per triangle.
constexpr double kFirstBuildGoal = 1.2;
constexpr double kMemoryGoal = 1.5;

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

BenchScene* BunnyPtr();

// One ray of each implementation, as the query entries and the counting
// mode trace it; each returns whether the ray hit.
bool TraceOurs(BenchScene& b, const Ray& ray, RapidHitData& hit, Query q) {
    Ray r = ray;
    if (q == Query::All) {
        delete hit.next;
        hit.next = nullptr;
        hit.tail = nullptr;
        hit.t = -1.0f;
        hit.cell = nullptr;
    }
    return b.ours->Intersect(r, &hit, q == Query::All, false) != 0;
}

bool TraceEmbree(BenchScene& b, const Ray& ray, RTCIntersectContext& context) {
    RTCRayHit rh;
    rh.ray.org_x = ray.p.x;
    rh.ray.org_y = ray.p.y;
    rh.ray.org_z = ray.p.z;
    rh.ray.dir_x = ray.dir.x;
    rh.ray.dir_y = ray.dir.y;
    rh.ray.dir_z = ray.dir.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.time = 0.0f;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(b.embree, &context, &rh);
    return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

// Nearest hit by testing every face (Moller-Trumbore, float, two-sided).
bool TraceBrute(const WorldTriangles& w, const Ray& r) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t f = 0, n = w.a.size(); f < n; ++f) {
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
    return best < std::numeric_limits<float>::infinity();
}

// The brute force traces a slice of the rays per iteration: it is slow.
constexpr size_t kBruteRays = 2048;
const Ray& BruteRay(const std::vector<Ray>& rays, size_t i) {
    return rays[(i * 97) % rays.size()];
}

void OursQuery(benchmark::State& state, BenchScene* (*get)(), Query q, bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    RapidHitData hit;
    hit.nearest = q == Query::Nearest;
    size_t hits = 0;
    for (auto _ : state)
        ForMyRays(state, rays.size(), [&](size_t i) { hits += TraceOurs(b, rays[i], hit, q); });
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MyRayCount(state, rays.size())));
    // Counters are summed over threads unless averaged.
    auto goal = [&](const char* name, double value) {
        state.counters[name] = benchmark::Counter(value, benchmark::Counter::kAvgThreads);
    };
    if (q != Query::Nearest) return;
    goal("countable", 1.0);
    if (state.threads() > 1) {
        if (primary) goal("speedup_goal", kTwoThreadGoal);
        return;
    }
    const bool bunny = get == BunnyPtr;
    if (primary) goal("rategoal_embree", bunny ? kBunnyCameraRateGoal : kMillionCameraRateGoal);
    if (!primary && bunny) goal("rategoal_brute", kBunnyRandomBruteGoal);
    if (!primary && !bunny) goal("rategoal_embree", kMillionRandomRateGoal);
}

void EmbreeNearest(benchmark::State& state, BenchScene* (*get)(), bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t hits = 0;
    for (auto _ : state)
        ForMyRays(state, rays.size(), [&](size_t i) { hits += TraceEmbree(b, rays[i], context); });
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MyRayCount(state, rays.size())));
}

void BruteNearest(benchmark::State& state, BenchScene* (*get)(), bool primary) {
    BenchScene& b = *get();
    const std::vector<Ray>& rays = primary ? b.primary : b.random;
    const size_t count = std::min(rays.size(), kBruteRays);
    size_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i) hits += TraceBrute(b.tris, BruteRay(rays, i));
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

// The counting mode: --vozaz-count=<operation>/<implementation>/<scene> of a
// nearest-hit entry traces its rays once on one thread with callgrind's
// instrumentation on for the tracing only (run under valgrind --tool=callgrind
// --instr-atstart=no), and writes the number of rays traced.
constexpr const char* kCountArg = "--vozaz-count=";

int CountOnce(const std::string& entry) {
    const size_t a = entry.find('/'), c = entry.rfind('/');
    if (a == std::string::npos || c == a) return 1;
    const std::string operation = entry.substr(0, a), impl = entry.substr(a + 1, c - a - 1),
                      scene = entry.substr(c + 1);
    if ((operation != "nearest_primary" && operation != "nearest_random") ||
        (scene != "bunny" && scene != "million"))
        return 1;
    BenchScene& b = scene == "bunny" ? Bunny() : Million();
    const std::vector<Ray>& rays = operation == "nearest_primary" ? b.primary : b.random;
    size_t hits = 0, traced = 0;
    RapidHitData hit;
    hit.nearest = 1;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    CALLGRIND_START_INSTRUMENTATION;
    if (impl == "ours") {
        for (const Ray& r : rays) hits += TraceOurs(b, r, hit, Query::Nearest);
        traced = rays.size();
    } else if (impl == "embree") {
        for (const Ray& r : rays) hits += TraceEmbree(b, r, context);
        traced = rays.size();
    } else if (impl == "brute") {
        traced = std::min(rays.size(), kBruteRays);
        for (size_t i = 0; i < traced; ++i) hits += TraceBrute(b.tris, BruteRay(rays, i));
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    benchmark::DoNotOptimize(hits);
    if (traced == 0) return 1;
    std::printf("items %zu\n", traced);
    std::fflush(stdout);
    ReleaseScenes();
    return 0;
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

// What a first build reports from its process: processor seconds, the minor
// page faults it took, the memory it made resident and the faces built.
struct FirstBuildFigures {
    double seconds = -1.0;
    double faults = 0.0;
    double residentBytes = 0.0;
    double faces = 0.0;
};

double MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// Resident bytes of this process (anonymous large pages included).
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

template <typename Build> FirstBuildFigures MeasureBuild(Build&& build) {
    FirstBuildFigures m;
    const double faults = MinorFaults(), resident = ResidentBytes();
    m.seconds = SecondsOf([&] { m.faces = build(); });
    m.faults = MinorFaults() - faults;
    m.residentBytes = ResidentBytes() - resident;
    return m;
}

// Work a renderer has done before a plug-in's first build in its process:
// another scene built and traced by both accelerators and dropped, and
// buffers of many sizes (frame buffers, textures, small records) filled and
// freed. The heap then holds memory freed by that work, and the C library's
// thresholds for handing blocks back have moved, as in any process that has
// run for a while.
void OtherWork() {
    {
        Scene bunny;
        Mesh* m = bunny.NewMesh();
        LoadBunny(*m);
        bunny.AddMesh(m, true);
        const std::vector<Ray> rays = CameraRays(SceneBox(CollectTriangles(bunny.rgc)), 128, 128);
        VozazEvu acc;
        acc.Build(&bunny.rgc);
        RapidHitData hit;
        hit.nearest = 1;
        size_t hits = 0;
        for (Ray r : rays) hits += size_t(acc.Intersect(r, &hit, 0, false));
        benchmark::DoNotOptimize(hits);
        RTCDevice device = rtcNewDevice("threads=1");
        rtcReleaseScene(BuildEmbree(device, bunny));
        rtcReleaseDevice(device);
    }
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::mt19937 rng(11u);
    for (int i = 0; i < 4000; ++i) {
        // Mostly small records, some buffers of a few megabytes.
        const size_t bytes = i % 50 == 0 ? (size_t(1) << 20) * (1 + rng() % 8) : 16 + rng() % 4096;
        blocks.emplace_back(new unsigned char[bytes]);
        std::memset(blocks.back().get(), int(i & 0xFF), bytes);
        if (i % 3 == 0) blocks[rng() % blocks.size()].reset();
    }
}

// A first build runs in a process of its own: this program started anew
// with kFirstBuildChild, the implementation's name and "fresh" or "used".
// The child builds the scene's input, for "used" does OtherWork, then
// measures one build and writes its figures to its standard output. In a
// fresh process the build's allocations land on pages the process has never
// touched (a forked child would inherit the benchmark's heap, much of it
// already in memory), as in the first render of a session.
constexpr const char* kFirstBuildChild = "--vozaz-first-build-child=";

int FirstBuildChild(const std::string& arg) {
    const size_t comma = arg.find(',');
    const std::string which = arg.substr(0, comma);
    const bool used = comma != std::string::npos && arg.substr(comma + 1) == "used";
    if (which != "ours" && which != "embree") return 1;
    Scene scene;
    MillionScene(scene);
    if (used) OtherWork();
    FirstBuildFigures m;
    if (which == "ours") {
        VozazEvu acc;
        m = MeasureBuild([&] {
            acc.Build(&scene.rgc);
            return double(acc.NumFaces());
        });
    } else {
        RTCDevice device = rtcNewDevice("threads=1");
        m = MeasureBuild([&] {
            BuildEmbree(device, scene);
            long long faces = 0;
            for (int i = 0; i < scene.rgc.NumRenderInstances(); ++i)
                faces += scene.rgc.GetRenderInstance(i)->mesh->getNumFaces();
            return double(faces);
        });
    }
    if (m.faces <= 0.0) return 1;
    std::printf("%.9f %.0f %.0f %.0f\n", m.seconds, m.faults, m.residentBytes, m.faces);
    std::fflush(stdout);
    _exit(0); // the host's shut-down is not part of this
}

// The figures a first-build child reports for `arg`; seconds -1 if it fails.
FirstBuildFigures FirstBuildInChild(const std::string& which) {
    FirstBuildFigures m;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return m;
    const std::string arg = std::string(kFirstBuildChild) + which;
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
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
    FirstBuildFigures read;
    if (std::sscanf(out.c_str(), "%lf %lf %lf %lf", &read.seconds, &read.faults, &read.residentBytes,
                    &read.faces) == 4)
        m = read;
    return m;
}

// Processor time of the first build (its page faults included), with the
// faults beside it. `which`: "ours" or "embree", then ",fresh" or ",used".
void FirstBuild(benchmark::State& state, std::string which, double goal) {
    double faults = 0.0;
    for (auto _ : state) {
        const FirstBuildFigures m = FirstBuildInChild(which);
        if (m.seconds < 0.0) {
            state.SkipWithError("the first-build child process failed");
            break;
        }
        state.SetIterationTime(m.seconds);
        faults += m.faults;
    }
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    if (goal > 0.0) state.counters["goal_embree"] = goal;
}

// The memory a first build makes resident in a fresh process, per triangle
// (the figure compared, value_...); the time reported is the build's.
void FirstBuildMemory(benchmark::State& state, std::string which, double goal) {
    double perTriangle = 0.0;
    for (auto _ : state) {
        const FirstBuildFigures m = FirstBuildInChild(which);
        if (m.seconds < 0.0) {
            state.SkipWithError("the first-build child process failed");
            break;
        }
        state.SetIterationTime(m.seconds);
        perTriangle += m.residentBytes / m.faces;
    }
    state.counters["value_bytes_per_triangle"] =
        benchmark::Counter(perTriangle, benchmark::Counter::kAvgIterations);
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
    // The first build of the million scene, each in a process of its own:
    // one that has already done other work, as a render's plug-in does, and
    // a fresh one; and the memory a first build makes resident.
    const struct {
        const char* name;
        const char* mode;
        double goal;
    } firstBuilds[] = {{"build_used", "used", kFirstBuildGoal}, {"build_cold", "fresh", kFirstBuildGoal}};
    for (const auto& f : firstBuilds)
        for (const char* impl : {"ours", "embree"})
            benchmark::RegisterBenchmark((std::string(f.name) + "/" + impl + "/million").c_str(), FirstBuild,
                                         std::string(impl) + "," + f.mode, impl[0] == 'o' ? f.goal : 0.0)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
    for (const char* impl : {"ours", "embree"})
        benchmark::RegisterBenchmark((std::string("memory/") + impl + "/million").c_str(), FirstBuildMemory,
                                     std::string(impl) + ",fresh", impl[0] == 'o' ? kMemoryGoal : 0.0)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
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
                    ->UseRealTime()
                    ->Threads(1);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kFirstBuildChild, std::strlen(kFirstBuildChild)) == 0)
        return FirstBuildChild(argv[1] + std::strlen(kFirstBuildChild));
    if (argc == 2 && std::strncmp(argv[1], kCountArg, std::strlen(kCountArg)) == 0)
        return CountOnce(argv[1] + std::strlen(kCountArg));
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseScenes();
    return 0;
}

// Lattice noise and fBm per point on random points, beside stb_perlin and
// libnoise. Names follow scripts/bench-ratios: <operation>/<implementation>/<size>,
// size = points per iteration. A peer without a function of the same
// dimension is listed under our operation with the name of the function it
// stands against (noise4 against stb_perlin_noise3).
//
// Every side runs the same loop over the same 1024 random points and writes
// one answer per point, in a function of its own (so that instruction counts,
// valgrind --tool=callgrind, can be read per side). The peers' header code is
// inlined into that loop (flatten), as a client that includes stb_perlin.h
// gets it; ours is called across the shared module's PLT, as a client plug-in
// calls it: once per point for the single calls, once per 1024 points for
// the batch form. libnoise is a shared library too and is called per point.
// A "goal_<peer>" counter on our entry is the ratio we aim for.
#include <benchmark/benchmark.h>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <libnoise/noise.h>

#include <array>
#include <random>
#include <vector>

#include "Noise/Fractal.h"
#include "Noise/Noise.h"

namespace {

constexpr int kPoints = 1024;

struct Points {
    std::vector<float> x, y, z, w;
    std::vector<Point3> p3; // (x, y, z) again, as the batch form takes them
    Points() {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        for (int i = 0; i < kPoints; ++i) {
            x.push_back(coordinate(random));
            y.push_back(coordinate(random));
            z.push_back(coordinate(random));
            w.push_back(coordinate(random));
            p3.emplace_back(x.back(), y.back(), z.back());
        }
    }
};

const Points& RandomPoints() {
    static const Points points;
    return points;
}

// The loop every side runs; `eval(points, out)` writes one answer per point.
template <class Eval> void RunLoop(benchmark::State& state, Eval eval, double goal = 0.0) {
    const Points& p = RandomPoints();
    std::vector<float> out(kPoints);
    for (auto _ : state) {
        eval(p, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    if (goal > 0.0) state.counters["goal_stb_perlin_noise3"] = goal;
}

// A loop calling `noise(x, y, z, w)` per point, with everything it calls
// from headers inlined into it.
#define NIMBREL_PER_POINT(expression)                                                                        \
    [](const Points& p, float* out) __attribute__((noinline, flatten)) {                                     \
        for (int i = 0; i < kPoints; ++i) {                                                                  \
            [[maybe_unused]] const float x = p.x[size_t(i)], y = p.y[size_t(i)], z = p.z[size_t(i)],         \
                                         w = p.w[size_t(i)];                                                 \
            out[i] = (expression);                                                                           \
        }                                                                                                    \
    }

template <class Eval> void Register(const char* name, Eval eval, double goal = 0.0) {
    benchmark::RegisterBenchmark(name, [eval, goal](benchmark::State& state) { RunLoop(state, eval, goal); });
}

void RegisterNoise() {
    const auto stb3 = NIMBREL_PER_POINT(stb_perlin_noise3(x, y, z, 0, 0, 0));
    const auto libnoise3 =
        NIMBREL_PER_POINT(float(noise::GradientCoherentNoise3D(x, y, z, 0, noise::QUALITY_STD)));
    Register("noise3/ours/1024", NIMBREL_PER_POINT(noise3(Point3(x, y, z))));
    Register("noise3/stb_perlin_noise3/1024", stb3);
    Register("noise3/libnoise_gradient3/1024", libnoise3);
    // The batch form: one call for all the points.
    Register(
        "noise3_batch/ours/1024",
        [](const Points& p, float* out) __attribute__((noinline)) { noise3(p.p3.data(), out, kPoints); },
        0.15);
    Register("noise3_batch/stb_perlin_noise3/1024", stb3);
    // Asmnoise3 reads the position where the client keeps it (here the
    // Point3 array of the batch form); the second entry builds an argument
    // array for every call, as a client without stored positions would.
    Register("Asmnoise3/ours/1024", NIMBREL_PER_POINT(Asmnoise3(&p.p3[size_t(i)].x)), 0.6);
    Register("Asmnoise3/stb_perlin_noise3/1024", stb3);
    Register("Asmnoise3/libnoise_gradient3/1024", libnoise3);
    Register("Asmnoise3_argument_array/ours/1024",
             NIMBREL_PER_POINT(Asmnoise3(std::array<float, 3>{x, y, z}.data())), 0.6);
    Register("Asmnoise3_argument_array/stb_perlin_noise3/1024", stb3);
    Register("noise4/ours/1024", NIMBREL_PER_POINT(noise4(Point3(x, y, z), w)));
    Register("noise4/stb_perlin_noise3/1024", stb3);
    Register("noise4/libnoise_gradient3/1024", libnoise3);
    Register("Asmnoise4/ours/1024", NIMBREL_PER_POINT(Asmnoise4(&p.p3[size_t(i)].x, w)));
    Register("Asmnoise4/stb_perlin_noise3/1024", stb3);
    Register("Asmnoise4/libnoise_gradient3/1024", libnoise3);
    // Six octaves, lacunarity 2, each octave weighing half the one before.
    Register("fBm1_6/ours/1024", NIMBREL_PER_POINT(fBm1(Point3(x, y, z), 1.0f, 2.0f, 6.0f)));
    Register("fBm1_6/stb_perlin_fbm_noise3/1024",
             NIMBREL_PER_POINT(stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, 6)));
}

#undef NIMBREL_PER_POINT

} // namespace

int main(int argc, char** argv) {
    RegisterNoise();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

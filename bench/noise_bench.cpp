// Lattice noise and fBm per call on random points, beside stb_perlin and
// libnoise. Names follow scripts/bench-ratios: <operation>/<implementation>/<size>,
// size = points per iteration. A peer without a function of the same
// dimension is listed under our operation with the name of the function it
// stands against (noise4 against stb_perlin_noise3).
#include <benchmark/benchmark.h>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <libnoise/noise.h>

#include <random>
#include <vector>

#include "Noise/Fractal.h"
#include "Noise/Noise.h"

namespace {

constexpr int kPoints = 1024;

struct Points {
    std::vector<float> x, y, z, w;
    Points() {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        for (int i = 0; i < kPoints; ++i) {
            x.push_back(coordinate(random));
            y.push_back(coordinate(random));
            z.push_back(coordinate(random));
            w.push_back(coordinate(random));
        }
    }
};

const Points& RandomPoints() {
    static const Points points;
    return points;
}

template <class Noise> void RunPerPoint(benchmark::State& state, Noise noise) {
    const Points& p = RandomPoints();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kPoints; ++i) sum += noise(p.x[i], p.y[i], p.z[i], p.w[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

float Stb3(float x, float y, float z, float) {
    return stb_perlin_noise3(x, y, z, 0, 0, 0);
}

float Libnoise3(float x, float y, float z, float) {
    return float(noise::GradientCoherentNoise3D(x, y, z, 0, noise::QUALITY_STD));
}

float Ours3(float x, float y, float z, float) {
    return noise3(Point3(x, y, z));
}

float Ours4(float x, float y, float z, float w) {
    return noise4(Point3(x, y, z), w);
}

float OursAsm3(float x, float y, float z, float) {
    const float v[3] = {x, y, z};
    return Asmnoise3(v);
}

float OursAsm4(float x, float y, float z, float w) {
    const float v[3] = {x, y, z};
    return Asmnoise4(v, w);
}

void Register(const char* name, float (*noise)(float, float, float, float)) {
    benchmark::RegisterBenchmark(name, [noise](benchmark::State& state) { RunPerPoint(state, noise); });
}

void RegisterNoise() {
    Register("noise3/ours/1024", Ours3);
    Register("noise3/stb_perlin_noise3/1024", Stb3);
    Register("noise3/libnoise_gradient3/1024", Libnoise3);
    Register("Asmnoise3/ours/1024", OursAsm3);
    Register("Asmnoise3/stb_perlin_noise3/1024", Stb3);
    Register("Asmnoise3/libnoise_gradient3/1024", Libnoise3);
    Register("noise4/ours/1024", Ours4);
    Register("noise4/stb_perlin_noise3/1024", Stb3);
    Register("noise4/libnoise_gradient3/1024", Libnoise3);
    Register("Asmnoise4/ours/1024", OursAsm4);
    Register("Asmnoise4/stb_perlin_noise3/1024", Stb3);
    Register("Asmnoise4/libnoise_gradient3/1024", Libnoise3);
    // Six octaves, lacunarity 2, each octave weighing half the one before.
    Register("fBm1_6/ours/1024",
             [](float x, float y, float z, float) { return fBm1(Point3(x, y, z), 1.0f, 2.0f, 6.0f); });
    Register("fBm1_6/stb_perlin_fbm_noise3/1024",
             [](float x, float y, float z, float) { return stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, 6); });
}

} // namespace

int main(int argc, char** argv) {
    RegisterNoise();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// GradCtl::GetValue per particle at random positions, in linear and TCB mode,
// on gradients of 2, 10 and 100 keys, beside a 256-entry colour table sampled
// from the same gradient and read with linear interpolation. Names follow
// scripts/bench-ratios: <operation>/<implementation>/<keys>; every call goes
// through a function that the loop cannot inline, ours as the table's.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Gradient/GradCtl.h"

namespace {

constexpr int kPositions = 1024;

const std::vector<float>& RandomPositions() {
    static const std::vector<float> positions = [] {
        std::mt19937 random(1212);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> p(kPositions);
        for (float& x : p) x = unit(random);
        return p;
    }();
    return positions;
}

// A gradient over [0, 1] of `keys` keys with random positions, colours and
// shaping, updated at time 0.
GradCtl* MakeGradient(int keys, int mode) {
    std::mt19937 random(unsigned(keys * 7 + mode));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), shape(-0.5f, 0.5f);
    auto colour = [&] { return Color(unit(random), unit(random), unit(random)); };
    auto* g = new GradCtl(0.0f, 1.0f, colour(), colour());
    g->Update(0);
    while (g->count < keys) g->AddKey(unit(random), colour());
    for (int i = 0; i < g->count; ++i) {
        g->keys[i]->SetTens(0, shape(random));
        g->keys[i]->SetCont(0, shape(random));
        g->keys[i]->SetBias(0, shape(random));
        g->keys[i]->SetEaseTo(0, unit(random) * 0.5f);
        g->keys[i]->SetEaseFrom(0, unit(random) * 0.5f);
    }
    g->SetMode(mode);
    g->Update(0);
    return g;
}

// The peer: 256 colours sampled from the gradient, interpolated linearly.
struct ColorTable {
    float rgb[256][3];
    explicit ColorTable(GradCtl* g) {
        for (int i = 0; i < 256; ++i) {
            Color c = g->GetValue(0, float(i) / 255.0f);
            rgb[i][0] = c.r, rgb[i][1] = c.g, rgb[i][2] = c.b;
        }
    }
};

__attribute__((noinline)) Color TableValue(const ColorTable& t, float pos) {
    float p = pos > 0.0f ? (pos < 1.0f ? pos : 1.0f) : 0.0f;
    float f = p * 255.0f;
    int i = int(f);
    if (i > 254) i = 254;
    float u = f - float(i), w = 1.0f - u;
    const float* a = t.rgb[i];
    const float* b = t.rgb[i + 1];
    return Color(a[0] * w + b[0] * u, a[1] * w + b[1] * u, a[2] * w + b[2] * u);
}

void Ours(benchmark::State& state, int keys, int mode) {
    GradCtl* g = MakeGradient(keys, mode);
    const std::vector<float>& p = RandomPositions();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : p) {
            Color c = g->GetValue(0, x);
            sum += c.r + c.g + c.b;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    g->DeleteThis();
}

void Table(benchmark::State& state, int keys, int mode) {
    GradCtl* g = MakeGradient(keys, mode);
    ColorTable table(g);
    g->DeleteThis();
    const std::vector<float>& p = RandomPositions();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : p) {
            Color c = TableValue(table, x);
            sum += c.r + c.g + c.b;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}

void RegisterGradient() {
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        const std::string op = mode == GRAD_LINEAR ? "linear" : "tcb";
        for (int keys : {2, 10, 100}) {
            const std::string size = "/" + std::to_string(keys);
            benchmark::RegisterBenchmark((op + "/ours" + size).c_str(),
                                         [keys, mode](benchmark::State& s) { Ours(s, keys, mode); });
            benchmark::RegisterBenchmark((op + "/table256" + size).c_str(),
                                         [keys, mode](benchmark::State& s) { Table(s, keys, mode); });
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterGradient();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

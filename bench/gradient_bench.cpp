// GradCtl::GetValue per particle at random positions, in linear and TCB mode,
// (the Oklab and OkLCh modes against linear mode on the same keys),
// on gradients of 10 and 100 keys, beside a 256-entry colour table sampled
// from the same gradient and read with linear interpolation. Both sides run
// inline in the same loop over the same 4096 random positions in [0, 1],
// writing one colour per position; the batch form runs against the table's
// own loop. Names follow scripts/bench-ratios:
// <operation>/<implementation>/<keys>; a "goal_<peer>" counter on our
// entries is the ratio to that peer we are held to.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Gradient/GradCtl.h"

namespace {

constexpr int kPositions = 4096;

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
// `seed` picks the keys (the mode by default).
GradCtl* MakeGradient(int keys, int mode, int seed = -1) {
    std::mt19937 random(unsigned(keys * 7 + (seed < 0 ? mode : seed)));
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
    Color Eval(float pos) const {
        float p = pos > 0.0f ? (pos < 1.0f ? pos : 1.0f) : 0.0f;
        float f = p * 255.0f;
        int i = int(f);
        if (i > 254) i = 254;
        float u = f - float(i), w = 1.0f - u;
        const float* a = rgb[i];
        const float* b = rgb[i + 1];
        return Color(a[0] * w + b[0] * u, a[1] * w + b[1] * u, a[2] * w + b[2] * u);
    }
};

enum class Side { Ours, Batch, Table };

void Run(benchmark::State& state, Side side, int mode, double goal, const char* goalPeer = "table256",
         int seed = -1) {
    const int keys = int(state.range(0));
    GradCtl* g = MakeGradient(keys, mode, seed);
    const ColorTable table(g);
    const std::vector<float>& p = RandomPositions();
    std::vector<Color> out(kPositions);
    // Each side's loop is a function of its own (the calls inside it stay
    // inline), so that instruction counts can be read per side.
    auto ours = [g](const float* x, Color* o) __attribute__((noinline)) {
        for (int i = 0; i < kPositions; ++i) o[i] = g->GetValue(0, x[i]);
    };
    auto batch = [g](const float* x, Color* o) __attribute__((noinline)) {
        g->GetValues(0, x, o, kPositions);
    };
    auto peer = [&table](const float* x, Color* o) __attribute__((noinline)) {
        for (int i = 0; i < kPositions; ++i) o[i] = table.Eval(x[i]);
    };
    for (auto _ : state) {
        switch (side) {
        case Side::Ours:
            ours(p.data(), out.data());
            break;
        case Side::Batch:
            batch(p.data(), out.data());
            break;
        case Side::Table:
            peer(p.data(), out.data());
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    // The goals are written for 10 keys.
    if (side != Side::Table && keys == 10 && goal > 0.0)
        state.counters[std::string("goal_") + goalPeer] = goal;
    g->DeleteThis();
}

void RegisterGradient() {
    struct Op {
        const char* name;
        int mode;
        bool batch;
        double goal;
    };
    const Op ops[] = {{"gradient_linear", GRAD_LINEAR, false, 1.5},
                      {"gradient_tcb", GRAD_TCB, false, 2.5},
                      {"gradient_linear_batch", GRAD_LINEAR, true, 1.0},
                      {"gradient_tcb_batch", GRAD_TCB, true, 1.0}};
    for (const Op& op : ops) {
        const std::string name = op.name;
        const Side ours = op.batch ? Side::Batch : Side::Ours;
        const int mode = op.mode;
        const double goal = op.goal;
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [=](benchmark::State& s) { Run(s, ours, mode, goal); })
            ->Arg(10)
            ->Arg(100);
        benchmark::RegisterBenchmark((name + "/table256").c_str(),
                                     [=](benchmark::State& s) { Run(s, Side::Table, mode, 0.0); })
            ->Arg(10)
            ->Arg(100);
    }
    // The perceptual modes against linear mode on the same keys, single call
    // and batch form: "<op>/ours" in the perceptual mode beside "<op>/linear"
    // (or "linear_batch") in linear mode, the same loop on both sides.
    struct Perceptual {
        const char* name;
        int mode;
        bool batch;
        double goal; // 0: no goal
    };
    const Perceptual perceptual[] = {{"gradient_oklab", GRAD_OKLAB, false, 3.0},
                                     {"gradient_oklab_batch", GRAD_OKLAB, true, 2.0},
                                     {"gradient_oklch", GRAD_OKLCH, false, 0.0},
                                     {"gradient_oklch_batch", GRAD_OKLCH, true, 0.0}};
    for (const Perceptual& op : perceptual) {
        const std::string name = op.name;
        const Side side = op.batch ? Side::Batch : Side::Ours;
        const char* peer = op.batch ? "linear_batch" : "linear";
        const int mode = op.mode;
        const double goal = op.goal;
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [=](benchmark::State& s) { Run(s, side, mode, goal, peer, 0); })
            ->Arg(10)
            ->Arg(100);
        benchmark::RegisterBenchmark((name + "/" + peer).c_str(),
                                     [=](benchmark::State& s) { Run(s, side, GRAD_LINEAR, 0.0, peer, 0); })
            ->Arg(10)
            ->Arg(100);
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

// Flow curve per particle: AFCCtl::GetValue at random x with an unchanged
// time, beside what a client could do itself with the same curve: a 256-sample
// table with linear interpolation (the cheapest), and the textbook evaluation
// (linear search over the knots, then the cubic). Every side runs inline in
// the same loop over the same 4096 random x in [0, 1], writing one answer per
// x. Also the batch form against the table's own loop, and the first GetValue
// after a time change, when the knot caches and the tangent pass are redone.
//
// Curves hold knots of all three types (Smooth, Corner, Bezier). The
// "clamped" operations use the same curves with value limits drawn so that a
// third of the x values (at random among them) fall where the curve crosses
// its limits.
//
// Names: <operation>/<implementation>/<knots>; a "goal_<peer>" counter on
// our entries is the ratio to that peer scripts/bench-ratios holds us to.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "host/Core.h"

namespace {

constexpr int kXs = 4096;

// Owns a curve as a client plug-in does (the curve goes with its last reference).
class Holder : public ReferenceMaker {
public:
    explicit Holder(AFCCtl* c) { MakeRefByID(FOREVER, 0, c); }
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? curve : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i == 0) curve = static_cast<AFCCtl*>(r);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    AFCCtl* curve = nullptr;
};

const std::vector<float>& RandomXs() {
    static const std::vector<float> xs = [] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> v(kXs);
        for (float& x : v) x = unit(rng);
        return v;
    }();
    return xs;
}

// A curve of n knots at random places over [0, 1], the types taking turns
// (Smooth, Corner, Bezier) so each is present, Bezier handles at random;
// enabled and updated at time 0. With `clamped`, the value limits are moved
// in so that a third of RandomXs() answer a limit.
AFCCtl* MakeCurve(int n, bool clamped) {
    std::mt19937 rng(unsigned(11 + n));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto* c = new AFCCtl();
    std::vector<float> xs;
    for (int i = 0; i < n - 2; ++i) xs.push_back(0.002f + 0.996f * unit(rng));
    std::sort(xs.begin(), xs.end());
    for (float x : xs) c->AddKnot(x, 0.1f + 0.8f * unit(rng));
    Interval valid;
    c->Update(0, valid);
    const int types[3] = {Smooth, Corner, Bezier};
    for (int i = 0; i < c->numKnots; ++i) c->SetKnotType(i, types[i % 3]);
    c->SetMode(1);
    c->Update(0, valid);
    for (int i = 0; i < c->numKnots; ++i) {
        if (c->GetKnotType(i) != Bezier) continue;
        const float left = i > 0 ? c->knots[i]->x - c->knots[i - 1]->x : 0.0f;
        const float right = i + 1 < c->numKnots ? c->knots[i + 1]->x - c->knots[i]->x : 0.0f;
        c->SetInVec(i, Point3(-left * 0.4f * unit(rng), 0.3f * (unit(rng) - 0.5f), 0.0f));
        c->SetOutVec(i, Point3(right * 0.4f * unit(rng), 0.3f * (unit(rng) - 0.5f), 0.0f));
    }
    c->Invalidate();
    c->Update(0, valid);
    if (clamped) {
        std::vector<float> ys;
        for (float x : RandomXs()) ys.push_back(c->GetValueNoClamp(0, x));
        std::sort(ys.begin(), ys.end());
        c->ymin = ys[ys.size() / 6];
        c->ymax = ys[ys.size() * 5 / 6];
    }
    return c;
}

// 256 samples over the domain, linear in between.
class Table256 {
public:
    explicit Table256(AFCCtl* c) : lo_(c->xmin), scale_(255.0f / (c->xmax - c->xmin)) {
        for (int i = 0; i < 256; ++i)
            v_[i] = c->GetValue(0, c->xmin + (c->xmax - c->xmin) * float(i) / 255.0f);
    }
    float Eval(float x) const {
        float f = (x - lo_) * scale_;
        f = f > 0.0f ? f : 0.0f;
        f = f < 255.0f ? f : 255.0f;
        int i = int(f);
        i = i < 254 ? i : 254;
        const float frac = f - float(i);
        return v_[i] + (v_[i + 1] - v_[i]) * frac;
    }

private:
    float lo_, scale_;
    float v_[256];
};

// Linear search and the cubic, over the knots' caches and stored handles.
class Textbook {
public:
    explicit Textbook(AFCCtl* c) : ymin_(c->ymin), ymax_(c->ymax) {
        for (int i = 0; i < c->numKnots; ++i) {
            x_.push_back(c->knots[i]->x);
            y_.push_back(c->knots[i]->y);
            in_.push_back(c->knots[i]->GetInVec(0).y);
            out_.push_back(c->knots[i]->GetOutVec(0).y);
        }
    }
    float Eval(float x) const {
        const int n = int(x_.size());
        if (x < x_[0]) return y_[0];
        if (x > x_[size_t(n - 1)]) return y_[size_t(n - 1)];
        size_t i = 0;
        while (int(i) < n - 2 && x_[i + 1] < x) ++i;
        const float u = (x - x_[i]) / (x_[i + 1] - x_[i]);
        float y = ((3 * u * out_[i] + (1 - u) * y_[i]) * (1 - u) + 3 * u * u * in_[i + 1]) * (1 - u) +
                  u * u * y_[i + 1] * u;
        return y < ymin_ ? ymin_ : (y > ymax_ ? ymax_ : y);
    }

private:
    std::vector<float> x_, y_, in_, out_;
    float ymin_, ymax_;
};

// The loop every side runs: one answer per x, written out. Each side's loop
// is a function of its own (the calls inside it stay inline), so that
// instruction counts (valgrind --tool=callgrind) can be read per side.
template <class Eval> void RunLoop(benchmark::State& state, Eval eval, double goal, const char* peer) {
    const std::vector<float>& xs = RandomXs();
    std::vector<float> out(kXs);
    for (auto _ : state) {
        eval(xs.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kXs);
    if (goal > 0.0) state.counters[std::string("goal_") + peer] = goal;
}

enum class Side { Ours, Batch, Table, Textbook };

void Curve(benchmark::State& state, Side side, bool clamped, double goal) {
    Holder h(MakeCurve(int(state.range(0)), clamped));
    AFCCtl* c = h.curve;
    const Table256 table(c);
    const Textbook textbook(c);
    switch (side) {
    case Side::Ours:
        RunLoop(
            state,
            [c](const float* x, float* out) __attribute__((noinline)) {
                for (int i = 0; i < kXs; ++i) out[i] = c->GetValue(0, x[i]);
            },
            goal, "table256");
        break;
    case Side::Batch:
        RunLoop(
            state,
            [c](const float* x, float* out) __attribute__((noinline)) { c->GetValues(0, x, out, kXs); }, goal,
            "table256");
        break;
    case Side::Table:
        RunLoop(
            state,
            [&table](const float* x, float* out) __attribute__((noinline)) {
                for (int i = 0; i < kXs; ++i) out[i] = table.Eval(x[i]);
            },
            0.0, "");
        break;
    case Side::Textbook:
        RunLoop(
            state,
            [&textbook](const float* x, float* out) __attribute__((noinline)) {
                for (int i = 0; i < kXs; ++i) out[i] = textbook.Eval(x[i]);
            },
            0.0, "");
        break;
    }
}

// The first GetValue at a new time: one animated knot keeps the curve's
// validity to an instant, so every call refreshes the caches and redoes the
// tangent pass and the evaluation table.
void FirstValueOurs(benchmark::State& state) {
    Holder h(MakeCurve(int(state.range(0)), false));
    AFCCtl* c = h.curve;
    AnimateOn();
    c->knots[c->numKnots / 2]->SetY(1600, 0.9f);
    AnimateOff();
    int t = 0;
    for (auto _ : state) {
        t = t == 800 ? 400 : 800; // both between the keys: the validity is the instant
        benchmark::DoNotOptimize(c->GetValue(t, 0.5f));
    }
    state.SetItemsProcessed(state.iterations());
}

void Register() {
    struct Op {
        const char* name;
        bool clamped, batch;
        double goal;
    };
    const Op ops[] = {{"curve", false, false, 2.0},
                      {"curve_clamped", true, false, 2.5},
                      {"curve_batch", false, true, 1.0},
                      {"curve_clamped_batch", true, true, 1.0}};
    for (const Op& op : ops) {
        const std::string name = op.name;
        const Side ours = op.batch ? Side::Batch : Side::Ours;
        const bool clamped = op.clamped;
        const double goal = op.goal;
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [=](benchmark::State& s) { Curve(s, ours, clamped, goal); })
            ->Arg(10)
            ->Arg(100);
        benchmark::RegisterBenchmark((name + "/table256").c_str(),
                                     [=](benchmark::State& s) { Curve(s, Side::Table, clamped, 0.0); })
            ->Arg(10)
            ->Arg(100);
        if (!op.batch)
            benchmark::RegisterBenchmark((name + "/textbook").c_str(),
                                         [=](benchmark::State& s) { Curve(s, Side::Textbook, clamped, 0.0); })
                ->Arg(10)
                ->Arg(100);
    }
    benchmark::RegisterBenchmark("firstvalue/ours", FirstValueOurs)->Arg(10)->Arg(100);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

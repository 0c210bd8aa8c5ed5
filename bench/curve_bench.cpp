// Flow curve per particle: AFCCtl::GetValue at random x with an unchanged
// time, beside what a client could do itself with the same curve: a 256-sample
// table with linear interpolation (the cheapest), and the textbook evaluation
// (linear search over the knots, then the cubic). Also the first GetValue
// after a time change, when the knot caches and the tangent pass are redone.
//
// Names: <operation>/<implementation>/<knots>.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "AFC/AFCCtl.h"
#include "host/Core.h"

namespace {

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

// A curve of n knots at random places, Smooth and Corner mixed, enabled.
AFCCtl* RandomCurve(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto* c = new AFCCtl();
    std::vector<float> xs;
    for (int i = 0; i < n - 2; ++i) xs.push_back(0.002f + 0.996f * unit(rng));
    std::sort(xs.begin(), xs.end());
    for (float x : xs) c->AddKnot(x, 0.1f + 0.8f * unit(rng));
    for (int i = 0; i < c->numKnots; ++i) c->SetKnotType(i, rng() % 3 == 0 ? Corner : Smooth);
    c->SetMode(1);
    Interval valid;
    c->Update(0, valid);
    return c;
}

std::vector<float> RandomXs(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> xs(4096);
    for (float& x : xs) x = unit(rng);
    return xs;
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

void GetValueOurs(benchmark::State& state) {
    Holder h(RandomCurve(int(state.range(0)), 11));
    const std::vector<float> xs = RandomXs(5);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.curve->GetValue(0, xs[k]));
        k = (k + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void GetValueTable(benchmark::State& state) {
    Holder h(RandomCurve(int(state.range(0)), 11));
    const Table256 table(h.curve);
    const std::vector<float> xs = RandomXs(5);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Eval(xs[k]));
        k = (k + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void GetValueTextbook(benchmark::State& state) {
    Holder h(RandomCurve(int(state.range(0)), 11));
    const Textbook textbook(h.curve);
    const std::vector<float> xs = RandomXs(5);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(textbook.Eval(xs[k]));
        k = (k + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

// The first GetValue at a new time: one animated knot keeps the curve's
// validity to an instant, so every call refreshes the caches and redoes the
// tangent pass and the evaluation table.
void FirstValueOurs(benchmark::State& state) {
    Holder h(RandomCurve(int(state.range(0)), 11));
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

} // namespace

BENCHMARK(GetValueOurs)->Name("getvalue/ours")->Arg(2)->Arg(10)->Arg(100);
BENCHMARK(GetValueTable)->Name("getvalue/table256")->Arg(2)->Arg(10)->Arg(100);
BENCHMARK(GetValueTextbook)->Name("getvalue/textbook")->Arg(2)->Arg(10)->Arg(100);
BENCHMARK(FirstValueOurs)->Name("firstvalue/ours")->Arg(2)->Arg(10)->Arg(100);

BENCHMARK_MAIN();

// Every vector path of the batch forms, reached by narrowing the choice of
// paths, answers the single calls bit for bit: AVX-512, AVX2 only (which a
// processor with AVX-512 would not take) and the plain loop, each over
// curves and gradients small enough for the in-register forms and larger.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Common/BatchPaths.h"
#include "Gradient/GradCtl.h"
#include "host/Core.h"
#include "TestSupport.h"

namespace {

using testsupport::Holder;

// Restores the processor's best paths when a test ends.
struct PathsChoice {
    explicit PathsChoice(BatchPaths p) { SetBatchPaths(p); }
    ~PathsChoice() { SetBatchPaths(BatchPaths::Best); }
};

constexpr BatchPaths kPaths[] = {BatchPaths::Best, BatchPaths::UpToAvx2, BatchPaths::Plain};
// 17 knots is the largest curve held in registers; 100 the most a curve has.
constexpr int kKnots[] = {2, 9, 17, 18, 40, 100};
// Gradients of up to 31 distinct positions are held in registers.
constexpr int kKeys[] = {2, 10, 16, 20, 40, 100};

std::vector<float> Probes(std::mt19937& rng, const std::vector<float>& keys) {
    std::uniform_real_distribution<float> wide(-0.2f, 1.2f);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {std::nanf(""), inf, -inf, 0.0f, -0.0f, 1.0f};
    for (float k : keys) {
        x.push_back(k);
        x.push_back(std::nextafter(k, 2.0f));
    }
    while (x.size() < 517) x.push_back(wide(rng));
    return x;
}

AFCCtl* Curve(std::mt19937& rng, int knots) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto* c = new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f);
    c->SetMode(1);
    while (c->numKnots < knots) c->AddKnot(0.002f + 0.996f * unit(rng), unit(rng));
    Interval valid;
    c->Update(0, valid);
    for (int i = 0; i < c->numKnots; ++i) c->SetKnotType(i, i % 3);
    c->Update(0, valid);
    c->ymin = 0.2f;
    c->ymax = 0.8f;
    return c;
}

TEST(BatchPaths, CurveEveryPathAnswersTheSingleCall) {
    std::mt19937 rng(41);
    for (BatchPaths paths : kPaths) {
        PathsChoice choice(paths);
        for (int knots : kKnots) {
            Holder<AFCCtl> h(Curve(rng, knots));
            AFCCtl* c = h.target;
            std::vector<float> at;
            for (int i = 0; i < c->numKnots; ++i) at.push_back(c->knots[i]->x);
            const std::vector<float> x = Probes(rng, at);
            std::vector<float> out(x.size());
            c->GetValues(0, x.data(), out.data(), int(x.size()));
            for (size_t i = 0; i < x.size(); ++i) {
                const float single = c->GetValue(0, x[i]);
                ASSERT_EQ(std::memcmp(&out[i], &single, sizeof single), 0)
                    << "paths " << int(paths) << " knots " << knots << " x " << x[i];
            }
        }
    }
}

TEST(BatchPaths, GradientEveryPathAnswersTheSingleCall) {
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (BatchPaths paths : kPaths) {
        PathsChoice choice(paths);
        for (int keys : kKeys) {
            Holder<GradCtl> h(new GradCtl(0.0f, 1.0f, Color(1, 0, 0), Color(0, 0, 1)));
            GradCtl* g = h.target;
            g->Update(0);
            while (g->count < keys) g->AddKey(unit(rng), Color(unit(rng), unit(rng), unit(rng)));
            for (int i = 0; i < g->count; ++i) {
                g->keys[i]->SetEaseTo(0, 0.5f * unit(rng));
                g->keys[i]->SetEaseFrom(0, 0.5f * unit(rng));
            }
            g->Update(0);
            std::vector<float> at;
            for (int i = 0; i < g->count; ++i) at.push_back(g->keys[i]->x);
            const std::vector<float> x = Probes(rng, at);
            std::vector<Color> out(x.size());
            for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
                g->SetMode(mode);
                g->GetValues(0, x.data(), out.data(), int(x.size()));
                for (size_t i = 0; i < x.size(); ++i) {
                    const Color single = g->GetValue(0, x[i]);
                    ASSERT_EQ(std::memcmp(&out[i], &single, sizeof single), 0)
                        << "paths " << int(paths) << " keys " << keys << " mode " << mode << " x " << x[i];
                }
            }
        }
    }
}

} // namespace

// The gradient's batch form against its single call, bit for bit.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "Gradient/GradCtl.h"
#include "TestSupport.h"

namespace {

using testsupport::Holder;

// Compares the raw bytes rather than using operator==, so a NaN answer matches only a NaN with the
// same bits, and +0 and −0 count as different.
bool SameBits(const Color& a, const Color& b) {
    return std::memcmp(&a, &b, sizeof(Color)) == 0;
}

// The caller owns the returned gradient. Trials cycle through three ranges: 0 gives [0, 1], 1
// gives an end past 1, and 2 gives a start above 0 with an end below 1.
GradCtl* RandomGradient(std::mt19937& rng, int trial) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), shape(-1.0f, 1.0f);
    auto colour = [&] { return Color(unit(rng), unit(rng), unit(rng)); };
    // Some ranges reach past [0, 1], some stop inside it.
    const int kind = trial % 3;
    const float start = kind == 2 ? 0.2f * unit(rng) : 0.0f;
    const float end = kind == 1 ? 1.0f + 0.5f * unit(rng) : kind == 2 ? 0.7f + 0.3f * unit(rng) : 1.0f;
    auto* g = new GradCtl(start, end, colour(), colour());
    g->Update(0);
    // The target key count is 2 to 100. The loop also stops when AddKey reports a negative index,
    // so a cap on keys ends it early instead of spinning.
    const int n = 2 + int(rng() % 99);
    std::vector<float> used;
    while (g->count < n) {
        // Some keys share a position.
        const float x = !used.empty() && unit(rng) < 0.1f ? used[rng() % used.size()] : unit(rng);
        used.push_back(x);
        if (g->AddKey(x, colour()) < 0) break;
    }
    for (int i = 0; i < g->count; ++i) {
        GradKey* k = g->keys[i];
        k->SetTens(0, shape(rng));
        k->SetCont(0, shape(rng));
        k->SetBias(0, shape(rng));
        k->SetEaseTo(0, unit(rng) < 0.5f ? 0.0f : unit(rng));
        k->SetEaseFrom(0, unit(rng) < 0.5f ? 0.0f : unit(rng));
    }
    // This second Update makes the key caches reflect the shaping just set before any probe reads
    // them.
    g->Update(0);
    return g;
}

// The probes are NaN, both infinities, both zeros, 1, and every key position, padded with values
// in [−0.2, 1.2] up to count. They are then shuffled so the batch never sees sorted input. If the
// fixed probes already exceed count, nothing is dropped.
std::vector<float> Probes(std::mt19937& rng, GradCtl* g, int count) {
    std::uniform_real_distribution<float> wide(-0.2f, 1.2f);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {std::nanf(""), inf, -inf, 0.0f, -0.0f, 1.0f};
    for (int i = 0; i < g->count; ++i) x.push_back(g->keys[i]->x);
    while (int(x.size()) < count) x.push_back(wide(rng));
    std::shuffle(x.begin(), x.end(), rng);
    return x;
}

TEST(GradCtlBatch, AnswersTheSingleCallBitForBit) {
    std::mt19937 rng(20261213);
    for (int trial = 0; trial < 150; ++trial) {
        Holder<GradCtl> h(RandomGradient(rng, trial));
        GradCtl* g = h.target;
        // Probe counts of 701 to 708 vary the batch length from trial to trial.
        const std::vector<float> x = Probes(rng, g, 701 + trial % 8);
        std::vector<Color> out(x.size());
        // The same probes run in every mode, so each mode's batch path is compared element by
        // element with GetValue.
        for (int mode : {GRAD_KEYLESS, GRAD_LINEAR, GRAD_TCB}) {
            g->SetMode(mode);
            g->GetValues(0, x.data(), out.data(), int(x.size()));
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_TRUE(SameBits(out[i], g->GetValue(0, x[i])))
                    << "trial " << trial << " mode " << mode << " x " << x[i];
        }
    }
}

// A table left stale by an edit is built by the batch call's first value.
TEST(GradCtlBatch, StaleTableIsBuiltByTheBatch) {
    Holder<GradCtl> h(new GradCtl(0.0f, 1.0f, Color(1, 0, 0), Color(0, 0, 1)));
    GradCtl* g = h.target;
    g->Update(0);
    // AddKey after Update leaves the gradient stale, so the GetValues call below must build the
    // table itself before its first answer.
    g->AddKey(0.3f, Color(0, 1, 0));
    const float x[] = {0.1f, 0.3f, 0.5f, std::nanf(""), 0.9f, 2.0f, -1.0f, 0.25f, 0.75f};
    constexpr int n = int(sizeof x / sizeof x[0]);
    Color out[n];
    g->GetValues(0, x, out, n);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(SameBits(out[i], g->GetValue(0, x[i]))) << i;
}

} // namespace

// The curve's batch form against its single call, bit for bit, and the
// single call's branch-free clamp against the clamp as it was written.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "AFC/AFCCtl.h"
#include "host/Core.h"
#include "TestSupport.h"

namespace {

using testsupport::Holder;

std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// GetValue's clamp as it was first written, with branches.
float ClampAsWritten(float y, float lo, float hi) {
    if (y < lo) return lo;
    if (y > hi) return hi;
    return y;
}

// Moves knot i's X past the curve's own rules, as animation can.
void ForceX(AFCKnot* k, float x) {
    k->pblock->EnableNotifications(FALSE);
    k->pblock->SetValue(afcknot_pos, 0, x);
    k->pblock->EnableNotifications(TRUE);
    k->ivalid.SetEmpty();
}

// Random curves of every shape the table handles: knot types mixed, Bezier
// handles at random, knots out of order or bunched far below the grid's
// finest cell (several steps per cell), limits drawn inside the curve's
// values (a clamp at both ends) or crossed over (lo above hi).
AFCCtl* RandomCurve(std::mt19937& rng, int round) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = 2 + int(rng() % 99);
    auto* c = new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f);
    c->SetMode(1);
    std::vector<float> xs;
    for (int i = 0; i < n - 2; ++i) xs.push_back(0.002f + 0.996f * unit(rng));
    std::sort(xs.begin(), xs.end());
    for (float x : xs) c->AddKnot(x, unit(rng));
    Interval valid;
    c->Update(0, valid);
    for (int i = 0; i < c->numKnots; ++i) c->SetKnotType(i, int(rng() % 3));
    c->Update(0, valid);
    for (int i = 0; i < c->numKnots; ++i)
        if (c->GetKnotType(i) == Bezier) {
            c->SetInVec(i, Point3(-0.05f * unit(rng), unit(rng) - 0.5f, 0.0f));
            c->SetOutVec(i, Point3(0.05f * unit(rng), unit(rng) - 0.5f, 0.0f));
        }
    const int kind = round % 5;
    if (kind == 1 && c->numKnots > 2) ForceX(c->knots[c->numKnots / 2], 0.1f * unit(rng));
    if (kind == 2 && c->numKnots > 4)
        for (int i = 1; i < 4; ++i) ForceX(c->knots[i], 0.5f + 1e-6f * float(i));
    c->Invalidate();
    c->Update(0, valid);
    if (kind == 3) {
        c->ymin = 0.3f + 0.1f * unit(rng);
        c->ymax = 0.6f + 0.1f * unit(rng);
    }
    if (kind == 4) {
        c->ymin = 0.7f;
        c->ymax = 0.3f;
    }
    return c;
}

std::vector<float> Probes(std::mt19937& rng, AFCCtl* c, int count) {
    std::uniform_real_distribution<float> wide(-0.2f, 1.2f);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {std::nanf(""), -std::nanf(""), inf, -inf, 0.0f, -0.0f, 1.0f};
    for (int i = 0; i < c->numKnots; ++i) {
        x.push_back(c->knots[i]->x);
        x.push_back(std::nextafter(c->knots[i]->x, 2.0f));
    }
    while (int(x.size()) < count) x.push_back(wide(rng));
    std::shuffle(x.begin(), x.end(), rng);
    return x;
}

TEST(AFCCtlBatch, AnswersTheSingleCallBitForBit) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 200; ++round) {
        Holder<AFCCtl> h(RandomCurve(rng, round));
        AFCCtl* c = h.target;
        // Odd lengths leave a tail after the groups of eight.
        const std::vector<float> x = Probes(rng, c, 1003 + round % 8);
        std::vector<float> out(x.size());
        c->GetValues(0, x.data(), out.data(), int(x.size()));
        for (size_t i = 0; i < x.size(); ++i) {
            const float single = c->GetValue(0, x[i]);
            ASSERT_EQ(Bits(single), Bits(ClampAsWritten(c->GetValueNoClamp(0, x[i]), c->ymin, c->ymax)))
                << "round " << round << " x " << x[i];
            ASSERT_EQ(Bits(out[i]), Bits(single)) << "round " << round << " x " << x[i] << " at " << i;
        }
        // In place.
        std::vector<float> same = x;
        c->GetValues(0, same.data(), same.data(), int(same.size()));
        ASSERT_EQ(std::memcmp(same.data(), out.data(), out.size() * sizeof(float)), 0) << "round " << round;
    }
}

// The clamp's fast form for limits in order against the clamp as written, at
// the limits where the forms could part: equal, signed zeros, NaN, crossed,
// infinite. The curve's values cross zero and touch signed zeros at knots.
TEST(AFCCtlBatch, ClampMatchesAsWrittenAtEveryKindOfLimits) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const struct {
        float lo, hi;
    } limits[] = {{0.5f, 0.5f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {0.0f, 0.0f}, {nan, 0.5f},
                  {-0.5f, nan}, {0.3f, -0.3f}, {-inf, inf},   {inf, -inf},  {-0.2f, 0.6f}};
    Holder<AFCCtl> h(new AFCCtl(0.0f, 1.0f, -1.0f, 1.0f));
    AFCCtl* c = h.target;
    c->SetMode(1);
    c->AddKnot(0.25f, -0.0f);
    c->AddKnot(0.5f, 0.0f);
    c->AddKnot(0.75f, -0.8f);
    std::mt19937 rng(7);
    const std::vector<float> x = Probes(rng, c, 301);
    std::vector<float> out(x.size());
    for (const auto& l : limits) {
        c->ymin = l.lo;
        c->ymax = l.hi;
        c->GetValues(0, x.data(), out.data(), int(x.size()));
        for (size_t i = 0; i < x.size(); ++i) {
            const float single = c->GetValue(0, x[i]);
            ASSERT_EQ(Bits(single), Bits(ClampAsWritten(c->GetValueNoClamp(0, x[i]), l.lo, l.hi)))
                << "limits " << l.lo << " " << l.hi << " x " << x[i];
            ASSERT_EQ(Bits(out[i]), Bits(single)) << "limits " << l.lo << " " << l.hi << " x " << x[i];
        }
    }
}

TEST(AFCCtlBatch, DisabledNewTimeAndEmptyArrays) {
    Holder<AFCCtl> h(new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f));
    AFCCtl* c = h.target;
    c->AddKnot(0.4f, 0.9f);
    const float x[] = {0.1f, 0.5f, 0.9f, 0.2f, 0.3f, 0.6f, 0.7f, 0.8f, 0.95f};
    constexpr int n = int(sizeof x / sizeof x[0]);
    float out[n];
    // Disabled: zeros, as the single call answers.
    std::fill(out, out + n, 5.0f);
    c->GetValues(0, x, out, n);
    for (float v : out) EXPECT_EQ(Bits(v), Bits(0.0f));

    // An animated knot: the first value at a new time refreshes the curve
    // inside the batch call, and the rest of the array reads the new table.
    c->SetMode(1);
    AnimateOn();
    c->knots[1]->SetY(1600, 0.1f);
    AnimateOff();
    for (int t : {800, 400, 800}) {
        c->GetValues(t, x, out, n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(Bits(out[i]), Bits(c->GetValue(t, x[i]))) << t << " " << i;
    }
    c->GetValues(0, x, out, 0); // nothing to do, nothing read
}

} // namespace

// Lattice noise through the module's interface: zeros at lattice points,
// continuity (also across cell faces), periods and the documented edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Noise/Noise.h"

namespace {

// Every function seen as f(x, y, z, w), ignoring the coordinates it does not take.
struct NoiseCase {
    std::string name;
    int dimension;
    int period;
    std::function<float(const float*)> f;
};

std::vector<NoiseCase> AllNoise() {
    return {
        {"noise1", 1, 256, [](const float* v) { return noise1(v[0]); }},
        {"noise2", 2, 256, [](const float* v) { return noise2(Point2(v[0], v[1])); }},
        {"noise3", 3, 256, [](const float* v) { return noise3(Point3(v[0], v[1], v[2])); }},
        {"noise4", 4, 256, [](const float* v) { return noise4(Point3(v[0], v[1], v[2]), v[3]); }},
        {"noise3DS", 3, 256, [](const float* v) { return noise3DS(Point3(v[0], v[1], v[2])); }},
        {"Asmnoise3", 3, 512, [](const float* v) { return Asmnoise3(v); }},
        {"Asmnoise4", 4, 256, [](const float* v) { return Asmnoise4(v, v[3]); }},
    };
}

class NoiseFunctions : public ::testing::Test {
protected:
    std::mt19937 random{4242};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
};

TEST_F(NoiseFunctions, AreZeroAtLatticePoints) {
    for (const NoiseCase& c : AllNoise()) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 2000; ++k) {
            float v[4];
            for (float& x : v) x = float(std::uniform_int_distribution<int>(-9000, 9000)(random));
            ASSERT_EQ(c.f(v), 0.0f) << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        }
    }
}

TEST_F(NoiseFunctions, AreContinuousIncludingAcrossCellFaces) {
    // The gradients are unit vectors and the blend's slope is at most 1.5, so
    // a step of h changes the value by a few h at most.
    const float h = 1.0e-3f;
    for (const NoiseCase& c : AllNoise()) {
        SCOPED_TRACE(c.name);
        float largest = 0.0f;
        for (int k = 0; k < 20000; ++k) {
            float v[4];
            for (float& x : v) x = Uniform(-300.0f, 300.0f);
            const int axis = k % c.dimension;
            // Half the samples straddle a face of the lattice.
            if (k % 2) v[axis] = std::round(v[axis]) - h / 2;
            float w[4] = {v[0], v[1], v[2], v[3]};
            w[axis] += h;
            const float a = c.f(v);
            const float b = c.f(w);
            ASSERT_TRUE(std::isfinite(a));
            ASSERT_LE(std::fabs(a - b), 8.0f * h) << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
            largest = std::max(largest, std::fabs(a));
        }
        // Not a constant: the noise reaches a fair share of its range.
        EXPECT_GT(largest, 0.3f);
    }
}

TEST_F(NoiseFunctions, RepeatWithTheirLatticePeriod) {
    for (const NoiseCase& c : AllNoise()) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 2000; ++k) {
            float v[4];
            for (float& x : v) x = Uniform(-100.0f, 100.0f);
            float w[4] = {v[0], v[1], v[2], v[3]};
            w[k % c.dimension] += float(c.period);
            ASSERT_NEAR(c.f(v), c.f(w), 2e-4f);
        }
    }
    // Asmnoise3 repeats every 512, not every 256.
    int differ = 0;
    for (int k = 0; k < 100; ++k) {
        const float v[3] = {Uniform(0, 100), Uniform(0, 100), Uniform(0, 100)};
        const float w[3] = {v[0] + 256.0f, v[1], v[2]};
        differ += std::fabs(Asmnoise3(v) - Asmnoise3(w)) > 1e-3f;
    }
    EXPECT_GT(differ, 50);
}

TEST_F(NoiseFunctions, StayFiniteFarFromTheOrigin) {
    for (const NoiseCase& c : AllNoise()) {
        SCOPED_TRACE(c.name);
        for (float x : {-20000.5f, -10000.25f, 123456.7f, 1.0e9f, -1.0e9f}) {
            const float v[4] = {x, 0.5f, 0.25f, 0.125f};
            const float n = c.f(v);
            EXPECT_TRUE(std::isfinite(n)) << x;
        }
    }
}

TEST_F(NoiseFunctions, Noise3DSIsNoise3ScaledAndLimited) {
    for (int k = 0; k < 20000; ++k) {
        const Point3 p(Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50));
        const float n = noise3(p) * 1.65f;
        const float expected = n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
        ASSERT_EQ(noise3DS(p), expected);
    }
    // Values beyond 1/1.65 are rare; this point (found by search) reaches 0.708.
    const Point3 peak(36.4412231f, -12.2671051f, 26.3855896f);
    EXPECT_GT(std::fabs(noise3(peak)) * 1.65f, 1.0f);
    EXPECT_EQ(std::fabs(noise3DS(peak)), 1.0f);
}

TEST(Perm, IsAPermutationRepeatingEvery256) {
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(Perm(i), 0);
        ASSERT_LT(Perm(i), 256);
        ++seen[Perm(i)];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
    const int cases[][2] = {{256, 0}, {-1, 255}, {511, 255}, {-256, 0}, {1000, 1000 & 255}};
    for (const auto& c : cases) EXPECT_EQ(Perm(c[0]), Perm(c[1])) << c[0];
}

TEST(PGVCache, NewCacheHasTagsAtMinusTwoAndAFullPermutation) {
    auto cache = std::make_unique<PGVCache>();
    for (int tag : cache->tags) ASSERT_EQ(tag, -2);
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) ++seen[cache->perm[i]];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
    for (int i = 0; i < 258; ++i) ASSERT_EQ(cache->perm[256 + i], cache->perm[i]);
}

} // namespace

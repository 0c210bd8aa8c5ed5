// Fractal sums: the fBm1 weight cache, fractional octaves and turbulence.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Noise/Fractal.h"
#include "Noise/Noise.h"

namespace {

const Point3 kPoint(0.37f, 1.91f, -2.23f);

// The sum written out: octave i at point p * lacunarity^i weighs lacunarity^(-iH).
float SumOfOctaves(Point3 p, float H, float lacunarity, float octaves) {
    const int n = int(octaves);
    float value = 0.0f;
    double f = 1.0;
    for (int i = 0; i < n; ++i) {
        value += noise3(p) * float(std::pow(f, double(-H)));
        p = Point3(p.x * lacunarity, p.y * lacunarity, p.z * lacunarity);
        f *= lacunarity;
    }
    const float rem = octaves - float(n);
    if (rem != 0.0f) value += noise3(p) * float(std::pow(f, double(-H))) * rem;
    return value;
}

// These tests share fBm1's one process-wide cache, so they run as one sequence.
TEST(FBm1, SumsWholeAndFractionalOctavesAndReusesWeightsUntilHChanges) {
    // First use computes the weights for H = 0.5 and lacunarity 2 up to octave 6.
    EXPECT_FLOAT_EQ(fBm1(kPoint, 0.5f, 2.0f, 6.0f), SumOfOctaves(kPoint, 0.5f, 2.0f, 6.0f));

    struct Case {
        float octaves;
    } cases[] = {{3.0f}, {3.5f}, {1.0f}, {0.25f}, {5.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octaves);
        EXPECT_FLOAT_EQ(fBm1(kPoint, 0.5f, 2.0f, c.octaves), SumOfOctaves(kPoint, 0.5f, 2.0f, c.octaves));
    }
    // Below one octave: a share of the first octave.
    EXPECT_FLOAT_EQ(fBm1(kPoint, 0.5f, 2.0f, 0.25f), 0.25f * noise3(kPoint));

    // Same H, another lacunarity: the points follow the new lacunarity but the
    // weights stay those of lacunarity 2.
    const float lacunarity = 3.0f;
    float expected = 0.0f;
    Point3 p = kPoint;
    for (int i = 0; i < 4; ++i) {
        expected += noise3(p) * float(std::pow(2.0, -0.5 * i));
        p = p * lacunarity;
    }
    EXPECT_FLOAT_EQ(fBm1(kPoint, 0.5f, lacunarity, 4.0f), expected);

    // A new H recomputes with the lacunarity of that call.
    EXPECT_FLOAT_EQ(fBm1(kPoint, 0.8f, 3.0f, 4.0f), SumOfOctaves(kPoint, 0.8f, 3.0f, 4.0f));

    // More octaves than the last computation: entries 5 and 6 still hold the
    // weights of H = 0.5 and lacunarity 2 from the first call.
    float stale = SumOfOctaves(kPoint, 0.8f, 3.0f, 5.0f);
    Point3 q = kPoint;
    for (int i = 0; i < 5; ++i) q = q * 3.0f;
    stale += noise3(q) * float(std::pow(2.0, -2.5));
    stale += noise3(q * 3.0f) * float(std::pow(2.0, -3.0));
    EXPECT_FLOAT_EQ(fBm1(kPoint, 0.8f, 3.0f, 7.0f), stale);

    // The 1D and 2D forms sum their own noise with the same cache.
    EXPECT_FLOAT_EQ(fBm1(0.37f, 0.8f, 3.0f, 2.0f),
                    noise1(0.37f) + noise1(0.37f * 3.0f) * float(std::pow(3.0, -0.8)));
    const Point2 q2(0.37f, 1.91f);
    EXPECT_FLOAT_EQ(fBm1(q2, 0.8f, 3.0f, 2.0f),
                    noise2(q2) + noise2(Point2(q2.x * 3.0f, q2.y * 3.0f)) * float(std::pow(3.0, -0.8)));

    // Octave counts past the weight table do not run past it.
    const float many = fBm1(kPoint, 0.3f, 1.1f, 1000.0f);
    EXPECT_TRUE(std::isfinite(many));
    EXPECT_FLOAT_EQ(many, fBm1(kPoint, 0.3f, 1.1f, 51.0f));
    EXPECT_EQ(fBm1(kPoint, 0.3f, 1.1f, std::nanf("")), 0.0f);
}

TEST(FBmFracAndTurb, ComputeTheirWeightsPerCall) {
    for (float octaves : {0.0f, 0.5f, 3.0f, 4.5f, 8.0f}) {
        SCOPED_TRACE(octaves);
        EXPECT_FLOAT_EQ(fBmfrac(kPoint, 0.5f, 2.0f, octaves), SumOfOctaves(kPoint, 0.5f, 2.0f, octaves));
        EXPECT_FLOAT_EQ(fBmfrac(kPoint, 0.9f, 2.5f, octaves), SumOfOctaves(kPoint, 0.9f, 2.5f, octaves));
    }
    // The 4D form keeps w in every octave; the turbulence forms sum magnitudes.
    const float w = 0.6f;
    const float two = noise4(kPoint, w) + noise4(kPoint * 2.0f, w) * float(std::pow(2.0, -0.5));
    EXPECT_FLOAT_EQ(fBmfrac(kPoint, w, 0.5f, 2.0f, 2.0f), two);
    const float turb4 =
        std::fabs(noise4(kPoint, w)) + std::fabs(noise4(kPoint * 2.0f, w)) * float(std::pow(2.0, -0.5));
    EXPECT_FLOAT_EQ(fBmturb(kPoint, w, 0.5f, 2.0f, 2.0f), turb4);
    const float turb3 =
        std::fabs(noise3(kPoint)) + std::fabs(noise3(kPoint * 2.0f)) * float(std::pow(2.0, -0.5)) * 0.5f;
    EXPECT_FLOAT_EQ(fBmturb(kPoint, 0.5f, 2.0f, 1.5f), turb3);
}

TEST(Turbulence, SumsOctavesFromFreqDownToOne) {
    Point3 p = kPoint;
    EXPECT_EQ(turbulence(p, 0.99f), 0.0f);
    const float expected =
        std::fabs(noise3(p * 4.0f)) / 4.0f + std::fabs(noise3(p * 2.0f)) / 2.0f + std::fabs(noise3(p));
    EXPECT_FLOAT_EQ(turbulence(p, 4.0f), expected);
    EXPECT_EQ(p, kPoint);
    turbulence(p, INFINITY); // halves from the largest float: returns after 128 octaves
    EXPECT_EQ(turbulence(p, std::nanf("")), 0.0f);
}

} // namespace

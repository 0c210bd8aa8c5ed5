// Scalar shaping functions, as tables of cases.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Noise/Shaping.h"

namespace {

// FLOOR rounds down for non-integers, but -2.0 gives -3 and frac(-2.0) gives 1.0. Out-of-range
// inputs saturate: 1e10 gives INT_MAX, while -1e10 and NaN give INT_MIN.
TEST(Shaping, FloorAndFrac) {
    const struct {
        float x;
        int floor;
        float frac;
    } cases[] = {
        {2.7f, 2, 0.7f}, {-2.7f, -3, 0.3f},   {-2.0f, -3, 1.0f},      {0.0f, 0, 0.0f},
        {3.0f, 3, 0.0f}, {-0.25f, -1, 0.75f}, {1e10f, INT_MAX, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FLOOR(c.x), c.floor);
        // frac is checked only below 1e6 in magnitude, so the 1e10 case checks FLOOR alone.
        if (std::fabs(c.x) < 1e6f) {
            EXPECT_NEAR(frac(c.x), c.frac, 1e-6f);
        }
    }
    EXPECT_EQ(FLOOR(-1e10f), INT_MIN);
    EXPECT_EQ(FLOOR(std::nanf("")), INT_MIN);
}

TEST(Shaping, MinMaxClampAndSteps) {
    EXPECT_EQ(fmax(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(fmax(3.0f, 2.0f), 3.0f);
    EXPECT_EQ(fmin(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(fmin(3.0f, 2.0f), 2.0f);
    // Note the argument order: clamp(x, a, b) but boxstep(a, b, x). For x = 0.5 in [0, 2], boxstep
    // gives t = 0.25, and smoothstep gives 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625.
    const struct {
        float x, a, b, clamped, box, smooth;
    } cases[] = {
        {-1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},     {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.0f, 2.0f, 0.5f, 0.25f, 0.15625f}, {1.0f, 0.0f, 2.0f, 1.0f, 0.5f, 0.5f},
        {2.0f, 0.0f, 2.0f, 2.0f, 1.0f, 1.0f},      {3.0f, 0.0f, 2.0f, 2.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(clamp(c.x, c.a, c.b), c.clamped);
        EXPECT_FLOAT_EQ(boxstep(c.a, c.b, c.x), c.box);
        EXPECT_FLOAT_EQ(smoothstep(c.a, c.b, c.x), c.smooth);
    }
}

TEST(Shaping, Mod) {
    const struct {
        float a, b, r;
    } floats[] = {{-1.0f, 3.0f, 2.0f}, {7.5f, 2.0f, 1.5f}, {-7.5f, 2.0f, 0.5f}, {6.0f, 3.0f, 0.0f}};
    // The float cases give results in [0, b): -7.5 mod 2 is 0.5.
    for (const auto& c : floats) EXPECT_FLOAT_EQ(mod(c.a, c.b), c.r) << c.a << " " << c.b;
    const struct {
        int a, b, r;
    } ints[] = {{7, 3, 1}, {-7, 3, 2}, {-6, 3, 0}, {7, -3, 1}, {-7, -3, -4}, {5, 0, 5}, {INT_MIN, -1, 0}};
    for (const auto& c : ints) EXPECT_EQ(mod(c.a, c.b), c.r) << c.a << " " << c.b;
}

TEST(Shaping, Sramp) {
    const struct {
        float x, a, b, d, r;
    } cases[] = {
        {-1.0f, 0.0f, 4.0f, 1.0f, 0.0f}, // below the lower corner
        {0.0f, 0.0f, 4.0f, 1.0f, 0.25f}, // inside the lower corner: 0 + 1 * (1/2)^2
        {1.0f, 0.0f, 4.0f, 1.0f, 1.0f},  // on the straight part
        {2.5f, 0.0f, 4.0f, 1.0f, 2.5f},  {4.0f, 0.0f, 4.0f, 1.0f, 3.75f}, // inside the upper corner
        {5.0f, 0.0f, 4.0f, 1.0f, 4.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(sramp(c.x, c.a, c.b, c.d), c.r) << c.x;
    // With a corner width of zero, sramp equals clamp exactly.
    for (float x : {-2.0f, 0.0f, 0.5f, 1.0f, 3.0f})
        EXPECT_EQ(sramp(x, 0.0f, 1.0f, 0.0f), clamp(x, 0.0f, 1.0f)) << x;
}

TEST(Shaping, ThresholdBiasGain) {
    const struct {
        float x, a, b, r;
    } thresholds[] = {{2.0f, 2.0f, 2.0f, 2.0f},
                      {1.0f, 2.0f, 3.0f, 0.0f},
                      {4.0f, 2.0f, 3.0f, 1.0f},
                      {2.5f, 2.0f, 3.0f, 0.5f}};
    for (const auto& c : thresholds) EXPECT_FLOAT_EQ(threshold(c.x, c.a, c.b), c.r) << c.x;

    // bias with 0.5 is the identity, and bias(0.5, b) returns b.
    for (float x : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(bias(x, 0.5f), x, 1e-5f);
    for (float b : {0.1f, 0.3f, 0.8f}) EXPECT_NEAR(bias(0.5f, b), b, 1e-5f);

    for (float g : {0.1f, 0.5f, 0.9f}) {
        SCOPED_TRACE(g);
        // For each g tried, inputs 0.0005 from either end come out exactly 0 and exactly 1.
        EXPECT_EQ(gain(0.0005f, g), 0.0f);
        EXPECT_EQ(gain(0.9995f, g), 1.0f);
        EXPECT_NEAR(gain(0.5f, g), 0.5f, 1e-6f);
        EXPECT_NEAR(gain(0.25f, g) + gain(0.75f, g), 1.0f, 1e-6f); // symmetric about (0.5, 0.5)
    }
    EXPECT_NEAR(gain(0.25f, 0.5f), 0.25f, 1e-5f); // g = 0.5 is the identity
    // The test only requires that switching debug output on and back off returns.
    setdebug(1);
    setdebug(0);
}

} // namespace

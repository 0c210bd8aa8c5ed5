// The module's noise tables and generator, and the noise functions checked
// against a plain corner-by-corner evaluation on the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Noise/Noise.h"
#include "Noise/NoiseTables.h"
#include "Noise/RuntimeRandom.h"

namespace {

// Runs first in this file: nothing else has drawn since the module loaded.
TEST(RuntimeRandom, LoadLeavesItSeededWithOneAndItGivesTheDocumentedSequence) {
    // Loading leaves the generator seeded with 1: the very first draw is 41, which is also the
    // first value after the explicit seed below.
    EXPECT_EQ(DrawRuntimeRandom(), 41);
    SeedRuntimeRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(DrawRuntimeRandom(), value);
    // Every draw stays in 0..0x7FFF (0..32767). ASSERT stops at the first value outside that
    // range, so one bad draw is reported rather than thousands.
    for (int i = 0; i < 10000; ++i) {
        const int r = DrawRuntimeRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 0x7FFF);
    }
}

// One table set seen through plain pointers, so the three kinds share the checks.
struct TableView {
    std::string name;
    // The permutation and each gradient table hold B distinct entries, followed by B + 2 entries
    // that repeat the first B + 2.
    int cells; // B
    int half;  // components are k / half before normalising
    const int* perm;
    // When present, the entries of g1 are k / half for whole k in [-half, half).
    const float* g1; // null when the set has none
    struct Gradients {
        int dimension;
        // The table's row 0. Rows lie `stride` floats apart, and the stride can exceed
        // `dimension`: the standard 3D rows are 4 wide, while PGVCache's are 3 wide.
        const float* rows;
        int stride;
    };
    std::vector<Gradients> gradients;
};

// Built on the first AllTables call and then kept, so the pointers in every returned view stay
// valid after that function returns.
std::unique_ptr<PGVCache> gCache;

// The views alias the global tables and the cache; nothing is copied. The wide set has 512 cells,
// no g1 and only 4-wide rows.
std::vector<TableView> AllTables() {
    if (!gCache) gCache = std::make_unique<PGVCache>();
    const StandardNoiseTables& s = gStandardNoise;
    const WideNoiseTables& w = gWideNoise;
    const PGVCache& c = *gCache;
    return {
        {"standard", 256, 256, s.p, s.g1, {{2, &s.g2[0][0], 2}, {3, &s.g3[0][0], 4}, {4, &s.g4[0][0], 4}}},
        {"wide", 512, 512, w.p2, nullptr, {{4, &w.g4w[0][0], 4}}},
        {"PGVCache",
         256,
         256,
         c.perm,
         c.grad1,
         {{2, &c.grad2[0][0], 2}, {3, &c.grad3[0][0], 3}, {4, &c.grad4[0][0], 4}}},
    };
}

// True if v is a positive multiple of a vector of whole numbers inside the ball of radius `half`.
bool IsNormalisedGridVector(const float* v, int dimension, int half) {
    // Dividing by the largest magnitude makes the largest component ±1. Trying each scale from 1
    // to half then finds the smallest whole-number vector. For v = (0.6, 0.8), scales 1 to 3 give
    // fractions, and scale 4 gives (3, 4), whose squares sum to 25.
    float largest = 0.0f;
    for (int k = 0; k < dimension; ++k) largest = std::max(largest, std::fabs(v[k]));
    // A zero vector has no direction, so it never counts as a gradient.
    if (largest == 0.0f) return false;
    for (int scale = 1; scale <= half; ++scale) {
        bool whole = true;
        long squares = 0;
        for (int k = 0; k < dimension && whole; ++k) {
            const double scaled = double(v[k]) / largest * scale;
            const double rounded = std::round(scaled);
            // The 1e-3 tolerance absorbs float rounding in the normalised components.
            whole = std::fabs(scaled - rounded) < 1e-3;
            squares += long(rounded * rounded);
        }
        // The first scale that makes every component whole gives the smallest such vector. Its
        // squared length must fit within half²; larger scales are not tried.
        if (whole) return squares <= long(half) * half;
    }
    return false;
}

TEST(NoiseTables, HoldPermutationsUnitGradientsTheirValueSetsAndTheRepeatedEntries) {
    for (const TableView& t : AllTables()) {
        SCOPED_TRACE(t.name);
        const int B = t.cells;
        std::vector<int> sorted(t.perm, t.perm + B);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < B; ++i) ASSERT_EQ(sorted[i], i);
        // Index sums such as p[bx] + by reach at most 2B - 2, so the repeated tail lets them read
        // a valid entry without wrapping.
        for (int i = 0; i < B + 2; ++i) ASSERT_EQ(t.perm[B + i], t.perm[i]) << i;

        if (t.g1) {
            for (int i = 0; i < B; ++i) {
                const float k = t.g1[i] * float(t.half);
                ASSERT_EQ(k, std::round(k)) << i;
                ASSERT_GE(k, -t.half);
                ASSERT_LT(k, t.half);
            }
            for (int i = 0; i < B + 2; ++i) ASSERT_EQ(t.g1[B + i], t.g1[i]);
        }
        for (const auto& g : t.gradients) {
            SCOPED_TRACE(g.dimension);
            for (int i = 0; i < B; ++i) {
                const float* row = g.rows + i * g.stride;
                double length = 0.0;
                for (int k = 0; k < g.dimension; ++k) length += double(row[k]) * row[k];
                // Each gradient row must have unit length to within 1e-6.
                ASSERT_NEAR(std::sqrt(length), 1.0, 1e-6) << i;
                ASSERT_TRUE(IsNormalisedGridVector(row, g.dimension, t.half)) << i;
            }
            // Only the first `dimension` floats of each row are compared, so stride padding is
            // excluded.
            for (int i = 0; i < B + 2; ++i)
                for (int k = 0; k < g.dimension; ++k)
                    ASSERT_EQ(g.rows[(B + i) * g.stride + k], g.rows[i * g.stride + k]);
        }
    }
}

TEST(NoiseTables, RebuildingGivesTheSameTablesAndEndsSeededWithOne) {
    // Copies are taken before rebuilding. memcmp then compares the whole structs byte for byte.
    const StandardNoiseTables standard = gStandardNoise;
    const WideNoiseTables wide = gWideNoise;
    // Each build seeds itself, so the order of rebuilding does not matter.
    BuildStandardNoiseTables();
    // The wide build sits between two standard builds. A build that depended on the generator's
    // earlier state would therefore show up as a difference.
    BuildWideNoiseTables();
    BuildStandardNoiseTables();
    // Drawing 41 here means the last build left the generator in the seeded-with-1 state.
    EXPECT_EQ(DrawRuntimeRandom(), 41);
    EXPECT_EQ(0, std::memcmp(&standard, &gStandardNoise, sizeof standard));
    EXPECT_EQ(0, std::memcmp(&wide, &gWideNoise, sizeof wide));
    // The two permutations come from different draws.
    EXPECT_FALSE(std::equal(standard.p, standard.p + 256, wide.p2));
}

TEST(PGVCache, UsesItsOwnGeneratorAndLeavesTheRuntimeOneAlone) {
    // The runtime generator is reset first. A draw of 41 after constructing `a` then shows that
    // construction drew nothing from it.
    SeedRuntimeRandom(1);
    auto a = std::make_unique<PGVCache>();
    EXPECT_EQ(DrawRuntimeRandom(), 41);
    auto b = std::make_unique<PGVCache>();
    // Two caches built in turn get the same tables, so each construction starts its own generator
    // from the same seed.
    EXPECT_EQ(0, std::memcmp(a->perm, b->perm, sizeof a->perm));
    EXPECT_EQ(0, std::memcmp(a->grad3, b->grad3, sizeof a->grad3));
    EXPECT_EQ(a->seed, b->seed);
    EXPECT_NE(a->seed, 548485);
    // The cache's permutation differs from the standard table's.
    EXPECT_FALSE(std::equal(a->perm, a->perm + 256, gStandardNoise.p));
    for (int tag : a->tags) ASSERT_EQ(tag, -2);
}

// Plain evaluation: the offset and blend of every axis, each corner's
// contribution, then the corners halved one axis at a time, x first.
struct Axis {
    // b holds the cell indices of the lower and upper corner on this axis. r holds the offsets
    // from each corner, with r[1] = r[0] - 1. s is the blend weight 3t² - 2t³.
    int b[2];
    float r[2];
    float s;
};

// The shift by 10000 makes t non-negative for v down to -10000, so int() truncation acts as floor.
// Working in double keeps the fraction. For v = -2.25: t = 9997.75, n = 9997, b[0] = 9997 & 255 =
// 13, r = (0.75, -0.25), s = 0.84375.
Axis StandardAxis(float v) {
    const double t = double(v) + 10000.0;
    const int n = int(t);
    Axis a;
    a.b[0] = n & 255;
    a.b[1] = (a.b[0] + 1) & 255;
    a.r[0] = float(t - n);
    a.r[1] = a.r[0] - 1.0f;
    a.s = a.r[0] * a.r[0] * (3.0f - 2.0f * a.r[0]);
    return a;
}

Axis WideAxis(float v, int mask) {
    const double m = std::nearbyint(double(v) + 9999.5);
    Axis a;
    a.b[0] = int(m) & mask;
    a.b[1] = (a.b[0] + 1) & mask;
    a.r[0] = float((double(v) + 10000.0) - m);
    a.r[1] = a.r[0] - 1.0f;
    a.s = a.r[0] * a.r[0] * (3.0f - 2.0f * a.r[0]);
    return a;
}

// `row(corner)` gives the gradient row of a corner whose bit d is its side on axis d.
template <class Row> float PlainBlend(const std::vector<Axis>& axes, Row row) {
    const int dimension = int(axes.size());
    float values[16];
    for (int corner = 0; corner < (1 << dimension); ++corner) {
        const float* g = row(corner);
        float dot = 0.0f;
        for (int d = 0; d < dimension; ++d)
            dot = d == 0 ? axes[d].r[corner & 1] * g[0] : dot + axes[d].r[(corner >> d) & 1] * g[d];
        values[corner] = dot;
    }
    for (int d = 0, count = 1 << dimension; d < dimension; ++d, count /= 2)
        for (int k = 0; k < count / 2; ++k)
            values[k] = values[2 * k] + axes[d].s * (values[2 * k + 1] - values[2 * k]);
    return values[0];
}

// A corner is hashed by nested permutation lookups. The wide form reads only the first three
// components of its 4-wide rows.
float PlainNoise3(const float* v, bool wide) {
    std::vector<Axis> a;
    for (int d = 0; d < 3; ++d) a.push_back(wide ? WideAxis(v[d], 511) : StandardAxis(v[d]));
    const int* p = wide ? gWideNoise.p2 : gStandardNoise.p;
    return PlainBlend(a, [&](int c) {
        const int bx = a[0].b[c & 1], by = a[1].b[(c >> 1) & 1], bz = a[2].b[(c >> 2) & 1];
        const int index = p[p[bx] + by] + bz;
        return wide ? gWideNoise.g4w[index] : gStandardNoise.g3[index];
    });
}

// The wide 4D form masks cells with 255, so its corners only reach the first 256 cells of the
// 512-entry permutation.
float PlainNoise4(const float* v, float w, bool wide) {
    std::vector<Axis> a;
    const float coordinates[4] = {v[0], v[1], v[2], w};
    for (int d = 0; d < 4; ++d)
        a.push_back(wide ? WideAxis(coordinates[d], 255) : StandardAxis(coordinates[d]));
    const int* p = wide ? gWideNoise.p2 : gStandardNoise.p;
    return PlainBlend(a, [&](int c) {
        const int bx = a[0].b[c & 1], by = a[1].b[(c >> 1) & 1], bz = a[2].b[(c >> 2) & 1],
                  bw = a[3].b[(c >> 3) & 1];
        const int index = p[p[p[bx] + by] + bz] + bw;
        return wide ? gWideNoise.g4w[index] : gStandardNoise.g4[index];
    });
}

float PlainNoise2(float x, float y) {
    std::vector<Axis> a = {StandardAxis(x), StandardAxis(y)};
    const int* p = gStandardNoise.p;
    return PlainBlend(a,
                      [&](int c) { return gStandardNoise.g2[p[p[a[0].b[c & 1]] + a[1].b[(c >> 1) & 1]]]; });
}

float PlainNoise1(float x) {
    std::vector<Axis> a = {StandardAxis(x)};
    // The 1D gradient is a single g1 entry, passed as a one-component row.
    return PlainBlend(a, [&](int c) { return &gStandardNoise.g1[gStandardNoise.p[a[0].b[c & 1]]]; });
}

// Coordinates from every region the setup treats differently: ordinary
// values, whole numbers and their neighbours, tiny magnitudes, the region
// below -10000, and magnitudes around and beyond 2^22.
float Coordinate(std::mt19937& random) {
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float whole = std::round(uniform(-5000.0f, 5000.0f));
    switch (std::uniform_int_distribution<int>(0, 7)(random)) {
    case 0:
        return uniform(-600.0f, 600.0f);
    case 1:
        return whole;
    case 2:
        // nextafter gives the float just above or just below a whole number, which exercises the
        // floor at cell boundaries.
        return std::nextafter(whole, whole + (uniform(0, 1) < 0.5f ? 1.0f : -1.0f));
    case 3:
        // Magnitudes reach down to about 1e-33.
        return uniform(-1e-3f, 1e-3f) * std::pow(10.0f, -uniform(0.0f, 30.0f));
    case 4:
        // This region sits near -10000, where the shifted value falls close to 0.
        return uniform(-10001.5f, -9998.5f);
    case 5:
        return uniform(-40000.0f, -10000.0f);
    case 6:
        // Near 2^22 = 4194304, float spacing becomes 0.5.
        return (uniform(0, 1) < 0.5f ? -1.0f : 1.0f) * uniform(4194000.0f, 4195000.0f);
    default:
        return (uniform(0, 1) < 0.5f ? -1.0f : 1.0f) * uniform(1e6f, 1e9f);
    }
}

TEST(NoiseFunctions, MatchAPlainCornerByCornerEvaluationExactly) {
    // The fixed seed makes any failing sample reproducible, and the trace prints its four
    // coordinates.
    std::mt19937 random(20261212);
    for (int k = 0; k < 50000; ++k) {
        const float v[4] = {Coordinate(random), Coordinate(random), Coordinate(random), Coordinate(random)};
        const Point3 p(v[0], v[1], v[2]);
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        // ASSERT_EQ demands bit-identical results, not merely close ones.
        ASSERT_EQ(noise1(v[0]), PlainNoise1(v[0]));
        ASSERT_EQ(noise2(Point2(v[0], v[1])), PlainNoise2(v[0], v[1]));
        ASSERT_EQ(noise3(p), PlainNoise3(v, false));
        ASSERT_EQ(noise4(p, v[3]), PlainNoise4(v, v[3], false));
        ASSERT_EQ(Asmnoise3(v), PlainNoise3(v, true));
        ASSERT_EQ(Asmnoise4(v, v[3]), PlainNoise4(v, v[3], true));
    }
}

} // namespace

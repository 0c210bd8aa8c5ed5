// The batch noise3 against the single call, bit for bit, on every
// instruction-set path this processor runs and through the exported entry.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "Noise/Noise.h"
#include "Noise/NoiseBatch.h"

namespace {

using noise_batch::InstructionSet;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Coordinates where the setup changes its ways: lattice points and their
// neighbours, the signed zeros, subnormals, the wrap of the 256-cell period,
// the truncation's turn at -10000, values whose cell no longer fits 32 bits,
// and the non-finite ones.
const float kSpecial[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.5f,
                          -0.5f,
                          255.0f,
                          255.99998f,
                          256.0f,
                          -256.0f,
                          1.0e-40f,
                          -1.0e-40f,
                          1.0e-8f,
                          std::nextafter(1.0f, 0.0f),
                          std::nextafter(-1.0f, 0.0f),
                          -9999.5f,
                          -10000.0f,
                          -10000.25f,
                          -20000.75f,
                          4194304.0f,
                          16777216.0f,
                          2147473664.0f,
                          2147483648.0f,
                          -2147483648.0f,
                          1.0e9f,
                          -1.0e9f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          kInf,
                          -kInf,
                          kNaN,
                          -kNaN};

// Points mixing the kinds of coordinates the callers give: ordinary ones,
// whole numbers, large magnitudes and the special values above.
std::vector<Point3> MixedPoints(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<float> ordinary(-300.0f, 300.0f);
    std::uniform_int_distribution<int> whole(-600, 600);
    std::uniform_real_distribution<float> exponent(-30.0f, 38.0f);
    std::uniform_int_distribution<std::size_t> special(0, std::size(kSpecial) - 1);
    auto coordinate = [&]() -> float {
        switch (kind(random)) {
        case 0:
        case 1:
            return ordinary(random);
        case 2:
            return float(whole(random));
        case 3:
            return std::pow(10.0f, exponent(random)) * (whole(random) < 0 ? -1.0f : 1.0f);
        case 4:
            return kSpecial[special(random)];
        default:
            return ordinary(random) * 1.0e-3f - 10000.0f;
        }
    };
    std::vector<Point3> points;
    for (int i = 0; i < count; ++i) {
        const float x = coordinate(), y = coordinate(), z = coordinate();
        points.emplace_back(x, y, z);
    }
    return points;
}

std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// out[k] must be noise3(p[k]) to the bit; a NaN must meet a NaN (which of
// two NaN operands an instruction passes on, and so the sign of the NaN that
// comes out, is the compiler's choice of operand order in either call).
void ExpectSingleAnswers(const std::vector<Point3>& p, const std::vector<float>& out, int n) {
    for (int k = 0; k < n; ++k) {
        const float single = noise3(p[size_t(k)]);
        const float batch = out[size_t(k)];
        const bool same = std::isnan(single) ? std::isnan(batch) : Bits(batch) == Bits(single);
        ASSERT_TRUE(same) << "point " << k << " of " << n << ": (" << p[size_t(k)].x << ", " << p[size_t(k)].y
                          << ", " << p[size_t(k)].z << ") batch " << out[size_t(k)] << " single " << single;
    }
}

struct Path {
    const char* name;
    InstructionSet set;
};

const Path kPaths[] = {{"plain", InstructionSet::Plain},
                       {"avx2", InstructionSet::Avx2},
                       {"avx512", InstructionSet::Avx512},
                       {"avx512vbmi", InstructionSet::Avx512Vbmi}};

// Points as a particle system gives them: whole numbers among them, every
// coordinate within the range that the vector paths set up in single
// precision (most groups of points go that way; MixedPoints sends nearly
// every group through the double precision setup).
std::vector<Point3> OrdinaryPoints(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> near(-300.0f, 300.0f);
    std::uniform_real_distribution<float> far(-3.0e6f, 3.0e6f);
    std::uniform_int_distribution<int> kind(0, 9);
    auto coordinate = [&]() -> float {
        switch (kind(random)) {
        case 0:
            return std::round(near(random));
        case 1:
            return far(random);
        case 2:
            return near(random) - 10000.0f;
        case 3:
            return std::round(near(random) - 10000.0f);
        default:
            return near(random);
        }
    };
    std::vector<Point3> points;
    for (int i = 0; i < count; ++i) {
        const float x = coordinate(), y = coordinate(), z = coordinate();
        points.emplace_back(x, y, z);
    }
    return points;
}

TEST(NoiseBatch, EveryPathGivesTheSingleAnswersOnRandomPoints) {
    const struct {
        const char* name;
        std::vector<Point3> points;
    } sets[] = {{"ordinary", OrdinaryPoints(200000, 31)}, {"mixed", MixedPoints(200000, 77)}};
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        if (!noise_batch::Supports(path.set)) {
            std::printf("%s: not run, the processor lacks it\n", path.name);
            continue;
        }
        for (const auto& set : sets) {
            SCOPED_TRACE(set.name);
            std::vector<float> out(set.points.size());
            noise_batch::Noise3(path.set, set.points.data(), out.data(), int(set.points.size()));
            ExpectSingleAnswers(set.points, out, int(set.points.size()));
        }
    }
}

TEST(NoiseBatch, EveryPathGivesTheSingleAnswersOnEveryCombinationOfSpecialValues) {
    std::vector<Point3> p;
    for (float x : kSpecial)
        for (float y : kSpecial)
            for (float z : kSpecial) p.emplace_back(x, y, z);
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        if (!noise_batch::Supports(path.set)) continue;
        std::vector<float> out(p.size());
        noise_batch::Noise3(path.set, p.data(), out.data(), int(p.size()));
        ExpectSingleAnswers(p, out, int(p.size()));
    }
}

// Every length up to a few blocks, so that each path meets every tail; the
// array sits at the end of its storage so that a read past the last point
// would be caught by the address sanitizer, and the values after n stay.
TEST(NoiseBatch, EveryLengthLeavesTheRestOfTheOutputAlone) {
    const std::vector<Point3> all = OrdinaryPoints(150, 5);
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        if (!noise_batch::Supports(path.set)) continue;
        for (int n = 1; n <= 150; ++n) {
            const std::vector<Point3> p(all.begin(), all.begin() + n);
            std::vector<float> out(size_t(n) + 1, -7.0f);
            noise_batch::Noise3(path.set, p.data(), out.data(), n);
            ExpectSingleAnswers(p, out, n);
            ASSERT_EQ(out[size_t(n)], -7.0f) << "n = " << n;
        }
    }
}

TEST(NoiseBatch, ExportedEntryAnswersAndIgnoresEmptyCounts) {
    const std::vector<Point3> p = MixedPoints(1000, 11);
    std::vector<float> out(p.size(), -7.0f);
    for (int n : {0, -1, -1000}) {
        noise3(p.data(), out.data(), n);
        for (float v : out) ASSERT_EQ(v, -7.0f) << "n = " << n;
    }
    noise3(p.data(), out.data(), int(p.size()));
    ExpectSingleAnswers(p, out, int(p.size()));
}

} // namespace

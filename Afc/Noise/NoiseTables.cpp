/*
 * Fills the shared noise tables from the private runtime generator. Each builder reseeds with the
 * table seed, draws every gradient, then shuffles the permutation and repeats its head past the
 * end; the standard builder also writes component-major and byte-split copies and ends by
 * reseeding with 1.
 */
#include "Noise/NoiseTables.h"

#include "Noise/RuntimeRandom.h"

#include <bit>
#include <cstdint>

const NoiseConstants gNoiseConstants = {
    {10000.0, 10000.0}, {9999.5, 9999.5}, {1.0f, 1.0f, 1.0f, 1.0f}, {3.0f, 3.0f, 3.0f, 3.0f}};
alignas(64) StandardNoiseTables gStandardNoise;
alignas(64) WideNoiseTables gWideNoise;

void BuildWideNoiseTables() {
    constexpr int B = 512;
    SeedRuntimeRandom(kNoiseTableSeed);
    auto draw = [] { return DrawRuntimeRandom(); };
    WideNoiseTables& t = gWideNoise;
    for (int i = 0; i < B; ++i) {
        t.p2[i] = i;
        DrawUnitVector(draw, B, 4, t.g4w[i]);
    }
    // Only swaps are made, so p2 stays a permutation of 0..511.
    for (int i = B - 1; i > 0; --i) {
        const int kept = t.p2[i];
        const int j = draw() % B;
        t.p2[i] = t.p2[j];
        t.p2[j] = kept;
    }
    // Rows 0..513 repeat at 512..1025, so index 511 + 1 reads row 512, a copy of row 0.
    for (int i = 0; i < B + 2; ++i) {
        t.p2[B + i] = t.p2[i];
        for (int k = 0; k < 4; ++k) t.g4w[B + i][k] = t.g4w[i][k];
    }
    for (int i = 0; i < 2 * B + 2; ++i)
        for (int k = 0; k < 4; ++k) t.k4w[k][i] = t.g4w[i][k];
}

void BuildStandardNoiseTables() {
    SeedRuntimeRandom(kNoiseTableSeed);
    auto draw = [] { return DrawRuntimeRandom(); };
    StandardNoiseTables& t = gStandardNoise;
    // With stride 4, three floats are written per row, and the fourth stays 0 from static
    // zero-initialisation.
    FillStandardNoiseTables(draw, t.p, t.g1, t.g2, &t.g3[0][0], 4, t.g4);
    for (int i = 0; i < 514; ++i) {
        for (int k = 0; k < 3; ++k) t.k3[k][i] = t.g3[i][k];
        for (int k = 0; k < 4; ++k) t.k4[k][i] = t.g4[i][k];
    }
    for (int i = 0; i < 256; ++i) t.pBytes[i] = static_cast<unsigned char>(t.p[i]);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(t.k3[c][i]);
            for (int q = 0; q < 4; ++q) t.k3Bytes[c][q][i] = static_cast<unsigned char>(bits >> (8 * q));
        }
    SeedRuntimeRandom(1);
}

#include "Noise/NoiseTables.h"

#include "Noise/RuntimeRandom.h"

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
    for (int i = B - 1; i > 0; --i) {
        const int kept = t.p2[i];
        const int j = draw() % B;
        t.p2[i] = t.p2[j];
        t.p2[j] = kept;
    }
    for (int i = 0; i < B + 2; ++i) {
        t.p2[B + i] = t.p2[i];
        for (int k = 0; k < 4; ++k) t.g4w[B + i][k] = t.g4w[i][k];
    }
}

void BuildStandardNoiseTables() {
    SeedRuntimeRandom(kNoiseTableSeed);
    auto draw = [] { return DrawRuntimeRandom(); };
    StandardNoiseTables& t = gStandardNoise;
    FillStandardNoiseTables(draw, t.p, t.g1, t.g2, &t.g3[0][0], 4, t.g4);
    SeedRuntimeRandom(1);
}

#pragma once
// The lattice tables behind the gradient noise. Built once while the module
// loads (wide tables first, then the standard ones, which end by seeding the
// runtime generator with 1) and read-only afterwards, so the noise functions
// may run on any number of threads.
#include <cmath>

// Standard tables: 256 lattice cells per axis, entries 256..513 repeat 0..257
// so that a sum of two indices never needs a second mask.
struct StandardNoiseTables {
    int p[514];                   // permutation of 0..255
    float g1[514];                // k/256, k in -256..255
    float g2[514][2];             // unit vectors
    alignas(16) float g3[514][4]; // unit vectors; the fourth float is 0 so a row loads as one vector
    alignas(16) float g4[514][4]; // unit vectors
    // The same gradients one component per array (k3[c][i] = g3[i][c], k4
    // likewise): a single 8-byte load then gives entries i and i + 1, the
    // gradients of two corners that differ only in their last coordinate.
    alignas(16) float k3[3][514];
    alignas(16) float k4[4][514];
    // p[0..255] as bytes, for lookups by byte permutes in registers.
    alignas(64) unsigned char pBytes[256];
    // k3[c][0..255] split into its four bytes (k3Bytes[c][q][i] is byte q,
    // least significant first, of k3[c][i]), for the same byte permutes.
    alignas(64) unsigned char k3Bytes[3][4][256];
};

// Wide tables of Asmnoise3 and Asmnoise4: 512 cells, entries 512..1025 repeat 0..513.
struct WideNoiseTables {
    int p2[1026];                   // permutation of 0..511
    alignas(16) float g4w[1026][4]; // 4D unit vectors in 16-byte rows
    alignas(16) float k4w[4][1026]; // k4w[c][i] = g4w[i][c] (see k3 above)
};

// Constants of the vector noise, each as a whole vector. Defined out of line
// so that the compiler loads them as they are: it would otherwise splat a
// scalar with a shuffle, and the shuffle unit is the noise's scarcest.
struct NoiseConstants {
    alignas(16) double offset[2]; // 10000
    alignas(16) double half[2];   // 9999.5
    alignas(16) float one[4];
    alignas(16) float three[4];
};
extern const NoiseConstants gNoiseConstants;

extern StandardNoiseTables gStandardNoise;
extern WideNoiseTables gWideNoise;

// Seed both table sets are drawn from.
constexpr unsigned int kNoiseTableSeed = 548485;

void BuildWideNoiseTables();
void BuildStandardNoiseTables();

// Draws a vector of `dimension` components ((r mod 2h) - h) / h, redrawing the
// whole vector while its squared length exceeds 1, and stores it normalised.
// A zero vector is redrawn too: it would give NaN gradients.
template <class Draw> void DrawUnitVector(Draw& draw, int half, int dimension, float* out) {
    for (;;) {
        float v[4];
        for (int k = 0; k < dimension; ++k) v[k] = float(draw() % (2 * half) - half) / float(half);
        // Exact in float: every square is a multiple of 1/h^2 below 1 and at most four are summed.
        float sum = 0.0f;
        for (int k = 0; k < dimension; ++k) sum += v[k] * v[k];
        if (sum > 1.0f || sum == 0.0f) continue;
        const float length = std::sqrt(sum);
        for (int k = 0; k < dimension; ++k) out[k] = v[k] / length;
        return;
    }
}

// Fills one set of standard-shaped tables from a generator (used for the
// module's own tables and for every PGVCache). `draw` returns the next draw,
// a non-negative whole number; g3 rows are `g3Stride` floats apart.
template <class Draw>
void FillStandardNoiseTables(Draw& draw, int* p, float* g1, float (*g2)[2], float* g3, int g3Stride,
                             float (*g4)[4]) {
    constexpr int B = 256;
    for (int i = 0; i < B; ++i) {
        p[i] = i;
        g1[i] = float(draw() % (2 * B) - B) / float(B);
        DrawUnitVector(draw, B, 2, g2[i]);
        DrawUnitVector(draw, B, 3, g3 + i * g3Stride);
        DrawUnitVector(draw, B, 4, g4[i]);
    }
    for (int i = B - 1; i > 0; --i) {
        const int kept = p[i];
        const int j = draw() % B;
        p[i] = p[j];
        p[j] = kept;
    }
    for (int i = 0; i < B + 2; ++i) {
        p[B + i] = p[i];
        g1[B + i] = g1[i];
        for (int k = 0; k < 2; ++k) g2[B + i][k] = g2[i][k];
        for (int k = 0; k < 3; ++k) g3[(B + i) * g3Stride + k] = g3[i * g3Stride + k];
        for (int k = 0; k < 4; ++k) g4[B + i][k] = g4[i][k];
    }
}

/*
 * Sums octaves of lattice noise into fractional Brownian motion and turbulence values. The three
 * fBm1 overloads go through SumFbm1, which clamps the octave count, refreshes the shared table
 * gFbmWeights when H differs from the last call, and reads its weights from that table. fBmfrac
 * and fBmturb go through SumFbm, which computes each weight with pow and keeps no state. Each
 * octave multiplies the point by lacunarity, and the fractional part of the octave count adds that
 * share of one more octave.
 */
#include "Noise/Fractal.h"

#include <cfloat>
#include <cmath>

#include "Noise/LatticeNoise.h"
#include "Noise/Noise.h"
#include "Noise/NoiseMath.h"

namespace {

// Room for octave weights 0..51.
constexpr int kMaxWeights = 52;
constexpr float kMaxOctaves = float(kMaxWeights - 1);

// The weights of fBm1, keyed by H alone.
struct FbmWeightCache {
    // Forces the first call to fill the table even when H equals the initial lastH of 0.
    int firstUse = 1;
    float lastH = 0.0f;
    float weights[kMaxWeights] = {};
};
FbmWeightCache gFbmWeights;

// Octave counts past the weight table would write beyond it; NaN counts as 0
// and very negative counts are held where the truncation stays defined.
inline float LimitOctaves(float octaves) {
    if (std::isnan(octaves)) return 0.0f;
    if (octaves > kMaxOctaves) return kMaxOctaves;
    if (octaves < -1.0e9f) return -1.0e9f;
    return octaves;
}

void UpdateFbmWeights(float H, float lacunarity, float octaves) {
    FbmWeightCache& cache = gFbmWeights;
    // The comparison is exact, so a NaN H never matches and the weights are recomputed on every
    // call.
    if (!cache.firstUse && H == cache.lastH) return;
    cache.lastH = H;
    if (octaves >= 0.0f) {
        double f = 1.0;
        int i = 0;
        // Writes weights 0..floor(octaves): with H = 1, lacunarity 2 and octaves 3.5 it fills 1,
        // 0.5, 0.25, 0.125 and stops when i = 4.
        do {
            cache.weights[i] = float(std::pow(f, double(-H)));
            f *= lacunarity;
            ++i;
        } while (float(i) <= octaves);
    }
    cache.firstUse = 0;
}

// These overloads let one template scale a float, a Point2 or a Point3.
inline Point2 Scaled(Point2 p, float f) {
    return {p.x * f, p.y * f};
}
inline float Scaled(float x, float f) {
    return x * f;
}
inline Point3 Scaled(Point3 p, float f) {
    return {p.x * f, p.y * f, p.z * f};
}

template <class Point, class Noise>
float SumFbm1(Point p, float H, float lacunarity, float octaves, Noise noise) {
    octaves = LimitOctaves(octaves);
    UpdateFbmWeights(H, lacunarity, octaves);
    const float* weights = gFbmWeights.weights;
    const int n = TruncateToInt(octaves);
    float value = 0.0f;
    // With octaves 3.5, n is 3: three full octaves, then half of a fourth octave at p times
    // lacunarity^3, weighted by weights[3].
    for (int i = 0; i < n; ++i) {
        value += noise(p) * weights[i];
        p = Scaled(p, lacunarity);
    }
    const float rem = octaves - float(n);
    if (rem != 0.0f) value += noise(p) * weights[n > 0 ? n : 0] * rem;
    return value;
}

// fBmfrac and fBmturb: weights from pow per octave, no state.
template <class Noise> float SumFbm(Point3 p, float H, float lacunarity, float octaves, Noise noise) {
    octaves = LimitOctaves(octaves);
    const int n = TruncateToInt(octaves);
    float value = 0.0f;
    // f holds lacunarity^i in double precision, so the weight of octave i is f^-H.
    double f = 1.0;
    for (int i = 0; i < n; ++i) {
        value += noise(p) * float(std::pow(f, double(-H)));
        p = Scaled(p, lacunarity);
        f *= lacunarity;
    }
    const float rem = octaves - float(n);
    if (rem != 0.0f) value += noise(p) * float(std::pow(f, double(-H))) * rem;
    return value;
}

} // namespace

float fBm1(float x, float H, float lacunarity, float octaves) {
    return SumFbm1(x, H, lacunarity, octaves, [](float v) { return noise1(v); });
}

float fBm1(Point2 p, float H, float lacunarity, float octaves) {
    return SumFbm1(p, H, lacunarity, octaves, [](Point2 v) { return noise2(v); });
}

float fBm1(Point3 p, float H, float lacunarity, float octaves) {
    return SumFbm1(p, H, lacunarity, octaves, [](Point3 v) { return lattice::Noise3At(v); });
}

float fBmfrac(Point3 p, float H, float lacunarity, float octaves) {
    return SumFbm(p, H, lacunarity, octaves, [](Point3 v) { return lattice::Noise3At(v); });
}

float fBmfrac(Point3 p, float w, float H, float lacunarity, float octaves) {
    return SumFbm(p, H, lacunarity, octaves, [w](Point3 v) { return lattice::Noise4At(v, w); });
}

float fBmturb(Point3 p, float H, float lacunarity, float octaves) {
    return SumFbm(p, H, lacunarity, octaves, [](Point3 v) { return std::fabs(lattice::Noise3At(v)); });
}

float fBmturb(Point3 p, float w, float H, float lacunarity, float octaves) {
    return SumFbm(p, H, lacunarity, octaves, [w](Point3 v) { return std::fabs(lattice::Noise4At(v, w)); });
}

float turbulence(Point3& p, float freq) {
    // An infinite frequency would never halve below 1.
    if (freq > FLT_MAX) freq = FLT_MAX;
    float t = 0.0f;
    // With freq 8 this sums four terms, at 8, 4, 2 and 1, each divided by its frequency.
    while (freq >= 1.0f) {
        t += std::fabs(lattice::Noise3At(p * freq)) / freq;
        freq *= 0.5f;
    }
    return t;
}

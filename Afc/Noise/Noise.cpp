#include "Noise/Noise.h"

#include "Noise/NoiseMath.h"
#include "Noise/NoiseTables.h"

namespace {

// One coordinate's place in the lattice: the two cell indices, the offsets
// from both corners and the blend weight.
struct LatticeAxis {
    int b0, b1;
    float r0, r1, s;
};

inline float SCurve(float t) {
    return t * t * (3.0f - 2.0f * t);
}

inline float Lerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The offset is taken in double precision: in float, v + 10000 keeps only
// about ten bits of the fraction and the noise would be visibly stepped.
inline LatticeAxis SetUpAxis(float v) {
    const double t = double(v) + 10000.0;
    const int n = TruncateToInt(t);
    LatticeAxis a;
    a.b0 = n & 255;
    a.b1 = (a.b0 + 1) & 255;
    a.r0 = float(t - double(n));
    a.r1 = a.r0 - 1.0f;
    a.s = SCurve(a.r0);
    return a;
}

// The wide-table variant: the cell comes from one rounding conversion of
// v + 9999.5; at a whole v + 10000 it may be the cell below with offset 1,
// which gives the same value.
inline LatticeAxis SetUpWideAxis(float v, int mask) {
    const int m = RoundToNearestInt(double(v) + 9999.5);
    LatticeAxis a;
    a.b0 = m & mask;
    a.b1 = (a.b0 + 1) & mask;
    a.r0 = float((double(v) + 10000.0) - double(m));
    a.r1 = a.r0 - 1.0f;
    a.s = SCurve(a.r0);
    return a;
}

inline float Dot2(const float* g, float rx, float ry) {
    return rx * g[0] + ry * g[1];
}

inline float Dot3(const float* g, float rx, float ry, float rz) {
    return rx * g[0] + ry * g[1] + rz * g[2];
}

inline float Dot4(const float* g, float rx, float ry, float rz, float rw) {
    return rx * g[0] + ry * g[1] + rz * g[2] + rw * g[3];
}

// Blends the eight corners of a 3D cell whose four xy hashes are b00..b11;
// `gradient(index)` gives a corner's gradient row.
template <class Gradient>
inline float BlendCell3(const LatticeAxis& x, const LatticeAxis& y, const LatticeAxis& z, int b00, int b10,
                        int b01, int b11, Gradient gradient) {
    float u = Dot3(gradient(b00 + z.b0), x.r0, y.r0, z.r0);
    float v = Dot3(gradient(b10 + z.b0), x.r1, y.r0, z.r0);
    float a = Lerp(x.s, u, v);
    u = Dot3(gradient(b01 + z.b0), x.r0, y.r1, z.r0);
    v = Dot3(gradient(b11 + z.b0), x.r1, y.r1, z.r0);
    float b = Lerp(x.s, u, v);
    const float c = Lerp(y.s, a, b);

    u = Dot3(gradient(b00 + z.b1), x.r0, y.r0, z.r1);
    v = Dot3(gradient(b10 + z.b1), x.r1, y.r0, z.r1);
    a = Lerp(x.s, u, v);
    u = Dot3(gradient(b01 + z.b1), x.r0, y.r1, z.r1);
    v = Dot3(gradient(b11 + z.b1), x.r1, y.r1, z.r1);
    b = Lerp(x.s, u, v);
    const float d = Lerp(y.s, a, b);
    return Lerp(z.s, c, d);
}

// The 4D cell: corner (ex, ey, ez, ew) reads gradient(p[b(ex,ey) + bz_ez] + bw_ew).
template <class Gradient>
inline float BlendCell4(const int* perm, const LatticeAxis& x, const LatticeAxis& y, const LatticeAxis& z,
                        const LatticeAxis& w, int b00, int b10, int b01, int b11, Gradient gradient) {
    float layer[2];
    for (int ew = 0; ew < 2; ++ew) {
        const int bw = ew ? w.b1 : w.b0;
        const float rw = ew ? w.r1 : w.r0;
        float plane[2];
        for (int ez = 0; ez < 2; ++ez) {
            const int bz = ez ? z.b1 : z.b0;
            const float rz = ez ? z.r1 : z.r0;
            float u = Dot4(gradient(perm[b00 + bz] + bw), x.r0, y.r0, rz, rw);
            float v = Dot4(gradient(perm[b10 + bz] + bw), x.r1, y.r0, rz, rw);
            const float a = Lerp(x.s, u, v);
            u = Dot4(gradient(perm[b01 + bz] + bw), x.r0, y.r1, rz, rw);
            v = Dot4(gradient(perm[b11 + bz] + bw), x.r1, y.r1, rz, rw);
            const float b = Lerp(x.s, u, v);
            plane[ez] = Lerp(y.s, a, b);
        }
        layer[ew] = Lerp(z.s, plane[0], plane[1]);
    }
    return Lerp(w.s, layer[0], layer[1]);
}

} // namespace

float noise1(float x) {
    const LatticeAxis ax = SetUpAxis(x);
    const StandardNoiseTables& t = gStandardNoise;
    const float u = ax.r0 * t.g1[t.p[ax.b0]];
    const float v = ax.r1 * t.g1[t.p[ax.b1]];
    return Lerp(ax.s, u, v);
}

float noise2(Point2 p) {
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    float u = Dot2(t.g2[t.p[i + y.b0]], x.r0, y.r0);
    float v = Dot2(t.g2[t.p[j + y.b0]], x.r1, y.r0);
    const float a = Lerp(x.s, u, v);
    u = Dot2(t.g2[t.p[i + y.b1]], x.r0, y.r1);
    v = Dot2(t.g2[t.p[j + y.b1]], x.r1, y.r1);
    const float b = Lerp(x.s, u, v);
    return Lerp(y.s, a, b);
}

float noise3(Point3 p) {
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const LatticeAxis z = SetUpAxis(p.z);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    return BlendCell3(x, y, z, t.p[i + y.b0], t.p[j + y.b0], t.p[i + y.b1], t.p[j + y.b1],
                      [&t](int k) { return t.g3[k]; });
}

float noise4(Point3 p, float w) {
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const LatticeAxis z = SetUpAxis(p.z);
    const LatticeAxis aw = SetUpAxis(w);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    return BlendCell4(t.p, x, y, z, aw, t.p[i + y.b0], t.p[j + y.b0], t.p[i + y.b1], t.p[j + y.b1],
                      [&t](int k) { return t.g4[k]; });
}

float noise3DS(Point3 p) {
    const float n = noise3(p) * 1.65f;
    if (n < -1.0f) return -1.0f;
    if (n > 1.0f) return 1.0f;
    return n;
}

int Perm(int i) {
    return gStandardNoise.p[i & 255];
}

float Asmnoise3(const float* v) {
    const LatticeAxis x = SetUpWideAxis(v[0], 511);
    const LatticeAxis y = SetUpWideAxis(v[1], 511);
    const LatticeAxis z = SetUpWideAxis(v[2], 511);
    const WideNoiseTables& t = gWideNoise;
    const int i = t.p2[x.b0];
    const int j = t.p2[x.b1];
    return BlendCell3(x, y, z, t.p2[i + y.b0], t.p2[j + y.b0], t.p2[i + y.b1], t.p2[j + y.b1],
                      [&t](int k) { return t.g4w[k]; });
}

float Asmnoise4(const float* v, float w) {
    const LatticeAxis x = SetUpWideAxis(v[0], 255);
    const LatticeAxis y = SetUpWideAxis(v[1], 255);
    const LatticeAxis z = SetUpWideAxis(v[2], 255);
    const LatticeAxis aw = SetUpWideAxis(w, 255);
    const WideNoiseTables& t = gWideNoise;
    const int i = t.p2[x.b0];
    const int j = t.p2[x.b1];
    return BlendCell4(t.p2, x, y, z, aw, t.p2[i + y.b0], t.p2[j + y.b0], t.p2[i + y.b1], t.p2[j + y.b1],
                      [&t](int k) { return t.g4w[k]; });
}

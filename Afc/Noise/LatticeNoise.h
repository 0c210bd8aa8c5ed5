#pragma once
// The lattice noise itself, inline so that the fractal sums run it without a
// call per octave. Private to the module; the exported functions are in Noise.h.
#include "host/Point3.h"
#include "Noise/NoiseMath.h"
#include "Noise/NoiseTables.h"

namespace lattice {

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

#if defined(__SSE2__)
// Vector forms of the same arithmetic: each lane performs exactly the scalar
// operations above (IEEE single and double precision, no reassociation), so
// the results are bit for bit those of the scalar code.

// Lattice setup of up to four coordinates at once (x, y, z, w in the lanes).
struct LatticeVector {
    alignas(16) int b0[4];
    alignas(16) int b1[4];
    __m128 r0, r1, s;
};

enum class Lattice { Standard, Wide };

// For 2^-16 <= |v| < 2^22 (and v = +0) the cell and offset come exactly from
// the float itself, which saves the conversions to double and back (the
// double setup's results, bit for bit). In that range v + 10000 and
// v + 9999.5 are exact in double, so with k = floor(v):
// - standard: trunc(v + 10000) is k + 10000, or ceil(v) + 10000 below -10000;
// - wide: v + 9999.5 rounds to k + 10000, except at a whole v, a tie that
//   goes to the even one of k + 9999 and k + 10000;
// and the offset (v + 10000) - n is v - (n - 10000), an exact difference that
// the float subtraction rounds once, as the conversion of the double does.
template <Lattice kind>
[[gnu::always_inline]] inline bool SetUpAxesInFloat(__m128 v, int mask, LatticeVector& a) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const __m128 inRange = _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(4194304.0f)),
                                      _mm_cmpge_ps(magnitude, _mm_set1_ps(1.0f / 65536.0f)));
    const __m128 positiveZero = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(v), _mm_setzero_si128()));
    if (_mm_movemask_ps(_mm_or_ps(inRange, positiveZero)) != 15) return false;
    const __m128i truncated = _mm_cvttps_epi32(v);
    const __m128 whole = _mm_cvtepi32_ps(truncated);
    __m128 down = _mm_cmplt_ps(v, whole); // truncation went up: floor is one less
    if constexpr (kind == Lattice::Standard) down = _mm_and_ps(down, _mm_cmpge_ps(v, _mm_set1_ps(-10000.0f)));
    // True lanes of a comparison are -1 as integers.
    __m128i cell = _mm_add_epi32(_mm_add_epi32(truncated, _mm_castps_si128(down)), _mm_set1_epi32(10000));
    if constexpr (kind == Lattice::Wide) {
        const __m128i odd = _mm_and_si128(cell, _mm_set1_epi32(1));
        const __m128i tie = _mm_castps_si128(_mm_cmpeq_ps(v, whole));
        cell = _mm_sub_epi32(cell, _mm_and_si128(odd, tie));
    }
    const __m128 corner = _mm_cvtepi32_ps(_mm_sub_epi32(cell, _mm_set1_epi32(10000)));
    const __m128i maskV = _mm_set1_epi32(mask);
    const __m128i b0 = _mm_and_si128(cell, maskV);
    const __m128i b1 = _mm_and_si128(_mm_add_epi32(b0, _mm_set1_epi32(1)), maskV);
    _mm_store_si128(reinterpret_cast<__m128i*>(a.b0), b0);
    _mm_store_si128(reinterpret_cast<__m128i*>(a.b1), b1);
    a.r0 = _mm_sub_ps(v, corner);
    a.r1 = _mm_sub_ps(a.r0, _mm_set1_ps(1.0f));
    a.s = _mm_mul_ps(_mm_mul_ps(a.r0, a.r0),
                     _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), a.r0)));
    return true;
}

// The setup in double precision, for every coordinate (the float path above covers |v| < 2^22).
template <Lattice kind> [[gnu::always_inline]] inline LatticeVector SetUpAxes(__m128 v, int mask) {
    {
        LatticeVector a;
        if (SetUpAxesInFloat<kind>(v, mask, a)) return a;
    }
    const __m128d low = _mm_cvtps_pd(v);
    const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    const __m128d offset = _mm_set1_pd(10000.0);
    __m128i nLow, nHigh;
    __m128d fLow, fHigh;
    if constexpr (kind == Lattice::Standard) {
        const __m128d tLow = _mm_add_pd(low, offset);
        const __m128d tHigh = _mm_add_pd(high, offset);
        nLow = _mm_cvttpd_epi32(tLow);
        nHigh = _mm_cvttpd_epi32(tHigh);
        fLow = _mm_sub_pd(tLow, _mm_cvtepi32_pd(nLow));
        fHigh = _mm_sub_pd(tHigh, _mm_cvtepi32_pd(nHigh));
    } else {
        const __m128d half = _mm_set1_pd(9999.5);
        nLow = _mm_cvtpd_epi32(_mm_add_pd(low, half));
        nHigh = _mm_cvtpd_epi32(_mm_add_pd(high, half));
        fLow = _mm_sub_pd(_mm_add_pd(low, offset), _mm_cvtepi32_pd(nLow));
        fHigh = _mm_sub_pd(_mm_add_pd(high, offset), _mm_cvtepi32_pd(nHigh));
    }
    LatticeVector a;
    const __m128i maskV = _mm_set1_epi32(mask);
    const __m128i b0 = _mm_and_si128(_mm_unpacklo_epi64(nLow, nHigh), maskV);
    const __m128i b1 = _mm_and_si128(_mm_add_epi32(b0, _mm_set1_epi32(1)), maskV);
    _mm_store_si128(reinterpret_cast<__m128i*>(a.b0), b0);
    _mm_store_si128(reinterpret_cast<__m128i*>(a.b1), b1);
    a.r0 = _mm_movelh_ps(_mm_cvtpd_ps(fLow), _mm_cvtpd_ps(fHigh));
    a.r1 = _mm_sub_ps(a.r0, _mm_set1_ps(1.0f));
    a.s = _mm_mul_ps(_mm_mul_ps(a.r0, a.r0),
                     _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), a.r0)));
    return a;
}

template <int lane> inline __m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// Offsets of the four corners (ex, ey) = (0,0), (1,0), (0,1), (1,1) along x and y.
struct CornerOffsets {
    __m128 rx, ry;
};

inline CornerOffsets XYOffsets(const LatticeVector& a) {
    const __m128 x01 = _mm_unpacklo_ps(a.r0, a.r1); // rx0 rx1 ry0 ry1
    CornerOffsets c;
    c.rx = _mm_movelh_ps(x01, x01);                           // rx0 rx1 rx0 rx1
    c.ry = _mm_shuffle_ps(x01, x01, _MM_SHUFFLE(3, 3, 2, 2)); // ry0 ry0 ry1 ry1
    return c;
}

// Contributions of four corners whose gradient rows are q0..q3:
// ((rx gx + ry gy) + rz gz) [+ rw gw] per lane, in that order.
template <int dimension>
inline __m128 Contributions(const float* q0, const float* q1, const float* q2, const float* q3,
                            const CornerOffsets& c, __m128 rz, __m128 rw) {
    __m128 g0 = _mm_load_ps(q0), g1 = _mm_load_ps(q1), g2 = _mm_load_ps(q2), g3 = _mm_load_ps(q3);
    _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
    __m128 dot = _mm_add_ps(_mm_mul_ps(c.rx, g0), _mm_mul_ps(c.ry, g1));
    dot = _mm_add_ps(dot, _mm_mul_ps(rz, g2));
    if constexpr (dimension == 4) dot = _mm_add_ps(dot, _mm_mul_ps(rw, g3));
    return dot;
}

inline __m128 LerpV(__m128 t, __m128 a, __m128 b) {
    return _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a)));
}

// Blends the corner values of two z planes (lanes: the four corners as in
// CornerOffsets) along x then y: lanes 0 and 1 of the result are the planes.
inline __m128 BlendXY(__m128 plane0, __m128 plane1, const LatticeVector& a) {
    const __m128 u = _mm_shuffle_ps(plane0, plane1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 v = _mm_shuffle_ps(plane0, plane1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 alongX = LerpV(Broadcast<0>(a.s), u, v); // a(z0) b(z0) a(z1) b(z1)
    const __m128 u2 = _mm_shuffle_ps(alongX, alongX, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 v2 = _mm_shuffle_ps(alongX, alongX, _MM_SHUFFLE(3, 1, 3, 1));
    return LerpV(Broadcast<1>(a.s), u2, v2); // c d c d
}

// Indices are unsigned so that no sign extension sits between the lookups.
template <Lattice kind>
[[gnu::always_inline]] inline float Noise3Vector(__m128 v, const unsigned* perm, const float (*rows)[4],
                                                 int mask) {
    const LatticeVector a = SetUpAxes<kind>(v, mask);
    const unsigned i = perm[unsigned(a.b0[0])];
    const unsigned j = perm[unsigned(a.b1[0])];
    const unsigned y0 = unsigned(a.b0[1]), y1 = unsigned(a.b1[1]);
    const unsigned b00 = perm[i + y0], b10 = perm[j + y0], b01 = perm[i + y1], b11 = perm[j + y1];
    const unsigned z0 = unsigned(a.b0[2]), z1 = unsigned(a.b1[2]);
    const CornerOffsets c = XYOffsets(a);
    const __m128 zero = _mm_setzero_ps();
    const __m128 d0 = Contributions<3>(rows[b00 + z0], rows[b10 + z0], rows[b01 + z0], rows[b11 + z0], c,
                                       Broadcast<2>(a.r0), zero);
    const __m128 d1 = Contributions<3>(rows[b00 + z1], rows[b10 + z1], rows[b01 + z1], rows[b11 + z1], c,
                                       Broadcast<2>(a.r1), zero);
    const __m128 cd = BlendXY(d0, d1, a);
    const float cz = _mm_cvtss_f32(cd);
    const float dz = _mm_cvtss_f32(Broadcast<1>(cd));
    return Lerp(_mm_cvtss_f32(Broadcast<2>(a.s)), cz, dz);
}

template <Lattice kind>
[[gnu::always_inline]] inline float Noise4Vector(__m128 v, const unsigned* perm, const float (*rows)[4],
                                                 int mask) {
    const LatticeVector a = SetUpAxes<kind>(v, mask);
    const unsigned i = perm[unsigned(a.b0[0])];
    const unsigned j = perm[unsigned(a.b1[0])];
    const unsigned y0 = unsigned(a.b0[1]), y1 = unsigned(a.b1[1]);
    const unsigned b00 = perm[i + y0], b10 = perm[j + y0], b01 = perm[i + y1], b11 = perm[j + y1];
    const CornerOffsets c = XYOffsets(a);
    __m128 planes[2];
    for (int ew = 0; ew < 2; ++ew) {
        const unsigned bw = unsigned(ew ? a.b1[3] : a.b0[3]);
        const __m128 rw = ew ? Broadcast<3>(a.r1) : Broadcast<3>(a.r0);
        __m128 d[2];
        for (int ez = 0; ez < 2; ++ez) {
            const unsigned bz = unsigned(ez ? a.b1[2] : a.b0[2]);
            const __m128 rz = ez ? Broadcast<2>(a.r1) : Broadcast<2>(a.r0);
            d[ez] = Contributions<4>(rows[perm[b00 + bz] + bw], rows[perm[b10 + bz] + bw],
                                     rows[perm[b01 + bz] + bw], rows[perm[b11 + bz] + bw], c, rz, rw);
        }
        planes[ew] = BlendXY(d[0], d[1], a); // plane(z0), plane(z1) in lanes 0, 1
    }
    // Lanes: plane(z0,w0) plane(z1,w0) plane(z0,w1) plane(z1,w1), then along z, then w.
    const __m128 both = _mm_movelh_ps(planes[0], planes[1]);
    const __m128 u = _mm_shuffle_ps(both, both, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 vz = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 layers = LerpV(Broadcast<2>(a.s), u, vz);
    return Lerp(_mm_cvtss_f32(Broadcast<3>(a.s)), _mm_cvtss_f32(layers), _mm_cvtss_f32(Broadcast<1>(layers)));
}

// The permutations are non-negative; read them as unsigned.
inline const unsigned* Unsigned(const int* table) {
    return reinterpret_cast<const unsigned*>(table);
}
#endif

[[gnu::always_inline]] inline float Noise3At(Point3 p) {
#if defined(__SSE2__)
    return Noise3Vector<Lattice::Standard>(_mm_setr_ps(p.x, p.y, p.z, 0.0f), Unsigned(gStandardNoise.p),
                                           gStandardNoise.g3, 255);
#else
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const LatticeAxis z = SetUpAxis(p.z);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    return BlendCell3(x, y, z, t.p[i + y.b0], t.p[j + y.b0], t.p[i + y.b1], t.p[j + y.b1],
                      [&t](int k) { return t.g3[k]; });
#endif
}

[[gnu::always_inline]] inline float Noise4At(Point3 p, float w) {
#if defined(__SSE2__)
    return Noise4Vector<Lattice::Standard>(_mm_setr_ps(p.x, p.y, p.z, w), Unsigned(gStandardNoise.p),
                                           gStandardNoise.g4, 255);
#else
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const LatticeAxis z = SetUpAxis(p.z);
    const LatticeAxis aw = SetUpAxis(w);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    return BlendCell4(t.p, x, y, z, aw, t.p[i + y.b0], t.p[j + y.b0], t.p[i + y.b1], t.p[j + y.b1],
                      [&t](int k) { return t.g4[k]; });
#endif
}

} // namespace lattice

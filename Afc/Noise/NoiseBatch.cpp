// noise3 over whole arrays of points: the batch form of the single call.
//
// Sixty-four points at a time where the processor has AVX-512 with its byte
// permutes (VBMI), sixteen with AVX-512 alone, eight with AVX2 (chosen once,
// when the module first runs it), one at a time otherwise; every path gives
// the single call's answers bit for bit (see NoiseBatchKernel.inc). Points are read as they lie in a Point3
// array and sorted into x, y and z vectors with blends and one permute per axis.
#include "Noise/Noise.h"

#include "Noise/LatticeNoise.h"
#include "Noise/NoiseBatch.h"
#include "Noise/NoiseTables.h"

// The vector paths are written as GCC target regions; another compiler (the
// fuzzing build's clang) takes the one-at-a-time loop, with the same answers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NIMBREL_NOISE_VECTOR_PATHS 1
#include <immintrin.h>
#else
#define NIMBREL_NOISE_VECTOR_PATHS 0
#endif

static_assert(sizeof(Point3) == 3 * sizeof(float), "points are read as a packed float array");

namespace {

using BatchFunction = void (*)(const Point3*, float*, int);

void Noise3OneByOne(const Point3* p, float* out, int n) {
    for (int k = 0; k < n; ++k) out[k] = lattice::Noise3At(p[k]);
}

} // namespace

#if NIMBREL_NOISE_VECTOR_PATHS

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
namespace {

// Eight lanes in 256-bit vectors.
struct Lanes {
    static constexpr int kWidth = 8;
    using F = __m256;
    using I = __m256i;

    static F Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F Splat(float v) { return _mm256_set1_ps(v); }
    static I Splat(int v) { return _mm256_set1_epi32(v); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    // Table lookups, one gather each.
    template <int corners>
    static void CornerRows(const StandardNoiseTables& t, I bx, I by, I bz, I (&k)[corners]);
    static I Permute(const StandardNoiseTables& t, I k) {
        const int* table = t.p;
        return _mm256_i32gather_epi32(table, k, 4);
    }
    template <int c> static void Gradients(const StandardNoiseTables& t, const I (&k)[8], F (&g)[8]) {
        const float* table = t.k3[c];
        for (int corner = 0; corner < 8; ++corner) g[corner] = Gather(table, k[corner]);
    }
    static F Gather(const float* table, I k) { return _mm256_i32gather_ps(table, k, 4); }

    // Cells trunc(v + 10000) and offsets (v + 10000) - cell, in double precision.
    static void SetUpCells(F v, I& n, F& r0) {
        const __m256d offset = _mm256_set1_pd(10000.0);
        const __m256d low = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), offset);
        const __m256d high = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), offset);
        const __m128i nLow = _mm256_cvttpd_epi32(low), nHigh = _mm256_cvttpd_epi32(high);
        n = _mm256_set_m128i(nHigh, nLow);
        r0 = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(high, _mm256_cvtepi32_pd(nHigh))),
                             _mm256_cvtpd_ps(_mm256_sub_pd(low, _mm256_cvtepi32_pd(nLow))));
    }

    // Whether every lane is +0 or 2^-16 <= |v| < 2^22, where SetUpCellsInFloat is exact.
    static bool InFloatSetUpRange(F v) {
        const F magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
        const F inRange =
            _mm256_and_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(4194304.0f), _CMP_LT_OQ),
                          _mm256_cmp_ps(magnitude, _mm256_set1_ps(1.0f / 65536.0f), _CMP_GE_OQ));
        const F positiveZero =
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(v), _mm256_setzero_si256()));
        return _mm256_movemask_ps(_mm256_or_ps(inRange, positiveZero)) == 0xFF;
    }

    // SetUpCells' answers from the float itself: the cell is floor(v) + 10000
    // (ceil(v) + 10000 below -10000, where the truncation turns) and the
    // offset v - (cell - 10000), an exact difference rounded once.
    static void SetUpCellsInFloat(F v, I& n, F& r0) {
        const I truncated = _mm256_cvttps_epi32(v);
        const F down = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_cvtepi32_ps(truncated), _CMP_LT_OQ),
                                     _mm256_cmp_ps(v, _mm256_set1_ps(-10000.0f), _CMP_GE_OQ));
        // A true comparison is -1 as an integer.
        n = _mm256_add_epi32(_mm256_add_epi32(truncated, _mm256_castps_si256(down)),
                             _mm256_set1_epi32(10000));
        r0 = _mm256_sub_ps(v, _mm256_cvtepi32_ps(_mm256_sub_epi32(n, _mm256_set1_epi32(10000))));
    }

    template <int c> static F Component(F a, F b, F d);
};

} // namespace
#include "Noise/NoiseBatchKernel.inc"
namespace {

template <int corners>
void Lanes::CornerRows(const StandardNoiseTables& t, I bx, I by, I bz, I (&k)[corners]) {
    CornerRowsByLookups(t, bx, by, bz, k);
}

template <int c> constexpr int BlendMask(int from) {
    int mask = 0;
    for (int lane = 0; lane < Lanes::kWidth; ++lane)
        if (SourceVector(lane, c) == from) mask |= 1 << lane;
    return mask;
}

template <int c> Lanes::F Lanes::Component(F a, F b, F d) {
    const F mixed = _mm256_blend_ps(_mm256_blend_ps(a, b, BlendMask<c>(1)), d, BlendMask<c>(2));
    const I order = _mm256_setr_epi32(
        DeinterleavedLane(0, c), DeinterleavedLane(1, c), DeinterleavedLane(2, c), DeinterleavedLane(3, c),
        DeinterleavedLane(4, c), DeinterleavedLane(5, c), DeinterleavedLane(6, c), DeinterleavedLane(7, c));
    return _mm256_permutevar8x32_ps(mixed, order);
}

} // namespace

void Run(const Point3* p, float* out, int n) {
    Noise3Batch(p, out, n);
}

} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw")
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its flow analysis reports as uninitialised (as
// "maybe" when optimising fully, for certain at -O1).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace avx512 {
namespace {

// Sixteen lanes in 512-bit vectors.
struct Lanes {
    static constexpr int kWidth = 16;
    using F = __m512;
    using I = __m512i;

    static F Load(const float* p) { return _mm512_loadu_ps(p); }
    static void Store(float* p, F v) { _mm512_storeu_ps(p, v); }
    static F Splat(float v) { return _mm512_set1_ps(v); }
    static I Splat(int v) { return _mm512_set1_epi32(v); }
    static F Add(F a, F b) { return _mm512_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static I Add(I a, I b) { return _mm512_add_epi32(a, b); }
    static I And(I a, I b) { return _mm512_and_si512(a, b); }
    // Table lookups, one gather each.
    template <int corners>
    static void CornerRows(const StandardNoiseTables& t, I bx, I by, I bz, I (&k)[corners]);
    static I Permute(const StandardNoiseTables& t, I k) {
        const int* table = t.p;
        return _mm512_i32gather_epi32(k, table, 4);
    }
    template <int c> static void Gradients(const StandardNoiseTables& t, const I (&k)[8], F (&g)[8]) {
        const float* table = t.k3[c];
        for (int corner = 0; corner < 8; ++corner) g[corner] = Gather(table, k[corner]);
    }
    static F Gather(const float* table, I k) { return _mm512_i32gather_ps(k, table, 4); }

    // Cells trunc(v + 10000) and offsets (v + 10000) - cell, in double precision.
    static void SetUpCells(F v, I& n, F& r0) {
        const __m512d offset = _mm512_set1_pd(10000.0);
        const __m256 upper = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
        const __m512d low = _mm512_add_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(v)), offset);
        const __m512d high = _mm512_add_pd(_mm512_cvtps_pd(upper), offset);
        const __m256i nLow = _mm512_cvttpd_epi32(low), nHigh = _mm512_cvttpd_epi32(high);
        n = _mm512_inserti64x4(_mm512_castsi256_si512(nLow), nHigh, 1);
        const __m256 rLow = _mm512_cvtpd_ps(_mm512_sub_pd(low, _mm512_cvtepi32_pd(nLow)));
        const __m256 rHigh = _mm512_cvtpd_ps(_mm512_sub_pd(high, _mm512_cvtepi32_pd(nHigh)));
        r0 = _mm512_castpd_ps(
            _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(rLow)), _mm256_castps_pd(rHigh), 1));
    }

    // Whether every lane is +0 or 2^-16 <= |v| < 2^22, where SetUpCellsInFloat is exact.
    static bool InFloatSetUpRange(F v) {
        const F magnitude = _mm512_abs_ps(v);
        const __mmask16 inRange = _mm512_cmp_ps_mask(magnitude, _mm512_set1_ps(4194304.0f), _CMP_LT_OQ) &
                                  _mm512_cmp_ps_mask(magnitude, _mm512_set1_ps(1.0f / 65536.0f), _CMP_GE_OQ);
        const __mmask16 positiveZero =
            _mm512_cmpeq_epi32_mask(_mm512_castps_si512(v), _mm512_setzero_si512());
        return __mmask16(inRange | positiveZero) == 0xFFFF;
    }

    // SetUpCells' answers from the float itself: the cell is floor(v) + 10000
    // (ceil(v) + 10000 below -10000, where the truncation turns) and the
    // offset v - (cell - 10000), an exact difference rounded once.
    static void SetUpCellsInFloat(F v, I& n, F& r0) {
        const I truncated = _mm512_cvttps_epi32(v);
        const __mmask16 down = _mm512_cmp_ps_mask(v, _mm512_cvtepi32_ps(truncated), _CMP_LT_OQ) &
                               _mm512_cmp_ps_mask(v, _mm512_set1_ps(-10000.0f), _CMP_GE_OQ);
        const I cell = _mm512_add_epi32(truncated, _mm512_set1_epi32(10000));
        n = _mm512_mask_sub_epi32(cell, down, cell, _mm512_set1_epi32(1));
        r0 = _mm512_sub_ps(v, _mm512_cvtepi32_ps(_mm512_sub_epi32(n, _mm512_set1_epi32(10000))));
    }

    template <int c> static F Component(F a, F b, F d);
};

} // namespace
#include "Noise/NoiseBatchKernel.inc"
namespace {

template <int corners>
void Lanes::CornerRows(const StandardNoiseTables& t, I bx, I by, I bz, I (&k)[corners]) {
    CornerRowsByLookups(t, bx, by, bz, k);
}

template <int c> constexpr __mmask16 BlendMask(int from) {
    int mask = 0;
    for (int lane = 0; lane < Lanes::kWidth; ++lane)
        if (SourceVector(lane, c) == from) mask |= 1 << lane;
    return __mmask16(mask);
}

template <int c> Lanes::F Lanes::Component(F a, F b, F d) {
    const F mixed = _mm512_mask_blend_ps(BlendMask<c>(2), _mm512_mask_blend_ps(BlendMask<c>(1), a, b), d);
    const I order = _mm512_setr_epi32(
        DeinterleavedLane(0, c), DeinterleavedLane(1, c), DeinterleavedLane(2, c), DeinterleavedLane(3, c),
        DeinterleavedLane(4, c), DeinterleavedLane(5, c), DeinterleavedLane(6, c), DeinterleavedLane(7, c),
        DeinterleavedLane(8, c), DeinterleavedLane(9, c), DeinterleavedLane(10, c), DeinterleavedLane(11, c),
        DeinterleavedLane(12, c), DeinterleavedLane(13, c), DeinterleavedLane(14, c),
        DeinterleavedLane(15, c));
    return _mm512_permutexvar_ps(order, mixed);
}

} // namespace

void Run(const Point3* p, float* out, int n) {
    Noise3Batch(p, out, n);
}

} // namespace avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw,avx512vbmi")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace avx512vbmi {
namespace {

// Sixteen lanes whose table lookups are permutes of tables held in vectors
// instead of gathers, which on some processors fetch barely one element a
// cycle: the permutation as 256 bytes in four vectors, each gradient
// component as 256 floats in sixteen. The last few points of an array go
// this way; whole blocks of 64 take Noise3Block below.
struct Lanes : avx512::Lanes {
    // The hashing in bytes, sixteen lanes of a vector: the permutation
    // repeats every 256 entries and so do the gradient rows, so every index
    // may wrap at 256 as byte sums do, and only the rows are widened.
    static void CornerRows(const StandardNoiseTables& t, I bx, I by, I bz, I (&k)[8]) {
        const __m512i* table = reinterpret_cast<const __m512i*>(t.pBytes);
        const __m512i p[4] = {_mm512_load_si512(table), _mm512_load_si512(table + 1),
                              _mm512_load_si512(table + 2), _mm512_load_si512(table + 3)};
        const __m512i one = _mm512_set1_epi8(1);
        const __m512i x = Bytes(bx), y = Bytes(by), z = Bytes(bz);
        const __m512i y1 = _mm512_add_epi8(y, one), z1 = _mm512_add_epi8(z, one);
        const __m512i i = PermuteBytes(p, x), j = PermuteBytes(p, _mm512_add_epi8(x, one));
        const __m512i b[4] = {PermuteBytes(p, _mm512_add_epi8(i, y)), PermuteBytes(p, _mm512_add_epi8(j, y)),
                              PermuteBytes(p, _mm512_add_epi8(i, y1)),
                              PermuteBytes(p, _mm512_add_epi8(j, y1))};
        for (int c = 0; c < 4; ++c) {
            k[c] = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(_mm512_add_epi8(b[c], z)));
            k[c + 4] = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(_mm512_add_epi8(b[c], z1)));
        }
    }

    // The low bytes of the sixteen lanes, in the first sixteen bytes.
    static __m512i Bytes(I v) { return _mm512_castsi128_si512(_mm512_cvtepi32_epi8(v)); }

    // p[index] for every byte, the 256 entries in four vectors.
    static __m512i PermuteBytes(const __m512i (&p)[4], __m512i index) {
        const __m512i low = _mm512_permutex2var_epi8(p[0], index, p[1]);
        const __m512i high = _mm512_permutex2var_epi8(p[2], index, p[3]);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
    }

    // Component c of the gradient rows k of all eight corners. A permute
    // picks among 32 entries by bits 0..4 of the index; bits 5, 6 and 7
    // choose among the eight results (the rows repeat every 256).
    template <int c> static void Gradients(const StandardNoiseTables& t, const I (&k)[8], F (&g)[8]) {
        F part[16];
        for (int r = 0; r < 16; ++r) part[r] = _mm512_loadu_ps(t.k3[c] + 16 * r);
        for (int corner = 0; corner < 8; ++corner) {
            const I index = k[corner];
            const __mmask16 bit5 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(32));
            const __mmask16 bit6 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(64));
            const __mmask16 bit7 = _mm512_test_epi32_mask(index, _mm512_set1_epi32(128));
            F of32[8];
            for (int r = 0; r < 8; ++r) of32[r] = _mm512_permutex2var_ps(part[2 * r], index, part[2 * r + 1]);
            F of64[4];
            for (int r = 0; r < 4; ++r) of64[r] = _mm512_mask_blend_ps(bit5, of32[2 * r], of32[2 * r + 1]);
            const F low = _mm512_mask_blend_ps(bit6, of64[0], of64[1]);
            const F high = _mm512_mask_blend_ps(bit6, of64[2], of64[3]);
            g[corner] = _mm512_mask_blend_ps(bit7, low, high);
        }
    }
};

} // namespace
#include "Noise/NoiseBatchKernel.inc"

namespace {

// Sixty-four points at a time, four groups of sixteen: the hashing and every
// table lookup run on all 64 lanes as bytes, each gradient component read
// as its four byte planes (two byte permutes and a blend per plane) and put
// back together as floats by unpacking. The unpacks take byte 16L + 4j + m
// of the planes to lane 4L + m of group j's floats, so the lanes are put in
// that order from the start and everything between is lane by lane.
constexpr int kGroups = 4;
constexpr int kBlock = kGroups * Lanes::kWidth;

// Byte position 16L + 4j + m holds point 16j + 4L + m (swapping L and j).
__m512i UnpackOrder() {
    alignas(64) unsigned char order[kBlock];
    for (int L = 0; L < 4; ++L)
        for (int j = 0; j < 4; ++j)
            for (int m = 0; m < 4; ++m)
                order[16 * L + 4 * j + m] = static_cast<unsigned char>(16 * j + 4 * L + m);
    return _mm512_load_si512(order);
}

// The cells of the four groups as 64 bytes in unpack order.
__m512i CellBytes(const AxisLanes (&axis)[kGroups], __m512i order) {
    __m512i bytes = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(axis[0].b));
    for (int g = 1; g < kGroups; ++g) {
        const __m128i group = _mm512_cvtepi32_epi8(axis[g].b);
        switch (g) {
        case 1:
            bytes = _mm512_inserti32x4(bytes, group, 1);
            break;
        case 2:
            bytes = _mm512_inserti32x4(bytes, group, 2);
            break;
        default:
            bytes = _mm512_inserti32x4(bytes, group, 3);
            break;
        }
    }
    return _mm512_permutexvar_epi8(order, bytes);
}

// One byte plane of a 256-entry table at every index; high holds bit 7 of each index.
__m512i PlaneAt(const unsigned char* plane, __m512i index, __mmask64 high) {
    const __m512i* table = reinterpret_cast<const __m512i*>(plane);
    const __m512i low =
        _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 1));
    const __m512i upper =
        _mm512_permutex2var_epi8(_mm512_load_si512(table + 2), index, _mm512_load_si512(table + 3));
    return _mm512_mask_blend_epi8(high, low, upper);
}

// Component c of the gradient rows at 64 indices, as the four groups' floats.
void GradientsAt(const StandardNoiseTables& t, int c, __m512i index, Lanes::F (&g)[kGroups]) {
    const __mmask64 high = _mm512_movepi8_mask(index);
    const __m512i b0 = PlaneAt(t.k3Bytes[c][0], index, high), b1 = PlaneAt(t.k3Bytes[c][1], index, high);
    const __m512i b2 = PlaneAt(t.k3Bytes[c][2], index, high), b3 = PlaneAt(t.k3Bytes[c][3], index, high);
    const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1);
    const __m512i low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
    g[0] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(low01, low23));
    g[1] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(low01, low23));
    g[2] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(high01, high23));
    g[3] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(high01, high23));
}

[[gnu::always_inline]] inline void Noise3Block(const StandardNoiseTables& t, const Point3* p, float* out,
                                               __m512i order) {
    AxisLanes x[kGroups], y[kGroups], z[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const Axes v = LoadPoints(p + g * Lanes::kWidth);
        Lanes::I n[3];
        Lanes::F r0[3];
        SetUpCells(v, n, r0);
        x[g] = FinishAxis(n[0], r0[0]);
        y[g] = FinishAxis(n[1], r0[1]);
        z[g] = FinishAxis(n[2], r0[2]);
    }
    const __m512i bx = CellBytes(x, order), by = CellBytes(y, order), bz = CellBytes(z, order);
    const __m512i p4[4] = {_mm512_load_si512(t.pBytes), _mm512_load_si512(t.pBytes + 64),
                           _mm512_load_si512(t.pBytes + 128), _mm512_load_si512(t.pBytes + 192)};
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i y1 = _mm512_add_epi8(by, one), z1 = _mm512_add_epi8(bz, one);
    const __m512i i = Lanes::PermuteBytes(p4, bx), j = Lanes::PermuteBytes(p4, _mm512_add_epi8(bx, one));
    const __m512i b[4] = {
        Lanes::PermuteBytes(p4, _mm512_add_epi8(i, by)), Lanes::PermuteBytes(p4, _mm512_add_epi8(j, by)),
        Lanes::PermuteBytes(p4, _mm512_add_epi8(i, y1)), Lanes::PermuteBytes(p4, _mm512_add_epi8(j, y1))};
    // Per group and corner ((rx gx + ry gy) + rz gz), one gradient component
    // of every corner at a time (its byte planes are read for all eight).
    __m512i rows[kCorners];
    for (int corner = 0; corner < kCorners; ++corner)
        rows[corner] = _mm512_add_epi8(b[corner & 3], corner & 4 ? z1 : bz);
    Lanes::F d[kGroups][kCorners];
    for (int corner = 0; corner < kCorners; ++corner) {
        Lanes::F gx[kGroups];
        GradientsAt(t, 0, rows[corner], gx);
        for (int g = 0; g < kGroups; ++g) d[g][corner] = Lanes::Mul(corner & 1 ? x[g].r1 : x[g].r0, gx[g]);
    }
    for (int corner = 0; corner < kCorners; ++corner) {
        Lanes::F gy[kGroups];
        GradientsAt(t, 1, rows[corner], gy);
        for (int g = 0; g < kGroups; ++g)
            d[g][corner] = Lanes::Add(d[g][corner], Lanes::Mul(corner & 2 ? y[g].r1 : y[g].r0, gy[g]));
    }
    for (int corner = 0; corner < kCorners; ++corner) {
        Lanes::F gz[kGroups];
        GradientsAt(t, 2, rows[corner], gz);
        for (int g = 0; g < kGroups; ++g)
            d[g][corner] = Lanes::Add(d[g][corner], Lanes::Mul(corner & 4 ? z[g].r1 : z[g].r0, gz[g]));
    }
    for (int g = 0; g < kGroups; ++g) {
        Lanes::F a[4];
        for (int c = 0; c < 4; ++c) a[c] = LerpLanes(x[g].s, d[g][2 * c], d[g][2 * c + 1]);
        const Lanes::F near = LerpLanes(y[g].s, a[0], a[1]);
        const Lanes::F far = LerpLanes(y[g].s, a[2], a[3]);
        Lanes::Store(out + g * Lanes::kWidth, LerpLanes(z[g].s, near, far));
    }
}

} // namespace

void Run(const Point3* p, float* out, int n) {
    const StandardNoiseTables& t = gStandardNoise;
    const __m512i order = UnpackOrder();
    int k = 0;
    for (; k + kBlock <= n; k += kBlock) Noise3Block(t, p + k, out + k, order);
    if (k < n) Noise3Batch(p + k, out + k, n - k);
}

} // namespace avx512vbmi
#pragma GCC diagnostic pop
#pragma GCC pop_options

#endif

namespace noise_batch {

bool Supports(InstructionSet set) {
#if NIMBREL_NOISE_VECTOR_PATHS
    __builtin_cpu_init();
    switch (set) {
    case InstructionSet::Plain:
        return true;
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2");
    case InstructionSet::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    case InstructionSet::Avx512Vbmi:
        return Supports(InstructionSet::Avx512) && __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    return set == InstructionSet::Plain;
#endif
}

void Noise3(InstructionSet set, const Point3* p, float* out, int n) {
    switch (set) {
#if NIMBREL_NOISE_VECTOR_PATHS
    case InstructionSet::Avx512Vbmi:
        avx512vbmi::Run(p, out, n);
        return;
    case InstructionSet::Avx512:
        avx512::Run(p, out, n);
        return;
    case InstructionSet::Avx2:
        avx2::Run(p, out, n);
        return;
#endif
    default:
        Noise3OneByOne(p, out, n);
        return;
    }
}

} // namespace noise_batch

namespace {

// The widest path this processor runs.
BatchFunction ChooseNoise3Batch() {
    using noise_batch::InstructionSet;
#if NIMBREL_NOISE_VECTOR_PATHS
    if (noise_batch::Supports(InstructionSet::Avx512Vbmi)) return avx512vbmi::Run;
    if (noise_batch::Supports(InstructionSet::Avx512)) return avx512::Run;
    if (noise_batch::Supports(InstructionSet::Avx2)) return avx2::Run;
#endif
    return Noise3OneByOne;
}

} // namespace

void noise3(const Point3* p, float* out, int n) {
    static const BatchFunction batch = ChooseNoise3Batch();
    if (n > 0) batch(p, out, n);
}

#include "Noise/FFT.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Radix-2 decimation in time: a bit-reversal reordering, then log2 n stages
// of butterflies. Stage s (half-length l1 = 2^s) combines entries l1 apart
// with the twiddles e^(-i pi k / l1), k < l1, of the forward direction; the
// inverse uses their conjugates.
//
// Arithmetic is in float with twiddles tabulated once, each rounded from its
// double value: the error then grows only slowly with the depth of the
// butterfly tree (1.6e-7 relative at 65536, 1.8e-7 at 2^21, as FFTW's single
// precision), so no stage has to be carried in double. Only the order of
// work is chosen for speed (the forward 1/n, a power of two, is exact
// wherever it is applied):
// - from 256 entries on, the reordering and the first four stages are one
//   pass: a 16 x 16 tile is read row by row, its columns get their 16-point
//   transforms down the rows (vectors across the columns), and it is stored
//   transposed into its bit-reversed place;
// - two successive stages run as one (four entries per step) so that each
//   entry is loaded and stored once per pair of stages;
// - the stages that fit in a block of kBlock entries run block after block
//   while the block stays in L1; each later stage sweeps memory in runs of
//   kRun consecutive twiddles.

namespace {

constexpr long kBlock = 1024; // 8 KB of x and y; all stages up to this length run per block
constexpr long kRun = 512;    // twiddles per sweep of a later stage

bool IsPowerOfTwo(long n) {
    return n > 0 && (n & (n - 1)) == 0;
}

int Log2(long n) {
    int m = 0;
    while ((1L << m) < n) ++m;
    return m;
}

constexpr std::array<unsigned char, 256> kReversedBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
        table[size_t(i)] = (unsigned char)r;
    }
    return table;
}();

inline unsigned long ReverseBits(unsigned long i, int bits) {
    unsigned long r = 0;
    for (int byte = 0; byte < int(sizeof i); ++byte) r = (r << 8) | kReversedBytes[(i >> (8 * byte)) & 255];
    return r >> (8 * int(sizeof i) - bits);
}

// `count` twiddles of the stage of half-length l1 from index `first` on:
// each run starts from its exact value and steps in double, so it stays
// within a rounding of the exact values (about 1e-14 after kRun steps).
void GenerateTwiddles(long l1, long first, float* w1, float* w2, long count) {
    const double step = std::numbers::pi / double(l1);
    double u1 = std::cos(step * double(first));
    // + 0: a positive zero at the first index, as (1, 0) has.
    double u2 = -std::sin(step * double(first)) + 0.0;
    const double c1 = std::cos(step);
    const double c2 = -std::sin(step);
    for (long k = 0; k < count; ++k) {
        w1[k] = float(u1);
        w2[k] = float(u2);
        const double z = u1 * c1 - u2 * c2;
        u2 = u1 * c2 + u2 * c1;
        u1 = z;
    }
}

// Forward twiddles of the stages up to n = 65536 (512 KB, built on the first
// call; a function-local static, so concurrent first calls are safe). Longer
// transforms make the twiddles of their further stages run by run.
struct TwiddleTable {
    static constexpr long kLength = 65536;
    // Stage of half-length l1 at offset l1 - 1: e^(-i pi k / l1), k < l1.
    float u1[kLength];
    float u2[kLength];

    TwiddleTable() {
        u1[kLength - 1] = u2[kLength - 1] = 0.0f;
        for (long l1 = 1; 2 * l1 <= kLength; l1 *= 2)
            for (long k = 0; k < l1; k += kRun)
                GenerateTwiddles(l1, k, u1 + l1 - 1 + k, u2 + l1 - 1 + k, std::min(kRun, l1 - k));
    }
};

const TwiddleTable& Twiddles() {
    static const TwiddleTable table;
    return table;
}

// One butterfly between entries a and b with twiddle (u1, u2) of the forward
// direction; the inverse multiplies by its conjugate.
template <bool kInverse>
[[gnu::always_inline]] inline void Butterfly(float& xa, float& ya, float& xb, float& yb, float u1, float u2) {
    float t1, t2;
    if constexpr (kInverse) {
        t1 = u1 * xb + u2 * yb;
        t2 = u1 * yb - u2 * xb;
    } else {
        t1 = u1 * xb - u2 * yb;
        t2 = u1 * yb + u2 * xb;
    }
    const float xi = xa;
    const float yi = ya;
    xb = xi - t1;
    yb = yi - t2;
    xa = xi + t1;
    ya = yi + t2;
}

// `count` butterflies between a run at (xa, ya) and the run h entries on.
template <bool kInverse>
[[gnu::always_inline]] inline void
Butterflies(float* __restrict xa, float* __restrict ya, float* __restrict xb, float* __restrict yb,
            const float* __restrict w1, const float* __restrict w2, long count) {
    for (long k = 0; k < count; ++k) Butterfly<kInverse>(xa[k], ya[k], xb[k], yb[k], w1[k], w2[k]);
}

// The four butterflies of two successive stages on entries (a, b, c, d),
// h apart: (a, b) and (c, d) with twiddle p, then (a, c) with q and (b, d)
// with s. The same operations as the two radix-2 stages, with each entry
// loaded and stored once.
template <bool kInverse>
[[gnu::always_inline]] inline void FourPoint(float& a1, float& a2, float& b1, float& b2, float& c1, float& c2,
                                             float& d1, float& d2, float p1, float p2, float q1, float q2,
                                             float s1, float s2) {
    Butterfly<kInverse>(a1, a2, b1, b2, p1, p2);
    Butterfly<kInverse>(c1, c2, d1, d2, p1, p2);
    Butterfly<kInverse>(a1, a2, c1, c2, q1, q2);
    Butterfly<kInverse>(b1, b2, d1, d2, s1, s2);
}

// FourPoint of the first two stages, whose twiddles are 1, 1 and -i (i for
// the inverse): additions only, the products by 1 and +-i being exact.
template <bool kInverse>
[[gnu::always_inline]] inline void FirstFourPoint(float& a1, float& a2, float& b1, float& b2, float& c1,
                                                  float& c2, float& d1, float& d2) {
    const float e1 = a1 + b1, e2 = a2 + b2, f1 = a1 - b1, f2 = a2 - b2;
    const float g1 = c1 + d1, g2 = c2 + d2, k1 = c1 - d1, k2 = c2 - d2;
    a1 = e1 + g1;
    a2 = e2 + g2;
    c1 = e1 - g1;
    c2 = e2 - g2;
    if constexpr (kInverse) {
        b1 = f1 - k2;
        b2 = f2 + k1;
        d1 = f1 + k2;
        d2 = f2 - k1;
    } else {
        b1 = f1 + k2;
        b2 = f2 - k1;
        d1 = f1 - k2;
        d2 = f2 + k1;
    }
}

// `count` columns of FourPoint over four runs (x0, y0) .. (x3, y3) with
// twiddle runs p, q and s. Parameters, not locals, carry the no-alias
// promise: the vectoriser keeps it only for those.
template <bool kInverse>
[[gnu::always_inline]] inline void
FourPoints(float* __restrict x0, float* __restrict y0, float* __restrict x1, float* __restrict y1,
           float* __restrict x2, float* __restrict y2, float* __restrict x3, float* __restrict y3,
           const float* __restrict p1, const float* __restrict p2, const float* __restrict q1,
           const float* __restrict q2, const float* __restrict s1, const float* __restrict s2, long count) {
    for (long k = 0; k < count; ++k) {
        float a1 = x0[k], a2 = y0[k], b1 = x1[k], b2 = y1[k];
        float c1 = x2[k], c2 = y2[k], d1 = x3[k], d2 = y3[k];
        FourPoint<kInverse>(a1, a2, b1, b2, c1, c2, d1, d2, p1[k], p2[k], q1[k], q2[k], s1[k], s2[k]);
        x0[k] = a1;
        y0[k] = a2;
        x1[k] = b1;
        y1[k] = b2;
        x2[k] = c1;
        y2[k] = c2;
        x3[k] = d1;
        y3[k] = d2;
    }
}

// The stages of half-lengths h and 2h over one group of 4h entries, `count`
// columns of it from the start of x, y. (w1, w2) are the twiddles of stage h
// and (v1, v2) those of stage 2h, both from the first column on.
template <bool kInverse>
[[gnu::always_inline]] inline void TwoStages(float* x, float* y, long h, const float* w1, const float* w2,
                                             const float* v1, const float* v2, long count) {
    FourPoints<kInverse>(x, y, x + h, y + h, x + 2 * h, y + 2 * h, x + 3 * h, y + 3 * h, w1, w2, v1, v2,
                         v1 + h, v2 + h, count);
}

// ---- Short transforms (8 to 128 entries): the reordering with the first
// two stages, then every further stage.

constexpr int kShortBits = 8; // from this length on, the tiles reorder
constexpr long kShortGroups = 1L << (kShortBits - 3);

// rev g over `bits` bits, for every group g of four entries of a short
// transform.
constexpr auto kReversedGroups = [] {
    std::array<std::array<unsigned char, kShortGroups>, kShortBits - 2> table{};
    for (int bits = 0; bits < kShortBits - 2; ++bits)
        for (int g = 0; g < (1 << bits) && g < kShortGroups; ++g) {
            int r = 0;
            for (int b = 0; b < bits; ++b) r |= ((g >> b) & 1) << (bits - 1 - b);
            table[size_t(bits)][size_t(g)] = (unsigned char)r;
        }
    return table;
}();

// From a copy of the signal: group g of four entries takes the entries
// rev g + (0, 2, 1, 3) n / 4, which is where the reordering puts them.
template <bool kInverse>
[[gnu::always_inline]] inline void ReorderWithFirstTwoStages(int m, float* __restrict x,
                                                             float* __restrict y) {
    const long n = 1L << m;
    alignas(64) float sx[4 * kShortGroups];
    alignas(64) float sy[4 * kShortGroups];
    // The forward scaling on the way in: exact either way (1/n is a power of
    // two), and a scaling pass at the end would load entries wider than the
    // last stage stored them, and wait for the stores.
    const float scale = 1.0f / float(n);
    for (long i = 0; i < n; ++i) {
        sx[i] = kInverse ? x[i] : x[i] * scale;
        sy[i] = kInverse ? y[i] : y[i] * scale;
    }
    const auto& reversed = kReversedGroups[size_t(m - 2)];
    const long quarter = n / 4;
    for (long g = 0; g < quarter; ++g) {
        const long r = reversed[size_t(g)];
        float a1 = sx[r], a2 = sy[r];
        float b1 = sx[r + 2 * quarter], b2 = sy[r + 2 * quarter];
        float c1 = sx[r + quarter], c2 = sy[r + quarter];
        float d1 = sx[r + 3 * quarter], d2 = sy[r + 3 * quarter];
        FirstFourPoint<kInverse>(a1, a2, b1, b2, c1, c2, d1, d2);
#if defined(__SSE2__)
        // One store per group: the next stage loads the group as one vector,
        // which four separate stores could not hand on without a wait.
        _mm_storeu_ps(x + 4 * g, _mm_setr_ps(a1, b1, c1, d1));
        _mm_storeu_ps(y + 4 * g, _mm_setr_ps(a2, b2, c2, d2));
#else
        float* toX = x + 4 * g;
        float* toY = y + 4 * g;
        toX[0] = a1;
        toY[0] = a2;
        toX[1] = b1;
        toY[1] = b2;
        toX[2] = c1;
        toY[2] = c2;
        toX[3] = d1;
        toY[3] = d2;
#endif
    }
}

// The stages from half-length h on, within the `block` entries from `base`.
template <bool kInverse>
[[gnu::always_inline]] inline void BlockStages(float* x, float* y, long base, long block, long h,
                                               const float* w1, const float* w2) {
    // Short runs with their length known, so that each becomes whole vectors.
    if (h == 4 && 4 * h <= block) {
        for (long i = base; i < base + block; i += 16)
            TwoStages<kInverse>(x + i, y + i, 4, w1 + 3, w2 + 3, w1 + 7, w2 + 7, 4);
        h = 16;
    }
    if (h == 16 && 4 * h <= block) {
        for (long i = base; i < base + block; i += 64)
            TwoStages<kInverse>(x + i, y + i, 16, w1 + 15, w2 + 15, w1 + 31, w2 + 31, 16);
        h = 64;
    }
    for (; 4 * h <= block; h *= 4)
        for (long i = base; i < base + block; i += 4 * h)
            TwoStages<kInverse>(x + i, y + i, h, w1 + h - 1, w2 + h - 1, w1 + 2 * h - 1, w2 + 2 * h - 1, h);
    if (2 * h > block) return;
    if (h == 4) {
        for (long i = base; i < base + block; i += 8)
            Butterflies<kInverse>(x + i, y + i, x + i + 4, y + i + 4, w1 + 3, w2 + 3, 4);
        return;
    }
    for (long i = base; i < base + block; i += 2 * h)
        Butterflies<kInverse>(x + i, y + i, x + i + h, y + i + h, w1 + h - 1, w2 + h - 1, h);
}

// ---- Reordering fused with the first four stages (256 entries and more).

constexpr int kEdgeBits = 4;
constexpr long kEdge = 1L << kEdgeBits;
using Tile = float[kEdge][kEdge];

constexpr std::array<long, kEdge> kReversedEdge = [] {
    std::array<long, kEdge> r{};
    for (long e = 0; e < kEdge; ++e)
        for (int b = 0; b < kEdgeBits; ++b) r[size_t(e)] |= ((e >> b) & 1) << (kEdgeBits - 1 - b);
    return r;
}();

// Row t of the tile (entries (t, corner, b), rows 2^topShift apart) goes to
// tile row rev t: down each column, the rows are then in the order the
// butterflies of a transform want. The forward direction scales by 1/n
// here, exactly, instead of in a pass of its own at the end.
template <bool kInverse>
[[gnu::always_inline]] inline void LoadTile(const float* __restrict a, long corner, int topShift, float scale,
                                            Tile& tile) {
    for (long t = 0; t < kEdge; ++t) {
        const float* row = a + ((t << topShift) | corner);
        float* to = tile[kReversedEdge[size_t(t)]];
        for (long b = 0; b < kEdge; ++b) to[b] = kInverse ? row[b] : row[b] * scale;
    }
}

// FourPoint across four tile rows, one twiddle for the whole row.
template <bool kInverse>
[[gnu::always_inline]] inline void
RowFourPoints(float* __restrict x0, float* __restrict y0, float* __restrict x1, float* __restrict y1,
              float* __restrict x2, float* __restrict y2, float* __restrict x3, float* __restrict y3,
              float p1, float p2, float q1, float q2, float s1, float s2) {
    for (long b = 0; b < kEdge; ++b) {
        float a1 = x0[b], a2 = y0[b], b1 = x1[b], b2 = y1[b];
        float c1 = x2[b], c2 = y2[b], d1 = x3[b], d2 = y3[b];
        FourPoint<kInverse>(a1, a2, b1, b2, c1, c2, d1, d2, p1, p2, q1, q2, s1, s2);
        x0[b] = a1;
        y0[b] = a2;
        x1[b] = b1;
        y1[b] = b2;
        x2[b] = c1;
        y2[b] = c2;
        x3[b] = d1;
        y3[b] = d2;
    }
}

// FirstFourPoint across four tile rows.
template <bool kInverse>
[[gnu::always_inline]] inline void
RowFirstFourPoints(float* __restrict x0, float* __restrict y0, float* __restrict x1, float* __restrict y1,
                   float* __restrict x2, float* __restrict y2, float* __restrict x3, float* __restrict y3) {
    for (long b = 0; b < kEdge; ++b)
        FirstFourPoint<kInverse>(x0[b], y0[b], x1[b], y1[b], x2[b], y2[b], x3[b], y3[b]);
}

// The four stages on every column of the tile, as two double stages over
// whole rows (vectors across the columns).
template <bool kInverse>
[[gnu::always_inline]] inline void TransformColumns(Tile& re, Tile& im, const float* w1, const float* w2) {
    for (long r = 0; r < kEdge; r += 4)
        RowFirstFourPoints<kInverse>(re[r], im[r], re[r + 1], im[r + 1], re[r + 2], im[r + 2], re[r + 3],
                                     im[r + 3]);
    for (long h = 4; h < kEdge; h *= 4) {
        for (long r = 0; r < kEdge; r += 4 * h) {
            for (long j = 0; j < h; ++j) {
                const long row = r + j;
                const float p1 = w1[h - 1 + j], p2 = w2[h - 1 + j];
                const float q1 = w1[2 * h - 1 + j], q2 = w2[2 * h - 1 + j];
                const float s1 = w1[3 * h - 1 + j], s2 = w2[3 * h - 1 + j];
                RowFourPoints<kInverse>(re[row], im[row], re[row + h], im[row + h], re[row + 2 * h],
                                        im[row + 2 * h], re[row + 3 * h], im[row + 3 * h], p1, p2, q1, q2, s1,
                                        s2);
            }
        }
    }
}

// Entry (t, corner, b) becomes tile entry [b][rev t]: the transform of
// column rev t, in order, lands in row t.
[[gnu::always_inline]] inline void StoreTileTransposed(float* __restrict a, long corner, int topShift,
                                                       const Tile& tile) {
#if defined(__SSE2__)
    for (long b = 0; b < kEdge; b += 4) {
        for (long q = 0; q < kEdge; q += 4) {
            __m128 s0 = _mm_load_ps(&tile[b][q]);
            __m128 s1 = _mm_load_ps(&tile[b + 1][q]);
            __m128 s2 = _mm_load_ps(&tile[b + 2][q]);
            __m128 s3 = _mm_load_ps(&tile[b + 3][q]);
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            _mm_storeu_ps(a + ((kReversedEdge[size_t(q)] << topShift) | corner | b), s0);
            _mm_storeu_ps(a + ((kReversedEdge[size_t(q + 1)] << topShift) | corner | b), s1);
            _mm_storeu_ps(a + ((kReversedEdge[size_t(q + 2)] << topShift) | corner | b), s2);
            _mm_storeu_ps(a + ((kReversedEdge[size_t(q + 3)] << topShift) | corner | b), s3);
        }
    }
#else
    for (long t = 0; t < kEdge; ++t)
        for (long b = 0; b < kEdge; ++b) a[(t << topShift) | corner | b] = tile[b][kReversedEdge[size_t(t)]];
#endif
}

// With the index split into top, middle and bottom bits (t, c, b), entry
// (t, c, b) takes the entry (rev b, rev c, rev t): the tile of middle c
// exchanges with the tile of middle rev c. Read into tile rows, the entries
// that will share a group of 16 after the reordering stand in one column, so
// the first four stages run on the tiles between loading and storing.
template <bool kInverse>
[[gnu::always_inline]] inline void ReorderWithFirstStages(int m, float* x, float* y, const float* w1,
                                                          const float* w2) {
    const int middleBits = m - 2 * kEdgeBits;
    const int topShift = m - kEdgeBits;
    const float scale = 1.0f / float(1L << m);
    alignas(64) Tile ax, ay, bx, by;
    for (long c = 0; c < (1L << middleBits); ++c) {
        const long rc = middleBits ? long(ReverseBits((unsigned long)c, middleBits)) : 0;
        if (rc < c) continue;
        const long cornerA = c << kEdgeBits;
        const long cornerB = rc << kEdgeBits;
        LoadTile<kInverse>(x, cornerA, topShift, scale, ax);
        LoadTile<kInverse>(y, cornerA, topShift, scale, ay);
        TransformColumns<kInverse>(ax, ay, w1, w2);
        if (rc == c) {
            StoreTileTransposed(x, cornerA, topShift, ax);
            StoreTileTransposed(y, cornerA, topShift, ay);
            continue;
        }
        LoadTile<kInverse>(x, cornerB, topShift, scale, bx);
        LoadTile<kInverse>(y, cornerB, topShift, scale, by);
        TransformColumns<kInverse>(bx, by, w1, w2);
        StoreTileTransposed(x, cornerA, topShift, bx);
        StoreTileTransposed(y, cornerA, topShift, by);
        StoreTileTransposed(x, cornerB, topShift, ax);
        StoreTileTransposed(y, cornerB, topShift, ay);
    }
}

// The whole transform; the forward direction scales while it reorders.
template <bool kInverse> [[gnu::always_inline]] inline void RunStages(long n, float* x, float* y) {
    const TwiddleTable& table = Twiddles();
    const float* w1 = table.u1;
    const float* w2 = table.u2;
    const int m = Log2(n);

    long first = 1; // half-length of the first stage still to run
    if (m < kShortBits) {
        ReorderWithFirstTwoStages<kInverse>(m, x, y);
        first = 4;
    } else {
        ReorderWithFirstStages<kInverse>(m, x, y, w1, w2);
        first = kEdge;
    }

    // The stages that fit in a block, block after block.
    const long block = std::min(n, kBlock);
    for (long base = 0; base < n; base += block) BlockStages<kInverse>(x, y, base, block, first, w1, w2);

    // Later stages: a run of twiddles at a time, applied across the whole array.
    alignas(64) float r1[kRun];
    alignas(64) float r2[kRun];
    for (long h = block; h < n;) {
        if (4 * h <= n && 4 * h <= TwiddleTable::kLength) {
            for (long j = 0; j < h; j += kRun) {
                const long count = std::min(kRun, h - j);
                for (long i = j; i < n; i += 4 * h)
                    TwoStages<kInverse>(x + i, y + i, h, w1 + h - 1 + j, w2 + h - 1 + j, w1 + 2 * h - 1 + j,
                                        w2 + 2 * h - 1 + j, count);
            }
            h *= 4;
            continue;
        }
        const bool tabulated = 2 * h <= TwiddleTable::kLength;
        for (long j = 0; j < h; j += kRun) {
            const long count = std::min(kRun, h - j);
            const float* run1 = w1 + h - 1 + j;
            const float* run2 = w2 + h - 1 + j;
            if (!tabulated) {
                GenerateTwiddles(h, j, r1, r2, count);
                run1 = r1;
                run2 = r2;
            }
            for (long i = j; i < n; i += 2 * h)
                Butterflies<kInverse>(x + i, y + i, x + i + h, y + i + h, run1, run2, count);
        }
        h *= 2;
    }
}

// Built for several instruction sets: the butterflies vectorise lane by
// lane and nothing is contracted into fused multiply-adds, so every width
// gives the same bits. The clones are chosen by an indirect-function
// resolver that runs while the module is being relocated, before a sanitizer
// runtime is ready, so sanitized builds keep one version.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define NIMBREL_FFT_CLONES
#else
#define NIMBREL_FFT_CLONES [[gnu::target_clones("default", "avx2", "arch=x86-64-v4")]]
#endif

// The forward direction scales by 1/n as it reorders (see
// ReorderWithFirstStages and ReorderWithFirstTwoStages): exact, 1/n being a
// power of two, and without a pass of its own.
NIMBREL_FFT_CLONES void RunForward(long n, float* x, float* y) {
    RunStages<false>(n, x, y);
}

NIMBREL_FFT_CLONES void RunInverse(long n, float* x, float* y) {
    RunStages<true>(n, x, y);
}

// Stores one result, scaled by 1/n in the forward direction.
template <bool kInverse>
[[gnu::always_inline]] inline void Put(float* x, float* y, long i, float re, float im, float scale) {
    x[i] = kInverse ? re : re * scale;
    y[i] = kInverse ? im : im * scale;
}

// One to eight entries: the butterflies the stages would run, in the same
// order and on the same values, without their set-up (which costs more than
// the transform here), scaled on their way in or out: a scaling pass would
// load entries wider than they were just stored, and wait for the stores.
template <bool kInverse> void TransformTiny(long n, float* x, float* y) {
    const float scale = 1.0f / float(n);
    if (n == 1) {
        Put<kInverse>(x, y, 0, x[0], y[0], scale);
        return;
    }
    if (n == 2) {
        float a1 = x[0], a2 = y[0], b1 = x[1], b2 = y[1];
        Butterfly<kInverse>(a1, a2, b1, b2, 1.0f, 0.0f);
        Put<kInverse>(x, y, 0, a1, a2, scale);
        Put<kInverse>(x, y, 1, b1, b2, scale);
        return;
    }
    if (n == 4) {
        float a1 = x[0], a2 = y[0], b1 = x[2], b2 = y[2], c1 = x[1], c2 = y[1], d1 = x[3], d2 = y[3];
        FirstFourPoint<kInverse>(a1, a2, b1, b2, c1, c2, d1, d2);
        Put<kInverse>(x, y, 0, a1, a2, scale);
        Put<kInverse>(x, y, 1, b1, b2, scale);
        Put<kInverse>(x, y, 2, c1, c2, scale);
        Put<kInverse>(x, y, 3, d1, d2, scale);
        return;
    }
    // Eight: as ReorderWithFirstTwoStages and the stage of half-length 4.
    float re[8], im[8];
    for (long i = 0; i < 8; ++i) {
        re[i] = kInverse ? x[i] : x[i] * scale;
        im[i] = kInverse ? y[i] : y[i] * scale;
    }
    float a[8], b[8]; // real and imaginary parts after the first two stages
    for (long g = 0; g < 2; ++g) {
        float* r = a + 4 * g;
        float* i = b + 4 * g;
        r[0] = re[g], i[0] = im[g], r[1] = re[g + 4], i[1] = im[g + 4];
        r[2] = re[g + 2], i[2] = im[g + 2], r[3] = re[g + 6], i[3] = im[g + 6];
        FirstFourPoint<kInverse>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
    }
    const TwiddleTable& table = Twiddles();
    for (long k = 0; k < 4; ++k) {
        Butterfly<kInverse>(a[k], b[k], a[k + 4], b[k + 4], table.u1[3 + k], table.u2[3 + k]);
        Put<true>(x, y, k, a[k], b[k], 1.0f);
        Put<true>(x, y, k + 4, a[k + 4], b[k + 4], 1.0f);
    }
}

} // namespace

short FFT(short dir, long n, float* x, float* y) {
    if (!IsPowerOfTwo(n) || !x || !y) return 1;
    if (n <= 8) {
        if (dir == 1)
            TransformTiny<false>(n, x, y);
        else
            TransformTiny<true>(n, x, y);
        return 1;
    }
    if (dir == 1)
        RunForward(n, x, y);
    else
        RunInverse(n, x, y);
    return 1;
}

namespace {

void TransformRows(short dir, long n, float* x, float* y) {
    for (long r = 0; r < n; ++r) FFT(dir, n, x + r * n, y + r * n);
}

void Transform2D(short dir, long n, float* x, float* y) {
    if (!IsPowerOfTwo(n) || n > INT_MAX || !x || !y) return;
    TransformRows(dir, n, x, y);
    transpose(int(n), x);
    transpose(int(n), y);
    TransformRows(dir, n, x, y);
    transpose(int(n), x);
    transpose(int(n), y);
}

} // namespace

void FFT2D(short dir, long n, float* x, float* y) {
    Transform2D(dir, n, x, y);
}

void iFFT2D(short, long n, float* x, float* y) {
    Transform2D(-1, n, x, y);
}

namespace {

constexpr long kTransposeTile = 32;
using TransposeTile = float[kTransposeTile][kTransposeTile];

// Reads `rows` x `columns` entries starting at `from` into the tile, a row at a time.
void LoadTransposeTile(const float* from, long stride, long rows, long columns, TransposeTile& tile) {
    for (long r = 0; r < rows; ++r)
        for (long q = 0; q < columns; ++q) tile[r][q] = from[r * stride + q];
}

// Writes the transpose of the tile's `columns` x `rows` entries at `to`: to(r, q) = tile[q][r].
void StoreTransposedTile(float* to, long stride, long rows, long columns, const TransposeTile& tile) {
#if defined(__SSE2__)
    if (rows % 4 == 0 && columns % 4 == 0) {
        for (long r = 0; r < rows; r += 4) {
            for (long q = 0; q < columns; q += 4) {
                __m128 s0 = _mm_load_ps(&tile[q][r]);
                __m128 s1 = _mm_load_ps(&tile[q + 1][r]);
                __m128 s2 = _mm_load_ps(&tile[q + 2][r]);
                __m128 s3 = _mm_load_ps(&tile[q + 3][r]);
                _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
                _mm_storeu_ps(to + r * stride + q, s0);
                _mm_storeu_ps(to + (r + 1) * stride + q, s1);
                _mm_storeu_ps(to + (r + 2) * stride + q, s2);
                _mm_storeu_ps(to + (r + 3) * stride + q, s3);
            }
        }
        return;
    }
#endif
    for (long r = 0; r < rows; ++r)
        for (long q = 0; q < columns; ++q) to[r * stride + q] = tile[q][r];
}

} // namespace

void transpose(int n, float* a) {
    if (n < 1 || !a) return;
    // Tile by tile through two small buffers: rows of a power-of-two array
    // lie on the same cache sets, so reading a tile column by column in place
    // would evict it line by line. Each tile and its mirror are read and
    // written a row at a time instead.
    const long size = n;
    alignas(64) TransposeTile tile;
    alignas(64) TransposeTile mirror;
    for (long r0 = 0; r0 < size; r0 += kTransposeTile) {
        const long rows = std::min(kTransposeTile, size - r0);
        for (long q0 = 0; q0 <= r0; q0 += kTransposeTile) {
            const long columns = std::min(kTransposeTile, size - q0);
            float* block = a + r0 * size + q0;
            float* mirrored = a + q0 * size + r0;
            LoadTransposeTile(block, size, rows, columns, tile);
            if (q0 == r0) {
                StoreTransposedTile(block, size, rows, columns, tile);
                continue;
            }
            LoadTransposeTile(mirrored, size, columns, rows, mirror);
            StoreTransposedTile(block, size, rows, columns, mirror);
            StoreTransposedTile(mirrored, size, columns, rows, tile);
        }
    }
}

void fftshift(int n, float* a) {
    if (n < 2 || !a) return;
    const long size = n;
    const long h = size / 2;
    for (long r = 0; r < h; ++r) {
        float* top = a + r * size;
        float* bottom = a + (r + h) * size;
        std::swap_ranges(top, top + h, bottom + h);
        std::swap_ranges(bottom, bottom + h, top + h);
    }
}

void minmax(int n, const float* a, double& min, double& max) {
    if (n < 1 || !a) {
        min = max = 0.0;
        return;
    }
    const long count = long(n) * long(n);
    float lo = a[0];
    float hi = a[0];
    for (long i = 1; i < count; ++i) {
        if (a[i] < lo) lo = a[i];
        if (a[i] > hi) hi = a[i];
    }
    min = lo;
    max = hi;
}

void normalize(int n, float* a) {
    if (n < 1 || !a) return;
    double lo = 0.0;
    double hi = 0.0;
    minmax(n, a, lo, hi);
    double range = hi - lo;
    if (range == 0.0) range = 1.0;
    const long count = long(n) * long(n);
    for (long i = 0; i < count; ++i) a[i] = float((double(a[i]) - lo) / range);
}

double sqr(int i, double* re, double* im) {
    return re[i] * re[i] - im[i] * im[i];
}

double nrm2(int i, double* re, double* im) {
    return re[i] * re[i] + im[i] * im[i];
}

double abs(double re, double im) {
    return std::sqrt(re * re + im * im);
}

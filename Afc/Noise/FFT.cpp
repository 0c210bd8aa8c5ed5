#include "Noise/FFT.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Radix-2 decimation in time: bit-reversal reordering, then log2 n stages of
// butterflies whose twiddles come from the recurrence
//   u <- u * c,  c of the next stage = sqrt of c (half-angle formulas),
// carried in double precision together with the butterfly temporaries (in
// float the recurrence drifts: 1.5e-4 relative error at n = 1024, a wrong
// transform at 65536).
//
// Every butterfly computes exactly the written formula; only the order of
// independent butterflies is chosen for the cache: the stages that fit in a
// block of kBlock entries run block after block while the block stays in L1,
// and each later stage sweeps memory in runs of consecutive entries rather
// than once per twiddle.

namespace {

constexpr long kBlock = 1024; // 8 KB of x and y; all stages up to this length run per block
constexpr long kRun = 512;    // twiddles generated per sweep of a later stage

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

constexpr int kEdgeBits = 4;
constexpr long kEdge = 1L << kEdgeBits;
using Tile = float[kEdge][kEdge];

// Rows of a tile lie 2^(m-4) entries apart; they are copied whole.
void LoadTile(const float* __restrict a, long corner, int topShift, Tile& tile) {
    for (long t = 0; t < kEdge; ++t)
        for (long b = 0; b < kEdge; ++b) tile[t][b] = a[(t << topShift) | corner | b];
}

// Stores the tile whose entry (t, b) is source entry (rev b, rev t).
void StoreReversedTile(float* __restrict a, long corner, int topShift, const Tile& source,
                       const long* reversed) {
    for (long t = 0; t < kEdge; ++t)
        for (long b = 0; b < kEdge; ++b) a[(t << topShift) | corner | b] = source[reversed[b]][reversed[t]];
}

// The exchanges of the short lengths (up to 1024 entries), listed once so
// that the reordering runs without a branch per entry.
struct ShortReversals {
    static constexpr int kMaxBits = 10;
    int begin[kMaxBits + 2];
    unsigned short first[1 << kMaxBits];
    unsigned short second[1 << kMaxBits];

    ShortReversals() {
        int count = 0;
        for (int m = 0; m <= kMaxBits; ++m) {
            begin[m] = count;
            for (unsigned long i = 0; i < (1UL << m); ++i) {
                const unsigned long j = m ? ReverseBits(i, m) : 0;
                if (i < j) {
                    first[count] = (unsigned short)i;
                    second[count] = (unsigned short)j;
                    ++count;
                }
            }
        }
        begin[kMaxBits + 1] = count;
    }
};

const ShortReversals& Reversals() {
    static const ShortReversals pairs;
    return pairs;
}

// Exchanges every entry with its bit-reversed partner: the same permutation
// as the classic incremental counter, walked tile by tile for the cache.
// With the index split into top, middle and bottom bits (t, c, b), entry
// (t, c, b) pairs with (rev b, rev c, rev t): the 16 x 16 tile of middle c
// exchanges with the tile of middle rev c, through two small buffers, so
// that memory is only read and written in runs of 16 entries.
void ReorderBitReversed(int m, float* __restrict x, float* __restrict y) {
    if (m <= ShortReversals::kMaxBits) {
        const ShortReversals& pairs = Reversals();
        for (int k = pairs.begin[m]; k < pairs.begin[m + 1]; ++k) {
            const long i = pairs.first[k];
            const long j = pairs.second[k];
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
        return;
    }
    const int middleBits = m - 2 * kEdgeBits;
    const int topShift = m - kEdgeBits;
    long reversed[kEdge];
    for (long e = 0; e < kEdge; ++e) reversed[e] = long(ReverseBits((unsigned long)e, kEdgeBits));
    alignas(64) Tile a;
    alignas(64) Tile b;
    for (long c = 0; c < (1L << middleBits); ++c) {
        const long rc = middleBits ? long(ReverseBits((unsigned long)c, middleBits)) : 0;
        if (rc < c) continue;
        const long cornerA = c << kEdgeBits;
        const long cornerB = rc << kEdgeBits;
        for (float* array : {x, y}) {
            LoadTile(array, cornerA, topShift, a);
            if (rc == c) {
                StoreReversedTile(array, cornerA, topShift, a, reversed);
            } else {
                LoadTile(array, cornerB, topShift, b);
                StoreReversedTile(array, cornerA, topShift, b, reversed);
                StoreReversedTile(array, cornerB, topShift, a, reversed);
            }
        }
    }
}

// Stores `count` successive values of the recurrence u <- u * c, starting at
// the current u, and leaves u at the next one.
void GenerateTwiddles(double& u1, double& u2, double c1, double c2, double* w1, double* w2, long count) {
    for (long k = 0; k < count; ++k) {
        w1[k] = u1;
        w2[k] = u2;
        const double z = u1 * c1 - u2 * c2;
        u2 = u1 * c2 + u2 * c1;
        u1 = z;
    }
}

// c of the next stage.
void AdvanceStage(double& c1, double& c2, short dir) {
    c2 = std::sqrt((1.0 - c1) / 2.0);
    if (dir == 1) c2 = -c2;
    c1 = std::sqrt((1.0 + c1) / 2.0);
}

// One butterfly between entries a and b with twiddle (u1, u2) of the forward
// direction. The inverse twiddle is (u1, -u2) exactly, so the inverse
// butterfly computes u1 xb + u2 yb where the written form has u1 xb - (-u2) yb:
// the same value, bit for bit.
template <bool kInverse>
[[gnu::always_inline]] inline void Butterfly(float& xa, float& ya, float& xb, float& yb, double u1,
                                             double u2) {
    double t1, t2;
    if constexpr (kInverse) {
        t1 = u1 * double(xb) + u2 * double(yb);
        t2 = u1 * double(yb) - u2 * double(xb);
    } else {
        t1 = u1 * double(xb) - u2 * double(yb);
        t2 = u1 * double(yb) + u2 * double(xb);
    }
    const double xi = xa;
    const double yi = ya;
    xb = float(xi - t1);
    yb = float(yi - t2);
    xa = float(xi + t1);
    ya = float(yi + t2);
}

// `count` butterflies between a run at (xa, ya) and the run l1 entries on.
template <bool kInverse>
[[gnu::always_inline]] inline void
Butterflies(float* __restrict xa, float* __restrict ya, float* __restrict xb, float* __restrict yb,
            const double* __restrict w1, const double* __restrict w2, long count) {
    for (long k = 0; k < count; ++k) Butterfly<kInverse>(xa[k], ya[k], xb[k], yb[k], w1[k], w2[k]);
}

// The first two stages, each as one loop over its pairs (stride 2, then 4)
// so that the vectoriser interleaves whole groups.
template <bool kInverse>
[[gnu::always_inline]] inline void FirstTwoStages(float* __restrict x, float* __restrict y, long begin,
                                                  long end, const double* w1, const double* w2) {
    const double a1 = w1[0], a2 = w2[0];
    const double b1 = w1[1], b2 = w2[1];
    const double d1 = w1[2], d2 = w2[2];
    for (long i = begin; i < end; i += 2) Butterfly<kInverse>(x[i], y[i], x[i + 1], y[i + 1], a1, a2);
    for (long i = begin; i < end; i += 4) {
        Butterfly<kInverse>(x[i], y[i], x[i + 2], y[i + 2], b1, b2);
        Butterfly<kInverse>(x[i + 1], y[i + 1], x[i + 3], y[i + 3], d1, d2);
    }
}

// The recurrence's values do not depend on n or on the data: stage s (half-
// length l1 = 2^s) starts from u = (1, 0) and steps by c_s, and c_s follows
// from c_0 = (-1, 0) alone; the directions differ only in the sign of c2,
// which flips the sign of every u2 exactly. So the forward values of the
// stages up to n = 65536 are generated once, by the same recurrence in double
// precision, and read by every call (1 MB, built on the first call). Longer
// transforms continue the recurrence for their further stages as they go.
struct TwiddleTable {
    static constexpr int kStages = 62;
    static constexpr long kLength = 65536;
    double c1[kStages + 1];
    double c2[kStages + 1];
    // Stage of half-length l1 at offset l1 - 1.
    double u1[kLength];
    double u2[kLength];

    TwiddleTable() {
        double a = -1.0;
        double b = 0.0;
        for (int s = 0; s <= kStages; ++s) {
            c1[s] = a;
            c2[s] = b;
            AdvanceStage(a, b, 1);
        }
        for (long l1 = 1, s = 0; 2 * l1 <= kLength; l1 *= 2, ++s) {
            double v1 = 1.0;
            double v2 = 0.0;
            GenerateTwiddles(v1, v2, c1[s], c2[s], u1 + l1 - 1, u2 + l1 - 1, l1);
        }
    }
};

const TwiddleTable& Twiddles() {
    static const TwiddleTable table;
    return table;
}

// Everything after the reordering.
template <bool kInverse> [[gnu::always_inline]] inline void RunStages(long n, float* x, float* y) {
    const TwiddleTable& table = Twiddles();
    const double* w1 = table.u1;
    const double* w2 = table.u2;

    // The stages that fit in a block, block after block.
    const long block = std::min(n, kBlock);
    for (long base = 0; base < n; base += block) {
        long h = 1;
        if (block >= 4) {
            FirstTwoStages<kInverse>(x, y, base, base + block, w1, w2);
            h = 4;
        }
        // Short runs with their length known, so that each becomes whole vectors.
        if (h == 4 && 2 * h <= block) {
            for (long i = base; i < base + block; i += 8)
                Butterflies<kInverse>(x + i, y + i, x + i + 4, y + i + 4, w1 + 3, w2 + 3, 4);
            h = 8;
        }
        if (h == 8 && 2 * h <= block) {
            for (long i = base; i < base + block; i += 16)
                Butterflies<kInverse>(x + i, y + i, x + i + 8, y + i + 8, w1 + 7, w2 + 7, 8);
            h = 16;
        }
        for (; 2 * h <= block; h *= 2) {
            for (long i = base; i < base + block; i += 2 * h)
                Butterflies<kInverse>(x + i, y + i, x + i + h, y + i + h, w1 + h - 1, w2 + h - 1, h);
        }
    }

    // Later stages: a run of twiddles at a time, applied across the whole array.
    alignas(64) double r1[kRun];
    alignas(64) double r2[kRun];
    int stage = Log2(block);
    for (long l1 = block; l1 < n; l1 *= 2, ++stage) {
        const long l2 = 2 * l1;
        const bool tabulated = 2 * l1 <= TwiddleTable::kLength;
        double u1 = 1.0;
        double u2 = 0.0;
        for (long j = 0; j < l1; j += kRun) {
            const long count = std::min(kRun, l1 - j);
            const double* run1 = w1 + l1 - 1 + j;
            const double* run2 = w2 + l1 - 1 + j;
            if (!tabulated) {
                GenerateTwiddles(u1, u2, table.c1[stage], table.c2[stage], r1, r2, count);
                run1 = r1;
                run2 = r2;
            }
            for (long i = j; i < n; i += l2)
                Butterflies<kInverse>(x + i, y + i, x + i + l1, y + i + l1, run1, run2, count);
        }
    }
}

// Built for several instruction sets: the butterflies vectorise lane by
// lane, so every width gives the same bits.
[[gnu::target_clones("default", "avx2", "arch=x86-64-v4")]] void RunForward(long n, float* x, float* y) {
    RunStages<false>(n, x, y);
    // Exact: 1/n is a power of two.
    const float scale = 1.0f / float(n);
    for (long i = 0; i < n; ++i) {
        x[i] *= scale;
        y[i] *= scale;
    }
}

[[gnu::target_clones("default", "avx2", "arch=x86-64-v4")]] void RunInverse(long n, float* x, float* y) {
    RunStages<true>(n, x, y);
}

} // namespace

short FFT(short dir, long n, float* x, float* y) {
    if (!IsPowerOfTwo(n) || !x || !y) return 1;
    ReorderBitReversed(Log2(n), x, y);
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

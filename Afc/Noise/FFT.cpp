#include "Noise/FFT.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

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

// Exchanges every entry with its bit-reversed partner: the same permutation
// as the classic incremental counter, found directly instead.
void ReorderBitReversed(long n, int m, float* x, float* y) {
    if (m == 0) return;
    if (m <= 16) {
        const int shift = 16 - m;
        for (long i = 0; i < n; ++i) {
            const long j = long(
                (unsigned(kReversedBytes[size_t(i & 255)]) << 8 | kReversedBytes[size_t(i >> 8)]) >> shift);
            if (i < j) {
                std::swap(x[i], x[j]);
                std::swap(y[i], y[j]);
            }
        }
        return;
    }
    for (long i = 0; i < n; ++i) {
        const long j = long(ReverseBits((unsigned long)i, m));
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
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

// One butterfly between entries a and b with twiddle (u1, u2).
#define NIMBREL_BUTTERFLY(xa, ya, xb, yb, u1, u2)                                                            \
    do {                                                                                                     \
        const double t1 = (u1) * double(xb) - (u2) * double(yb);                                             \
        const double t2 = (u1) * double(yb) + (u2) * double(xb);                                             \
        const double xi = (xa);                                                                              \
        const double yi = (ya);                                                                              \
        (xb) = float(xi - t1);                                                                               \
        (yb) = float(yi - t2);                                                                               \
        (xa) = float(xi + t1);                                                                               \
        (ya) = float(yi + t2);                                                                               \
    } while (0)

// `count` butterflies between a run at (xa, ya) and the run l1 entries on.
[[gnu::always_inline]] inline void Butterflies(float* __restrict xa, float* __restrict ya,
                                               float* __restrict xb, float* __restrict yb,
                                               const double* __restrict w1, const double* __restrict w2,
                                               long count) {
    for (long k = 0; k < count; ++k) NIMBREL_BUTTERFLY(xa[k], ya[k], xb[k], yb[k], w1[k], w2[k]);
}

// The first two stages over groups of four entries, kept in registers
// between the stages. w1/w2 hold the twiddles of stage 1 at 0 and of stage 2 at 1..2.
[[gnu::always_inline]] inline void FirstTwoStages(float* __restrict x, float* __restrict y, long begin,
                                                  long end, const double* w1, const double* w2) {
    const double a1 = w1[0], a2 = w2[0];
    const double b1 = w1[1], b2 = w2[1];
    const double d1 = w1[2], d2 = w2[2];
    for (long i = begin; i < end; i += 4) {
        float x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
        float y0 = y[i], y1 = y[i + 1], y2 = y[i + 2], y3 = y[i + 3];
        NIMBREL_BUTTERFLY(x0, y0, x1, y1, a1, a2);
        NIMBREL_BUTTERFLY(x2, y2, x3, y3, a1, a2);
        NIMBREL_BUTTERFLY(x0, y0, x2, y2, b1, b2);
        NIMBREL_BUTTERFLY(x1, y1, x3, y3, d1, d2);
        x[i] = x0, x[i + 1] = x1, x[i + 2] = x2, x[i + 3] = x3;
        y[i] = y0, y[i + 1] = y1, y[i + 2] = y2, y[i + 3] = y3;
    }
}

// The recurrence's values do not depend on n or on the data: stage s (half-
// length l1 = 2^s) starts from u = (1, 0) and steps by c_s, and c_s follows
// from c_0 = (-1, 0) alone. The two directions differ only in the sign of c2,
// which flips the sign of every u2 exactly. So the values of the stages that
// fit in a block are generated once, by the same recurrence, and reused.
struct TwiddleTable {
    static constexpr int kStages = 62;
    double c1[kStages + 1];
    double c2[kStages + 1]; // forward direction
    // Stage of half-length l1 at offset l1 - 1.
    double u1[kBlock];
    double u2Forward[kBlock];
    double u2Inverse[kBlock];

    TwiddleTable() {
        double a = -1.0;
        double b = 0.0;
        for (int s = 0; s <= kStages; ++s) {
            c1[s] = a;
            c2[s] = b;
            AdvanceStage(a, b, 1);
        }
        for (long l1 = 1, s = 0; 2 * l1 <= kBlock; l1 *= 2, ++s) {
            double v1 = 1.0;
            double v2 = 0.0;
            GenerateTwiddles(v1, v2, c1[s], c2[s], u1 + l1 - 1, u2Forward + l1 - 1, l1);
        }
        for (long k = 0; k < kBlock; ++k) u2Inverse[k] = -u2Forward[k];
    }
};

const TwiddleTable& Twiddles() {
    static const TwiddleTable table;
    return table;
}

// Everything after the reordering. Built for several instruction sets: the
// butterflies vectorise lane by lane, so every width gives the same bits.
[[gnu::target_clones("default", "avx2", "arch=x86-64-v4")]] void RunStages(short dir, long n, float* x,
                                                                           float* y) {
    const TwiddleTable& table = Twiddles();
    const double* w1 = table.u1;
    const double* w2 = dir == 1 ? table.u2Forward : table.u2Inverse;

    const long block = std::min(n, kBlock);
    for (long base = 0; base < n; base += block) {
        long h = 1;
        if (block >= 4) {
            FirstTwoStages(x, y, base, base + block, w1, w2);
            h = 4;
        }
        for (; 2 * h <= block; h *= 2) {
            for (long i = base; i < base + block; i += 2 * h)
                Butterflies(x + i, y + i, x + i + h, y + i + h, w1 + h - 1, w2 + h - 1, h);
        }
    }

    alignas(64) double r1[kRun];
    alignas(64) double r2[kRun];
    long l1 = block;
    int stage = Log2(block);
    // Later stages: a run of twiddles at a time, applied across the whole array.
    for (; l1 < n; l1 *= 2, ++stage) {
        const long l2 = 2 * l1;
        const double c1 = table.c1[stage];
        const double c2 = dir == 1 ? table.c2[stage] : -table.c2[stage];
        double u1 = 1.0;
        double u2 = 0.0;
        for (long j = 0; j < l1; j += kRun) {
            const long count = std::min(kRun, l1 - j);
            GenerateTwiddles(u1, u2, c1, c2, r1, r2, count);
            for (long i = j; i < n; i += l2) Butterflies(x + i, y + i, x + i + l1, y + i + l1, r1, r2, count);
        }
    }

    if (dir == 1) {
        // Exact: 1/n is a power of two.
        const float scale = 1.0f / float(n);
        for (long i = 0; i < n; ++i) {
            x[i] *= scale;
            y[i] *= scale;
        }
    }
}

} // namespace

short FFT(short dir, long n, float* x, float* y) {
    if (!IsPowerOfTwo(n) || !x || !y) return 1;
    ReorderBitReversed(n, Log2(n), x, y);
    RunStages(dir, n, x, y);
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

void transpose(int n, float* a) {
    if (n < 1 || !a) return;
    // Tiles of 32 x 32 keep both the rows read and the rows written in L1.
    constexpr long kTile = 32;
    const long size = n;
    for (long r0 = 0; r0 < size; r0 += kTile) {
        const long r1 = std::min(size, r0 + kTile);
        for (long q0 = 0; q0 <= r0; q0 += kTile) {
            for (long r = r0; r < r1; ++r) {
                const long q1 = std::min(r, q0 + kTile);
                for (long q = q0; q < q1; ++q) std::swap(a[r * size + q], a[q * size + r]);
            }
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

#include "Noise/FFT.h"

#include <algorithm>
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

// Exchanges entry i with its bit-reversed partner, walking j as the classic
// counter does.
void ReorderBitReversed(long n, float* x, float* y) {
    long j = 0;
    for (long i = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
        long k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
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

// `count` butterflies between a run at (xa, ya) and the run l1 entries on.
inline void Butterflies(float* __restrict xa, float* __restrict ya, float* __restrict xb,
                        float* __restrict yb, const double* __restrict w1, const double* __restrict w2,
                        long count) {
    for (long k = 0; k < count; ++k) {
        const double t1 = w1[k] * xb[k] - w2[k] * yb[k];
        const double t2 = w1[k] * yb[k] + w2[k] * xb[k];
        const double xi = xa[k];
        const double yi = ya[k];
        xb[k] = float(xi - t1);
        yb[k] = float(yi - t2);
        xa[k] = float(xi + t1);
        ya[k] = float(yi + t2);
    }
}

} // namespace

short FFT(short dir, long n, float* x, float* y) {
    if (!IsPowerOfTwo(n) || !x || !y) return 1;
    ReorderBitReversed(n, x, y);

    double c1 = -1.0;
    double c2 = 0.0;
    alignas(64) double w1[kBlock];
    alignas(64) double w2[kBlock];

    // Twiddles of the stages that fit in a block: the stage of half-length l1 at offset l1 - 1.
    const long block = std::min(n, kBlock);
    long l1 = 1;
    for (; 2 * l1 <= block; l1 *= 2) {
        double u1 = 1.0;
        double u2 = 0.0;
        GenerateTwiddles(u1, u2, c1, c2, w1 + l1 - 1, w2 + l1 - 1, l1);
        AdvanceStage(c1, c2, dir);
    }
    for (long base = 0; base < n; base += block) {
        for (long h = 1; 2 * h <= block; h *= 2) {
            for (long i = base; i < base + block; i += 2 * h)
                Butterflies(x + i, y + i, x + i + h, y + i + h, w1 + h - 1, w2 + h - 1, h);
        }
    }

    // Later stages: a run of twiddles at a time, applied across the whole array.
    for (; l1 < n; l1 *= 2) {
        const long l2 = 2 * l1;
        double u1 = 1.0;
        double u2 = 0.0;
        for (long j = 0; j < l1; j += kRun) {
            const long count = std::min(kRun, l1 - j);
            GenerateTwiddles(u1, u2, c1, c2, w1, w2, count);
            for (long i = j; i < n; i += l2) Butterflies(x + i, y + i, x + i + l1, y + i + l1, w1, w2, count);
        }
        AdvanceStage(c1, c2, dir);
    }

    if (dir == 1) {
        // Exact: 1/n is a power of two.
        const float scale = 1.0f / float(n);
        for (long i = 0; i < n; ++i) {
            x[i] *= scale;
            y[i] *= scale;
        }
    }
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

// FFT against FFTW as the oracle, the documented edge cases, and the square-array utilities.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <complex>
#include <random>
#include <vector>

#include "Noise/FFT.h"

namespace {

using Signal = std::vector<float>;

// Relative error ||ours - reference|| / ||reference|| in the 2-norm.
double RelativeError(const Signal& x, const Signal& y, const fftw_complex* reference, double scale) {
    double error = 0.0;
    double norm = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double re = reference[i][0] * scale;
        const double im = reference[i][1] * scale;
        error += (x[i] - re) * (x[i] - re) + (y[i] - im) * (y[i] - im);
        norm += re * re + im * im;
    }
    return norm == 0.0 ? std::sqrt(error) : std::sqrt(error / norm);
}

class FFTOracle : public ::testing::Test {
protected:
    std::mt19937 random{1234567};
    void Fill(Signal& x, Signal& y) {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (float& v : x) v = value(random);
        for (float& v : y) v = value(random);
    }
    // Runs FFTW (double precision) on the float input, in direction `sign`.
    static std::vector<std::complex<double>> Reference(const Signal& x, const Signal& y, int sign, long rows,
                                                       long columns) {
        const long n = long(x.size());
        fftw_complex* in = fftw_alloc_complex(size_t(n));
        fftw_complex* out = fftw_alloc_complex(size_t(n));
        const fftw_plan plan = rows == 1
                                   ? fftw_plan_dft_1d(int(n), in, out, sign, FFTW_ESTIMATE)
                                   : fftw_plan_dft_2d(int(rows), int(columns), in, out, sign, FFTW_ESTIMATE);
        for (long i = 0; i < n; ++i) {
            in[i][0] = x[size_t(i)];
            in[i][1] = y[size_t(i)];
        }
        fftw_execute(plan);
        std::vector<std::complex<double>> result(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) result[size_t(i)] = {out[i][0], out[i][1]};
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        return result;
    }
    static double Error(const Signal& x, const Signal& y, const std::vector<std::complex<double>>& reference,
                        double scale) {
        return RelativeError(x, y, reinterpret_cast<const fftw_complex*>(reference.data()), scale);
    }
};

// Twiddles from a recurrence carried in float reach 1.5e-4 at n = 1024;
// float butterflies with correctly rounded twiddles stay below 2e-7 up to
// 2^18, as FFTW's own single precision does.
constexpr double kTolerance = 2e-6;

TEST_F(FFTOracle, OneDimensionalMatchesFFTWAtEveryPowerOfTwoUpTo65536AndBeyond) {
    // Up to 8 entries straight-line code, to 128 a reordering copy, longer
    // ones tile by tile; past 65536 the later stages make their twiddles
    // call by call.
    for (long n = 1; n <= 262144; n *= 2) {
        SCOPED_TRACE(n);
        Signal x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        Fill(x, y);
        const auto forward = Reference(x, y, FFTW_FORWARD, 1, n);
        const auto backward = Reference(x, y, FFTW_BACKWARD, 1, n);
        Signal fx = x, fy = y;
        EXPECT_EQ(FFT(1, n, fx.data(), fy.data()), 1);
        EXPECT_LT(Error(fx, fy, forward, 1.0 / double(n)), kTolerance);
        Signal bx = x, by = y;
        EXPECT_EQ(FFT(-1, n, bx.data(), by.data()), 1);
        EXPECT_LT(Error(bx, by, backward, 1.0), kTolerance);
        // Any direction but 1 is the inverse.
        Signal ox = x, oy = y;
        FFT(0, n, ox.data(), oy.data());
        EXPECT_EQ(ox, bx);
        EXPECT_EQ(oy, by);
    }
}

TEST_F(FFTOracle, TwoDimensionalMatchesFFTW) {
    for (long n = 1; n <= 512; n *= 2) {
        SCOPED_TRACE(n);
        Signal x(static_cast<size_t>(n * n)), y(static_cast<size_t>(n * n));
        Fill(x, y);
        const auto forward = Reference(x, y, FFTW_FORWARD, n, n);
        const auto backward = Reference(x, y, FFTW_BACKWARD, n, n);
        Signal fx = x, fy = y;
        FFT2D(1, n, fx.data(), fy.data());
        EXPECT_LT(Error(fx, fy, forward, 1.0 / double(n * n)), kTolerance);
        Signal bx = x, by = y;
        iFFT2D(1, n, bx.data(), by.data()); // the first argument is ignored
        EXPECT_LT(Error(bx, by, backward, 1.0), kTolerance);
        // Forward then inverse restores the input.
        iFFT2D(0, n, fx.data(), fy.data());
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(fx[i], x[i], 1e-5f);
            ASSERT_NEAR(fy[i], y[i], 1e-5f);
        }
    }
}

// The answers are fixed bits: every instruction set the module is built for
// (and the sanitized builds, which keep one plain version) computes the same
// float operations in the same order. A changed checksum means a changed
// answer somewhere; after a deliberate change of the arithmetic it is
// re-recorded here.
TEST(FFT, SameBitsOnEveryBuild) {
    std::mt19937 random(5);
    std::uint64_t hash = 1469598103934665603u; // FNV-1a over the result bits
    auto mix = [&hash](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211u;
    };
    for (long n = 1; n <= 65536; n *= 2) {
        for (short dir : {1, -1}) {
            // mt19937's output is fixed by the standard; the distributions are not.
            std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
            for (float& v : x) v = float(random() >> 8) / 8388608.0f - 1.0f;
            for (float& v : y) v = float(random() >> 8) / 8388608.0f - 1.0f;
            FFT(dir, n, x.data(), y.data());
            for (long i = 0; i < n; ++i) {
                mix(x[size_t(i)]);
                mix(y[size_t(i)]);
            }
        }
    }
    EXPECT_EQ(hash, 16256558616597816099u);
}

TEST(FFT, ImpulseAndItsInverse) {
    float x[4] = {1, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};
    EXPECT_EQ(FFT(1, 4, x, y), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x[i], 0.25f);
        EXPECT_EQ(y[i], 0.0f);
    }
    FFT(-1, 4, x, y);
    const float impulse[4] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x[i], impulse[i]);
        EXPECT_EQ(y[i], 0.0f);
    }
}

TEST(FFT, LengthsOutsideItsDomainLeaveTheDataAlone) {
    const struct {
        short dir;
        long n;
    } cases[] = {{1, 1}, {-1, 1}, {1, 0}, {1, -4}, {1, 6}, {-1, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        float x[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
        float y[16] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5};
        const std::vector<float> x0(x, x + 16), y0(y, y + 16);
        EXPECT_EQ(FFT(c.dir, c.n, x, y), 1);
        EXPECT_EQ(std::vector<float>(x, x + 16), x0);
        EXPECT_EQ(std::vector<float>(y, y + 16), y0);
    }
    EXPECT_EQ(FFT(1, 8, nullptr, nullptr), 1);
}

TEST(SquareArrays, TransposeAndFftshift) {
    for (int n : {1, 2, 3, 5, 8, 33, 64, 100}) {
        SCOPED_TRACE(n);
        std::vector<float> a(size_t(n * n));
        for (size_t i = 0; i < a.size(); ++i) a[i] = float(i);
        std::vector<float> t = a;
        transpose(n, t.data());
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) ASSERT_EQ(t[size_t(r * n + c)], a[size_t(c * n + r)]);

        std::vector<float> s = a;
        fftshift(n, s.data());
        const int h = n / 2;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // Quadrants of size h swap diagonally; an odd last row and column stay.
                const bool moves = r < 2 * h && c < 2 * h;
                const int sr = moves ? (r + h) % (2 * h) : r;
                const int sc = moves ? (c + h) % (2 * h) : c;
                ASSERT_EQ(s[size_t(r * n + c)], a[size_t(sr * n + sc)]) << r << "," << c;
            }
        if (n % 2 == 0) {
            fftshift(n, s.data());
            EXPECT_EQ(s, a);
        }
    }
    transpose(0, nullptr);
    fftshift(0, nullptr);
}

TEST(SquareArrays, MinmaxAndNormalize) {
    float one = 7.5f;
    double lo = 0, hi = 0;
    minmax(1, &one, lo, hi);
    EXPECT_EQ(lo, 7.5);
    EXPECT_EQ(hi, 7.5);

    float a[9] = {3, -1, 4, 1, -5, 9, 2, 6, 5};
    minmax(3, a, lo, hi);
    EXPECT_EQ(lo, -5.0);
    EXPECT_EQ(hi, 9.0);
    normalize(3, a);
    EXPECT_EQ(a[4], 0.0f);
    EXPECT_EQ(a[5], 1.0f);
    EXPECT_FLOAT_EQ(a[0], 8.0f / 14.0f);

    float constant[4] = {2, 2, 2, 2};
    normalize(2, constant);
    for (float v : constant) EXPECT_EQ(v, 0.0f);

    minmax(0, nullptr, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
}

TEST(ComplexValues, SqrNrm2Abs) {
    double re[2] = {1.0, 3.0};
    double im[2] = {2.0, 4.0};
    EXPECT_EQ(sqr(1, re, im), 9.0 - 16.0);
    EXPECT_EQ(nrm2(1, re, im), 25.0);
    EXPECT_EQ(abs(3.0, 4.0), 5.0);
    EXPECT_EQ(sqr(0, re, im), -3.0);
}

} // namespace

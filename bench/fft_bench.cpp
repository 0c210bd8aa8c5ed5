// FFT and FFT2D beside FFTW (single precision, FFTW_ESTIMATE plans) and
// KissFFT (float). Names follow scripts/bench-ratios:
// <operation>/<implementation>/<n>. Our transform works in place on split
// arrays and alternates forward and inverse calls so the data keeps its
// magnitude; the peers transform their interleaved input out of place.
// Our entries carry "goal_<peer>" counters, the ratio to that peer aimed at:
// at most FFTW's estimate plan times 3 at 1024 and times 2 at 65536, and
// never slower than KissFFT.
#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftnd.h>

#include <random>
#include <vector>

#include "Noise/FFT.h"

namespace {

std::vector<float> RandomValues(long count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(count));
    for (float& f : v) f = value(random);
    return v;
}

// The ratio to FFTW's estimate plan aimed at, where there is one.
double FftwGoal(long n) {
    switch (n) {
    case 1024:
        return 3.0;
    case 65536:
        return 2.0;
    default:
        return 0.0;
    }
}

void SetGoals(benchmark::State& state, double fftwGoal) {
    state.counters["goal_kissfft"] = 1.0;
    if (fftwGoal > 0.0) state.counters["goal_fftw_estimate"] = fftwGoal;
}

void OursFFT(benchmark::State& state) {
    const long n = state.range(0);
    SetGoals(state, FftwGoal(n));
    std::vector<float> x = RandomValues(n, 1), y = RandomValues(n, 2);
    short dir = 1;
    for (auto _ : state) {
        FFT(dir, n, x.data(), y.data());
        dir = short(dir == 1 ? -1 : 1);
        benchmark::ClobberMemory();
    }
}

void OursFFT2D(benchmark::State& state) {
    const long n = state.range(0);
    SetGoals(state, 0.0);
    std::vector<float> x = RandomValues(n * n, 1), y = RandomValues(n * n, 2);
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            FFT2D(1, n, x.data(), y.data());
        else
            iFFT2D(-1, n, x.data(), y.data());
        forward = !forward;
        benchmark::ClobberMemory();
    }
}

// FFTW, interleaved, out of place; `rank` 1 for n points, 2 for n x n.
void FftwFFT(benchmark::State& state, int rank) {
    const int n = int(state.range(0));
    const long count = rank == 1 ? n : long(n) * n;
    fftwf_complex* in = fftwf_alloc_complex(size_t(count));
    fftwf_complex* out = fftwf_alloc_complex(size_t(count));
    const fftwf_plan plan = rank == 1 ? fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE)
                                      : fftwf_plan_dft_2d(n, n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    const std::vector<float> values = RandomValues(2 * count, 3);
    for (long i = 0; i < count; ++i) {
        in[i][0] = values[size_t(2 * i)];
        in[i][1] = values[size_t(2 * i + 1)];
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void KissFFT(benchmark::State& state, int rank) {
    const int n = int(state.range(0));
    const long count = rank == 1 ? n : long(n) * n;
    const std::vector<float> values = RandomValues(2 * count, 3);
    std::vector<kiss_fft_cpx> in(static_cast<size_t>(count)), out(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) in[size_t(i)] = {values[size_t(2 * i)], values[size_t(2 * i + 1)]};
    if (rank == 1) {
        const kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
        for (auto _ : state) {
            kiss_fft(cfg, in.data(), out.data());
            benchmark::ClobberMemory();
        }
        kiss_fft_free(cfg);
    } else {
        const int dims[2] = {n, n};
        const kiss_fftnd_cfg cfg = kiss_fftnd_alloc(dims, 2, 0, nullptr, nullptr);
        for (auto _ : state) {
            kiss_fftnd(cfg, in.data(), out.data());
            benchmark::ClobberMemory();
        }
        kiss_fft_free(cfg);
    }
}

void Register() {
    for (long n : {4L, 8L, 16L, 64L, 256L, 1024L, 4096L, 65536L}) {
        benchmark::RegisterBenchmark("FFT/ours", OursFFT)->Arg(n);
        benchmark::RegisterBenchmark("FFT/fftw_estimate", FftwFFT, 1)->Arg(n);
        benchmark::RegisterBenchmark("FFT/kissfft", KissFFT, 1)->Arg(n);
    }
    for (long n : {256L, 1024L}) {
        benchmark::RegisterBenchmark("FFT2D/ours", OursFFT2D)->Arg(n);
        benchmark::RegisterBenchmark("FFT2D/fftw_estimate", FftwFFT, 2)->Arg(n);
        benchmark::RegisterBenchmark("FFT2D/kissfft", KissFFT, 2)->Arg(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

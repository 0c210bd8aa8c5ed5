# Noise and FFT beside their peers: stb_perlin (header only), libnoise,
# FFTW (single precision, FFTW_ESTIMATE plans) and KissFFT (float).
find_package(PkgConfig REQUIRED)
pkg_check_modules(NIMBREL_BENCH_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(NIMBREL_BENCH_KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
find_library(NIMBREL_LIBNOISE noise REQUIRED)
find_path(NIMBREL_LIBNOISE_INCLUDE libnoise/noise.h REQUIRED)
find_path(NIMBREL_STB_INCLUDE stb/stb_perlin.h REQUIRED)

nimbrel_add_bench(noise_bench SOURCES noise_bench.cpp LIBS NimbrelControls ${NIMBREL_LIBNOISE})
target_include_directories(noise_bench SYSTEM PRIVATE ${NIMBREL_LIBNOISE_INCLUDE} ${NIMBREL_STB_INCLUDE})

nimbrel_add_bench(fft_bench SOURCES fft_bench.cpp
    LIBS NimbrelControls PkgConfig::NIMBREL_BENCH_FFTW3F PkgConfig::NIMBREL_BENCH_KISSFFT)

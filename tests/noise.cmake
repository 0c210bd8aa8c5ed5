# FFTW is the oracle of the FFT tests (both precisions are in libfftw3-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(NIMBREL_FFTW REQUIRED IMPORTED_TARGET fftw3)
target_link_libraries(fft_test PRIVATE PkgConfig::NIMBREL_FFTW)

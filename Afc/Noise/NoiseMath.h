#pragma once
// Integer conversions of the noise code. Out-of-range and NaN inputs give
// INT_MIN, as the x86 conversion instructions do, instead of undefined
// behaviour; callers mask or clamp the result.
#include <climits>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Truncation toward zero.
inline int TruncateToInt(double v) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(v));
#else
    return (v > -2147483649.0 && v < 2147483648.0) ? int(v) : INT_MIN;
#endif
}

inline int TruncateToInt(float v) {
#if defined(__SSE2__)
    return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
    return (v >= -2147483648.0f && v < 2147483648.0f) ? int(v) : INT_MIN;
#endif
}

// Nearest whole number, ties to even (the default rounding mode).
inline int RoundToNearestInt(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return (v > -2147483649.0 && v < 2147483648.0) ? int(std::nearbyint(v)) : INT_MIN;
#endif
}

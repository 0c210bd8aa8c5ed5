/*
 * Implements the scalar shaping functions. FLOOR underlies frac, TruncateToInt gives the
 * conversions defined results, and bias and gain share a truncated reciprocal of ln 0.5, computed
 * in double.
 */
#include "Noise/Shaping.h"

#include <climits>
#include <cmath>

#include "Noise/NoiseMath.h"

namespace {
int gDebugFlag = 0;
// 1 / ln(0.5), to the precision the shaping curves have always used.
constexpr double kInverseLnHalf = -1.44269;
} // namespace

int FLOOR(float x) {
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(x > -2147483648.0f)) return INT_MIN;
    if (x >= 2147483648.0f) return INT_MAX;
    const int n = TruncateToInt(x);
    // -2.5 truncates to -2 and gives -3, while 2.5 gives 2.
    return x < 0.0f ? n - 1 : n;
}

float frac(float x) {
    return x - float(FLOOR(x));
}

float fmax(float a, float b) {
    return a > b ? a : b;
}

float fmin(float a, float b) {
    return a < b ? a : b;
}

float clamp(float x, float a, float b) {
    if (x < a) return a;
    if (x > b) return b;
    return x;
}

float boxstep(float a, float b, float x) {
    return clamp((x - a) / (b - a), 0.0f, 1.0f);
}

float smoothstep(float a, float b, float x) {
    if (x < a) return 0.0f;
    if (x >= b) return 1.0f;
    const float t = (x - a) / (b - a);
    return t * t * (3.0f - 2.0f * t);
}

float mod(float a, float b) {
    // For mod(-7, 3), -7/3 truncates to -2, the remainder is -1, and adding 3 gives 2.
    const int n = TruncateToInt(a / b);
    const float r = a - float(n) * b;
    return r < 0.0f ? r + b : r;
}

int mod(int a, int b) {
    if (b == 0) return a;
    if (b == -1) return 0;
    const int r = a - (a / b) * b;
    return r < 0 ? r + b : r;
}

float sramp(float x, float a, float b, float d) {
    if (x <= a - d) return a;
    if (x >= b + d) return b;
    if (x >= a + d && x <= b - d) return x;
    if (x < a + d) {
        // In the lower corner q runs from 0 at a - d to 1 at a + d, so the value goes from a to a
        // + d and meets the line x there.
        const float q = (x - (a - d)) / (2.0f * d);
        return a + d * (q * q);
    }
    const float q = ((b + d) - x) / (2.0f * d);
    return b - d * (q * q);
}

float threshold(float x, float a, float b) {
    if (x < a) return 0.0f;
    if (x > b) return 1.0f;
    if (a == b) return x;
    return (x - a) / (b - a);
}

float bias(float x, float b) {
    // The exponent is ln(b) / ln(0.5), so b = 0.5 gives an exponent of about 1.
    return float(std::pow(double(x), std::log(double(b)) * kInverseLnHalf));
}

float gain(float x, float g) {
    const double e = std::log(1.0 - double(g)) * kInverseLnHalf;
    if (x < 0.001) return 0.0f;
    if (x > 0.999) return 1.0f;
    if (x < 0.5f) return float(std::pow(2.0 * double(x), e) * 0.5);
    return float(1.0 - std::pow(2.0 * (1.0 - double(x)), e) * 0.5);
}

void setdebug(int flag) {
    gDebugFlag = flag;
}

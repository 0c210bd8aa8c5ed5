#pragma once
// Small scalar shaping functions for procedural textures and particle effects.
// They keep no state (but setdebug's flag) and may run on any thread.
//
// fmax and fmin take floats and live in the global namespace beside the C
// library's double forms. <cmath> comes first so that its own float forms
// stay in std; a file that also includes <math.h> (which brings those into
// the global namespace) should include this header in another translation unit.
#include <cmath>

#include "NimbrelExport.h"

// x truncated toward zero, minus 1 if x < 0, so FLOOR(-2.0) is -3. Saturates
// outside the int range; NaN gives INT_MIN.
NIMBREL_EXPORT int FLOOR(float x);
// x - FLOOR(x): in [0, 1) for x >= 0, in (0, 1] for x < 0.
NIMBREL_EXPORT float frac(float x);
NIMBREL_EXPORT float fmax(float a, float b);
NIMBREL_EXPORT float fmin(float a, float b);
// a if x < a, b if x > b, else x.
NIMBREL_EXPORT float clamp(float x, float a, float b);
// clamp((x - a) / (b - a), 0, 1).
NIMBREL_EXPORT float boxstep(float a, float b, float x);
// 0 below a, 1 from b on, 3t^2 - 2t^3 of t = (x - a) / (b - a) between.
NIMBREL_EXPORT float smoothstep(float a, float b, float x);
// Remainder of a / b, made non-negative by adding b when it is negative.
NIMBREL_EXPORT float mod(float a, float b);
// Integer form; b = 0 gives a, and (INT_MIN, -1) gives 0, instead of a trap.
NIMBREL_EXPORT int mod(int a, int b);
// Follows x from a to b with quadratic corners of half-width d; d = 0 is clamp.
NIMBREL_EXPORT float sramp(float x, float a, float b, float d);
// 0 below a, 1 above b, x when a equals b, else (x - a) / (b - a).
NIMBREL_EXPORT float threshold(float x, float a, float b);
// Perlin's bias: bias(x, 0.5) = x, bias(0.5, b) = b.
NIMBREL_EXPORT float bias(float x, float b);
// Perlin's gain: 0 below 0.001, 1 above 0.999, an S-curve of steepness g between.
NIMBREL_EXPORT float gain(float x, float g);
// Stores a flag that nothing in the module reads.
NIMBREL_EXPORT void setdebug(int flag);

#pragma once
// Spectral sums of the lattice noise: fractional Brownian motion and turbulence.
//
// H is the fractal increment (octave i weighs lacunarity^(-iH)), lacunarity
// the frequency ratio between successive octaves (typically 2), octaves the
// number of octaves; a fractional part adds that share of one more octave.
//
// fBm1 keeps the octave weights of the last H in one process-wide cache; it
// recomputes them only when H changes, so a call that changes only lacunarity
// or octaves reuses weights computed for the earlier values, and octaves
// beyond those computed read what an earlier call left (0 at first). Call it
// from one thread at a time. At most 51 octaves count; more are treated as 51.
// fBmfrac, fBmturb and turbulence keep no state and may run on any thread.
// None allocates.
#include "NimbrelExport.h"
#include "host/Point3.h"

NIMBREL_EXPORT float fBm1(float x, float H, float lacunarity, float octaves);
NIMBREL_EXPORT float fBm1(Point2 p, float H, float lacunarity, float octaves);
NIMBREL_EXPORT float fBm1(Point3 p, float H, float lacunarity, float octaves);

// fBm of noise3, and of noise4 with w the same in every octave; weights computed per call.
NIMBREL_EXPORT float fBmfrac(Point3 p, float H, float lacunarity, float octaves);
NIMBREL_EXPORT float fBmfrac(Point3 p, float w, float H, float lacunarity, float octaves);

// As fBmfrac, summing the absolute value of each octave.
NIMBREL_EXPORT float fBmturb(Point3 p, float H, float lacunarity, float octaves);
NIMBREL_EXPORT float fBmturb(Point3 p, float w, float H, float lacunarity, float octaves);

// Sum of |noise3(f p)| / f for f = freq, freq/2, ... while f >= 1; 0 when freq < 1.
NIMBREL_EXPORT float turbulence(Point3& p, float freq);

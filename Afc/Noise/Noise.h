#pragma once
// Gradient lattice noise in one to four dimensions.
//
// Each lattice cell is hashed through a permutation table, each corner gets a
// random gradient, a corner contributes the dot product of its gradient with
// the vector from that corner to the point, and the contributions are blended
// with 3t^2 - 2t^3. Every function is 0 at whole-number coordinates and
// continuous everywhere; values lie roughly in [-1, 1].
//
// noise1..noise4 and noise3DS repeat every 256 units on each axis; Asmnoise3
// repeats every 512 and Asmnoise4 every 256 and both use other tables, so
// their values differ from those of noise3 and noise4. Coordinates below
// -10000 still give values but leave the blend's intended cell.
//
// The tables are built while the module loads and never change afterwards:
// every function here may be called from any number of threads. None allocates.
#include "NimbrelExport.h"
#include "host/Point3.h"

NIMBREL_EXPORT float noise1(float x);
NIMBREL_EXPORT float noise2(Point2 p);
NIMBREL_EXPORT float noise3(Point3 p);
// noise3 of each of the n points at p into out: out[k] is noise3(p[k]) bit
// for bit for every input, infinities included (a NaN where noise3 gives a
// NaN, whose sign may differ). Works several points at a time where the
// processor allows. out must not overlap p; n of 0 or less does nothing.
NIMBREL_EXPORT void noise3(const Point3* p, float* out, int n);
// 4D noise of (p.x, p.y, p.z, w).
NIMBREL_EXPORT float noise4(Point3 p, float w);
// noise3 scaled by 1.65 and limited to [-1, 1].
NIMBREL_EXPORT float noise3DS(Point3 p);
// The noise permutation: p[i & 255]; also a cheap repeatable hash of an index.
NIMBREL_EXPORT int Perm(int i);
// 3D noise of (v[0], v[1], v[2]) on the wide tables, period 512.
NIMBREL_EXPORT float Asmnoise3(const float* v);
// 4D noise of (v[0], v[1], v[2], w) on the wide tables, period 256.
NIMBREL_EXPORT float Asmnoise4(const float* v, float w);

// A private set of noise tables for a client, drawn from a generator of its
// own (so they differ from the module's), with a cache whose slots and tags
// belong to the client. The constructor fills the tables and sets every tag
// to -2; it leaves the slots unwritten. About 300 KB: allocate it, do not put
// it on a small stack.
class NIMBREL_EXPORT PGVCache {
public:
    PGVCache();

    int seed; // generator state: 548485 before filling, the last state afterwards
    int perm[514];
    float grad4[514][4];
    float grad3[514][3];
    float grad2[514][2];
    float grad1[514];
    float cache[4096][16];
    int tags[4096];
};

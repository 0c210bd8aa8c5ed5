// The batch noise3 over one instruction set's vectors, Lanes::kWidth points
// at a time. NoiseBatch.cpp includes this file once per instruction set,
// inside a `#pragma GCC target` region and a namespace of its own that
// defines `Lanes` (the vector types and their operations), so that every
// function here is built for that set alone: no include guard, on purpose.
//
// Each lane does the operations of the single noise3 (lattice::Noise3At) in
// the same order and precision, so the answers are the single call's bit for
// bit: the setup in double precision, the hashes through the permutation,
// the corner dot products ((rx gx + ry gy) + rz gz), then the blends along
// x, y and z. The source is built without contraction into fused
// multiply-adds, which would round differently.

// The pick of a deinterleave: lane `lane` of component `c` comes from the
// one of the three loaded vectors (0, 1 or 2) whose float at that lane
// belongs to component c. The width is not a multiple of three, so exactly
// one does.
constexpr int SourceVector(int lane, int c) {
    for (int v = 0; v < 2; ++v)
        if ((v * Lanes::kWidth + lane) % 3 == c) return v;
    return 2;
}

// After the blends, component c of point j sits at lane (3j + c) mod width.
constexpr int DeinterleavedLane(int j, int c) {
    return (3 * j + c) % Lanes::kWidth;
}

// x, y and z of Lanes::kWidth points, as three vectors.
struct Axes {
    Lanes::F x, y, z;
};

[[gnu::always_inline]] inline Axes LoadPoints(const Point3* p) {
    const float* f = &p->x;
    const Lanes::F a = Lanes::Load(f), b = Lanes::Load(f + Lanes::kWidth),
                   c = Lanes::Load(f + 2 * Lanes::kWidth);
    return {Lanes::Component<0>(a, b, c), Lanes::Component<1>(a, b, c), Lanes::Component<2>(a, b, c)};
}

// One axis of the lattice setup: masked cell, offsets from both corners, blend weight.
struct AxisLanes {
    Lanes::I b;
    Lanes::F r0, r1, s;
};

// Cells and offsets of all three axes. Most coordinates take the setup in
// single precision, exact in its range (see lattice::SetUpAxesInFloat); a
// group with any coordinate outside it takes the double precision one.
[[gnu::always_inline]] inline void SetUpCells(const Axes& v, Lanes::I (&n)[3], Lanes::F (&r0)[3]) {
    const Lanes::F c[3] = {v.x, v.y, v.z};
    if (Lanes::InFloatSetUpRange(v.x) & Lanes::InFloatSetUpRange(v.y) & Lanes::InFloatSetUpRange(v.z)) {
        for (int a = 0; a < 3; ++a) Lanes::SetUpCellsInFloat(c[a], n[a], r0[a]);
    } else {
        for (int a = 0; a < 3; ++a) Lanes::SetUpCells(c[a], n[a], r0[a]);
    }
}

[[gnu::always_inline]] inline AxisLanes FinishAxis(Lanes::I n, Lanes::F r0) {
    AxisLanes a;
    a.b = Lanes::And(n, Lanes::Splat(255));
    a.r0 = r0;
    a.r1 = Lanes::Sub(a.r0, Lanes::Splat(1.0f));
    a.s = Lanes::Mul(Lanes::Mul(a.r0, a.r0),
                     Lanes::Sub(Lanes::Splat(3.0f), Lanes::Mul(Lanes::Splat(2.0f), a.r0)));
    return a;
}

[[gnu::always_inline]] inline Lanes::F LerpLanes(Lanes::F s, Lanes::F a, Lanes::F b) {
    return Lanes::Add(a, Lanes::Mul(s, Lanes::Sub(b, a)));
}

// Corners are numbered ex + 2 ey + 4 ez.
constexpr int kCorners = 8;

// The gradient rows of the eight corners from the masked cells, one lookup
// of the permutation per hash step (Lanes::CornerRows calls it, or does the
// same in its own way).
[[gnu::always_inline]] inline void CornerRowsByLookups(const StandardNoiseTables& t, Lanes::I bx, Lanes::I by,
                                                       Lanes::I bz, Lanes::I (&k)[kCorners]) {
    const Lanes::I one = Lanes::Splat(1);
    // The tables repeat past 256, so the far corners (cell + 1) need no mask.
    const Lanes::I i = Lanes::Permute(t, bx);
    const Lanes::I j = Lanes::Permute(t, Lanes::Add(bx, one));
    const Lanes::I y1 = Lanes::Add(by, one);
    const Lanes::I z1 = Lanes::Add(bz, one);
    // Hashes of the xy corners (ex, ey), numbered ex + 2 ey.
    const Lanes::I b[4] = {Lanes::Permute(t, Lanes::Add(i, by)), Lanes::Permute(t, Lanes::Add(j, by)),
                           Lanes::Permute(t, Lanes::Add(i, y1)), Lanes::Permute(t, Lanes::Add(j, y1))};
    for (int c = 0; c < 4; ++c) {
        k[c] = Lanes::Add(b[c], bz);
        k[c + 4] = Lanes::Add(b[c], z1);
    }
}

[[gnu::always_inline]] inline void Noise3Lanes(const StandardNoiseTables& t, const Point3* p, float* out) {
    const Axes v = LoadPoints(p);
    Lanes::I n[3];
    Lanes::F r0[3];
    SetUpCells(v, n, r0);
    const AxisLanes x = FinishAxis(n[0], r0[0]), y = FinishAxis(n[1], r0[1]), z = FinishAxis(n[2], r0[2]);
    Lanes::I k[kCorners];
    Lanes::CornerRows(t, x.b, y.b, z.b, k);
    // Each corner's contribution ((rx gx + ry gy) + rz gz), one gradient
    // component of all corners at a time.
    Lanes::F g[kCorners], d[kCorners];
    Lanes::Gradients<0>(t, k, g);
    for (int c = 0; c < kCorners; ++c) d[c] = Lanes::Mul(c & 1 ? x.r1 : x.r0, g[c]);
    Lanes::Gradients<1>(t, k, g);
    for (int c = 0; c < kCorners; ++c) d[c] = Lanes::Add(d[c], Lanes::Mul(c & 2 ? y.r1 : y.r0, g[c]));
    Lanes::Gradients<2>(t, k, g);
    for (int c = 0; c < kCorners; ++c) d[c] = Lanes::Add(d[c], Lanes::Mul(c & 4 ? z.r1 : z.r0, g[c]));
    // Along x, then y, then z.
    Lanes::F a[4];
    for (int c = 0; c < 4; ++c) a[c] = LerpLanes(x.s, d[2 * c], d[2 * c + 1]);
    const Lanes::F near = LerpLanes(y.s, a[0], a[1]);
    const Lanes::F far = LerpLanes(y.s, a[2], a[3]);
    Lanes::Store(out, LerpLanes(z.s, near, far));
}

// Whole groups of Lanes::kWidth points, then the last few through a padded copy.
inline void Noise3Batch(const Point3* p, float* out, int n) {
    const StandardNoiseTables& t = gStandardNoise;
    int k = 0;
    for (; k + Lanes::kWidth <= n; k += Lanes::kWidth) Noise3Lanes(t, p + k, out + k);
    if (k == n) return;
    Point3 points[Lanes::kWidth] = {};
    float values[Lanes::kWidth];
    for (int m = k; m < n; ++m) points[m - k] = p[m];
    Noise3Lanes(t, points, values);
    for (int m = k; m < n; ++m) out[m] = values[m - k];
}

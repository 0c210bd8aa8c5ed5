#include "Noise/Noise.h"

#include "Noise/LatticeNoise.h"

using namespace lattice;

float noise1(float x) {
    const LatticeAxis ax = SetUpAxis(x);
    const StandardNoiseTables& t = gStandardNoise;
    const float u = ax.r0 * t.g1[t.p[ax.b0]];
    const float v = ax.r1 * t.g1[t.p[ax.b1]];
    return Lerp(ax.s, u, v);
}

float noise2(Point2 p) {
    const LatticeAxis x = SetUpAxis(p.x);
    const LatticeAxis y = SetUpAxis(p.y);
    const StandardNoiseTables& t = gStandardNoise;
    const int i = t.p[x.b0];
    const int j = t.p[x.b1];
    float u = Dot2(t.g2[t.p[i + y.b0]], x.r0, y.r0);
    float v = Dot2(t.g2[t.p[j + y.b0]], x.r1, y.r0);
    const float a = Lerp(x.s, u, v);
    u = Dot2(t.g2[t.p[i + y.b1]], x.r0, y.r1);
    v = Dot2(t.g2[t.p[j + y.b1]], x.r1, y.r1);
    const float b = Lerp(x.s, u, v);
    return Lerp(y.s, a, b);
}

float noise3(Point3 p) {
    return Noise3At(p);
}

float noise4(Point3 p, float w) {
    return Noise4At(p, w);
}

float noise3DS(Point3 p) {
    const float n = noise3(p) * 1.65f;
    if (n < -1.0f) return -1.0f;
    if (n > 1.0f) return 1.0f;
    return n;
}

int Perm(int i) {
    return gStandardNoise.p[i & 255];
}

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
namespace {

[[gnu::always_inline]] inline float WideNoise3(const float* v) {
    const WideNoiseTables& t = gWideNoise;
    return Noise3Planes<Lattice::Wide>(WidenPair(v), Widen(v[2]), Unsigned(t.p2), t.k4w[0], t.k4w[1],
                                       t.k4w[2], 511);
}

float WideNoise3Sse2(const float* v) {
    return WideNoise3(v);
}

// The same operations in the three-operand encodings, which drop the
// register copies between the steps: the same bits, fewer instructions.
[[gnu::target("avx2")]] float WideNoise3Avx2(const float* v) {
    return WideNoise3(v);
}

} // namespace

// Chooses Asmnoise3's version while the module is relocated, so that a
// client's call goes straight to it. Sanitized builds keep one version: the
// resolver would run before the sanitizer runtime is ready.
using WideNoise3Function = float (*)(const float*);
extern "C" [[gnu::visibility("hidden")]] WideNoise3Function nimbrel_resolve_asmnoise3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? WideNoise3Avx2 : WideNoise3Sse2;
}

[[gnu::ifunc("nimbrel_resolve_asmnoise3")]] float Asmnoise3(const float* v);
#else
float Asmnoise3(const float* v) {
#if defined(__SSE2__)
    const WideNoiseTables& t = gWideNoise;
    return Noise3Planes<Lattice::Wide>(WidenPair(v), Widen(v[2]), Unsigned(t.p2), t.k4w[0], t.k4w[1],
                                       t.k4w[2], 511);
#else
    const LatticeAxis x = SetUpWideAxis(v[0], 511);
    const LatticeAxis y = SetUpWideAxis(v[1], 511);
    const LatticeAxis z = SetUpWideAxis(v[2], 511);
    const WideNoiseTables& t = gWideNoise;
    const int i = t.p2[x.b0];
    const int j = t.p2[x.b1];
    return BlendCell3(x, y, z, t.p2[i + y.b0], t.p2[j + y.b0], t.p2[i + y.b1], t.p2[j + y.b1],
                      [&t](int k) { return t.g4w[k]; });
#endif
}
#endif

float Asmnoise4(const float* v, float w) {
#if defined(__SSE2__)
    const WideNoiseTables& t = gWideNoise;
    const Cells cells = SetUpCells<Lattice::Wide>(WidenPair(v), Widen(v[2], w));
    const __m128i b = _mm_and_si128(cells.n, _mm_set1_epi32(255));
    // The period is 256 but the tables repeat only after 512: the far corners
    // may skip their mask unless a cell is the last one on its axis (about
    // one call in sixty), which takes the path that masks every corner.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(b, _mm_set1_epi32(255))) == 0)
        return Blend4Planes(cells.r0, b, Unsigned(t.p2), t.k4w);
    return Noise4Vector<Lattice::Wide>(_mm_setr_ps(v[0], v[1], v[2], w), Unsigned(t.p2), t.g4w, 255);
#else
    const LatticeAxis x = SetUpWideAxis(v[0], 255);
    const LatticeAxis y = SetUpWideAxis(v[1], 255);
    const LatticeAxis z = SetUpWideAxis(v[2], 255);
    const LatticeAxis aw = SetUpWideAxis(w, 255);
    const WideNoiseTables& t = gWideNoise;
    const int i = t.p2[x.b0];
    const int j = t.p2[x.b1];
    return BlendCell4(t.p2, x, y, z, aw, t.p2[i + y.b0], t.p2[j + y.b0], t.p2[i + y.b1], t.p2[j + y.b1],
                      [&t](int k) { return t.g4w[k]; });
#endif
}

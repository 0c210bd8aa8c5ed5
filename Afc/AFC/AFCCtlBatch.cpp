// Flow curve over whole arrays: the batch form of GetValue.
//
// The answers are GetValue's bit for bit: the same prepared table, the same
// float operations in the same order (this file is built without contraction
// into fused multiply-adds, see batch.cmake). Where the processor has AVX2
// and the table takes the common one-step path, eight x go at once: the grid
// cell, its first piece and the piece's coefficients are gathered, and the
// domain ends and the clamp become lane selections.
#include "AFC/AFCCtl.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)
namespace {
// Whole groups of eight from the start; answers how many were done.
[[gnu::target("avx2")]] int EvaluateEightAtOnce(const AFCEvalTable& e, float lo, float hi, const float* x,
                                                float* out, int n) {
    const __m256 firstX = _mm256_set1_ps(e.firstX), lastX = _mm256_set1_ps(e.lastX);
    const __m256 firstY = _mm256_set1_ps(e.firstY), lastY = _mm256_set1_ps(e.lastY);
    const __m256 scale = _mm256_set1_ps(e.cellScale), lastCell = _mm256_set1_ps(e.lastCell);
    const __m256 vlo = _mm256_set1_ps(lo), vhi = _mm256_set1_ps(hi), zero = _mm256_setzero_ps();
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    // cellFirst is read four bytes at a time, the low one kept; the last
    // cell's read ends inside cellSplit, which follows it.
    const int* cellWords = reinterpret_cast<const int*>(e.cellFirst);
    const float* piece = &e.pieces[0].base;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 vx = _mm256_loadu_ps(x + k);
        // The scalar path's cell for x inside the knots; x outside (or NaN)
        // only needs an index that stays in the table, its answer is replaced.
        __m256 f = _mm256_mul_ps(_mm256_sub_ps(vx, firstX), scale);
        f = _mm256_min_ps(f, lastCell); // f < lastCell ? f : lastCell
        f = _mm256_max_ps(f, zero);
        const __m256i c = _mm256_cvttps_epi32(f);
        const __m256i first = _mm256_and_si256(_mm256_i32gather_epi32(cellWords, c, 1), lowByte);
        const __m256 split = _mm256_i32gather_ps(e.cellSplit, c, 4);
        // A true compare is -1: subtracting it takes the one step.
        const __m256i i = _mm256_sub_epi32(first, _mm256_castps_si256(_mm256_cmp_ps(split, vx, _CMP_LT_OQ)));
        const __m256i at = _mm256_slli_epi32(i, 3); // eight floats per piece
        const __m256 base = _mm256_i32gather_ps(piece, at, 4);
        const __m256 c0 = _mm256_i32gather_ps(piece + 1, at, 4);
        const __m256 c1 = _mm256_i32gather_ps(piece + 2, at, 4);
        const __m256 c2 = _mm256_i32gather_ps(piece + 3, at, 4);
        const __m256 c3 = _mm256_i32gather_ps(piece + 4, at, 4);
        const __m256 d = _mm256_sub_ps(vx, base);
        __m256 y = _mm256_add_ps(_mm256_add_ps(c0, _mm256_mul_ps(c1, d)),
                                 _mm256_mul_ps(_mm256_mul_ps(d, d), _mm256_add_ps(c2, _mm256_mul_ps(c3, d))));
        // Beyond the last knot, then below the first or NaN (which wins).
        y = _mm256_blendv_ps(y, lastY, _mm256_cmp_ps(vx, lastX, _CMP_GT_OQ));
        y = _mm256_blendv_ps(firstY, y, _mm256_cmp_ps(vx, firstX, _CMP_GE_OQ));
        // ClampToRange: y < lo ? lo : (y > hi ? hi : y).
        const __m256 upper = _mm256_min_ps(vhi, y);
        y = _mm256_blendv_ps(upper, vlo, _mm256_cmp_ps(y, vlo, _CMP_LT_OQ));
        _mm256_storeu_ps(out + k, y);
    }
    return k;
}
} // namespace
#endif

void AFCCtl::GetValues(TimeValue t, const float* x, float* out, int n) {
    int k = 0;
    // Disabled, or the first call at a new time: the single call's path,
    // which refreshes the table, until the table holds t.
    while (k < n && !(enabled != 0 && IsCurrentTime(t))) {
        out[k] = GetValue(t, x[k]);
        ++k;
    }
    const AFCEvalTable& e = eval_;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && e.usePieces && e.steps <= 1) k += EvaluateEightAtOnce(e, ymin, ymax, x + k, out + k, n - k);
#endif
    for (; k < n; ++k) out[k] = ClampToRange(EvaluatePrepared(e, x[k]), ymin, ymax);
}

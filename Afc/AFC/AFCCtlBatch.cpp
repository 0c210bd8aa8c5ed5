// Flow curve over whole arrays: the batch form of GetValue.
//
// The answers are GetValue's bit for bit: the same prepared table, the same
// float operations in the same order (this file is built without contraction
// into fused multiply-adds, see batch.cmake). Vectorised where the processor
// allows, the domain ends and the clamp becoming lane selections:
//   - AVX-512, a curve of at most 32 pieces (17 knots): sixteen x at once, the
//     whole table in registers. x's piece is the number of piece ends below
//     x (the ends are a running maximum), found by a binary search of lane
//     permutes; the coefficients are permuted out too, so nothing is gathered.
//   - AVX-512, a larger curve on the common one-step path: sixteen x at once,
//     each x's cell byte and its step taken lane by lane, then the piece read
//     as one 32-byte row per x and transposed into lanes. This processor
//     family's gathers fetch one element at a time and cost more than the
//     row reads.
//   - AVX2, the same path eight x at once with gathers.
#include <cmath>
#include <cstring>
#include "AFC/AFCCtl.h"
#include "Common/BatchPaths.h"
#include "Common/VectorIntrinsics.h"

#if defined(__x86_64__)
namespace {
// Pieces the registers hold: two 16-lane halves per coefficient.
constexpr int kRegisterPieces = 32;

// The table's pieces as rows of 32 lanes: piece ends (+inf past the last
// piece), bases and the four coefficients (0 past the last piece).
struct PieceLanes {
    alignas(64) float ends[kRegisterPieces];
    alignas(64) float base[kRegisterPieces];
    alignas(64) float c[4][kRegisterPieces];
};

void FillPieceLanes(const AFCEvalTable& e, PieceLanes& lanes) {
    const int pieces = 2 * e.numSegments;
    for (int i = 0; i < kRegisterPieces; ++i) {
        const bool used = i < pieces;
        lanes.ends[i] = used ? e.pieces[i].end : INFINITY;
        lanes.base[i] = used ? e.pieces[i].base : 0.0f;
        lanes.c[0][i] = used ? e.pieces[i].c0 : 0.0f;
        lanes.c[1][i] = used ? e.pieces[i].c1 : 0.0f;
        lanes.c[2][i] = used ? e.pieces[i].c2 : 0.0f;
        lanes.c[3][i] = used ? e.pieces[i].c3 : 0.0f;
    }
}

// A 32-lane row as two registers, read at sixteen indices.
struct Row32 {
    __m512 lo, hi;
    [[gnu::target("avx512f")]] explicit Row32(const float* row)
        : lo(_mm512_load_ps(row)), hi(_mm512_load_ps(row + 16)) {}
    [[gnu::target("avx512f")]] __m512 At(__m512i i) const { return _mm512_permutex2var_ps(lo, i, hi); }
};

// What a sixteen-lane loop does once it has x's piece: the cubic, the curve's
// ends and the clamp, in the single call's order.
struct SixteenFinish {
    __m512 firstX, lastX, firstY, lastY, lo, hi;
    [[gnu::target("avx512f")]] SixteenFinish(const AFCEvalTable& e, float low, float high)
        : firstX(_mm512_set1_ps(e.firstX)), lastX(_mm512_set1_ps(e.lastX)), firstY(_mm512_set1_ps(e.firstY)),
          lastY(_mm512_set1_ps(e.lastY)), lo(_mm512_set1_ps(low)), hi(_mm512_set1_ps(high)) {}
    [[gnu::target("avx512f")]] __m512 operator()(__m512 x, __m512 base, __m512 c0, __m512 c1, __m512 c2,
                                                 __m512 c3) const {
        const __m512 d = _mm512_sub_ps(x, base);
        __m512 y = _mm512_add_ps(_mm512_add_ps(c0, _mm512_mul_ps(c1, d)),
                                 _mm512_mul_ps(_mm512_mul_ps(d, d), _mm512_add_ps(c2, _mm512_mul_ps(c3, d))));
        // Beyond the last knot, then below the first or NaN (which wins).
        y = _mm512_mask_mov_ps(y, _mm512_cmp_ps_mask(x, lastX, _CMP_GT_OQ), lastY);
        y = _mm512_mask_mov_ps(firstY, _mm512_cmp_ps_mask(x, firstX, _CMP_GE_OQ), y);
        // ClampToRange: y < lo ? lo : (y > hi ? hi : y).
        const __m512 upper = _mm512_min_ps(hi, y);
        return _mm512_mask_mov_ps(upper, _mm512_cmp_ps_mask(y, lo, _CMP_LT_OQ), lo);
    }
};

// Whole groups of sixteen from the start, the table in registers; answers how
// many were done.
[[gnu::target("avx512f")]] int EvaluateSixteenFromRegisters(const AFCEvalTable& e, const PieceLanes& lanes,
                                                            float lo, float hi, const float* x, float* out,
                                                            int n) {
    const SixteenFinish finish(e, lo, hi);
    const Row32 ends(lanes.ends), base(lanes.base), c0(lanes.c[0]), c1(lanes.c[1]), c2(lanes.c[2]),
        c3(lanes.c[3]);
    const __m512 middleEnd = _mm512_set1_ps(lanes.ends[15]);
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m512 vx = _mm512_loadu_ps(x + k);
        // The ends below x, counted by halving: the first half needs no permute.
        __m512i i =
            _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(middleEnd, vx, _CMP_LT_OQ), _mm512_set1_epi32(16));
        for (int step = 8; step >= 1; step /= 2) {
            const __m512 probe = ends.At(_mm512_add_epi32(i, _mm512_set1_epi32(step - 1)));
            i = _mm512_mask_add_epi32(i, _mm512_cmp_ps_mask(probe, vx, _CMP_LT_OQ), i,
                                      _mm512_set1_epi32(step));
        }
        _mm512_storeu_ps(out + k, finish(vx, base.At(i), c0.At(i), c1.At(i), c2.At(i), c3.At(i)));
    }
    return k;
}

// The pieces of sixteen x, one column per float. x's piece is its cell's
// first piece or the one after (the one step), so both rows are read, as
// one pair per x (64 bytes side by side), transposed, and the lanes pick
// theirs: the reads need not wait for the step, and this processor family's
// gathers, which fetch one element at a time, cost more than the rows.
struct PieceColumns {
    __m512 column[5];
    // Rows i and i + 1 side by side.
    [[gnu::target("avx512f"), gnu::always_inline]] static inline __m512 Pair(const AFCEvalPiece* pieces,
                                                                             unsigned i) {
        const __m256d lo = _mm256_castps_pd(_mm256_load_ps(&pieces[i].base));
        const __m256d hi = _mm256_castps_pd(_mm256_load_ps(&pieces[i + 1].base));
        return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1));
    }
    // Four x's pairs (rows i and i + 1 each) transposed: per 128-bit lane,
    // float f of the four first rows, float f + 4 of them, float f of the
    // next rows, float f + 4 of them, in s[f].
    struct Group {
        __m512 s[4];
    };
    [[gnu::target("avx512f"), gnu::always_inline]] static inline Group Transpose(const AFCEvalTable& e,
                                                                                 const int* cell) {
        const __m512 z0 = Pair(e.pieces, e.cells[cell[0]]), z1 = Pair(e.pieces, e.cells[cell[1]]),
                     z2 = Pair(e.pieces, e.cells[cell[2]]), z3 = Pair(e.pieces, e.cells[cell[3]]);
        const __m512 t0 = _mm512_unpacklo_ps(z0, z1), t1 = _mm512_unpackhi_ps(z0, z1);
        const __m512 t2 = _mm512_unpacklo_ps(z2, z3), t3 = _mm512_unpackhi_ps(z2, z3);
        return {{_mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                 _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                 _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                 _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))}};
    }
    // One float of the first rows (128-bit lane `first` of the groups' s[f])
    // and of the next rows (lane `next`), for all sixteen x in order.
    template <int f, int first, int next>
    [[gnu::target("avx512f"), gnu::always_inline]] static inline void
    Columns(const Group& g0, const Group& g1, const Group& g2, const Group& g3, __m512& a, __m512& b) {
        const __m512 t01 = _mm512_shuffle_f32x4(g0.s[f], g1.s[f], _MM_SHUFFLE(next, first, next, first));
        const __m512 t23 = _mm512_shuffle_f32x4(g2.s[f], g3.s[f], _MM_SHUFFLE(next, first, next, first));
        a = _mm512_shuffle_f32x4(t01, t23, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm512_shuffle_f32x4(t01, t23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    [[gnu::target("avx512f")]] PieceColumns(const AFCEvalTable& e, const int* cell, __m512 x) {
        const Group g0 = Transpose(e, cell), g1 = Transpose(e, cell + 4), g2 = Transpose(e, cell + 8),
                    g3 = Transpose(e, cell + 12);
        // Floats 0 .. 3 (base, c0, c1, c2), then 4 and 5 (c3, end).
        __m512 a0, b0, a1, b1, a2, b2, a3, b3, a4, b4, a5, b5;
        Columns<1, 1, 3>(g0, g1, g2, g3, a5, b5);
        // The one step: the next piece where the first one ends below x.
        const __mmask16 step = _mm512_cmp_ps_mask(a5, x, _CMP_LT_OQ);
        Columns<0, 0, 2>(g0, g1, g2, g3, a0, b0);
        Columns<1, 0, 2>(g0, g1, g2, g3, a1, b1);
        Columns<2, 0, 2>(g0, g1, g2, g3, a2, b2);
        Columns<3, 0, 2>(g0, g1, g2, g3, a3, b3);
        Columns<0, 1, 3>(g0, g1, g2, g3, a4, b4);
        column[0] = _mm512_mask_blend_ps(step, a0, b0);
        column[1] = _mm512_mask_blend_ps(step, a1, b1);
        column[2] = _mm512_mask_blend_ps(step, a2, b2);
        column[3] = _mm512_mask_blend_ps(step, a3, b3);
        column[4] = _mm512_mask_blend_ps(step, a4, b4);
    }
};

// Whole groups of sixteen from the start, reading the grid and the pieces row
// by row; answers how many were done.
[[gnu::target("avx512f")]] int EvaluateSixteenByRows(const AFCEvalTable& e, float lo, float hi,
                                                     const float* x, float* out, int n) {
    const SixteenFinish finish(e, lo, hi);
    const __m512 scale = _mm512_set1_ps(e.cellScale), lastCell = _mm512_set1_ps(e.lastCell);
    const __m512 zero = _mm512_setzero_ps();
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m512 vx = _mm512_loadu_ps(x + k);
        __m512 f = _mm512_mul_ps(_mm512_sub_ps(vx, finish.firstX), scale);
        f = _mm512_min_ps(f, lastCell);
        f = _mm512_max_ps(f, zero);
        alignas(64) int cell[16];
        _mm512_store_si512(cell, _mm512_cvttps_epi32(f));
        const PieceColumns p(e, cell, vx);
        _mm512_storeu_ps(out + k,
                         finish(vx, p.column[0], p.column[1], p.column[2], p.column[3], p.column[4]));
    }
    return k;
}

// Whole groups of eight from the start; answers how many were done.
[[gnu::target("avx2")]] int EvaluateEightAtOnce(const AFCEvalTable& e, float lo, float hi, const float* x,
                                                float* out, int n) {
    const __m256 firstX = _mm256_set1_ps(e.firstX), lastX = _mm256_set1_ps(e.lastX);
    const __m256 firstY = _mm256_set1_ps(e.firstY), lastY = _mm256_set1_ps(e.lastY);
    const __m256 scale = _mm256_set1_ps(e.cellScale), lastCell = _mm256_set1_ps(e.lastCell);
    const __m256 vlo = _mm256_set1_ps(lo), vhi = _mm256_set1_ps(hi), zero = _mm256_setzero_ps();
    // Four bytes from each cell (the table pads the last), the first kept.
    const int* cellBytes = reinterpret_cast<const int*>(e.cells);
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
        const __m256i first =
            _mm256_and_si256(_mm256_i32gather_epi32(cellBytes, c, 1), _mm256_set1_epi32(0xFF));
        const __m256 end = _mm256_i32gather_ps(piece + 5, _mm256_slli_epi32(first, 3), 4);
        // A true compare is -1: subtracting it takes the one step.
        const __m256i i = _mm256_sub_epi32(first, _mm256_castps_si256(_mm256_cmp_ps(end, vx, _CMP_LT_OQ)));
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
    const bool avx512 = BatchMayUseAvx512(), avx2 = BatchMayUseAvx2();
    if (avx512 && e.usePieces && 2 * e.numSegments <= kRegisterPieces && n - k >= 16) {
        PieceLanes lanes;
        FillPieceLanes(e, lanes);
        k += EvaluateSixteenFromRegisters(e, lanes, ymin, ymax, x + k, out + k, n - k);
    } else if (avx512 && e.oneStep) {
        k += EvaluateSixteenByRows(e, ymin, ymax, x + k, out + k, n - k);
    } else if (avx2 && e.oneStep) {
        k += EvaluateEightAtOnce(e, ymin, ymax, x + k, out + k, n - k);
    }
#endif
    for (; k < n; ++k) out[k] = ClampToRange(EvaluatePrepared(e, x[k]), ymin, ymax);
}

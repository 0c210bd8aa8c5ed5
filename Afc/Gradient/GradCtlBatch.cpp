// Gradient over whole arrays: the batch form of GetValue. The same table and
// the same float operations in the same order as the single call (built
// without contraction into fused multiply-adds, see batch.cmake), with the
// mode decided once per array instead of once per position.
//
// Where the processor has AVX-512 and the gradient has at most 32 stretches,
// sixteen positions go at once with the whole table in registers: the
// stretch is the number of breaks below the position (the breaks ascend),
// found by a binary search of lane permutes, and every value of the stretch
// is permuted out of its row; a break hit exactly, NaN and the ease regions
// become lane selections. A TCB stretch whose neighbours are not inside
// [0, 1] takes the single call's path for its positions.
#include <cmath>
#include <cstring>
#include <vector>
#include "Common/BatchPaths.h"
#include "Gradient/GradCtl.h"
#include "Common/VectorIntrinsics.h"

namespace {
// Stretches the registers hold: two 16-lane halves per value.
constexpr int kLanes = 32;
// Positions from which laying the table out in lanes pays.
constexpr int kLaidOutFrom = 64;
// Up to this many breaks, a position's stretch is counted break by break.
constexpr int kFewBreaks = 16;

// The evaluation table as rows of 32 lanes, one per value of a stretch.
// Lanes past the last stretch hold +inf breaks (never counted below a
// position) and zeros (never read).
struct StretchLanes {
    int count; // breaks
    alignas(64) float breaks[kLanes];
    alignas(64) float exact[3][kLanes];
    alignas(64) float x0[kLanes];
    alignas(64) float invSpan[kLanes];
    alignas(64) float c0[3][kLanes];
    alignas(64) float dc[3][kLanes];
    alignas(64) float inside[kLanes];
    alignas(64) float aLimit[kLanes];
    alignas(64) float bLimit[kLanes];
    alignas(64) float poly[3][7][kLanes];
};

#if defined(__x86_64__)
// Value of a row at sixteen stretch indices: one register's permute for up
// to 16 stretches, two registers' for more.
template <bool wide> [[gnu::target("avx512f")]] inline __m512 Pick(const float* row, __m512i i) {
    if (wide) return _mm512_permutex2var_ps(_mm512_load_ps(row), i, _mm512_load_ps(row + 16));
    return _mm512_permutexvar_ps(i, _mm512_load_ps(row));
}

// Sixteen colours from three channel registers into 48 floats in place order.
struct Interleave {
    // Output register j, place q holds channel (16 j + q) % 3 of colour
    // (16 j + q) / 3: red and green are placed first, then blue.
    alignas(64) int redGreen[3][16];
    alignas(64) int withBlue[3][16];
    Interleave() {
        for (int j = 0; j < 3; ++j)
            for (int q = 0; q < 16; ++q) {
                const int f = 16 * j + q, colour = f / 3, channel = f % 3;
                redGreen[j][q] = channel == 1 ? 16 + colour : colour;
                withBlue[j][q] = channel == 2 ? 16 + colour : q;
            }
    }
};
const Interleave kInterleave;

[[gnu::target("avx512f")]] inline void StoreColours(float* out, __m512 r, __m512 g, __m512 b) {
    for (int j = 0; j < 3; ++j) {
        const __m512 rg = _mm512_permutex2var_ps(r, _mm512_load_si512(kInterleave.redGreen[j]), g);
        _mm512_storeu_ps(out + 16 * j,
                         _mm512_permutex2var_ps(rg, _mm512_load_si512(kInterleave.withBlue[j]), b));
    }
}

// Sixteen positions at a time; positions in a TCB stretch that is not inside
// are listed in `redo`.
template <GradMode blend, bool wide> struct SixteenAtOnce {
    const StretchLanes& t;
    const float* x;
    float* out;
    std::vector<int>& redo;
    __m512 zero, one, nanR, nanG, nanB, middleBreak;

    [[gnu::target("avx512f")]] SixteenAtOnce(const StretchLanes& lanes, Color keyless, const float* in,
                                             float* colours, std::vector<int>& later)
        : t(lanes), x(in), out(colours), redo(later), zero(_mm512_setzero_ps()), one(_mm512_set1_ps(1.0f)),
          nanR(_mm512_set1_ps(keyless.r)), nanG(_mm512_set1_ps(keyless.g)), nanB(_mm512_set1_ps(keyless.b)),
          middleBreak(_mm512_set1_ps(lanes.breaks[15])) {}
    [[gnu::target("avx512f"), gnu::always_inline]] inline __m512 At(const float* row, __m512i i) const {
        return Pick<wide>(row, i);
    }

    [[gnu::target("avx512f"), gnu::always_inline]] inline void At16(int k) {
        const __m512 pos = _mm512_loadu_ps(x + k);
        // Clamp01: NaN reads as 0.
        const __m512 p = _mm512_min_ps(_mm512_max_ps(pos, zero), one);
        const __mmask16 isNaN = _mm512_cmp_ps_mask(pos, pos, _CMP_UNORD_Q);
        // The breaks below p: one by one for a few (independent compares, a short
        // chain of adds), else by halving (the first half needs no permute).
        __m512i s;
        if (t.count <= kFewBreaks) {
            s = _mm512_setzero_si512();
            for (int j = 0; j < t.count; ++j)
                s = _mm512_mask_add_epi32(s, _mm512_cmp_ps_mask(_mm512_set1_ps(t.breaks[j]), p, _CMP_LT_OQ),
                                          s, _mm512_set1_epi32(1));
        } else {
            s = _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(middleBreak, p, _CMP_LT_OQ), _mm512_set1_epi32(16));
            for (int step = 8; step >= 1; step /= 2) {
                const __m512 probe = At(t.breaks, _mm512_add_epi32(s, _mm512_set1_epi32(step - 1)));
                s = _mm512_mask_add_epi32(s, _mm512_cmp_ps_mask(probe, p, _CMP_LT_OQ), s,
                                          _mm512_set1_epi32(step));
            }
        }
        const __mmask16 exact = _mm512_cmp_ps_mask(At(t.breaks, s), p, _CMP_EQ_OQ);
        __m512 u = _mm512_mul_ps(_mm512_sub_ps(p, At(t.x0, s)), At(t.invSpan, s));
        if constexpr (blend == GRAD_TCB) {
            // The ease region's row: int(u >= aLimit) + int(u >= bLimit).
            const __mmask16 overA = _mm512_cmp_ps_mask(u, At(t.aLimit, s), _CMP_GE_OQ);
            const __mmask16 overB = _mm512_cmp_ps_mask(u, At(t.bLimit, s), _CMP_GE_OQ);
            const __mmask16 row2 = _kand_mask16(overA, overB), row1 = _kxor_mask16(overA, overB);
            // Every stretch's rows start with the same c, m, n: (0, 0, 1), (0, 1, 0)
            // and (1, 0, 1); only the cubic's coefficients are the stretch's own.
            __m512 q[7];
            q[0] = _mm512_maskz_mov_ps(row2, one);
            q[1] = _mm512_maskz_mov_ps(row1, one);
            q[2] = _mm512_maskz_mov_ps(_knot_mask16(row1), one);
            for (int j = 3; j < 7; ++j) {
                q[j] = At(t.poly[0][j], s);
                q[j] = _mm512_mask_mov_ps(q[j], row1, At(t.poly[1][j], s));
                q[j] = _mm512_mask_mov_ps(q[j], row2, At(t.poly[2][j], s));
            }
            const __m512 d = _mm512_sub_ps(u, q[0]);
            const __m512 e = _mm512_mul_ps(d, _mm512_add_ps(q[1], _mm512_mul_ps(q[2], d)));
            const __m512 v = _mm512_add_ps(
                q[3],
                _mm512_mul_ps(
                    e, _mm512_add_ps(q[4], _mm512_mul_ps(e, _mm512_add_ps(q[5], _mm512_mul_ps(e, q[6]))))));
            u = _mm512_min_ps(_mm512_max_ps(v, zero), one);
            const __mmask16 outside = _mm512_cmp_ps_mask(At(t.inside, s), zero, _CMP_EQ_OQ);
            unsigned lanes = _cvtmask16_u32(_kandn_mask16(_kor_mask16(exact, isNaN), outside));
            while (lanes != 0) {
                redo.push_back(k + __builtin_ctz(lanes));
                lanes &= lanes - 1;
            }
        }
        __m512 r = _mm512_add_ps(At(t.c0[0], s), _mm512_mul_ps(At(t.dc[0], s), u));
        __m512 g = _mm512_add_ps(At(t.c0[1], s), _mm512_mul_ps(At(t.dc[1], s), u));
        __m512 b = _mm512_add_ps(At(t.c0[2], s), _mm512_mul_ps(At(t.dc[2], s), u));
        r = _mm512_mask_mov_ps(r, exact, At(t.exact[0], s));
        g = _mm512_mask_mov_ps(g, exact, At(t.exact[1], s));
        b = _mm512_mask_mov_ps(b, exact, At(t.exact[2], s));
        r = _mm512_mask_mov_ps(r, isNaN, nanR);
        g = _mm512_mask_mov_ps(g, isNaN, nanG);
        b = _mm512_mask_mov_ps(b, isNaN, nanB);
        StoreColours(out + 3 * k, r, g, b);
    }
};

// Whole groups of sixteen from the start, two groups a round (their chains
// overlap); answers how many were done.
template <GradMode blend, bool wide>
[[gnu::target("avx512f")]] int EvaluateSixteenAtOnce(const StretchLanes& t, Color keyless, const float* x,
                                                     float* out, int n, std::vector<int>& redo) {
    SixteenAtOnce<blend, wide> group(t, keyless, x, out, redo);
    int k = 0;
    for (; k + 32 <= n; k += 32) {
        group.At16(k);
        group.At16(k + 16);
    }
    if (k + 16 <= n) {
        group.At16(k);
        k += 16;
    }
    return k;
}
#endif
} // namespace

void GradCtl::GetValues(TimeValue t, const float* x, Color* out, int n) {
    int k = 0;
    // A stale table is built by the first single call; one that stays unready
    // (fewer than two keys) answers through the single call throughout.
    for (; k < n && !evalReady_; ++k) out[k] = GetValue(t, x[k]);
    if (k == n) return;
    if (mode == GRAD_KEYLESS) {
        for (; k < n; ++k) out[k] = keylessColor_;
        return;
    }
    // The perceptual modes share the single call's blend, position by position.
    if (IsPerceptualMode(mode)) {
        for (; k < n; ++k) out[k] = Lookup<GRAD_OKLAB>(x[k]);
        return;
    }
    // The blend of the mode: any other mode but keyless and TCB blends linearly.
    const GradMode blend = mode == GRAD_TCB ? GRAD_TCB : GRAD_LINEAR;
#if defined(__x86_64__)
    const bool avx512 = BatchMayUseAvx512();
    // Laying out the lanes costs about what the plain loop takes for a few
    // dozen positions: short arrays stay on the plain loop.
    if (avx512 && segs_.size() <= size_t(kLanes) && n - k >= kLaidOutFrom) {
        StretchLanes lanes{};
        const int m = int(breaks_.size());
        lanes.count = m;
        for (int i = 0; i < kLanes; ++i) lanes.breaks[i] = i < m ? breaks_[size_t(i)] : INFINITY;
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < 3; ++c) lanes.exact[c][i] = exact_[size_t(i)][c];
        for (size_t i = 0; i < segs_.size(); ++i) {
            const Segment& g = segs_[i];
            lanes.x0[i] = g.x0;
            lanes.invSpan[i] = g.invSpan;
            for (int c = 0; c < 3; ++c) {
                lanes.c0[c][i] = g.c0[c];
                lanes.dc[c][i] = g.dc[c];
            }
            lanes.inside[i] = g.inside ? 1.0f : 0.0f;
            lanes.aLimit[i] = g.aLimit;
            lanes.bLimit[i] = g.bLimit;
            for (int r = 0; r < 3; ++r)
                for (int j = 0; j < 7; ++j) lanes.poly[r][j][i] = g.poly[r][j];
        }
        std::vector<int> redo;
        const int start = k;
        float* colours = reinterpret_cast<float*>(out + k);
        const bool wide = segs_.size() > 16;
        using Evaluate = int (*)(const StretchLanes&, Color, const float*, float*, int, std::vector<int>&);
        const Evaluate evaluate =
            blend == GRAD_TCB
                ? (wide ? EvaluateSixteenAtOnce<GRAD_TCB, true> : EvaluateSixteenAtOnce<GRAD_TCB, false>)
                : (wide ? EvaluateSixteenAtOnce<GRAD_LINEAR, true>
                        : EvaluateSixteenAtOnce<GRAD_LINEAR, false>);
        k += evaluate(lanes, keylessColor_, x + k, colours, n - k, redo);
        for (int i : redo) out[start + i] = Lookup<GRAD_TCB>(x[start + i]);
    }
#endif
    if (blend == GRAD_TCB) {
        for (; k < n; ++k) out[k] = Lookup<GRAD_TCB>(x[k]);
    } else {
        for (; k < n; ++k) out[k] = Lookup<GRAD_LINEAR>(x[k]);
    }
}

// Flow curve: refreshing the knot caches, the tangent pass and evaluation.
//
// Evaluation runs per particle, so Update prepares everything it reads. Each
// segment's cubic is split at its middle into two pieces, each a power
// series in the distance from its own knot (coefficients formed in double):
// a knot's value comes out exactly, everything else within float rounding of
// the Bernstein form as written. A uniform grid over the knots' X gives each
// x its first candidate piece; one branch-free compare (a few, for knots
// bunched closer than the finest grid) then reaches x's piece, which always
// lies in the segment the textbook search finds (the first X_{i+1} >= x).
#include <algorithm>
#include <cmath>
#include <limits>
#include "AFC/AFCCtl.h"
#include "host/ParamBlock2.h"

namespace {
// Handles as written by the tangent pass always lie in the XY plane.
inline Point3 Flat(Point3 p) {
    return Point3(p.x, p.y, 0.0f);
}

// Switches a knot's block notifications off while the pass writes its
// handles, so the writes raise neither the knot constraint nor another pass.
class SilentBlock {
public:
    explicit SilentBlock(IParamBlock2* pb) : pb_(pb), was_(pb ? pb->NotificationsEnabled() : FALSE) {
        if (pb_) pb_->EnableNotifications(FALSE);
    }
    ~SilentBlock() {
        if (pb_) pb_->EnableNotifications(was_);
    }
    SilentBlock(const SilentBlock&) = delete;
    SilentBlock& operator=(const SilentBlock&) = delete;

private:
    IParamBlock2* pb_;
    BOOL was_;
};
} // namespace

void AFCCtl::Update(int t, Interval& valid) {
    Refresh(t, valid, false);
}

void AFCCtl::UpdateClamped(int t, Interval& valid) {
    Refresh(t, valid, true);
}

void AFCCtl::Refresh(int t, Interval& valid, bool clampToLimits) {
    if (!ivalid.InInterval(t)) {
        evalReady_ = false;
        ivalid = FOREVER;
        bool complete = true;
        for (int i = 0; i < numKnots; ++i) {
            AFCKnot* k = knots[i];
            if (!k) {
                complete = false;
                continue;
            }
            Interval v;
            k->Update(t, v);
            ivalid &= v;
            if (!clampToLimits) continue;
            if (i == 0)
                k->x = xmin;
            else if (i == numKnots - 1)
                k->x = xmax;
            else {
                const float prevX = knots[i - 1] ? knots[i - 1]->x : k->x;
                if (k->x < prevX + AFC_KNOT_GAP) k->x = prevX + AFC_KNOT_GAP;
                if (k->x > xmax - AFC_KNOT_GAP) k->x = xmax - AFC_KNOT_GAP;
            }
            k->y = std::clamp(k->y, ymin, ymax);
        }
        curTime = t;
        if (complete) {
            CalcAFC();
            PrepareEvaluation();
        } else {
            // Only a scene still being read has empty slots; stay stale.
            ivalid.SetEmpty();
        }
        if (!clampToLimits) ViewsChanged(ViewChange::Shape);
    }
    valid = ivalid;
    curTime = t;
}

// --- Tangent pass ---------------------------------------------------------

void AFCCtl::CalcAFC() {
    const int n = numKnots;
    for (int i = 0; i < n; ++i)
        if (!knots[i]) return;
    const float weight = 1.0f / float(n - 1);
    for (int i = 0; i <= n - 2; ++i) knots[i]->weight = weight;

    auto P = [&](int i) { return Point3(knots[i]->x, knots[i]->y, 0.0f); };
    auto w = [&](int i) { return knots[i]->weight; };
    auto type = [&](int i) { return knots[i]->type; };
    const int t = curTime;

    // Straight handles toward a neighbour.
    auto cOut = [&](int i) { return (P(i) * 2.0f + P(i + 1)) / 3.0f - P(i); };
    auto cIn = [&](int i) { return (P(i - 1) - P(i)) / 3.0f; };
    // Out handle toward a smooth stretch.
    auto ruleF = [&](int i) {
        if (i == n - 2 || type(i + 1) == Corner) return (P(i + 1) - P(i)) / 3.0f;
        const float a = w(i) / (w(i) + w(i + 1));
        const Point3 d1 = P(i + 1) - P(i);
        const Point3 d2 = P(i + 2) - P(i + 1);
        return (d1 * (1.0f + a) / w(i) - d2 * a / w(i + 1)) * w(i) / 3.0f;
    };
    // In handle from a smooth stretch.
    auto ruleB = [&](int i) {
        if (i == 1 || type(i - 1) == Corner) return (P(i - 1) - P(i)) / 3.0f;
        const float a = w(i - 2) / (w(i - 1) + w(i - 2));
        const Point3 d1 = P(i) - P(i - 1);
        const Point3 d0 = P(i - 1) - P(i - 2);
        return (d1 * (2.0f - a) / w(i - 1) + d0 * (a - 1.0f) / w(i - 2)) * -w(i - 1) / 3.0f;
    };

    for (int i = 0; i < n; ++i) {
        AFCKnot* k = knots[i];
        const int kt = type(i);
        if (kt == Bezier) continue;
        Point3 in(0.0f, 0.0f, 0.0f), out(0.0f, 0.0f, 0.0f);
        if (kt == Smooth) {
            if (i == 0)
                out = ruleF(i);
            else if (i == n - 1)
                in = ruleB(i);
            else {
                const float a = w(i - 1) / (w(i - 1) + w(i));
                const Point3 T =
                    ((P(i + 1) - P(i)) * a / w(i) + (P(i) - P(i - 1)) * (1.0f - a) / w(i - 1)) / 3.0f;
                in = -T * w(i - 1);
                out = T * w(i);
            }
        } else {
            if (i > 0) {
                switch (type(i - 1)) {
                case Smooth:
                    in = i == 1 ? cIn(i) : ruleB(i);
                    break;
                case Bezier:
                    in = (knots[i - 1]->GetOutVec(t) - P(i)) / 2.0f;
                    break;
                default:
                    in = cIn(i);
                    break;
                }
            }
            if (i < n - 1) {
                switch (type(i + 1)) {
                case Smooth:
                    out = i == n - 2 ? cOut(i) : ruleF(i);
                    break;
                case Bezier:
                    out = (knots[i + 1]->GetInVec(t) - P(i)) / 2.0f;
                    break;
                default:
                    out = cOut(i);
                    break;
                }
            }
        }
        SilentBlock silent(k->pblock);
        k->SetInVec(t, Flat(in));
        k->SetOutVec(t, Flat(out));
    }
}

// --- Evaluation -----------------------------------------------------------

namespace {
// Grid cell of x. Monotonic in x (each float step rounds monotonically), which
// is what makes the per-cell bounds below hold for every x of the cell; NaN
// lands in cell 0.
inline int CellOf(float x, float firstX, float scale, float lastCell) {
    float f = (x - firstX) * scale;
    f = f > 0.0f ? f : 0.0f;
    f = f < lastCell ? f : lastCell;
    return int(f);
}
// v as a float; `ok` drops to false when v has no finite float.
inline float ToFloat(double v, bool& ok) {
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) {
        ok = false;
        return 0.0f;
    }
    return float(v);
}
} // namespace

namespace {
// Fills cells[0 .. count) (when given) for the piece ends `ends`; answers the
// most steps any x takes from its cell's first piece. cells[c]: the first
// piece whose end falls in cell c or later, a lower bound for every x of the
// cell; the next cell's first entry is an upper bound, so their difference
// bounds the steps.
int FillGrid(const float* ends, int lastPiece, float firstX, float scale, float lastCell, int count,
             std::uint8_t* cells) {
    int i = 0, prev = 0, steps = 0;
    for (int c = 0; c < count; ++c) {
        while (i < lastPiece && CellOf(ends[i], firstX, scale, lastCell) < c) ++i;
        if (cells) cells[c] = std::uint8_t(i);
        steps = std::max(steps, i - prev);
        prev = i;
    }
    return std::max(steps, lastPiece - prev);
}

// Whole pieces (32 bytes) that `bytes` take.
std::size_t PiecesFor(std::size_t bytes) {
    return (bytes + sizeof(AFCEvalPiece) - 1) / sizeof(AFCEvalPiece);
}
} // namespace

void AFCCtl::PrepareEvaluation() {
    AFCEvalTable& e = eval_;
    const int n = numKnots;
    const int t = curTime;
    const int lastSegment = n - 2;
    const float inf = std::numeric_limits<float>::infinity();
    e.firstX = knots[0]->x;
    e.firstY = knots[0]->y;
    e.lastX = knots[n - 1]->x;
    e.lastY = knots[n - 1]->y;
    e.numSegments = n - 1;

    // Built here first, then copied into a block sized to the curve.
    AFCEvalPiece pieces[AFCEvalTable::kMaxPieces];
    AFCEvalSegment segments[AFC_MAX_KNOTS - 1];
    float segmentEnds[AFC_MAX_KNOTS - 1];
    float ends[AFCEvalTable::kMaxPieces];
    bool finite = std::isfinite(e.firstX) && std::isfinite(e.lastX);
    float reach = -inf, pieceReach = -inf;
    for (int i = 0; i <= lastSegment; ++i) {
        AFCKnot* a = knots[i];
        AFCKnot* b = knots[i + 1];
        AFCEvalSegment& s = segments[i];
        s.x0 = a->x;
        s.width = b->x - a->x;
        // Only x == X_0 can select an empty first segment: u = 0 gives Y_0.
        if (s.width == 0.0f) s.width = 1.0f;
        s.y0 = a->y;
        s.out = a->GetOutVec(t).y;
        s.in = b->GetInVec(t).y;
        s.y1 = b->y;
        // With X out of order (animation can do that) the first X_{i+1} >= x
        // is still the first running maximum >= x.
        reach = std::max(reach, b->x);
        segmentEnds[i] = reach;

        // The cubic in u as a power series, in double: Y_i + p1 u + p2 u^2 + p3 u^3.
        const double w = double(b->x) - double(a->x);
        const double p1 = 3.0 * (double(s.out) - s.y0),
                     p2 = 3.0 * (double(s.y0) - 2.0 * double(s.out) + s.in),
                     p3 = double(s.y1) - s.y0 + 3.0 * (double(s.out) - s.in);
        const double inv = w > 0.0 ? 1.0 / w : 0.0;
        // Left half around X_i (u = d/w), right half around X_{i+1} (u = 1 + d/w).
        const float middle = float((double(a->x) + double(b->x)) * 0.5);
        pieceReach = std::max(pieceReach, middle);
        ends[2 * i] = pieceReach;
        pieces[2 * i] = {a->x,
                         s.y0,
                         ToFloat(p1 * inv, finite),
                         ToFloat(p2 * inv * inv, finite),
                         ToFloat(p3 * inv * inv * inv, finite),
                         pieceReach};
        pieceReach = std::max(pieceReach, b->x);
        ends[2 * i + 1] = pieceReach;
        pieces[2 * i + 1] = {b->x,
                             s.y1,
                             ToFloat((p1 + 2.0 * p2 + 3.0 * p3) * inv, finite),
                             ToFloat((p2 + 3.0 * p3) * inv * inv, finite),
                             ToFloat(p3 * inv * inv * inv, finite),
                             pieceReach};
        finite = finite && std::isfinite(a->x) && std::isfinite(b->x) && std::isfinite(s.y0) &&
                 std::isfinite(s.y1);
    }
    // The last segment takes whatever is left, as the textbook search does.
    segmentEnds[lastSegment] = inf;
    const int lastPiece = 2 * lastSegment + 1;
    ends[lastPiece] = pieces[lastPiece].end = inf;
    e.usePieces = finite;

    // The coarsest grid, from four cells a piece on, that leaves one step
    // (the finest allowed when none does).
    const float span = e.lastX - e.firstX;
    int cells = 16;
    while (cells < 8 * (n - 1) && cells < AFCEvalTable::kMaxCells) cells *= 2;
    for (;;) {
        const float scale = float(cells) / span;
        e.cellScale = span > 0.0f && std::isfinite(scale) ? scale : 0.0f;
        e.lastCell = float(cells - 1);
        e.steps = FillGrid(ends, lastPiece, e.firstX, e.cellScale, e.lastCell, cells, nullptr);
        if (e.steps <= 1 || cells >= AFCEvalTable::kMaxCells) break;
        cells *= 2;
    }
    e.oneStep = e.usePieces && e.steps <= 1;

    // One block: the pieces, the cells (and three bytes a four-byte read of
    // the last one may touch), the segments where the pieces are not used.
    const std::size_t numPieces = std::size_t(lastPiece + 1), numSegments = std::size_t(n - 1);
    const std::size_t cellPieces = PiecesFor(std::size_t(cells) + 3);
    const std::size_t segmentPieces =
        finite ? 0 : PiecesFor(numSegments * (sizeof(AFCEvalSegment) + sizeof(float)));
    const std::size_t size = numPieces + cellPieces + segmentPieces;
    // A new block when this one is too small, or much larger than needed.
    if (size > e.blockSize || 2 * size < e.blockSize) {
        e.block.reset(new AFCEvalPiece[size]);
        e.blockSize = size;
    }
    AFCEvalPiece* block = e.block.get();
    e.pieces = block;
    std::copy(pieces, pieces + numPieces, e.pieces);
    e.cells = reinterpret_cast<std::uint8_t*>(block + numPieces);
    FillGrid(ends, lastPiece, e.firstX, e.cellScale, e.lastCell, cells, e.cells);
    std::fill(e.cells + cells, e.cells + cells + 3, std::uint8_t(0));
    if (finite) {
        e.segments = nullptr;
        e.segmentEnds = nullptr;
    } else {
        e.segments = reinterpret_cast<AFCEvalSegment*>(block + numPieces + cellPieces);
        e.segmentEnds = reinterpret_cast<float*>(e.segments + numSegments);
        std::copy(segments, segments + numSegments, e.segments);
        std::copy(segmentEnds, segmentEnds + numSegments, e.segmentEnds);
    }
    evalReady_ = true;
}

float AFCCtl::EvaluateManySteps(const AFCEvalTable& e, float x) {
    if (!e.usePieces) return EvaluateSegments(e, x);
    unsigned i = e.cells[CellIndex(e, x)];
    for (int k = 0; k < e.steps; ++k) i += unsigned(e.pieces[i].end < x);
    return PieceValue(e.pieces[i], x);
}

float AFCCtl::EvaluateSegments(const AFCEvalTable& e, float x) {
    int i = 0;
    while (i < e.numSegments - 1 && e.segmentEnds[i] < x) ++i;
    const AFCEvalSegment& s = e.segments[i];
    const float u = (x - s.x0) / s.width;
    const float v = 1.0f - u;
    return ((3.0f * u * s.out + v * s.y0) * v + 3.0f * u * u * s.in) * v + u * u * s.y1 * u;
}

// GetValue's refresh, out of line so that the inline per-particle path stays
// small.
float AFCCtl::RefreshAndEvaluate(int t, float x, bool clamp) {
    if (IsCurrent(t) && evalReady_) {
        curTime = t;
    } else {
        Interval valid;
        Update(t, valid);
        if (!evalReady_) return 0.0f;
    }
    const float y = EvaluatePrepared(eval_, x);
    return clamp ? ClampToRange(y, ymin, ymax) : y;
}

// The per-particle operations are inline for the clients' loops and are
// also exported as symbols, as they always were.
[[gnu::used]] float (AFCCtl::*const kExportedGetValue)(int, float) = &AFCCtl::GetValue;
[[gnu::used]] float (AFCCtl::*const kExportedGetValueNoClamp)(int, float) = &AFCCtl::GetValueNoClamp;

// Flow curve: refreshing the knot caches, the tangent pass and evaluation.
//
// Evaluation runs per particle, so Update prepares everything it reads: per
// segment the two end points, the two handle heights and the width, and a
// uniform grid over the knots' X that gives each x a first candidate
// segment. From there at most `steps` branch-free compares (a count fixed per
// curve, so the loop's own branch is always predicted) reach the segment the
// textbook search would find: the first i with X_{i+1} >= x. The cubic keeps
// the written operation order, so results equal the textbook evaluation bit
// for bit.
#include <algorithm>
#include <cmath>
#include <limits>
#include "AFC/AFCCtl.h"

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
        if (!clampToLimits) RepaintGraph();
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
} // namespace

void AFCCtl::PrepareEvaluation() {
    EvalTable& e = eval_;
    const int n = numKnots;
    const int t = curTime;
    const int last = n - 2; // last segment
    e.firstX = knots[0]->x;
    e.firstY = knots[0]->y;
    e.lastX = knots[n - 1]->x;
    e.lastY = knots[n - 1]->y;

    float reach = -std::numeric_limits<float>::infinity();
    for (int i = 0; i <= last; ++i) {
        AFCKnot* a = knots[i];
        AFCKnot* b = knots[i + 1];
        Segment& s = e.segments[i];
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
        e.ends[i] = reach;
    }
    // The last segment takes whatever is left, as the textbook search does.
    e.ends[last] = std::numeric_limits<float>::infinity();

    const float span = e.lastX - e.firstX;
    int cells = 16;
    while (cells < 4 * (n - 1) && cells < kMaxCells) cells *= 2;
    for (;;) {
        const float scale = float(cells) / span;
        e.cellScale = span > 0.0f && std::isfinite(scale) ? scale : 0.0f;
        e.lastCell = float(cells - 1);
        // cellFirst[c]: first segment whose end falls in cell c or later, a
        // lower bound for every x of the cell; the next cell's first entry is
        // an upper bound, so their difference bounds the steps.
        int i = 0, prev = 0, steps = 0;
        for (int c = 0; c < cells; ++c) {
            while (i < last && CellOf(e.ends[i], e.firstX, e.cellScale, e.lastCell) < c) ++i;
            e.cellFirst[c] = std::uint8_t(i);
            steps = std::max(steps, i - prev);
            prev = i;
        }
        e.steps = std::max(steps, last - prev);
        if (e.steps <= 2 || cells >= kMaxCells) break;
        cells *= 2;
    }
    evalReady_ = true;
}

float AFCCtl::Evaluate(float x) const {
    const EvalTable& e = eval_;
    if (x < e.firstX) return e.firstY;
    if (x > e.lastX) return e.lastY;
    int i = e.cellFirst[CellOf(x, e.firstX, e.cellScale, e.lastCell)];
    for (int k = 0; k < e.steps; ++k) i += e.ends[i] < x;
    const Segment& s = e.segments[i];
    const float u = (x - s.x0) / s.width;
    const float v = 1.0f - u;
    return ((3.0f * u * s.out + v * s.y0) * v + 3.0f * u * u * s.in) * v + u * u * s.y1 * u;
}

float AFCCtl::GetValueNoClamp(int t, float x) {
    if (enabled == 0) return 0.0f;
    if (!ivalid.InInterval(t)) {
        Interval valid;
        Update(t, valid);
        if (!evalReady_) return 0.0f;
    }
    curTime = t;
    return Evaluate(x);
}

float AFCCtl::GetValue(int t, float x) {
    if (enabled == 0) return 0.0f;
    if (!ivalid.InInterval(t)) {
        Interval valid;
        Update(t, valid);
        if (!evalReady_) return 0.0f;
    }
    curTime = t;
    const float y = Evaluate(x);
    if (y < ymin) return ymin;
    if (y > ymax) return ymax;
    return y;
}

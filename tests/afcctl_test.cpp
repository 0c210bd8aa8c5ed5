// The flow curve model: construction, knot operations, the tangent pass,
// the knot constraint, evaluation (against a textbook evaluation of the same
// curve), animation and the enabled mode's window messages.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>
#include "AFC/AFCCtl.h"
#include "AFC/CurveEditorView.h"
#include "AFC/CurveSwatchView.h"
#include "Controller/AFCControl.h"
#include "platform/Windows.h"

namespace {

// A client plug-in: holds the curve as its reference (so the curve goes with
// it) and records the notices the curve sends.
class Client : public ReferenceMaker {
public:
    explicit Client(AFCCtl* c) { MakeRefByID(FOREVER, 0, c); }
    ~Client() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? curve : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i == 0) curve = static_cast<AFCCtl*>(r);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    int Count(RefMessage m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    AFCCtl* curve = nullptr;
    std::vector<RefMessage> messages;
};

struct KnotSpec {
    float x, y;
    int type;
};

// A curve through the given points (the ends first, then the interior knots
// inserted at their places), enabled.
AFCCtl* MakeCurve(const std::vector<KnotSpec>& ks) {
    auto* c = new AFCCtl(ks.front().x, ks.back().x, ks.front().y, ks.back().y);
    for (size_t i = 1; i + 1 < ks.size(); ++i) c->AddKnot(ks[i].x, ks[i].y);
    for (size_t i = 0; i < ks.size(); ++i) c->SetKnotType(int(i), ks[i].type);
    c->SetMode(1);
    return c;
}

// Stores handles as they stand, past the knot constraint (as a file would).
void SetHandlesSilently(AFCKnot* k, Point3 in, Point3 out) {
    k->pblock->EnableNotifications(FALSE);
    k->pblock->SetValue(afcknot_invec, 0, in);
    k->pblock->SetValue(afcknot_outvec, 0, out);
    k->pblock->EnableNotifications(TRUE);
    k->ivalid.SetEmpty();
}

Point3 StoredIn(AFCCtl* c, int i, int t = 0) {
    return c->knots[i]->pblock->GetPoint3(afcknot_invec, t);
}
Point3 StoredOut(AFCCtl* c, int i, int t = 0) {
    return c->knots[i]->pblock->GetPoint3(afcknot_outvec, t);
}

void ExpectPoint(Point3 got, float x, float y, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-6f) << what;
    EXPECT_NEAR(got.y, y, 1e-6f) << what;
    EXPECT_EQ(got.z, 0.0f) << what;
}

// Evaluation as written: linear search for the first X_{i+1} >= x, then the
// cubic with the handles read back from the knots at t.
float Textbook(AFCCtl* c, int t, float x, bool clamp) {
    if (c->GetMode() == 0) return 0.0f;
    Interval valid;
    c->Update(t, valid);
    const int n = c->numKnots;
    auto X = [&](int i) { return c->knots[i]->x; };
    auto Y = [&](int i) { return c->knots[i]->y; };
    if (x < X(0)) return Y(0);
    if (x > X(n - 1)) return Y(n - 1);
    int i = 0;
    while (i < n - 2 && !(X(i + 1) >= x)) ++i;
    const float u = (x - X(i)) / (X(i + 1) - X(i));
    const float o = c->knots[i]->GetOutVec(t).y;
    const float in = c->knots[i + 1]->GetInVec(t).y;
    float y = ((3 * u * o + (1 - u) * Y(i)) * (1 - u) + 3 * u * u * in) * (1 - u) + u * u * Y(i + 1) * u;
    if (clamp) {
        if (y < c->ymin) y = c->ymin;
        if (y > c->ymax) y = c->ymax;
    }
    return y;
}

class ScopedAnimate {
public:
    ScopedAnimate() { AnimateOn(); }
    ~ScopedAnimate() { AnimateOff(); }
};

} // namespace

TEST(AFCCtlConstruction, DefaultCurveIsTheStraightDiagonal) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    ASSERT_EQ(c->numKnots, 2);
    EXPECT_EQ(c->NumRefs(), 2);
    EXPECT_EQ(c->GetKnotType(0), Corner);
    EXPECT_EQ(c->GetKnotType(1), Corner);
    EXPECT_EQ(c->name, "AFC");
    EXPECT_EQ(c->xRangeLo, 0);
    EXPECT_EQ(c->xRangeHi, 100);
    EXPECT_EQ(c->yRangeHi, 1.1f);
    EXPECT_EQ(c->xFormat, "%.2f");
    EXPECT_EQ(c->GetMode(), 0);
    EXPECT_FALSE(c->ivalid.InInterval(0));
    CStr cls;
    c->GetClassName(cls);
    EXPECT_EQ(cls, "AFC Control");
    EXPECT_EQ(c->SubAnimName(1), "Knot 1");

    // Disabled: 0 everywhere.
    EXPECT_EQ(c->GetValue(0, 0.5f), 0.0f);
    c->SetMode(1);
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.25f), 0.25f);
    // Two Corner knots: straight thirds.
    ExpectPoint(StoredOut(c, 0), 1.0f / 3, 1.0f / 3, "out 0");
    ExpectPoint(StoredIn(c, 1), -1.0f / 3, -1.0f / 3, "in 1");
}

TEST(AFCCtlConstruction, LimitsFollowTheBaseBox) {
    Client client(new AFCCtl(-2.0f, 3.0f, 4.0f, -1.0f, "Size"));
    AFCCtl* c = client.curve;
    EXPECT_EQ(c->xmin, -2.0f);
    EXPECT_EQ(c->xmax, 3.0f);
    EXPECT_EQ(c->ymin, -1.0f);
    EXPECT_EQ(c->ymax, 4.0f);
    EXPECT_EQ(c->name, "Size");
    EXPECT_EQ(c->GetKnotPoint(0).x, 0.0f); // caches fill at the first Update
    Interval valid;
    c->Update(0, valid);
    EXPECT_EQ(c->GetKnotPoint(0).x, -2.0f);
    EXPECT_EQ(c->GetKnotPoint(1).y, -1.0f);
}

TEST(AFCCtlEvaluation, EndsAndClamping) {
    // The middle knot pulls the curve above ymax between the knots.
    Client client(MakeCurve({{0.0f, 0.0f, Corner}, {0.5f, 0.98f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    EXPECT_EQ(c->GetValue(0, -0.5f), 0.0f);
    EXPECT_EQ(c->GetValue(0, 0.0f), 0.0f);
    EXPECT_EQ(c->GetValue(0, 1.5f), 1.0f);
    bool sawAbove = false;
    for (float x = 0.5f; x < 1.0f; x += 0.01f) {
        const float raw = c->GetValueNoClamp(0, x);
        if (raw > 1.0f) {
            sawAbove = true;
            EXPECT_EQ(c->GetValue(0, x), 1.0f);
        }
    }
    EXPECT_TRUE(sawAbove);
}

// NaN is no place on the curve: it answers the first knot's value, on the
// first call after a change (the refresh path) and on later ones alike.
TEST(AFCCtlEvaluation, NaNReadsAsTheFirstKnot) {
    Client client(MakeCurve({{0.0f, 0.3f, Corner}, {0.5f, 0.9f, Smooth}, {1.0f, 0.1f, Corner}}));
    AFCCtl* c = client.curve;
    const float nan = std::nanf("");
    for (int t : {0, 0, 160}) {
        EXPECT_EQ(c->GetValue(t, nan), 0.3f) << t;
        EXPECT_EQ(c->GetValueNoClamp(t, nan), 0.3f) << t;
    }
    c->Invalidate();
    EXPECT_EQ(c->GetValueNoClamp(0, nan), 0.3f);
}

// The written formula in double, on the same inputs: the truth both the
// textbook float evaluation and GetValue are held to.
double TextbookExact(AFCCtl* c, int t, float x) {
    const int n = c->numKnots;
    auto X = [&](int i) { return c->knots[i]->x; };
    if (x < X(0)) return c->knots[0]->y;
    if (x > X(n - 1)) return c->knots[n - 1]->y;
    int i = 0;
    while (i < n - 2 && !(X(i + 1) >= x)) ++i;
    const double u = (double(x) - X(i)) / (double(X(i + 1)) - X(i));
    const double o = c->knots[i]->GetOutVec(t).y, in = c->knots[i + 1]->GetInVec(t).y;
    const double y0 = c->knots[i]->y, y1 = c->knots[i + 1]->y;
    return (1 - u) * (1 - u) * (1 - u) * y0 + 3 * u * (1 - u) * (1 - u) * o + 3 * u * u * (1 - u) * in +
           u * u * u * y1;
}

TEST(AFCCtlEvaluation, MatchesTheWrittenFormulaWithinFloatRounding) {
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 60; ++round) {
        const int n = round < 3 ? 2 + round : 2 + int(rng() % 99);
        Client client(new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f));
        AFCCtl* c = client.curve;
        c->SetMode(1);
        std::vector<float> xs;
        for (int i = 0; i < n - 2; ++i) xs.push_back(0.002f + 0.996f * unit(rng));
        std::sort(xs.begin(), xs.end());
        for (float x : xs) c->AddKnot(x, unit(rng));
        for (int i = 0; i < c->numKnots; ++i) {
            const int type = int(rng() % 3);
            c->SetKnotType(i, type);
            if (type == Bezier)
                SetHandlesSilently(c->knots[i], Point3(-0.05f * unit(rng), unit(rng) - 0.5f, 0.0f),
                                   Point3(0.05f * unit(rng), unit(rng) - 0.5f, 0.0f));
        }
        const bool ordered = round % 4 != 3;
        if (!ordered) {
            // Knots out of order, as animation can leave them.
            AFCKnot* k = c->knots[c->numKnots / 2];
            k->pblock->EnableNotifications(FALSE);
            k->pblock->SetValue(afcknot_pos, 0, 0.1f * unit(rng));
            k->pblock->EnableNotifications(TRUE);
            k->ivalid.SetEmpty();
            c->Invalidate();
        }
        std::vector<float> probes = {-0.25f, 0.0f, 1.0f, 1.25f};
        for (int i = 0; i < 400; ++i) probes.push_back(unit(rng) * 1.2f - 0.1f);
        Interval valid;
        c->Update(0, valid);
        for (int i = 0; i < c->numKnots; ++i) {
            const float x = c->knots[i]->x;
            probes.push_back(x);
            probes.push_back(std::nextafter(x, 2.0f));
            probes.push_back(std::nextafter(x, -1.0f));
            // At a knot the curve passes through the knot's value exactly.
            if (ordered) {
                ASSERT_EQ(c->GetValueNoClamp(0, x), c->knots[i]->y) << "n=" << n << " knot " << i;
            }
        }
        for (float x : probes) {
            const double truth = TextbookExact(c, 0, x);
            const float raw = c->GetValueNoClamp(0, x);
            // The textbook float evaluation and ours sit within a few float
            // roundings of the exact value (handles stay within about 1.5).
            ASSERT_NEAR(Textbook(c, 0, x, false), truth, 1e-6) << "n=" << n << " x=" << x;
            ASSERT_NEAR(raw, truth, 1e-6) << "n=" << n << " x=" << x;
            const float clamped = raw < c->ymin ? c->ymin : (raw > c->ymax ? c->ymax : raw);
            ASSERT_EQ(c->GetValue(0, x), clamped) << "n=" << n << " x=" << x;
        }
    }
}

TEST(AFCCtlEvaluation, OtherDomainsAndCoincidingFirstKnots) {
    Client client(MakeCurve({{-2.0f, 4.0f, Smooth}, {-1.0f, 0.5f, Smooth}, {3.0f, -1.0f, Smooth}}));
    AFCCtl* c = client.curve;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> span(-2.5f, 3.5f);
    for (int i = 0; i < 500; ++i) {
        const float x = span(rng);
        ASSERT_NEAR(c->GetValueNoClamp(0, x), TextbookExact(c, 0, x), 1e-5) << x;
    }
    EXPECT_EQ(c->GetValue(0, -1.0f), 0.5f);
    // Knot 1 pushed onto knot 0 (only a file or a script can do that): x at
    // the shared X yields Y_0 rather than 0/0.
    AFCKnot* k = c->knots[1];
    k->pblock->EnableNotifications(FALSE);
    k->pblock->SetValue(afcknot_pos, 0, -2.0f);
    k->pblock->EnableNotifications(TRUE);
    k->ivalid.SetEmpty();
    c->Invalidate();
    EXPECT_EQ(c->GetValueNoClamp(0, -2.0f), 4.0f);
}

TEST(AFCCtlEvaluation, KnotsCloserThanFloatResolutionUseTheWrittenFormula) {
    // Segments of 1e-30 (only a file or a script can place knots so) have no
    // finite power series in float: the curve falls back to the Bernstein
    // form, bit for bit.
    Client client(
        MakeCurve({{0.0f, 0.0f, Corner}, {0.3f, 0.5f, Smooth}, {0.6f, 0.25f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    for (int i : {1, 2}) {
        AFCKnot* k = c->knots[i];
        k->pblock->EnableNotifications(FALSE);
        k->pblock->SetValue(afcknot_pos, 0, i * 1e-30f);
        k->pblock->EnableNotifications(TRUE);
        k->ivalid.SetEmpty();
    }
    c->Invalidate();
    for (float x : {0.0f, 5e-31f, 1e-30f, 1.5e-30f, 2e-30f, 0.3f, 0.9f, 1.0f})
        EXPECT_EQ(c->GetValueNoClamp(0, x), Textbook(c, 0, x, false)) << x;
}

// Handles written by the tangent pass, per combination of neighbour types.
struct TangentCase {
    const char* name;
    std::vector<KnotSpec> knots;
    int knot;
    Point3 in, out;
};

class AFCCtlTangents : public ::testing::TestWithParam<TangentCase> {};

TEST_P(AFCCtlTangents, HandlesAsTheRulesGive) {
    const TangentCase& tc = GetParam();
    Client client(MakeCurve(tc.knots));
    AFCCtl* c = client.curve;
    Interval valid;
    c->Update(0, valid);
    ExpectPoint(StoredIn(c, tc.knot), tc.in.x, tc.in.y, "in");
    ExpectPoint(StoredOut(c, tc.knot), tc.out.x, tc.out.y, "out");
    for (int i = 0; i < c->numKnots - 1; ++i) EXPECT_FLOAT_EQ(c->knots[i]->weight, 1.0f / (c->numKnots - 1));
}

const std::vector<KnotSpec> kSSS = {{0.0f, 0.0f, Smooth}, {0.5f, 1.0f, Smooth}, {1.0f, 0.0f, Smooth}};
// Corner at i = 1 between Smooth knots, and its mirror image at i = n-2.
const std::vector<KnotSpec> kCornerFirst = {{0.0f, 0.0f, Smooth},
                                            {0.25f, 0.5f, Corner},
                                            {0.5f, 1.0f, Smooth},
                                            {0.75f, 0.25f, Smooth},
                                            {1.0f, 0.5f, Smooth}};
const std::vector<KnotSpec> kCornerLast = {{0.0f, 0.5f, Smooth},
                                           {0.25f, 0.25f, Smooth},
                                           {0.5f, 1.0f, Smooth},
                                           {0.75f, 0.5f, Corner},
                                           {1.0f, 0.0f, Smooth}};
const std::vector<KnotSpec> kSmoothCorner = {
    {0.0f, 0.0f, Smooth}, {0.5f, 0.6f, Corner}, {1.0f, 0.3f, Smooth}};

INSTANTIATE_TEST_SUITE_P(
    Rules, AFCCtlTangents,
    ::testing::Values(
        // Interior Smooth: -(P2 - P0)/6 and +(P2 - P0)/6.
        TangentCase{"smooth interior", kSSS, 1, {-1.0f / 6, 0.0f, 0.0f}, {1.0f / 6, 0.0f, 0.0f}},
        // Rule F at the first knot: d1/2 - d2/6.
        TangentCase{"smooth first", kSSS, 0, {0, 0, 0}, {1.0f / 6, 2.0f / 3, 0.0f}},
        // Rule B at the last knot: -(d1/2 - d0/6).
        TangentCase{"smooth last", kSSS, 2, {-1.0f / 6, 2.0f / 3, 0.0f}, {0, 0, 0}},
        // Corner at i = 1: C_in, then rule F toward the smooth stretch.
        TangentCase{"corner at 1",
                    kCornerFirst,
                    1,
                    {-0.25f / 3, -0.5f / 3, 0.0f},
                    {0.125f - 0.25f / 6, 0.25f + 0.75f / 6, 0.0f}},
        // Corner at n-2: rule B from the smooth stretch, then C_out.
        TangentCase{"corner at n-2",
                    kCornerLast,
                    3,
                    {-(0.125f - 0.25f / 6), -(-0.25f - 0.75f / 6), 0.0f},
                    {0.25f / 3, -0.5f / 3, 0.0f}},
        // Smooth end knots next to a Corner: straight thirds.
        TangentCase{"smooth first before corner", kSmoothCorner, 0, {0, 0, 0}, {0.5f / 3, 0.6f / 3, 0.0f}},
        TangentCase{"smooth last after corner", kSmoothCorner, 2, {-0.5f / 3, 0.3f / 3, 0.0f}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<TangentCase>& info) {
        std::string s = info.param.name;
        for (char& ch : s)
            if (ch == ' ' || ch == '-') ch = '_';
        return s;
    });

TEST(AFCCtlTangentsBezier, CornersReachHalfwayToBezierHandlesAndBezierStaysPut) {
    Client client(MakeCurve({{0.0f, 0.0f, Corner},
                             {0.3f, 0.6f, Bezier},
                             {0.6f, 0.3f, Corner},
                             {0.8f, 0.9f, Bezier},
                             {1.0f, 0.5f, Smooth}}));
    AFCCtl* c = client.curve;
    SetHandlesSilently(c->knots[1], Point3(-0.1f, -0.05f, 0.0f), Point3(0.1f, 0.05f, 0.0f));
    SetHandlesSilently(c->knots[3], Point3(-0.05f, 0.02f, 0.0f), Point3(0.05f, -0.02f, 0.0f));
    c->Invalidate();
    Interval valid;
    c->Update(0, valid);
    ExpectPoint(StoredOut(c, 0), 0.1f, 0.275f, "corner 0 out");
    ExpectPoint(StoredIn(c, 2), -0.1f, 0.175f, "corner 2 in");
    ExpectPoint(StoredOut(c, 2), 0.075f, 0.31f, "corner 2 out");
    // Smooth last knot after a Bezier knot: the general rule B.
    ExpectPoint(StoredIn(c, 4), -(0.1f - 0.2f / 6), -(-0.2f - 0.6f / 6), "smooth 4 in");
    ExpectPoint(StoredIn(c, 1), -0.1f, -0.05f, "bezier 1 in");
    ExpectPoint(StoredOut(c, 3), 0.05f, -0.02f, "bezier 3 out");
}

TEST(AFCCtlTangents, ThePassRaisesNoNoticeAndLeavesTheCurveCurrent) {
    Client client(
        MakeCurve({{0.0f, 0.0f, Smooth}, {0.4f, 0.9f, Smooth}, {0.7f, 0.2f, Corner}, {1.0f, 1.0f, Smooth}}));
    AFCCtl* c = client.curve;
    client.messages.clear();
    Interval valid;
    c->Update(0, valid);
    EXPECT_TRUE(client.messages.empty());
    EXPECT_TRUE(c->ivalid.InInterval(0));
    EXPECT_TRUE(valid.InInterval(0));
}

TEST(AFCCtlKnots, AddKnot) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    client.messages.clear();
    EXPECT_EQ(c->AddKnot(0.5f, 0.2f), 1);
    EXPECT_EQ(c->GetKnotType(1), Smooth);
    EXPECT_EQ(c->knots[1]->GetX(0), 0.5f);
    EXPECT_EQ(c->knots[1]->GetY(0), 0.2f);
    EXPECT_EQ(client.Count(REFMSG_CHANGE), 1);
    EXPECT_EQ(client.Count(REFMSG_SUBANIM_STRUCTURE_CHANGED), 1);
    EXPECT_EQ(c->selection.GetSize(), 3);

    // Outside the end knots the new knot stays interior and keeps the gap.
    EXPECT_EQ(c->AddKnot(1.5f, 0.5f), 2);
    EXPECT_EQ(c->knots[2]->GetX(0), 1.0f - AFC_KNOT_GAP);
    EXPECT_EQ(c->knots[3]->GetX(0), 1.0f);
    EXPECT_EQ(c->AddKnot(-1.0f, 0.5f), 1);
    EXPECT_EQ(c->knots[1]->GetX(0), AFC_KNOT_GAP);
    // No room for the gap on both sides: halfway between the neighbours.
    EXPECT_EQ(c->AddKnot(0.0002f, 0.5f), 1);
    EXPECT_FLOAT_EQ(c->knots[1]->GetX(0), 0.0005f);

    while (c->numKnots < AFC_MAX_KNOTS) ASSERT_GT(c->AddKnot(0.3f + 0.001f * c->numKnots, 0.5f), 0);
    AFCKnot* before[AFC_MAX_KNOTS];
    std::copy(c->knots, c->knots + AFC_MAX_KNOTS, before);
    EXPECT_EQ(c->AddKnot(0.7f, 0.5f), -1);
    EXPECT_EQ(c->numKnots, AFC_MAX_KNOTS);
    EXPECT_TRUE(std::equal(before, before + AFC_MAX_KNOTS, c->knots));
}

TEST(AFCCtlKnots, AddKnotAtAPixel) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    c->EditorView().SetPlottingArea(RECT{20, 10, 220, 110});
    EXPECT_EQ(c->AddKnot(120, 85), 1);
    EXPECT_FLOAT_EQ(c->knots[1]->GetX(0), 0.5f);
    EXPECT_FLOAT_EQ(c->knots[1]->GetY(0), 0.25f);
    c->EditorView().SetPlottingArea(RECT{0, 0, 0, 0});
    EXPECT_EQ(c->AddKnot(5, 5), -1);
}

TEST(AFCCtlKnots, SetKnot) {
    Client client(
        MakeCurve({{0.0f, 0.0f, Corner}, {0.3f, 0.5f, Smooth}, {0.6f, 0.5f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    Interval valid;
    c->Update(0, valid);
    EXPECT_EQ(c->SetKnot(0, -1, 0.5f, 0.5f, 0), 0);
    EXPECT_EQ(c->SetKnot(0, 4, 0.5f, 0.5f, 0), 0);

    EXPECT_EQ(c->SetKnot(0, 1, 0.9f, 0.4f, 0), 1);
    EXPECT_EQ(c->knots[1]->GetX(0), 0.6f - AFC_KNOT_GAP);
    EXPECT_EQ(c->knots[1]->GetY(0), 0.4f);
    c->Update(0, valid);
    EXPECT_EQ(c->SetKnot(0, 2, 0.1f, 2.0f, 1), 1);
    EXPECT_FLOAT_EQ(c->knots[2]->GetX(0), 0.7f);
    EXPECT_EQ(c->knots[2]->GetY(0), 1.0f); // clamped to ymax
    // End knots keep their X.
    EXPECT_EQ(c->SetKnot(0, 3, 0.5f, 0.7f, 0), 1);
    EXPECT_EQ(c->knots[3]->GetX(0), 1.0f);
    EXPECT_EQ(c->knots[3]->GetY(0), 0.7f);
}

TEST(AFCCtlKnots, DeleteKnotSelectedAndAll) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    for (float x : {0.2f, 0.4f, 0.6f}) c->AddKnot(x, 0.5f);
    ASSERT_EQ(c->numKnots, 5);
    AFCKnot* first = c->knots[0];
    AFCKnot* k2 = c->knots[2];
    AFCKnot* k3 = c->knots[3];
    AFCKnot* last = c->knots[4];

    c->DeleteKnot(0);
    c->DeleteKnot(4);
    c->DeleteKnot(7);
    EXPECT_EQ(c->numKnots, 5);

    c->selection.Set(3);
    c->DeleteKnot(1);
    ASSERT_EQ(c->numKnots, 4);
    EXPECT_EQ(c->knots[1], k2);
    EXPECT_EQ(c->selection.GetSize(), 4);
    EXPECT_TRUE(c->selection[2]); // the selected knot moved down with its bit
    EXPECT_EQ(c->NumRefs(), 4);

    c->selection.ClearAll();
    c->selection.Set(0);
    c->selection.Set(3);
    c->DeleteSelected(); // only end knots selected: nothing
    EXPECT_EQ(c->numKnots, 4);
    c->selection.Set(2);
    c->DeleteSelected();
    ASSERT_EQ(c->numKnots, 3);
    EXPECT_EQ(c->knots[1], k2);
    EXPECT_TRUE(c->selection[0]);
    EXPECT_TRUE(c->selection[2]);
    (void)k3;

    c->AddKnot(0.8f, 0.1f);
    c->AddKnot(0.9f, 0.1f);
    ASSERT_EQ(c->numKnots, 5);
    c->DeleteAll();
    ASSERT_EQ(c->numKnots, 2);
    EXPECT_EQ(c->knots[0], first);
    EXPECT_EQ(c->knots[1], last);
}

TEST(AFCCtlKnots, ResetReturnsToTheBaseBoxAndResetsTheController) {
    Client client(new AFCCtl(0.0f, 1.0f, 0.2f, 0.8f));
    AFCCtl* c = client.curve;
    c->SetController();
    c->controller->mode = AFCMODE_VELOCITY;
    c->controller->velMax = 5.0f;
    c->AddKnot(0.5f, 0.9f);
    c->SetKnotType(0, Smooth);
    c->SetMode(1);
    client.messages.clear();
    c->Reset();
    ASSERT_EQ(c->numKnots, 2);
    EXPECT_EQ(c->GetKnotType(0), Corner);
    EXPECT_EQ(c->knots[1]->GetY(0), 0.8f);
    EXPECT_EQ(c->GetReference(2), c->controller);
    EXPECT_EQ(c->controller->mode, AFCMODE_AGE);
    EXPECT_EQ(c->controller->velMax, 20.0f);
    EXPECT_EQ(c->controller->enabled, 1);
    EXPECT_GE(client.Count(REFMSG_CHANGE), 1);
    EXPECT_EQ(client.Count(REFMSG_SUBANIM_STRUCTURE_CHANGED), 1);
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
}

TEST(AFCCtlController, AttachMapAndFollowTheKnotCount) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    EXPECT_EQ(c->GetControllerValue(0, 0.3f, nullptr, 0, Point3(40, 0, 0), 50.0f, Point3(0, 0, 0)), 0.3f);
    c->SetMode(1);
    client.messages.clear();
    c->SetController();
    ASSERT_NE(c->controller, nullptr);
    EXPECT_EQ(c->hasController, 1);
    EXPECT_EQ(client.Count(REFMSG_CONTROLLER_ADDED), 1);
    EXPECT_EQ(c->controller->enabled, 1);
    EXPECT_EQ(c->NumRefs(), 3);
    EXPECT_EQ(c->GetReference(2), c->controller);
    AFCControl* ctl = c->controller;
    c->SetController(); // one controller per curve
    EXPECT_EQ(c->controller, ctl);

    c->controller->mode = AFCMODE_VELOCITY;
    EXPECT_FLOAT_EQ(c->GetControllerValue(0, 0.3f, nullptr, 0, Point3(40, 0, 0), 50.0f, Point3(0, 0, 0)),
                    2.0f);

    c->AddKnot(0.5f, 0.5f);
    EXPECT_EQ(c->GetReference(3), ctl);
    c->DeleteKnot(1);
    EXPECT_EQ(c->GetReference(2), ctl);
    c->SetMode(0);
    EXPECT_EQ(ctl->enabled, 0);
}

// Changes that come through a knot's block (the track view) are constrained.
TEST(AFCCtlConstraint, PositionStaysBetweenTheNeighbours) {
    Client client(MakeCurve({{0.0f, 0.0f, Corner}, {0.4f, 0.5f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    Interval valid;
    c->Update(0, valid);
    IParamBlock2* pb = c->knots[1]->pblock;
    pb->SetValue(afcknot_pos, 0, 1.2f);
    EXPECT_EQ(c->knots[1]->GetX(0), 1.0f);
    pb->SetValue(afcknot_pos, 0, -0.5f);
    EXPECT_EQ(c->knots[1]->GetX(0), 0.0f);
    EXPECT_FALSE(c->ivalid.InInterval(0));

    c->knots[0]->pblock->SetValue(afcknot_pos, 0, 0.3f);
    EXPECT_EQ(c->knots[0]->GetX(0), 0.0f);
    c->knots[2]->pblock->SetValue(afcknot_pos, 0, 0.7f);
    EXPECT_EQ(c->knots[2]->GetX(0), 1.0f);

    // A Bezier knot keeps its handles inside the neighbours.
    pb->SetValue(afcknot_pos, 0, 0.4f);
    c->SetKnotType(1, Bezier);
    SetHandlesSilently(c->knots[1], Point3(-0.1f, 0.0f, 0.0f), Point3(0.2f, 0.0f, 0.0f));
    pb->SetValue(afcknot_pos, 0, 0.95f);
    EXPECT_FLOAT_EQ(c->knots[1]->GetX(0), 0.8f);
    pb->SetValue(afcknot_pos, 0, 0.02f);
    EXPECT_FLOAT_EQ(c->knots[1]->GetX(0), 0.1f);
}

TEST(AFCCtlConstraint, ValueStaysInTheUnitSquare) {
    Client client(MakeCurve({{0.0f, 0.0f, Corner}, {0.4f, 0.5f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    IParamBlock2* pb = c->knots[1]->pblock;
    pb->SetValue(afcknot_value, 0, 1.5f);
    EXPECT_EQ(c->knots[1]->GetY(0), 1.0f);
    pb->SetValue(afcknot_value, 0, -0.2f);
    EXPECT_EQ(c->knots[1]->GetY(0), 0.0f);
    c->knots[2]->pblock->SetValue(afcknot_value, 0, 3.0f);
    EXPECT_EQ(c->knots[2]->GetY(0), 1.0f);

    c->SetKnotType(1, Bezier);
    SetHandlesSilently(c->knots[1], Point3(-0.1f, 0.1f, 0.0f), Point3(0.1f, -0.1f, 0.0f));
    pb->SetValue(afcknot_value, 0, 0.95f);
    EXPECT_FLOAT_EQ(c->knots[1]->GetY(0), 0.9f);
    pb->SetValue(afcknot_value, 0, 0.05f);
    EXPECT_FLOAT_EQ(c->knots[1]->GetY(0), 0.1f);
}

TEST(AFCCtlConstraint, BezierHandlesAreMirrored) {
    Client client(MakeCurve({{0.0f, 0.0f, Corner}, {0.5f, 0.8f, Bezier}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    Interval valid;
    c->Update(0, valid);
    IParamBlock2* pb = c->knots[1]->pblock;
    // The in handle leads; its mirror would leave the square, so both shrink.
    pb->SetValue(afcknot_invec, 0, Point3(-0.3f, -0.4f, 0.0f));
    ExpectPoint(StoredIn(c, 1), -0.3f, -0.2f, "in");
    ExpectPoint(StoredOut(c, 1), 0.3f, 0.2f, "out");
    // An out handle pointing back gets the least width; its height is cut at the top.
    pb->SetValue(afcknot_outvec, 0, Point3(-0.05f, 0.5f, 0.0f));
    ExpectPoint(StoredOut(c, 1), 0.01f, 0.2f, "out");
    ExpectPoint(StoredIn(c, 1), -0.01f, -0.2f, "in");
    // Width never beyond the nearer neighbour.
    pb->SetValue(afcknot_outvec, 0, Point3(0.9f, 0.0f, 0.0f));
    ExpectPoint(StoredOut(c, 1), 0.5f, 0.0f, "out");
    ExpectPoint(StoredIn(c, 1), -0.5f, 0.0f, "in");
}

TEST(AFCCtlAnimation, AnimatedKnotNarrowsTheValidity) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    c->SetMode(1);
    {
        ScopedAnimate animate;
        c->knots[1]->SetY(160, 0.5f);
    }
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
    EXPECT_TRUE(c->ivalid.InInterval(0));
    EXPECT_FALSE(c->ivalid.InInterval(160));
    EXPECT_FLOAT_EQ(c->GetValue(160, 0.5f), 0.25f);
    EXPECT_EQ(c->curTime, 160);
    EXPECT_FLOAT_EQ(c->GetValue(80, 0.5f), 0.375f);
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
    // Handles follow the time.
    c->GetValue(160, 0.0f);
    ExpectPoint(c->GetInVec(1), 1.0f - 1.0f / 3, 0.5f - 0.5f / 3, "in at 160");
}

TEST(AFCCtlClampedRefresh, CachesStayInsideTheLimits) {
    Client client(MakeCurve({{0.0f, 0.0f, Corner}, {0.4f, 0.5f, Smooth}, {1.0f, 1.0f, Corner}}));
    AFCCtl* c = client.curve;
    // Values beyond the limits, as a drag can leave them for a moment.
    AFCKnot* k = c->knots[1];
    k->pblock->EnableNotifications(FALSE);
    k->pblock->SetValue(afcknot_pos, 0, 1.4f);
    k->pblock->SetValue(afcknot_value, 0, 1.7f);
    k->pblock->EnableNotifications(TRUE);
    k->ivalid.SetEmpty();
    c->Invalidate();
    Interval valid;
    c->UpdateClamped(0, valid);
    EXPECT_EQ(c->GetKnotPoint(1).x, 1.0f - AFC_KNOT_GAP);
    EXPECT_EQ(c->GetKnotPoint(1).y, 1.0f);
    EXPECT_EQ(k->GetX(0), 1.4f); // the block keeps its value
}

namespace {
std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> gPrivateMessages;
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m >= WM_USER) gPrivateMessages.emplace_back(w, m, wp, lp);
    return DefWindowProcA(w, m, wp, lp);
}
} // namespace

TEST(AFCCtlMode, TellsTheSwatchParentAndClosesTheEditorOnDisable) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "AfcCtlTestWindow";
    RegisterClassA(&wc);
    HWND panel = CreateWindowA("AfcCtlTestWindow", "panel", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND swatch = CreateWindowA("AfcCtlTestWindow", "swatch", WS_CHILD, 5, 5, 48, 13, panel,
                                reinterpret_cast<HMENU>(std::intptr_t(1234)), nullptr, nullptr);
    HWND editor = CreateWindowA("AfcCtlTestWindow", "editor", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(IsWindow(swatch));
    {
        Client client(new AFCCtl());
        AFCCtl* c = client.curve;
        c->SetMode(1); // no swatch yet: nothing to tell
        EXPECT_TRUE(gPrivateMessages.empty());
        c->SwatchView().hSwatch = swatch;
        c->EditorView().hEditor = editor;
        c->SetMode(2);
        ASSERT_EQ(gPrivateMessages.size(), 1u);
        EXPECT_EQ(gPrivateMessages[0], std::make_tuple(panel, WM_AFC_MODECHANGED, WPARAM(1234), LPARAM(2)));
        EXPECT_TRUE(IsWindow(editor));
        c->SetMode(0);
        EXPECT_EQ(gPrivateMessages.size(), 2u);
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(c->Editor()->Window(), nullptr);
        c->Swatch()->hSwatch = nullptr;
    }
    DestroyWindow(panel);
    gPrivateMessages.clear();
}

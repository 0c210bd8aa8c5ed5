/*
 * These tests cover a keyed colour gradient that maps a position to a Color in keyless, linear or
 * TCB mode. Keys are edited first, then Update(t) rebuilds the key caches and the prepared table,
 * and GetValue reads that table; any edit empties ivalid until the next Update. Client holds the
 * gradient through a reference and logs every notice it sends. ValueByRule is a plain scan of the
 * key caches, used as the oracle for the prepared table. Further tests cover key insertion and
 * deletion with the selection, reset, the attached controller, cloning, the time-change callback,
 * host queries and window repaints.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradSwatchView.h"
#include "Library.h"
#include "platform/Window.h"
#include "TestSupport.h"

namespace {
const Color kWhite(1.0f, 1.0f, 1.0f), kBlack(0.0f, 0.0f, 0.0f);
const Color kRed(1.0f, 0.0f, 0.0f), kGreen(0.0f, 1.0f, 0.0f), kBlue(0.0f, 0.0f, 1.0f);

void ExpectColorNear(const Color& c, const Color& e, float tol = 1e-6f) {
    EXPECT_NEAR(c.r, e.r, tol);
    EXPECT_NEAR(c.g, e.g, tol);
    EXPECT_NEAR(c.b, e.b, tol);
}

bool Finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

// Holds a gradient the way a client does and records the notices it hears.
class Client : public ReferenceTarget {
public:
    // MakeRefByID comes back through SetReference, which is what fills grad. The destructor drops
    // the reference when the Client leaves scope.
    explicit Client(GradCtl* g) { MakeRefByID(FOREVER, 0, g); }
    ~Client() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return grad; }
    void SetReference(int, RefTargetHandle r) override { grad = static_cast<GradCtl*>(r); }
    // Every notice is logged and answered with success, so Count can tally notices of each kind
    // after an edit.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    int Count(RefMessage m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    GradCtl* operator->() { return grad; }
    GradCtl* grad = nullptr;
    std::vector<RefMessage> messages;
};

// The evaluation rules written out as a plain scan of the key caches: the
// oracle that the prepared table must match.
float EaseByRule(float u, float a, float b) {
    // When the two eases sum above 1 they are scaled down to sum to 1, and k keeps the curve's end
    // at 1. With a = 0.2 and b = 0: k = 1 / 1.8; u = 0.1 gives (k / 0.2) · 0.01 ≈ 0.0278, and u =
    // 0.6 gives k · (1.2 − 0.2) ≈ 0.556.
    float s = a + b;
    if (u == 0.0f || u == 1.0f || s == 0.0f) return u;
    if (s > 1.0f) a = a / s, b = b / s;
    float k = 1.0f / (2.0f - a - b);
    if (u < a) return (k / a) * u * u;
    if (u < 1.0f - b) return k * (2.0f * u - a);
    return 1.0f - (k / b) * (1.0f - u) * (1.0f - u);
}

// prev is the key with the largest position in [0, p), and nv starts at 1, so next is the key with
// the smallest position in (p, 1]. A tie goes to the later index. A key placed exactly at p
// returns its colour straight away.
Color ValueByRule(GradCtl* g, float pos) {
    GradKey** k = g->keys;
    if (g->mode == GRAD_KEYLESS) return k[0]->color;
    float p = std::clamp(pos, 0.0f, 1.0f);
    int prev = -1, next = -1;
    float pv = 0.0f, nv = 1.0f;
    for (int i = 0; i < g->count; ++i) {
        float x = k[i]->x;
        if (x == p) return k[i]->color;
        if (x < p && x >= pv) prev = i, pv = x;
        if (x > p && x <= nv) next = i, nv = x;
    }
    // With no neighbour found, key 1 stands in. Example: keys 0 (white), 0.5 (red), 0.8 (green)
    // and 1.1. At p = 0.9, prev is the green key and next falls back to red at 0.5. The span is
    // −0.3 and u = −1/3, which gives (−1/3, 4/3, 0).
    if (prev < 0) prev = 1;
    if (next < 0) next = 1;
    const GradKey *a = k[prev], *b = k[next];
    float span = b->x - a->x;
    if (span == 0.0f) return a->color;
    float u = (p - a->x) / span;
    // Easing applies only between two distinct keys. The Hermite curve then runs over the key
    // positions using their tangents, and the result q is mapped back to a fraction of the span.
    // With zero tangents on keys at 0 and 1, q = 3u² − 2u³.
    if (g->mode == GRAD_TCB) {
        if (prev != next) u = EaseByRule(u, a->easeFrom, b->easeTo);
        float h0 = 1 + 2 * u * u * u - 3 * u * u, h1 = 3 * u * u - 2 * u * u * u;
        float h2 = u - 2 * u * u + u * u * u, h3 = u * u * u - u * u;
        float q = h2 * a->outTan + h0 * a->x + h3 * b->inTan + h1 * b->x;
        q = std::clamp(q, 0.0f, 1.0f);
        u = std::clamp((q - a->x) / span, 0.0f, 1.0f);
    }
    return a->color * (1.0f - u) + b->color * u;
}

// Animate mode and the current time are reset on both sides of each test. This keeps SetX and SetY
// calls from making animation keys, and keeps a previous test's time out of the next.
class GradCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimateOff();
        GetCOREInterface()->SetTime(0);
    }
    void TearDown() override {
        AnimateOff();
        GetCOREInterface()->SetTime(0);
    }
};
} // namespace

TEST_F(GradCtlTest, DefaultGradientIsWhiteToBlackOverZeroToOnePointOne) {
    Client c(new GradCtl());
    GradCtl* g = c.grad;
    EXPECT_EQ(g->count, 2);
    EXPECT_EQ(g->mode, GRAD_LINEAR);
    EXPECT_EQ(g->interactive, 1);
    EXPECT_EQ(g->minLimit, 0);
    EXPECT_EQ(g->maxLimit, 100);
    EXPECT_FLOAT_EQ(g->end, 1.1f);
    EXPECT_STREQ(g->name.data(), "Gradient");
    EXPECT_STREQ(g->format1.data(), "%.2f");
    // ColorWord packs r | g << 8 | b << 16 from 0 to 255 each, so white gives 16777215. For (1,
    // 0.5, 0), 0.5 becomes 128.
    EXPECT_EQ(g->startColWord, 16777215.0f);
    EXPECT_EQ(g->endColWord, 0.0f);
    EXPECT_EQ(g->resetCol[0], kWhite);
    EXPECT_EQ(g->resetCol[1], kBlack);
    EXPECT_EQ(g->sel.GetSize(), 2);
    EXPECT_TRUE(g->ivalid.Empty());
    EXPECT_EQ(g->hasController, 0);
    EXPECT_EQ(g->NumRefs(), 2);

    g->Update(0);
    // Key 1 at 1.1 is the next key although it lies above 1.
    ExpectColorNear(g->GetValue(0, 0.55f), Color(0.5f, 0.5f, 0.5f));
    g->SetMode(GRAD_TCB);
    EXPECT_TRUE(Finite(g->GetValue(0, 0.55f)));

    EXPECT_EQ(GradCtl::ColorWord(Color(1.0f, 0.5f, 0.0f)), float(255 | 128 << 8));
}

TEST_F(GradCtlTest, PositionsOnKeysAndOutsideTheRange) {
    Client c(new GradCtl(0.0f, 1.0f, kRed, kBlue));
    GradCtl* g = c.grad;
    g->AddKey(0.5f, kGreen);
    g->Update(0);
    struct Case {
        float pos;
        Color expected;
    } cases[] = {{-3.0f, kRed}, {0.0f, kRed}, {0.5f, kGreen}, {1.0f, kBlue}, {7.0f, kBlue}};
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        g->SetMode(mode);
        for (const Case& k : cases) ExpectColorNear(g->GetValue(0, k.pos), k.expected);
        ExpectColorNear(g->GetValue(0, std::nanf("")), kRed);
    }
    g->SetMode(GRAD_KEYLESS);
    for (float pos : {-1.0f, 0.25f, 0.5f, 2.0f}) ExpectColorNear(g->GetValue(0, pos), kRed);
    // Mode changes are immediate and do not stale the cache.
    EXPECT_FALSE(g->ivalid.Empty());
}

// NaN is no position: the first key's colour in every mode, also where the
// range does not start at 0 (position 0 is then not the first key's place).
TEST_F(GradCtlTest, NaNReadsAsTheFirstKey) {
    Client c(new GradCtl(0.25f, 1.0f, kRed, kBlue));
    GradCtl* g = c.grad;
    const float nan = std::nanf("");
    g->AddKey(0.6f, kGreen);
    g->Update(0);
    for (int mode : {GRAD_LINEAR, GRAD_TCB, GRAD_KEYLESS}) {
        g->SetMode(mode);
        EXPECT_EQ(g->GetValue(0, nan), kRed) << mode;
    }
    // A table to be built at the first GetValue answers the same.
    g->SetMode(GRAD_LINEAR);
    // Adding a controller stales the table, so the NaN read below goes through the rebuild.
    g->SetController();
    EXPECT_EQ(g->GetValue(0, nan), kRed);
}

TEST_F(GradCtlTest, TcbWithZeroShapingIsTheSmoothstep) {
    Client c(new GradCtl(0.0f, 1.0f, kBlack, kWhite));
    GradCtl* g = c.grad;
    g->SetMode(GRAD_TCB);
    g->Update(0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g->keys[i]->inTan, 0.0f);
        EXPECT_EQ(g->keys[i]->outTan, 0.0f);
    }
    for (float u = 0.05f; u < 1.0f; u += 0.1f) {
        float expected = 3 * u * u - 2 * u * u * u;
        EXPECT_NEAR(g->GetValue(0, u).r, expected, 1e-6f) << u;
    }
}

TEST_F(GradCtlTest, EaseShapes) {
    // With eases of 0.5 and 0.5, k is 1: the first half follows 2u², and the second half mirrors
    // it.
    for (float u = 0.05f; u < 0.5f; u += 0.05f) EXPECT_FLOAT_EQ(GradCtl::Ease(u, 0.5f, 0.5f), 2 * u * u);
    for (float u = 0.55f; u < 1.0f; u += 0.05f)
        EXPECT_FLOAT_EQ(GradCtl::Ease(u, 0.5f, 0.5f), 1 - 2 * (1 - u) * (1 - u));
    EXPECT_EQ(GradCtl::Ease(0.3f, 0.0f, 0.0f), 0.3f);
    EXPECT_EQ(GradCtl::Ease(0.0f, 0.4f, 0.4f), 0.0f);
    EXPECT_EQ(GradCtl::Ease(1.0f, 0.4f, 0.4f), 1.0f);
    // Sums above 1 scale down: (1, 1) behaves as (0.5, 0.5).
    EXPECT_FLOAT_EQ(GradCtl::Ease(0.25f, 1.0f, 1.0f), 0.125f);
    // Ease in only: k = 1 / 1.8, linear past a.
    EXPECT_FLOAT_EQ(GradCtl::Ease(0.1f, 0.2f, 0.0f), 0.1f * 0.1f / (1.8f * 0.2f));
    // Past a the curve is linear: (2 · 0.6 − 0.2) / 1.8 ≈ 0.556.
    EXPECT_FLOAT_EQ(GradCtl::Ease(0.6f, 0.2f, 0.0f), (2 * 0.6f - 0.2f) / 1.8f);
    // Outside [0, 1] an ease of 0 extrapolates instead of dividing by zero.
    EXPECT_TRUE(std::isfinite(GradCtl::Ease(-0.5f, 0.0f, 0.3f)));
    EXPECT_TRUE(std::isfinite(GradCtl::Ease(1.5f, 0.3f, 0.0f)));
}

TEST_F(GradCtlTest, FourKeyTangentsMatchTheHandComputedValues) {
    Client c(new GradCtl(0.0f, 1.0f, kBlack, kWhite));
    GradCtl* g = c.grad;
    g->AddKey(0.3f, kRed);
    g->AddKey(0.6f, kGreen);
    ASSERT_EQ(g->count, 4);
    struct Shape {
        float t, c, b;
    } shapes[] = {{0.2f, 0.1f, 0.0f}, {0.5f, 0.2f, -0.3f}, {-0.2f, -0.4f, 0.5f}, {-0.5f, 0.0f, 0.4f}};
    for (int i = 0; i < 4; ++i) {
        g->keys[i]->SetTens(0, shapes[i].t);
        g->keys[i]->SetCont(0, shapes[i].c);
        g->keys[i]->SetBias(0, shapes[i].b);
    }
    // Update derives each key's inTan and outTan from its tension, continuity and bias and from
    // the gaps to its neighbours. The values below are checked to 1e-5.
    g->Update(0);
    // Key rule, key 1: dp = dn = 0.3, fp = fn = 1; tm 0.25, cm 0.8, cp 1.2, bm 1.3,
    // bp 0.7: in = (0.14 + 0.39) * 0.3, out = (0.21 + 0.26) * 0.3.
    const float in[] = {-0.0228f, 0.159f, 0.4114286f, 0.6312857f};
    // Key 0's outgoing tangent by the first-key end rule: (3 * 0.3 - 0.159) * 0.5 * 0.8;
    // key 3's incoming by the last-key rule: -(3 * (0.6 - 1) + 0.3582857) * 0.5 * 1.5.
    const float out[] = {0.2964f, 0.141f, 0.3582857f, -0.06f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g->keys[i]->inTan, in[i], 1e-5f) << i;
        EXPECT_NEAR(g->keys[i]->outTan, out[i], 1e-5f) << i;
    }
}

// The prepared table against the plain scan, on random gradients: sorted and
// shuffled keys, equal positions, ranges inside and beyond [0, 1], random
// shaping, positions on keys, at the ends and outside.
TEST_F(GradCtlTest, EvaluationMatchesTheScanOfTheKeyCaches) {
    // A fixed seed makes a failing trial reproducible by number. The kind is trial % 4: 0 gives
    // the range [0, 1], 1 moves keys past their neighbours, 2 puts the end beyond 1, and 3 puts
    // the start above 0 and the end below 1.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), shape(-1.0f, 1.0f);
    for (int trial = 0; trial < 300; ++trial) {
        int kind = trial % 4;
        float start = kind == 3 ? unit(rng) * 0.3f : 0.0f;
        float end = kind == 2 ? 1.0f + unit(rng) * 0.5f : kind == 3 ? 0.7f + unit(rng) * 0.3f : 1.0f;
        Client c(new GradCtl(start, end, Color(unit(rng), unit(rng), unit(rng)),
                             Color(unit(rng), unit(rng), unit(rng))));
        GradCtl* g = c.grad;
        // unit(rng) · 12 lies in [0, 12), so n is 2 to 13 keys, including the two end keys.
        int n = 2 + int(unit(rng) * 12);
        std::vector<float> used;
        for (int i = 2; i < n; ++i) {
            // Some keys share a position, some sit on a range end.
            float x = !used.empty() && unit(rng) < 0.2f
                          ? used[size_t(unit(rng) * float(used.size())) % used.size()]
                      : unit(rng) < 0.05f ? 0.0f
                                          : unit(rng);
            used.push_back(x);
            g->AddKey(x, Color(unit(rng), unit(rng), unit(rng)));
        }
        for (int i = 0; i < g->count; ++i) {
            GradKey* k = g->keys[i];
            k->SetTens(0, shape(rng));
            k->SetCont(0, shape(rng));
            k->SetBias(0, shape(rng));
            k->SetEaseTo(0, unit(rng) < 0.5f ? 0.0f : unit(rng));
            k->SetEaseFrom(0, unit(rng) < 0.5f ? 0.0f : unit(rng));
            // Keys moved after insertion pass their neighbours.
            if (kind == 1 && i > 0 && i < g->count - 1 && unit(rng) < 0.3f) k->SetX(0, unit(rng));
        }
        g->Update(0);
        std::vector<float> probes = {-0.5f, 0.0f, 1.0f, 1.5f};
        for (int i = 0; i < g->count; ++i) probes.push_back(g->keys[i]->x);
        for (int i = 0; i < 60; ++i) probes.push_back(unit(rng));
        for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
            g->SetMode(mode);
            for (float p : probes) {
                Color got = g->GetValue(0, p);
                ASSERT_TRUE(Finite(got)) << "trial " << trial << " mode " << mode << " p " << p;
                Color want = ValueByRule(g, p);
                // Where the written rules divide by zero they have no answer to match.
                if (!Finite(want)) continue;
                // The tolerance grows with the size of the expected colour, since extrapolated
                // answers can lie well outside [0, 1].
                float tol = 2e-5f * (1.0f + std::fabs(want.r) + std::fabs(want.g) + std::fabs(want.b));
                ASSERT_NEAR(got.r, want.r, tol) << "trial " << trial << " mode " << mode << " p " << p;
                ASSERT_NEAR(got.g, want.g, tol) << "trial " << trial << " mode " << mode << " p " << p;
                ASSERT_NEAR(got.b, want.b, tol) << "trial " << trial << " mode " << mode << " p " << p;
            }
        }
    }
}

TEST_F(GradCtlTest, DefaultRangeWithInteriorKeysNeverGivesNaN) {
    Client c(new GradCtl());
    GradCtl* g = c.grad;
    g->AddKey(0.5f, kRed);
    g->Update(0);
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        g->SetMode(mode);
        // Past the last key below 1 both neighbours are key 1: its colour.
        ExpectColorNear(g->GetValue(0, 0.75f), kRed);
        ExpectColorNear(g->GetValue(0, 1.0f), kRed);
    }
    g->SetMode(GRAD_LINEAR);
    // Between white at 0 and red at 0.5, u is 0.5, which gives (1, 0.5, 0.5).
    ExpectColorNear(g->GetValue(0, 0.25f), Color(1.0f, 0.5f, 0.5f));

    g->AddKey(0.8f, kGreen);
    g->Update(0);
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        g->SetMode(mode);
        for (int i = 0; i <= 100; ++i) ASSERT_TRUE(Finite(g->GetValue(0, float(i) / 100.0f))) << i;
        for (int i = 0; i < g->count; ++i) {
            EXPECT_TRUE(std::isfinite(g->keys[i]->inTan));
            EXPECT_TRUE(std::isfinite(g->keys[i]->outTan));
        }
    }
    // Past 0.8 the neighbours are the key at 0.8 and key 1 at 0.5: the written
    // rule extrapolates from green away from red.
    g->SetMode(GRAD_LINEAR);
    ExpectColorNear(g->GetValue(0, 0.9f), Color(-1.0f / 3.0f, 4.0f / 3.0f, 0.0f), 1e-5f);
}

TEST_F(GradCtlTest, AddKeyInsertsInPositionOrderUpToOneHundred) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    g->Update(0);
    EXPECT_EQ(g->AddKey(0.5f, kRed), 1);
    g->Update(0);
    EXPECT_EQ(g->AddKey(0.25f, kGreen), 1);
    g->Update(0);
    // Equal to an interior key's position: after it.
    EXPECT_EQ(g->AddKey(0.5f, kBlue), 3);
    EXPECT_EQ(g->AddKey(0.25f, kBlue), 2);
    g->DeleteKey(2);
    EXPECT_EQ(g->count, 5);
    EXPECT_EQ(g->sel.GetSize(), 5);
    EXPECT_EQ(g->sel.NumberSet(), 0);
    // Each AddKey or DeleteKey here sends a structure notice, so at least three are expected, not
    // an exact count.
    EXPECT_GE(c.Count(REFMSG_SUBANIM_STRUCTURE_CHANGED), 3);
    EXPECT_TRUE(g->ivalid.Empty());
    g->Update(0);
    const float xs[] = {0.0f, 0.25f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g->keys[i]->x, xs[i]) << i;
    EXPECT_EQ(g->keys[2]->color, kRed);
    EXPECT_EQ(g->keys[3]->color, kBlue);

    while (g->count < GRAD_MAX_KEYS) ASSERT_GE(g->AddKey(0.75f, kRed), 1);
    c.messages.clear();
    EXPECT_EQ(g->AddKey(0.3f, kRed), -1);
    EXPECT_EQ(g->count, GRAD_MAX_KEYS);
    EXPECT_TRUE(c.messages.empty());
}

TEST_F(GradCtlTest, AddKeyAtABarColumn) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    EXPECT_EQ(g->AddKey(50, kRed), -1); // no bar laid out yet
    g->EditorView().SetBarArea(RECT{10, 3, 210, 40});
    // With the bar spanning 10 to 210, column 60 maps to (60 − 10) / 200 = 0.25.
    EXPECT_EQ(g->AddKey(60, kRed), 1);
    g->Update(0);
    EXPECT_FLOAT_EQ(g->keys[1]->x, 0.25f);
}

TEST_F(GradCtlTest, DeletingKeysKeepsTheEndsAndTheSelectionInStep) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    for (float x : {0.2f, 0.4f, 0.6f, 0.8f}) g->AddKey(x, Color(x, x, x));
    g->Update(0);
    ASSERT_EQ(g->count, 6);
    GradKey* first = g->keys[0];
    GradKey* last = g->keys[5];
    // DeleteKey ignores the end keys (0 and count − 1) and any index out of range, so these four
    // calls leave all six keys.
    g->DeleteKey(0);
    g->DeleteKey(5);
    g->DeleteKey(6);
    g->DeleteKey(-1);
    EXPECT_EQ(g->count, 6);

    g->sel.Set(2);
    g->sel.Set(4);
    GradKey* k3 = g->keys[3];
    // Deleting key 1 shifts the later selection bits down with their keys, so the bits on 2 and 4
    // become bits on 1 and 3.
    g->DeleteKey(1);
    EXPECT_EQ(g->count, 5);
    EXPECT_EQ(g->keys[2], k3);
    EXPECT_EQ(g->sel.GetSize(), 5);
    EXPECT_TRUE(g->sel[1] && g->sel[3]);
    EXPECT_EQ(g->sel.NumberSet(), 2);

    // The end keys are never deleted, even when selected.
    g->sel.Set(0);
    g->sel.Set(4);
    // The bits on 0, 1, 3 and 4 are set. Only interior keys 1 (0.4) and 3 (0.8) go, leaving the
    // two ends and k3 at 0.6.
    g->DeleteSelected();
    EXPECT_EQ(g->count, 3);
    EXPECT_EQ(g->sel.GetSize(), 3);
    EXPECT_EQ(g->sel.NumberSet(), 0);
    EXPECT_EQ(g->keys[0], first);
    EXPECT_EQ(g->keys[1], k3);
    EXPECT_EQ(g->keys[2], last);
    g->Update(0);
    EXPECT_FLOAT_EQ(g->keys[1]->x, 0.6f);
}

TEST_F(GradCtlTest, DeleteAllLeavesTheTwoEndKeys) {
    Client c(new GradCtl(0.0f, 1.0f, kRed, kBlue));
    GradCtl* g = c.grad;
    g->SetController();
    AFCControl* ctl = g->controller;
    for (float x : {0.2f, 0.4f, 0.6f, 0.8f}) g->AddKey(x, kGreen);
    ASSERT_EQ(g->count, 6);
    g->DeleteAll();
    EXPECT_EQ(g->count, 2);
    EXPECT_EQ(g->sel.GetSize(), 2);
    // The controller stays at reference 2, just after the two remaining keys.
    EXPECT_EQ(g->GetReference(2), ctl);
    g->Update(0);
    ExpectColorNear(g->GetValue(0, 0.0f), kRed);
    ExpectColorNear(g->GetValue(0, 1.0f), kBlue);
    ExpectColorNear(g->GetValue(0, 0.5f), Color(0.5f, 0.0f, 0.5f));
}

TEST_F(GradCtlTest, SetKeyMovesInteriorKeysOnlyAndSetKeyYColoursAny) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    g->AddKey(0.5f, kRed);
    g->Update(0);
    // With the last argument 1, key 1 at 0.5 ends at 0.625, that is 0.5 + 0.125. End keys take the
    // colour but keep their stored position. Index 3 is past the last key and −1 is negative, so
    // both return 0.
    EXPECT_EQ(g->SetKey(0, 1, 0.125f, kGreen, 1), 1);
    EXPECT_EQ(g->SetKey(0, 2, 0.5f, kBlue, 0), 1);
    EXPECT_EQ(g->SetKey(0, 0, 0.5f, kBlue, 1), 1);
    EXPECT_EQ(g->SetKey(0, 3, 0.5f, kBlue, 0), 0);
    EXPECT_EQ(g->SetKey(0, -1, 0.5f, kBlue, 0), 0);
    EXPECT_TRUE(g->ivalid.Empty());
    g->Update(0);
    EXPECT_FLOAT_EQ(g->keys[1]->x, 0.625f);
    EXPECT_EQ(g->keys[1]->color, kGreen);
    EXPECT_EQ(g->keys[0]->pblock->GetFloat(gradkey_pos), 0.0f);
    EXPECT_EQ(g->keys[2]->pblock->GetFloat(gradkey_pos), 1.0f);
    EXPECT_EQ(g->keys[0]->color, kBlue);
    EXPECT_EQ(g->keys[2]->color, kBlue);
    EXPECT_EQ(g->SetKeyY(0, 1, kWhite), 1);
    EXPECT_EQ(g->SetKeyY(0, 3, kWhite), 0);
    g->Update(0);
    EXPECT_EQ(g->keys[1]->color, kWhite);
}

TEST_F(GradCtlTest, UpdateOverwritesTheEndsAndKeepsValidInsideTheValidity) {
    Client c(new GradCtl(0.1f, 0.9f, kWhite, kBlack));
    GradCtl* g = c.grad;
    // Update later overwrites the end keys' positions with the range's 0.1 and 0.9. The 0.5 key
    // added next is therefore placed before this end key.
    g->keys[1]->SetX(0, 0.3f); // the end key's own position does not count
    g->AddKey(0.5f, kRed);
    AnimateOn();
    // With animation on, this keys key 1's colour at 1600. At 3200 the colour no longer changes,
    // so the validity begins at 1600. At 800 it is changing, so the interval shrinks to that
    // instant.
    g->keys[1]->SetY(1600, kGreen);
    AnimateOff();
    Interval valid = FOREVER;
    g->Update(3200, valid);
    EXPECT_EQ(valid.Start(), 1600);
    EXPECT_EQ(g->lastTime, 3200);
    EXPECT_EQ(g->keys[0]->x, 0.1f);
    EXPECT_EQ(g->keys[2]->x, 0.9f);
    valid = Interval(1, 2);
    g->Update(4000, valid);
    EXPECT_EQ(valid, Interval(1, 2));
    EXPECT_EQ(g->lastTime, 4000);
    g->Update(800, valid);
    EXPECT_EQ(valid, Interval(800, 800));
    // A key's change stales the gradient.
    g->keys[1]->SetBias(0, 0.5f);
    EXPECT_TRUE(g->ivalid.Empty());
}

TEST_F(GradCtlTest, ResetBuildsTwoKeysFromTheResetColours) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    g->SetController();
    AFCControl* ctl = g->controller;
    ctl->mode = AFCMODE_EMITTER_DISTANCE;
    ctl->emMax = 5.0f;
    for (float x : {0.2f, 0.4f}) g->AddKey(x, kGreen);
    g->sel.Set(1);
    g->SetResetCol(kRed, kBlue);
    g->Update(320);
    c.messages.clear();
    // Reset rebuilds two keys from the reset colours, clears the selection and keeps the same
    // controller object. It returns that controller to age mode with emMax 100 and re-runs Update
    // at the last time, 320.
    g->Reset();
    EXPECT_EQ(g->count, 2);
    EXPECT_EQ(g->sel.GetSize(), 2);
    EXPECT_EQ(g->sel.NumberSet(), 0);
    EXPECT_GE(c.Count(REFMSG_CHANGE), 1);
    EXPECT_GE(c.Count(REFMSG_SUBANIM_STRUCTURE_CHANGED), 1);
    EXPECT_EQ(g->controller, ctl);
    EXPECT_EQ(g->GetReference(2), ctl);
    EXPECT_EQ(ctl->mode, AFCMODE_AGE);
    EXPECT_EQ(ctl->emMax, 100.0f);
    EXPECT_EQ(ctl->enabled, g->mode);
    EXPECT_FALSE(g->ivalid.Empty()); // updated at the last time
    ExpectColorNear(g->GetValue(0, 0.0f), kRed);
    ExpectColorNear(g->GetValue(0, 0.5f), Color(0.5f, 0.0f, 0.5f));
}

TEST_F(GradCtlTest, ControllerFollowsTheKeysAndMapsParticles) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack));
    GradCtl* g = c.grad;
    // With no controller the input value comes back unchanged.
    EXPECT_EQ(g->GetControllerValue(0, 0.3f, nullptr, 0, Point3(40, 0, 0), 50.0f, Point3(0, 0, 0)), 0.3f);
    g->SetControllerUI(nullptr); // nothing without a controller
    g->SetMode(GRAD_TCB);
    g->SetController();
    EXPECT_EQ(c.Count(REFMSG_CONTROLLER_ADDED), 1);
    ASSERT_NE(g->controller, nullptr);
    EXPECT_EQ(g->hasController, 1);
    EXPECT_EQ(g->controller->enabled, GRAD_TCB);
    // The controller takes reference 2, and keys added later follow it from reference 3.
    EXPECT_EQ(g->NumRefs(), 3);
    EXPECT_EQ(g->NumSubs(), 2);
    EXPECT_EQ(g->GetReference(2), g->controller);
    AFCControl* ctl = g->controller;
    g->AddKey(0.5f, kRed);
    EXPECT_EQ(g->GetReference(3), ctl);
    EXPECT_EQ(g->NumRefs(), 4);
    g->DeleteKey(1);
    EXPECT_EQ(g->GetReference(2), ctl);

    ctl->mode = AFCMODE_EMITTER_DISTANCE;
    EXPECT_FLOAT_EQ(g->GetControllerValue(0, 0.3f, nullptr, 0, Point3(0, 0, 0), 50.0f, Point3(0, 0, 0)),
                    0.5f);
    g->SetMode(GRAD_KEYLESS);
    // The controller's enabled flag follows the mode, so keyless mode sets it to 0.
    EXPECT_EQ(ctl->enabled, 0);
    // A second call keeps the controller, as the curve does.
    g->SetController();
    EXPECT_EQ(g->controller, ctl);
    EXPECT_EQ(g->NumRefs(), 3);
    EXPECT_EQ(g->controller->mode, AFCMODE_EMITTER_DISTANCE);
}

TEST_F(GradCtlTest, CloneAndCopyAreIndependent) {
    Client c(new GradCtl(0.0f, 1.0f, kWhite, kBlack, CStr("Fire")));
    GradCtl* g = c.grad;
    g->AddKey(0.5f, kRed);
    g->SetMode(GRAD_TCB);
    g->SetLimits(-5, 5);
    g->SetController();
    g->controller->mode = AFCMODE_VELOCITY;
    g->sel.Set(1);
    // The clone copies the keys, the controller, the name, the mode, the limits and the selection.
    // Its keys and controller are separate objects, and changing one gradient's key leaves the
    // other's alone.
    Client d(static_cast<GradCtl*>(g->Clone(NoRemap())));
    GradCtl* k = d.grad;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->count, 3);
    EXPECT_EQ(k->mode, GRAD_TCB);
    EXPECT_EQ(k->minLimit, -5);
    EXPECT_STREQ(k->name.data(), "Fire");
    EXPECT_TRUE(k->sel[1]);
    ASSERT_NE(k->controller, nullptr);
    EXPECT_NE(k->controller, g->controller);
    EXPECT_EQ(k->controller->mode, AFCMODE_VELOCITY);
    EXPECT_EQ(k->GetReference(3), k->controller);
    for (int i = 0; i < 3; ++i) EXPECT_NE(k->keys[i], g->keys[i]);
    k->keys[1]->SetY(0, kGreen);
    g->Update(0);
    k->Update(0);
    EXPECT_EQ(g->keys[1]->color, kRed);
    EXPECT_EQ(k->keys[1]->color, kGreen);
    // Only the main-constructed gradient follows the time slider.
    GetCOREInterface()->SetTime(480);
    EXPECT_EQ(g->lastTime, 480);
    EXPECT_EQ(k->lastTime, 0);
}

TEST_F(GradCtlTest, TimeChangeCallbackUpdatesUntilTheGradientGoes) {
    int before = GetCOREInterface()->NumTimeChangeCallbacks();
    {
        Client c(new GradCtl());
        // Construction registers one time-change callback and destruction removes it. The time set
        // between them is pushed into the gradient through lastTime and a fresh Update.
        EXPECT_EQ(GetCOREInterface()->NumTimeChangeCallbacks(), before + 1);
        GetCOREInterface()->SetTime(960);
        EXPECT_EQ(c->lastTime, 960);
        EXPECT_FALSE(c->ivalid.Empty());
    }
    EXPECT_EQ(GetCOREInterface()->NumTimeChangeCallbacks(), before);
    GetCOREInterface()->SetTime(0);
}

TEST_F(GradCtlTest, HostProtocolAnswers) {
    Client c(new GradCtl());
    GradCtl* g = c.grad;
    CStr name;
    g->GetClassName(name);
    EXPECT_STREQ(name.data(), "Gradient Control");
    EXPECT_EQ(g->ClassID(), GRADCTL_CLASS_ID);
    EXPECT_EQ(g->SuperClassID(), REF_MAKER_CLASS_ID);
    EXPECT_STREQ(g->SubAnimName(1).data(), "Key 1");
    EXPECT_EQ(g->SubAnim(1), g->keys[1]);
    EXPECT_EQ(g->SubAnim(2), nullptr);
    EXPECT_EQ(g->GetReference(2), nullptr);
    PartID part = PART_ALL;
    EXPECT_EQ(g->NotifyRefChanged(FOREVER, g->keys[0], part, REFMSG_TARGET_DELETED), REF_SUCCEED);

    // Entry 3 of the library's class list creates the same default gradient as new GradCtl(): end
    // 1.1 and the name "Gradient".
    ClassDesc* cd = LibClassDesc(3);
    ASSERT_NE(cd, nullptr);
    Client made(static_cast<GradCtl*>(static_cast<ReferenceTarget*>(cd->Create(FALSE))));
    ASSERT_NE(made.grad, nullptr);
    EXPECT_FLOAT_EQ(made->end, 1.1f);
    EXPECT_STREQ(made->name.data(), "Gradient");
    made->Update(0);
    ExpectColorNear(made->GetValue(0, 0.0f), kWhite);
}

namespace {
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class GradCtlWindowTest : public GradCtlTest {
protected:
    void SetUp() override {
        GradCtlTest::SetUp();
        // The static flag registers the window class once per process, because RegisterClassA
        // fails for a class name already registered.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = "GradCtlTestWindow";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
    }
    static HWND Make() {
        return CreateWindowExA(0, "GradCtlTestWindow", "", WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                               nullptr, nullptr);
    }
    // A nonzero update rectangle means a repaint has been requested since the last ValidateRect.
    // This is how the tests see the gradient invalidate a window.
    static bool Invalid(HWND w) {
        RECT r{};
        return GetUpdateRect(w, &r, FALSE) != 0;
    }
};
} // namespace

TEST_F(GradCtlWindowTest, BoundWindowsAreRepaintedAndStaleHandlesIgnored) {
    Client c(new GradCtl());
    GradCtl* g = c.grad;
    HWND swatch = Make();
    HWND dialog = Make();
    HWND bar = Make();
    // Clearing the pending updates first means a later Invalid reports only what the gradient
    // asked for.
    ValidateRect(swatch, nullptr);
    ValidateRect(bar, nullptr);
    g->SwatchView().Adopt(swatch);
    g->EditorView().Adopt(dialog, bar); // the bar's inner rectangle: 3, 3, 197, 37

    g->Update(0);
    EXPECT_TRUE(Invalid(swatch));
    EXPECT_TRUE(Invalid(bar));
    ValidateRect(swatch, nullptr);
    g->SetMode(GRAD_TCB);
    EXPECT_TRUE(Invalid(swatch));
    ValidateRect(bar, nullptr);
    g->keys[0]->SetY(0, kRed);
    EXPECT_TRUE(Invalid(bar));

    // Keyless mode closes the edit dialog and remembers where it was.
    g->SetMode(GRAD_KEYLESS);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(g->Editor()->Dialog(), nullptr);
    EXPECT_EQ(g->Editor()->Bar(), nullptr);
    EXPECT_EQ(g->Editor()->SavedRect().right - g->Editor()->SavedRect().left, 200);

    // After the windows are destroyed, these calls still hold their old handles. They must go
    // through without touching the destroyed windows.
    DestroyWindow(swatch);
    DestroyWindow(bar);
    g->Update(4800);
    g->SetMode(GRAD_LINEAR);
    g->Invalidate();
    g->Swatch()->Adopt(nullptr);
}

namespace {
HWND MakeStrip() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "GradCtlTestStrip";
    // Registering again on later calls fails, which is ignored; the class from the first call
    // stays usable.
    RegisterClassA(&wc);
    return CreateWindowExA(0, "GradCtlTestStrip", "", 0, 0, 0, 40, 12, nullptr, nullptr, nullptr, nullptr);
}

AFCControl* StripOwner(HWND strip) {
    // The strip's user data holds the controller it is bound to.
    return reinterpret_cast<AFCControl*>(GetWindowLongPtrA(strip, GWLP_USERDATA));
}
} // namespace

// The strip window names its controller; whatever replaces a controller, the
// window never names one that is gone.
TEST(GradCtlController, TheBoundStripNeverNamesAGoneController) {
    // Holder stands in for Client here: -> reaches the gradient, and messages and Count record its
    // notices.
    testsupport::Holder<GradCtl> g(new GradCtl(0.0f, 1.0f));
    HWND strip = MakeStrip();
    g->SetController();
    g->SetControllerUI(strip);
    AFCControl* first = g->controller;
    first->mode = AFCMODE_VELOCITY;
    EXPECT_EQ(StripOwner(strip), first);

    // A panel opened again calls SetController again: nothing changes.
    g.messages.clear();
    g->SetController();
    EXPECT_EQ(g->controller, first);
    EXPECT_EQ(first->mode, AFCMODE_VELOCITY);
    EXPECT_EQ(g.Count(REFMSG_CONTROLLER_ADDED), 0);
    EXPECT_EQ(StripOwner(strip), first);

    // Paste replaces the controller: the strip moves to the new one.
    testsupport::Holder<GradCtl> other(new GradCtl(0.0f, 1.0f));
    other->SetController();
    // The clipboard is shared by all gradients. Paste takes the copied controller in place of g's
    // own, and the strip binding moves to the new one.
    other->Copy();
    ASSERT_TRUE(g->Paste());
    ASSERT_NE(g->controller, nullptr);
    EXPECT_EQ(g->controller->strip, strip);
    EXPECT_EQ(StripOwner(strip), g->controller);

    // The gradient goes: the strip names nothing.
    testsupport::Holder<GradCtl> last(new GradCtl(0.0f, 1.0f));
    last->SetController();
    last->SetControllerUI(strip);
    EXPECT_EQ(StripOwner(strip), last->controller);
    // Dropping the last gradient's references clears the strip's user data. ClearClipboard is then
    // called so the copied controller does not outlive the test.
    last.DeleteAllRefsFromMe();
    EXPECT_EQ(StripOwner(strip), nullptr);
    GradCtl::ClearClipboard();
    DestroyWindow(strip);
}

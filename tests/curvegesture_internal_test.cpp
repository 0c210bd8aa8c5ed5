// The editor's gesture and its shared pieces without any window: the
// pixel mapping and label intervals, the hit tests, the knot mover's Bezier
// limits and visiting order, the handle drag's acceptance, the press / move /
// release / right-click table step by step, the drag session and the
// time-change list's registration.
#include <gtest/gtest.h>
#include <vector>
#include "AFC/AFCCtl.h"
#include "AFC/CurveEditorView.h"
#include "AFC/CurveGesture.h"
#include "Common/DragSession.h"
#include "Common/TimeChangeList.h"
#include "Common/ValueMapping.h"
#include "host/Core.h"

namespace {

// The mapping spans pixels 10..110 across and 10..60 down for values 0..1 on both axes.
// PixelX(0.254) is 10 + 25.4 = 35.4, which rounds to 35. PixelY runs the other way, so 0 sits on
// the bottom edge at 60 and 1 on the top edge at 10.
TEST(ValueMappingTest, PixelsRoundToTheNearestAndDeltasScale) {
    const ValueMapping m{10, 10, 110, 60, 0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(m.PixelX(0.0f), 10);
    EXPECT_EQ(m.PixelX(1.0f), 110);
    EXPECT_EQ(m.PixelX(0.254f), 35);
    EXPECT_EQ(m.PixelY(0.0f), 60);
    EXPECT_EQ(m.PixelY(1.0f), 10);
    // A delta scales by the value range over the pixel span. Ten pixels are 10 / 100 = 0.1 across
    // and 10 / 50 = 0.2 down, negative because pixel Y grows as the value falls.
    EXPECT_FLOAT_EQ(m.DeltaX(10), 0.1f);
    EXPECT_FLOAT_EQ(m.DeltaY(10), -0.2f);
    // A zero-sized area puts every value on its one pixel and gives a zero delta for any pixel
    // move.
    const ValueMapping empty{10, 10, 10, 10, 0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(empty.PixelX(0.5f), 10);
    EXPECT_EQ(empty.DeltaX(5), 0.0f);
}

TEST(ValueMappingTest, LabelIntervalsGrowWithTheAxis) {
    struct Case {
        int axis, cell, intervals;
    };
    // Below 240 pixels the count stays at 5. From 240 on, each doubling of the axis doubles it:
    // 240 gives 10 and 3840 gives 160. A cell size of 0 still yields 5 for a 100-pixel axis.
    for (const Case& c : {Case{100, 15, 5}, Case{239, 15, 5}, Case{240, 15, 10}, Case{480, 15, 20},
                          Case{960, 15, 40}, Case{1920, 15, 80}, Case{3840, 15, 160}, Case{100, 0, 5}})
        EXPECT_EQ(LabelIntervals(c.axis, c.cell), c.intervals) << c.axis;
}

// A curve on a 100 x 100 plotting area at (10, 10), enabled.
class GestureTest : public ::testing::Test {
protected:
    // The plotting area must agree with At(): both put value 0 at x 10 and y 110 and span 100
    // pixels on each axis.
    void SetUp() override {
        c = new AFCCtl();
        c->EditorView().SetPlottingArea(RECT{10, 10, 110, 110});
        c->SetMode(1);
    }
    // TheCurveGesture() hands every test the same object, so it is told to forget this curve
    // before the curve is deleted.
    void TearDown() override {
        TheCurveGesture().Forget();
        c->DeleteThis();
    }
    // Tests call this after changing knots and before hit testing or moving, at time 0 with a
    // default Interval.
    void Refresh() {
        Interval v;
        c->Update(0, v);
    }
    // Converts unit values to pixels as ValueMapping does for this area, rounding half up and
    // flipping Y. At(0.5, 0.5) is (60, 60), and At(0.2, 0.9) is (10 + 20, 110 - 90) = (30, 20).
    static POINT At(float x, float y) {
        return POINT{10 + int(x * 100.0f + 0.5f), 110 - int(y * 100.0f + 0.5f)};
    }
    AFCCtl* c = nullptr;
};

TEST_F(GestureTest, HitTests) {
    // The new curve already holds two knots, as DragSessionRestoresOnCancelOnly shows, so the
    // added knot gets index 1.
    c->AddKnot(0.5f, 0.5f);
    Refresh();
    // (6, 50) lies four pixels left of the area's left edge at 10.
    EXPECT_EQ(HitKnot(*c, 0, POINT{6, 50}), kHitOutside);
    EXPECT_EQ(HitKnot(*c, 0, At(0.5f, 0.5f)), 1);
    // (64, 64) is four pixels off the knot at (60, 60) on both axes and still picks knot 1.
    EXPECT_EQ(HitKnot(*c, 0, POINT{64, 64}), 1);
    // (30, 90) is At(0.2, 0.2), which counts as on the curve. Four pixels further down counts as
    // empty space.
    EXPECT_EQ(HitKnot(*c, 0, POINT{30, 90}), kHitCurve);
    EXPECT_EQ(HitKnot(*c, 0, POINT{30, 94}), kHitEmpty);
    // HitHandle puts kHitCurve in its knot field when no Bezier handle lies under the point.
    EXPECT_EQ(HitHandle(*c, At(0.5f, 0.5f)).knot, kHitCurve) << "no Bezier knot";
    c->SetKnotType(1, Bezier);
    c->SetOutVec(1, Point3(0.2f, 0.1f, 0.0f));
    c->SetInVec(1, Point3(-0.2f, -0.1f, 0.0f));
    Refresh();
    // With the vectors set above, the out handle is hit at At(0.7, 0.6) and the in handle at
    // At(0.3, 0.4), each offset from the knot at (0.5, 0.5).
    const HandleHit out = HitHandle(*c, At(0.7f, 0.6f));
    EXPECT_EQ(out.knot, 1);
    EXPECT_EQ(out.kind, kOutHandle);
    EXPECT_EQ(HitHandle(*c, At(0.3f, 0.4f)).kind, kInHandle);
}

TEST_F(GestureTest, KnotMoverKeepsBezierHandlesClearOfTheNeighbours) {
    c->AddKnot(0.4f, 0.5f);
    c->AddKnot(0.6f, 0.5f);
    c->SetKnotType(1, Bezier);
    c->SetInVec(1, Point3(-0.1f, -0.3f, 0.0f));
    c->SetOutVec(1, Point3(0.1f, 0.3f, 0.0f));
    Refresh();
    // Only knot 1 is selected, and the movers act on the selection rather than on a knot index.
    c->selection.Set(1);
    // Right: the out handle stops at the next knot's X (0.6 - 0.5 = 0.1),
    // and the knot at the next Smooth knot's in handle.
    MoveSelectedKnots(*c, 0, 0.5f, 0.0f, Restriction::None);
    // The 1e-6 tolerance allows for float rounding at the limit.
    EXPECT_LE(c->GetOutVec(1).x, c->GetKnotPoint(2).x + 1e-6f);
    // Up: the out handle stays at or below 1.
    MoveSelectedKnots(*c, 0, 0.0f, 0.9f, Restriction::None);
    EXPECT_NEAR(c->GetOutVec(1).y, 1.0f, 1e-5f);
    // X-fixed ignores dx.
    const float x = c->GetKnotPoint(1).x;
    // Both deltas are negative, yet only Y may change, so X is compared exactly.
    MoveSelectedKnots(*c, 0, -0.1f, -0.1f, Restriction::XFixed);
    EXPECT_EQ(c->GetKnotPoint(1).x, x);
}

TEST_F(GestureTest, KnotMoverMovesNeighbouringSelectedKnotsTogether) {
    c->AddKnot(0.3f, 0.5f);
    // The knots lie only 0.01 apart, so moving the left one first would press it against the right
    // one before that one moved.
    c->AddKnot(0.31f, 0.5f);
    Refresh();
    c->selection.Set(1);
    c->selection.Set(2);
    // Rightwards the right knot moves first, so the left one is not held back.
    MoveSelectedKnots(*c, 0, 0.2f, 0.0f, Restriction::None);
    EXPECT_NEAR(c->GetKnotPoint(1).x, 0.5f, 1e-5f);
    EXPECT_NEAR(c->GetKnotPoint(2).x, 0.51f, 1e-5f);
    // Moving back by the same amount restores both positions, so the 0.01 gap survives in both
    // directions.
    MoveSelectedKnots(*c, 0, -0.2f, 0.0f, Restriction::None);
    EXPECT_NEAR(c->GetKnotPoint(1).x, 0.3f, 1e-5f);
    EXPECT_NEAR(c->GetKnotPoint(2).x, 0.31f, 1e-5f);
}

TEST_F(GestureTest, HandleDragAcceptance) {
    c->AddKnot(0.5f, 0.5f);
    c->SetKnotType(1, Bezier);
    c->SetInVec(1, Point3(-0.1f, 0.0f, 0.0f));
    c->SetOutVec(1, Point3(0.1f, 0.0f, 0.0f));
    Refresh();
    struct Case {
        int kind;
        float dx, dy;
        bool accepted;
    };
    const Case cases[] = {
        {kOutHandle, 0.0f, 0.2f, true},   // straight up: mirrored down
        {kOutHandle, -0.2f, 0.0f, false}, // the out handle would pass its knot
        {kOutHandle, 0.0f, 0.6f, false},  // out handle above 1
        {kInHandle, -0.3f, 0.0f, true},   // in handle out to 0.2, out to 0.8
        {kInHandle, -0.3f, 0.0f, false},  // past the neighbours
        {kInHandle, 0.2f, 0.0f, true},    // back towards the knot: bounds waived
    };
    // The cases run in order on the same knot, so each starts from the handles the last accepted
    // case left. The two identical in-handle drags get different answers only because the first
    // one already moved the handles.
    for (const Case& k : cases) {
        const Point3 in = c->GetInVec(1), out = c->GetOutVec(1);
        EXPECT_EQ(DragHandle(*c, 1, k.kind, k.dx, k.dy), k.accepted) << k.dx << " " << k.dy;
        // A refused drag leaves the in handle's X and the out handle's Y as they were.
        if (!k.accepted) {
            EXPECT_EQ(c->GetInVec(1).x, in.x);
            EXPECT_EQ(c->GetOutVec(1).y, out.y);
        }
        // Accepted or not, the handles stay mirrored vertically about the knot: the in handle sits
        // as far below it as the out handle sits above.
        const Point3 p = c->GetKnotPoint(1);
        EXPECT_NEAR(c->GetInVec(1).y - p.y, -(c->GetOutVec(1).y - p.y), 1e-5f);
    }
}

TEST_F(GestureTest, KnotDragStepByStep) {
    c->AddKnot(0.5f, 0.5f);
    Refresh();
    CurveGesture& g = TheCurveGesture();
    const POINT knot = At(0.5f, 0.5f);
    // Pressing on the knot makes it the single selection and returns effects asking the caller to
    // confine the pointer and announce the selection.
    unsigned e = g.Press(*c, 0, knot, {});
    EXPECT_EQ(g.mode, kGestureKnot);
    EXPECT_TRUE(e & kEffectConfine);
    EXPECT_TRUE(e & kEffectNotifySelection);
    EXPECT_EQ(c->selection.NumberSet(), 1);
    // The restriction is taken on the first move only.
    g.Move(*c, 0, POINT{knot.x + 10, knot.y - 10}, KeysHeld{false, true}, true);
    EXPECT_EQ(g.restriction, Restriction::YFixed);
    EXPECT_TRUE(g.drag.Active());
    // Twenty pixels from the press is 0.2 in value, so X reaches 0.7. The changed keys are
    // ignored, and Y stays at 0.5 despite the upward move.
    g.Move(*c, 0, POINT{knot.x + 20, knot.y - 20}, KeysHeld{true, false}, true);
    EXPECT_EQ(g.restriction, Restriction::YFixed);
    EXPECT_NEAR(c->GetKnotPoint(1).x, 0.7f, 1e-5f);
    EXPECT_EQ(c->GetKnotPoint(1).y, 0.5f);
    // A right-button release mid-drag cancels: the session ends and the knot returns to where the
    // press found it.
    e = g.RightRelease(*c, 0, POINT{knot.x + 20, knot.y});
    EXPECT_TRUE(g.dragCancelled);
    EXPECT_FALSE(g.drag.Active());
    EXPECT_EQ(c->GetKnotPoint(1).x, 0.5f);
    // Moves after the cancel only hover; the release changes nothing.
    g.Move(*c, 0, POINT{knot.x + 30, knot.y}, {}, true);
    e = g.Release(*c, 0, POINT{knot.x + 30, knot.y}, {});
    EXPECT_FALSE(e & kEffectNotifyChanged);
    EXPECT_EQ(c->GetKnotPoint(1).x, 0.5f);
    EXPECT_EQ(g.mode, kGestureNone);
}

TEST_F(GestureTest, RegionBoxStepByStep) {
    c->AddKnot(0.3f, 0.3f);
    c->AddKnot(0.6f, 0.6f);
    Refresh();
    CurveGesture& g = TheCurveGesture();
    // A press on empty space inside the area starts a region box.
    unsigned e = g.Press(*c, 0, At(0.2f, 0.9f), {});
    EXPECT_EQ(g.mode, kGestureBox);
    // The first move has no earlier box to erase, so it asks only for a draw.
    e = g.Move(*c, 0, At(0.4f, 0.7f), {}, true);
    EXPECT_EQ(e & (kEffectDrawBox | kEffectEraseBox), unsigned(kEffectDrawBox));
    // Later moves erase the previous box and draw the new one.
    e = g.Move(*c, 0, At(0.7f, 0.2f), {}, true);
    EXPECT_EQ(e & (kEffectDrawBox | kEffectEraseBox), unsigned(kEffectDrawBox | kEffectEraseBox));
    // The box keeps its press corner and follows the pointer. Value 0.2 is lower on screen than
    // 0.9, so the pointer's Y becomes the bottom.
    EXPECT_EQ(g.box.left, At(0.2f, 0.9f).x);
    EXPECT_EQ(g.box.bottom, At(0.7f, 0.2f).y);
    // The box spans 0.2 to 0.7 across and 0.2 to 0.9 up, so it holds both added knots and leaves
    // out the two end knots, as NumberSet confirms. Selecting alone reports no change.
    e = g.Release(*c, 0, At(0.7f, 0.2f), {});
    EXPECT_TRUE(e & kEffectEraseBox);
    EXPECT_FALSE(e & kEffectNotifyChanged);
    EXPECT_EQ(c->selection[1] + c->selection[2], 2);
    EXPECT_EQ(c->selection.NumberSet(), 2);
}

// Each editor keeps its own hover hint: hovering in one leaves the other's.
TEST_F(GestureTest, EachEditorHasItsOwnHint) {
    c->AddKnot(0.5f, 0.5f);
    Refresh();
    // A second curve with its own editor view but the same shared gesture object.
    AFCCtl* other = new AFCCtl();
    other->EditorView().SetPlottingArea(RECT{10, 10, 110, 110});
    CurveGesture& g = TheCurveGesture();
    EXPECT_TRUE(g.Move(*c, 0, At(0.5f, 0.5f), {}, false) & kEffectHintChanged);
    EXPECT_EQ(c->Editor()->hint, kHintKnot);
    EXPECT_TRUE(g.Move(*other, 0, At(0.5f, 0.9f), {}, false) & kEffectHintChanged);
    EXPECT_EQ(other->Editor()->hint, kHintSelect);
    EXPECT_EQ(c->Editor()->hint, kHintKnot);
    // Hovering where the hint already matches reports no change.
    EXPECT_FALSE(g.Move(*c, 0, At(0.5f, 0.5f), {}, false) & kEffectHintChanged) << "still over the knot";
    other->DeleteThis();
}

TEST_F(GestureTest, KnotMenuRules) {
    c->AddKnot(0.5f, 0.5f);
    Refresh();
    // With nothing selected, no menu is offered.
    EXPECT_FALSE(KnotMenuFor(*c, 0).shown);
    c->selection.Set(0);
    EXPECT_FALSE(KnotMenuFor(*c, 0).shown) << "lone selected end knot";
    c->selection.Set(1);
    // With end knot 0 and knot 1 selected, the menu applies to the whole selection and ticks no
    // type.
    const KnotMenu m = KnotMenuFor(*c, 0);
    EXPECT_TRUE(m.shown);
    EXPECT_TRUE(m.applyToSelection);
    EXPECT_FALSE(m.checked[Smooth] || m.checked[Corner] || m.checked[Bezier]);
    EXPECT_TRUE(ApplyKnotMenuCommand(*c, 0, kMenuCorner));
    EXPECT_EQ(c->GetKnotType(1), Corner);
    // A second Corner command reports false, as it changes nothing.
    EXPECT_FALSE(ApplyKnotMenuCommand(*c, 0, kMenuCorner)) << "nothing to change";
    // Delete removes knot 1 but keeps end knot 0, so three knots drop to two.
    EXPECT_TRUE(ApplyKnotMenuCommand(*c, 0, kMenuDelete));
    EXPECT_EQ(c->numKnots, 2);
}

TEST_F(GestureTest, DragSessionRestoresOnCancelOnly) {
    DragSession<AFCCtl> session;
    // Begin records the curve, and Cancel puts it back to that record, undoing the added knot.
    session.Begin(c);
    c->AddKnot(0.5f, 0.5f);
    session.Cancel(c);
    EXPECT_EQ(c->numKnots, 2);
    session.Begin(c);
    c->AddKnot(0.5f, 0.5f);
    // After End, Cancel has nothing to restore, so the third knot stays.
    session.End();
    session.Cancel(c);
    EXPECT_EQ(c->numKnots, 3);
}

// A member that writes down the times it is told.
class CountingFollower : public TimeFollower {
public:
    // Both followers append to one caller-owned vector, which must outlive them.
    explicit CountingFollower(std::vector<TimeValue>& seen) : seen_(seen) {}
    void FollowTime(TimeValue t) override { seen_.push_back(t); }

private:
    std::vector<TimeValue>& seen_;
};

TEST(TimeChangeListTest, RegisteredExactlyWhileNotEmpty) {
    Interface* core = GetCOREInterface();
    const int before = core->NumTimeChangeCallbacks();
    TimeChangeList list;
    std::vector<TimeValue> seen;
    CountingFollower a(seen), b(seen);
    // a is added twice and b once. The duplicate makes no second entry, since one time change
    // records only two times.
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    // However many members it has, the list keeps one callback registered with the core.
    EXPECT_EQ(core->NumTimeChangeCallbacks(), before + 1);
    core->SetTime(320);
    EXPECT_EQ(seen.size(), 2u);
    // Removing a leaves b, so the callback stays. Removing b empties the list and unregisters it,
    // and the next time change reaches no one.
    list.Remove(&a);
    EXPECT_EQ(core->NumTimeChangeCallbacks(), before + 1);
    list.Remove(&b);
    EXPECT_EQ(core->NumTimeChangeCallbacks(), before);
    core->SetTime(0);
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

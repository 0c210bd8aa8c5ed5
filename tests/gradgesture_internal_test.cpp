// The gradient bar's gesture without a window: each step of its state table
// driven with bar points and MK_ flags, checking the gradient, the gesture's
// state and the effects the window would carry out.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <vector>
#include "Gradient/GradCtl.h"
#include "Gradient/GradGesture.h"
#include "platform/Messages.h"

namespace {

using Client = testsupport::Holder<GradCtl>;

const Color kRed(1.0f, 0.0f, 0.0f), kGreen(0.0f, 1.0f, 0.0f);

class GradGestureTest : public ::testing::Test {
protected:
    // Keys at 0, 0.3, 0.6 and 1 over a bar 400 pixels wide from column 3:
    // their columns are 3, 123, 243 and 403.
    void SetUp() override {
        client_ = new Client(new GradCtl(0.0f, 1.0f, Color(0.0f, 0.0f, 1.0f), Color(1.0f, 1.0f, 0.0f)));
        g().AddKey(0.3f, kRed);
        g().AddKey(0.6f, kGreen);
        g().Update(0);
    }
    void TearDown() override { delete client_; }
    GradCtl& g() { return *client_->target; }
    static POINT At(int x) { return POINT{x, 20}; }
    std::vector<int> Selected() {
        std::vector<int> s;
        for (int i = 0; i < g().count; ++i)
            if (g().sel[i]) s.push_back(i);
        return s;
    }
    void Select(std::vector<int> keys) {
        g().sel.ClearAll();
        for (int k : keys) g().sel.Set(k);
    }
    unsigned Drag(int from, int to, unsigned flags = 0) {
        d.Press(g(), bar, At(from), MK_LBUTTON | flags);
        d.Move(g(), bar, At((from + to) / 2), MK_LBUTTON | flags);
        d.Move(g(), bar, At(to), MK_LBUTTON | flags);
        return d.Release(g(), bar, At(to), flags);
    }

    Client* client_ = nullptr;
    const ValueMapping bar = GradBarMapping(RECT{3, 3, 403, 37});
    GradGesture d;
};

TEST_F(GradGestureTest, KeysSitOnTheColumnsOfTheirColoursAndAreHitThere) {
    const int columns[4] = {3, 123, 243, 403};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(KeyColumn(bar, *g().keys[i]), columns[i]) << i;
        EXPECT_EQ(HitGradKey(g(), bar, columns[i] + 4), i) << i;
        EXPECT_EQ(HitGradKey(g(), bar, columns[i] - 4), i) << i;
        // The column's colour is the key's own.
        EXPECT_EQ(g().GetValue(0, bar.ValueX(columns[i])), g().keys[i]->color) << i;
    }
    EXPECT_EQ(HitGradKey(g(), bar, 128), -1);
    EXPECT_EQ(HitGradKey(g(), bar, 183), -1);
}

// A range other than [0, 1] moves no marker away from its colour: the bar
// shows the positions the gradient evaluates, 0 to 1, and keys outside it sit
// at the nearer end.
TEST_F(GradGestureTest, AnyRangeKeepsKeysOnTheirColours) {
    Client other(new GradCtl(0.25f, 1.5f, kRed, kGreen));
    GradCtl& h = *other.target;
    h.AddKey(0.4f, Color(0.0f, 0.0f, 1.0f));
    h.Update(0);
    EXPECT_EQ(KeyColumn(bar, *h.keys[0]), 103);
    EXPECT_EQ(KeyColumn(bar, *h.keys[1]), 163);
    EXPECT_EQ(h.GetValue(0, bar.ValueX(163)), Color(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(KeyColumn(bar, *h.keys[2]), 403); // at 1.5, beyond the bar's end
    EXPECT_EQ(HitGradKey(h, bar, 163), 1);
    EXPECT_EQ(HitGradKey(h, bar, 403), 2);
    // A click between adds a key that changes no colour: position and colour
    // come from the same column.
    const Color before = h.GetValue(0, bar.ValueX(283));
    d.Press(h, bar, At(283), MK_LBUTTON);
    d.Release(h, bar, At(283), 0);
    ASSERT_EQ(h.count, 4);
    EXPECT_FLOAT_EQ(h.keys[2]->x, 0.7f);
    EXPECT_EQ(h.keys[2]->color, before);
    EXPECT_EQ(KeyColumn(bar, *h.keys[2]), 283);
}

TEST_F(GradGestureTest, APressOnAKeyArmsTheMoveAndPicksAnUnselectedKey) {
    const unsigned effects = d.Press(g(), bar, At(124), MK_LBUTTON);
    EXPECT_EQ(effects, kGradCapture | kGradNotifyPicked | kGradPickerKey | kGradPickerFollows | kGradRepaint |
                           kGradRepaintNow | kGradRefreshDialog);
    EXPECT_EQ(d.mode, kGradKeyMove);
    EXPECT_TRUE(d.held);
    EXPECT_EQ(d.pickerKey, 1);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    d.Release(g(), bar, At(124), 0);
    // With a modifier the press leaves the selection to the release.
    EXPECT_EQ(d.Press(g(), bar, At(243), MK_LBUTTON | MK_SHIFT) & kGradCapture, kGradCapture);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(d.Release(g(), bar, At(243), MK_SHIFT),
              kGradRefreshDialog | kGradRelease | kGradRepaint | kGradNotifyChanged);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    // A plain click on a selected key makes it the only one.
    d.Press(g(), bar, At(243), MK_LBUTTON);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    d.Release(g(), bar, At(243), 0);
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(GradGestureTest, TheBandAppearsOnlyOffThePressPointAndIsRedrawnAsItGrows) {
    EXPECT_EQ(d.Press(g(), bar, At(150), MK_LBUTTON), kGradCapture);
    EXPECT_EQ(d.mode, kGradBand);
    EXPECT_EQ(d.Move(g(), bar, At(150), MK_LBUTTON), kGradStatus);
    EXPECT_FALSE(d.boxShown);
    EXPECT_EQ(d.Move(g(), bar, POINT{170, 30}, MK_LBUTTON), kGradStatus | kGradDrawBand | kGradSetCursor);
    EXPECT_EQ(d.cursor, kGradArrowCursor);
    EXPECT_EQ(d.box.left, 150);
    EXPECT_EQ(d.box.right, 170);
    EXPECT_EQ(d.box.top, 20);
    EXPECT_EQ(d.box.bottom, 30);
    EXPECT_EQ(d.Move(g(), bar, POINT{130, 10}, MK_LBUTTON),
              kGradStatus | kGradEraseBand | kGradDrawBand | kGradSetCursor);
    EXPECT_EQ(d.shownBox.right, 170);
    EXPECT_EQ(d.box.left, 130);
    EXPECT_EQ(d.box.right, 150);
    // Back onto the press point the band stays, now empty.
    EXPECT_NE(d.Move(g(), bar, At(150), MK_LBUTTON) & kGradDrawBand, 0u);
}

TEST_F(GradGestureTest, ARubberBandReplacesTheSelectionAndWithCtrlToggles) {
    Select({2});
    // Columns 100 to 140 take key 1 (column 123).
    EXPECT_EQ(Drag(100, 140), kGradEraseBand | kGradRefreshDialog | kGradRepaint | kGradRelease);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_FALSE(d.boxShown);
    EXPECT_EQ(d.shownBox.left, 100);
    // Within 5 pixels outside the band still counts.
    Drag(128, 200);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // With Ctrl the keys inside change, the others keep theirs.
    Drag(100, 260, MK_CONTROL);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(g().count, 4);
}

TEST_F(GradGestureTest, ADragMovesTheSelectedKeysAndTheEndsStay) {
    Select({0, 1, 2});
    d.Press(g(), bar, At(123), MK_LBUTTON);
    EXPECT_EQ(d.Move(g(), bar, At(143), MK_LBUTTON), kGradStatus | kGradRepaint | kGradNotifyDragging);
    EXPECT_TRUE(d.drag.Active());
    d.Move(g(), bar, At(163), MK_LBUTTON);
    EXPECT_NEAR(g().keys[1]->x, 0.4f, 1e-6f);
    EXPECT_NEAR(g().keys[2]->x, 0.7f, 1e-6f);
    EXPECT_EQ(g().keys[0]->x, 0.0f);
    EXPECT_EQ(d.Release(g(), bar, At(163), 0), kGradRefreshDialog | kGradRelease | kGradNotifyChanged);
    EXPECT_FALSE(d.drag.Active());
    EXPECT_NEAR(g().keys[1]->x, 0.4f, 1e-6f);
}

TEST_F(GradGestureTest, ARightClickDuringADragRestoresTheKeysAndTheRestOfTheGestureDoesNothing) {
    Select({1, 2});
    d.Press(g(), bar, At(123), MK_LBUTTON);
    d.Move(g(), bar, At(163), MK_LBUTTON);
    ASSERT_NEAR(g().keys[1]->x, 0.4f, 1e-6f);
    EXPECT_EQ(d.RightRelease(g(), bar, At(163)), kGradRelease | kGradRepaint | kGradRefreshDialog);
    EXPECT_NEAR(g().keys[1]->x, 0.3f, 1e-6f);
    EXPECT_NEAR(g().keys[2]->x, 0.6f, 1e-6f);
    EXPECT_TRUE(d.dragCancelled);
    // The button still held: moves only hover, the release only frees.
    EXPECT_EQ(d.Move(g(), bar, At(200), MK_LBUTTON), kGradStatus | kGradSetCursor);
    EXPECT_NEAR(g().keys[1]->x, 0.3f, 1e-6f);
    EXPECT_EQ(d.Release(g(), bar, At(200), 0), kGradRelease);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(g().count, 4);
    // Without a drag a right click asks for a menu.
    EXPECT_EQ(d.RightRelease(g(), bar, At(245)), kGradKeyMenu);
    EXPECT_EQ(d.menuKey, 2);
    EXPECT_EQ(d.RightRelease(g(), bar, At(183)), kGradBarMenu);
    EXPECT_EQ(d.menuPoint.x, 183);
}

TEST_F(GradGestureTest, AClickOnNoKeyAddsOneWithTheColourThere) {
    const Color there = g().GetValue(0, 0.45f);
    d.Press(g(), bar, At(183), MK_LBUTTON);
    EXPECT_EQ(d.Release(g(), bar, At(183), 0),
              kGradRefreshDialog | kGradRelease | kGradRepaint | kGradPickerKey | kGradSetCursor);
    ASSERT_EQ(g().count, 5);
    EXPECT_FLOAT_EQ(g().keys[2]->x, 0.45f);
    EXPECT_EQ(g().keys[2]->color, there);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(d.pickerKey, 2);
    EXPECT_EQ(d.cursor, kGradAddedCursor);
    // A table that is full takes none.
    while (g().count < GRAD_MAX_KEYS) g().AddKey(0.9f, kRed);
    g().Update(0);
    d.Press(g(), bar, At(300), MK_LBUTTON);
    d.Release(g(), bar, At(300), 0);
    EXPECT_EQ(g().count, GRAD_MAX_KEYS);
}

TEST_F(GradGestureTest, LosingTheCaptureEndsTheGestureAndFreesTheCursor) {
    // During a drag: as a right-click cancel.
    Select({1});
    d.Press(g(), bar, At(123), MK_LBUTTON);
    d.Move(g(), bar, At(163), MK_LBUTTON);
    EXPECT_EQ(d.CaptureLost(g()), kGradRelease | kGradRepaint | kGradRefreshDialog);
    EXPECT_NEAR(g().keys[1]->x, 0.3f, 1e-6f);
    d.Release(g(), bar, At(163), 0);
    // With a band shown: the outline goes and a late release adds no key.
    d.Press(g(), bar, At(150), MK_LBUTTON);
    d.Move(g(), bar, At(170), MK_LBUTTON);
    EXPECT_EQ(d.CaptureLost(g()), kGradRelease | kGradEraseBand);
    EXPECT_FALSE(d.boxShown);
    EXPECT_EQ(d.Release(g(), bar, At(150), 0), kGradRelease);
    EXPECT_EQ(g().count, 4);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // After the release (the window's own ReleaseCapture) nothing more.
    EXPECT_EQ(d.CaptureLost(g()), 0u);
}

TEST_F(GradGestureTest, HoveringShowsTheKeyCursorAndDropsADragWhoseReleaseNeverCame) {
    EXPECT_EQ(d.Move(g(), bar, At(125), 0), kGradStatus | kGradSetCursor);
    EXPECT_EQ(d.cursor, kGradKeyCursor);
    d.Move(g(), bar, At(183), 0);
    EXPECT_EQ(d.cursor, kGradArrowCursor);
    Select({1});
    d.Press(g(), bar, At(123), MK_LBUTTON);
    d.Move(g(), bar, At(143), MK_LBUTTON);
    ASSERT_TRUE(d.drag.Active());
    d.Move(g(), bar, At(150), 0);
    EXPECT_FALSE(d.drag.Active());
    EXPECT_NEAR(g().keys[1]->x, 0.35f, 1e-6f);
    // A move with the button held that did not start on the bar drags nothing.
    GradGesture fresh;
    EXPECT_EQ(fresh.Move(g(), bar, At(200), MK_LBUTTON), kGradStatus | kGradSetCursor);
    EXPECT_NEAR(g().keys[1]->x, 0.35f, 1e-6f);
}

} // namespace

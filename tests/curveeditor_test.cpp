// The curve editor driven as a user drives it: mouse input at screen points
// over the graph, Shift and Ctrl held, numbers typed into the fields, the
// knot menu answered through the responder; what the curve and the client's
// panel end up with. Screenshots of the editor go to the build folder.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "AFC/CurveEditorView.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;

namespace {

// A client plug-in's object: holds the curve as its reference.
using Client = testsupport::Holder<AFCCtl>;
using testsupport::ScreenshotPath;

// The swatch's child id, passed through the HMENU argument of CreateWindowExA.
constexpr int kSwatchId = 42;

// The panel's private messages, as the client hears them.
std::vector<UINT>* thePanelLog = nullptr;

// Logs only the three message numbers 0x4FA, 0x4FB and 0x4FF, and only while a test has set
// thePanelLog. Every message still goes on to DefWindowProcA.
LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if ((m == 0x4FA || m == 0x4FB || m == 0x4FF) && thePanelLog) thePanelLog->push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

// The GetClassInfoA check is needed because SetUp runs for each test. The swatch class reuses wc
// with DefWindowProcA, so only the panel logs messages.
void RegisterPanelClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "TestPanel", &wc)) return;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TestPanel";
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TestSwatch";
    RegisterClassA(&wc);
}

// One interior knot for Shape: its place, its value and its knot type.
struct KnotSpec {
    float x, y;
    int type;
};

class CurveEditorTest : public ::testing::Test {
protected:
    // The counts are taken before the test's windows are made, so TearDown sees anything left
    // over. The curve is set to mode 1 and bound to the swatch before the log is connected, so
    // nothing sent during that setup is recorded.
    void SetUp() override {
        ResetInputState();
        RegisterPanelClass();
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        GetCOREInterface()->SetMainWindow(main_);
        panel_ = CreateWindowExA(0, "TestPanel", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1000, 700, 200,
                                 120, nullptr, nullptr, nullptr, nullptr);
        swatch_ = CreateWindowExA(0, "TestSwatch", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, panel_,
                                  HMENU(UINT_PTR(kSwatchId)), nullptr, nullptr);
        client_ = new Client(new AFCCtl());
        curve()->SetMode(1);
        curve()->SetPaintUI(swatch_);
        thePanelLog = &log_;
    }
    void TearDown() override {
        // The log is disconnected first, and the swatch is released before the curve is deleted.
        // The panel is destroyed, taking its child swatch with it, before the counts are compared.
        thePanelLog = nullptr;
        curve()->ReleasePaintUI();
        delete client_;
        DestroyWindow(panel_);
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
    }

    AFCCtl* curve() { return client_->target; }
    // The editor's windows; null while it is closed.
    HWND EditorWindow() { return curve()->Editor() ? curve()->Editor()->Window() : nullptr; }
    HWND GraphWindow() { return curve()->Editor() ? curve()->Editor()->Graph() : nullptr; }

    // Interior knots inserted at their places, types set on all knots.
    void Shape(const std::vector<KnotSpec>& interior, int endType = Corner) {
        // AddKnot returns the index the knot went to, so the type lands on the right knot even
        // when knots are not given in x order. The ends are typed last, at 0 and numKnots - 1
        // after all insertions. Update at the host's current time brings the curve up to date with
        // these changes.
        for (const KnotSpec& k : interior) {
            const int i = curve()->AddKnot(k.x, k.y);
            curve()->SetKnotType(i, k.type);
        }
        curve()->SetKnotType(0, endType);
        curve()->SetKnotType(curve()->numKnots - 1, endType);
        Interval v;
        curve()->Update(GetCOREInterface()->GetTime(), v);
    }

    // The label ranges a client passes for the default display ranges.
    void Open() {
        // With x labelled 0 to 100 and y 0 to 1.1, the number fields show x times 100 and y times
        // 1.1; a knot at (0.3, 0.4) shows as "30.000" and "0.440".
        curve()->BeginEdit(nullptr, nullptr, nullptr, 0.0f, 100.0f, 0.0f, 1.1f);
        ASSERT_NE(EditorWindow(), nullptr);
        // Painted before returning, so screenshots and pixel reads show the opened editor.
        PaintPendingWindows();
    }

    // A curve point as a screen point over the graph.
    POINT Screen(float x, float y) {
        // Maps x from xmin..xmax across the plotting area left to right and y from ymin..ymax
        // bottom to top, rounding with floor(v + 0.5). For example x = xmin lands on g.left and y
        // = ymax on g.top. The point is in the graph's client space and is turned into a screen
        // point for SendMouseInput.
        const RECT g = curve()->Editor()->PlottingArea();
        const AFCCtl& c = *curve();
        POINT p{int(std::floor((x - c.xmin) * float(g.right - g.left) / (c.xmax - c.xmin) + float(g.left) +
                               0.5f)),
                int(std::floor(float(g.bottom) - (y - c.ymin) * float(g.bottom - g.top) / (c.ymax - c.ymin) +
                               0.5f))};
        ClientToScreen(GraphWindow(), &p);
        return p;
    }
    static POINT Offset(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }

    void Click(POINT p) {
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_LBUTTONDOWN, p);
        SendMouseInput(WM_LBUTTONUP, p);
    }
    // Press at `from`, move in steps to `to`, release unless told.
    void Drag(POINT from, POINT to, bool release = true) {
        SendMouseInput(WM_MOUSEMOVE, from);
        SendMouseInput(WM_LBUTTONDOWN, from);
        // Four moves at quarters of the way, with integer division. From 100 to 110 they go to
        // 102, 105, 107 and 110. When release is false the button stays down, for cancels and
        // screenshots in mid-drag.
        for (int s = 1; s <= 4; ++s)
            SendMouseInput(WM_MOUSEMOVE,
                           POINT{from.x + (to.x - from.x) * s / 4, from.y + (to.y - from.y) * s / 4});
        if (release) SendMouseInput(WM_LBUTTONUP, to);
    }
    // The indices of selected knots in increasing order, for comparison with the expected lists.
    std::vector<int> Selected() {
        std::vector<int> s;
        for (int i = 0; i < curve()->numKnots; ++i)
            if (curve()->selection[i]) s.push_back(i);
        return s;
    }
    Point3 Knot(int i) { return curve()->GetKnotPoint(i); }
    // Text of the editor's control 1111, where the hints show; an empty string if nothing was
    // copied.
    std::string Hint() {
        char text[128] = {};
        GetDlgItemTextA(EditorWindow(), 1111, text, int(sizeof text));
        return text;
    }

    HWND main_ = nullptr, panel_ = nullptr, swatch_ = nullptr;
    Client* client_ = nullptr;
    std::vector<UINT> log_;
    std::size_t windows_ = 0, gdi_ = 0;
};

TEST_F(CurveEditorTest, OpensWithTheCurvesNameAndFollowsTheHostsTime) {
    const int callbacks = GetCOREInterface()->NumTimeChangeCallbacks();
    curve()->name = "Size over Age";
    Open();
    char title[64] = {};
    GetWindowTextA(EditorWindow(), title, int(sizeof title));
    EXPECT_STREQ(title, "Size over Age");
    // Opening adds exactly one time change callback and closing removes it. While the editor is
    // open, SetTime(480) reaches the curve's curTime.
    EXPECT_EQ(GetCOREInterface()->NumTimeChangeCallbacks(), callbacks + 1);
    GetCOREInterface()->SetTime(480);
    EXPECT_EQ(curve()->curTime, 480);
    // A second BeginEdit leaves the open editor alone.
    HWND editor = EditorWindow();
    curve()->BeginEdit(nullptr, nullptr, nullptr, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(EditorWindow(), editor);
    EXPECT_TRUE(SaveWindowScreenshot(EditorWindow(), ScreenshotPath("curve_editor_default.png").c_str()));
    CloseWindowAsUser(EditorWindow());
    EXPECT_EQ(EditorWindow(), nullptr);
    EXPECT_EQ(GetCOREInterface()->NumTimeChangeCallbacks(), callbacks);
    // Host time is put back to 0 so later tests start at the same time.
    GetCOREInterface()->SetTime(0);
}

// A client may drop its curve while the editor is open: the editor goes with
// its fields, buttons and their images, and leaves the time list.
TEST_F(CurveEditorTest, ACurveDeletedWithItsEditorOpenLeavesNothingBehind) {
    const int callbacks = GetCOREInterface()->NumTimeChangeCallbacks();
    const std::size_t windows = CountWindows(), lists = CountImageLists();
    Open();
    // Deleting the client is the only close. The windows were counted before Open, so every editor
    // window must be gone.
    delete client_;
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(CountImageLists(), lists - 2) << "the swatch's two strips go as well";
    EXPECT_EQ(GetCOREInterface()->NumTimeChangeCallbacks(), callbacks);
    // A new client is bound to the swatch because TearDown releases and deletes curve() through
    // client_.
    client_ = new Client(new AFCCtl());
    curve()->SetPaintUI(swatch_);
}

TEST_F(CurveEditorTest, AnOpenEditorFollowsTheTimeSlider) {
    Shape({{0.5f, 0.2f, Smooth}});
    GetCOREInterface()->SetAnimateMode(TRUE);
    // Set in animate mode, the 0.8 applies at time 1600, so the knot sits elsewhere at time 0 and
    // the two renderings must differ.
    curve()->knots[1]->SetY(1600, 0.8f);
    GetCOREInterface()->SetAnimateMode(FALSE);
    Open();
    const Image before = RenderWindow(GraphWindow());
    GetCOREInterface()->SetTime(1600);
    EXPECT_FLOAT_EQ(Knot(1).y, 0.8f);
    const Image after = RenderWindow(GraphWindow());
    EXPECT_NE(before.pixels, after.pixels) << "the graph shows the knot where it is at the new time";
    curve()->EndEdit();
    GetCOREInterface()->SetTime(0);
    EXPECT_FLOAT_EQ(Knot(1).y, 0.8f) << "a closed editor's curve no longer follows";
}

// The screen point a client asks for is where the editor takes a click on
// that knot; there is none while the editor is closed or for a bad index.
TEST_F(CurveEditorTest, KnotScreenPointsAreWhereTheKnotsTakeClicks) {
    Shape({{0.3f, 0.6f, Smooth}, {0.7f, 0.2f, Bezier}});
    // Preset to -7, -7 so the last check can tell the point was left untouched by a failing call.
    POINT p{-7, -7};
    EXPECT_FALSE(curve()->GetKnotScreenPoint(1, &p)) << "never opened";
    Open();
    for (int i = 0; i < curve()->numKnots; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(curve()->GetKnotScreenPoint(i, &p));
        Click(p);
        EXPECT_EQ(Selected(), std::vector<int>{i});
    }
    // -1 and numKnots lie just outside each end of the valid range.
    for (int bad : {-1, curve()->numKnots}) EXPECT_FALSE(curve()->GetKnotScreenPoint(bad, &p)) << bad;
    curve()->EndEdit();
    p = POINT{-7, -7};
    EXPECT_FALSE(curve()->GetKnotScreenPoint(0, &p)) << "closed again";
    EXPECT_EQ(p.x, -7);
}

TEST_F(CurveEditorTest, ClickOnTheCurveAddsASelectedSmoothKnotThere) {
    Open();
    // On the default line y = x, a click at (0.5, 0.5) hits the curve. The new knot becomes index
    // 1 between the two ends, Smooth and selected, and the last message the panel logged is 0x4FA.
    Click(Screen(0.5f, 0.5f));
    ASSERT_EQ(curve()->numKnots, 3);
    EXPECT_EQ(curve()->GetKnotType(1), Smooth);
    EXPECT_NEAR(Knot(1).x, 0.5f, 0.005f);
    EXPECT_NEAR(Knot(1).y, 0.5f, 0.005f);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(log_.back(), 0x4FAu);
}

// Pixels off the curve in y at x = 0.3 (the default line y = x).
TEST_F(CurveEditorTest, ClickOffTheCurveAddsNothingAndClearsTheSelection) {
    struct Case {
        int dy;
        int knots; // after the click
    };
    // 3 pixels above or below still inserts a knot; 4 or more adds nothing and clears the
    // selection set before the click. Each case resets the curve and reopens the editor.
    for (const Case& c : {Case{3, 3}, Case{-3, 3}, Case{4, 2}, Case{-4, 2}, Case{12, 2}}) {
        SCOPED_TRACE(c.dy);
        curve()->Reset();
        curve()->selection.Set(1);
        Open();
        Click(Offset(Screen(0.3f, 0.3f), 0, c.dy));
        EXPECT_EQ(curve()->numKnots, c.knots);
        if (c.knots == 2) {
            EXPECT_TRUE(Selected().empty());
        }
        curve()->EndEdit();
    }
}

TEST_F(CurveEditorTest, RestrictedDragsAndEndKnots) {
    struct Case {
        const char* name;
        int key; // held from before the first move
        int knot;
        int dx, dy;
        bool xChanges, yChanges;
    };
    // Knot 1 is the interior one, 2 the right end and 0 the left end. End knots never move in x;
    // the left end still moves in y.
    const Case cases[] = {
        {"free", 0, 1, 30, -20, true, true},
        {"shift: only X", VK_SHIFT, 1, 30, -20, true, false},
        {"ctrl: only Y", VK_CONTROL, 1, 30, -20, false, true},
        {"end knot sideways", 0, 2, -40, 0, false, false},
        {"end knot up and sideways", 0, 0, 40, -30, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curve()->Reset();
        Shape({{0.5f, 0.5f, Smooth}});
        Open();
        const Point3 before = Knot(c.knot);
        const POINT from = Screen(before.x, before.y);
        SendMouseInput(WM_MOUSEMOVE, from);
        SendMouseInput(WM_LBUTTONDOWN, from);
        // The key goes down after the press and before the first move.
        if (c.key) HoldKey(c.key, true);
        for (int s = 1; s <= 4; ++s) SendMouseInput(WM_MOUSEMOVE, Offset(from, c.dx * s / 4, c.dy * s / 4));
        SendMouseInput(WM_LBUTTONUP, Offset(from, c.dx, c.dy));
        if (c.key) HoldKey(c.key, false);
        const Point3 after = Knot(c.knot);
        EXPECT_EQ(after.x != before.x, c.xChanges) << after.x;
        EXPECT_EQ(after.y != before.y, c.yChanges) << after.y;
        curve()->EndEdit();
    }
}

TEST_F(CurveEditorTest, RightClickDuringADragPutsEveryKnotBack) {
    Shape({{0.25f, 0.4f, Smooth}, {0.5f, 0.6f, Bezier}, {0.75f, 0.3f, Corner}});
    // The handles are set on knot 2, the Bezier one.
    curve()->SetInVec(2, Point3(-0.1f, 0.0f, 0.0f));
    curve()->SetOutVec(2, Point3(0.1f, 0.0f, 0.0f));
    Open();
    std::vector<Point3> before;
    for (int i = 0; i < curve()->numKnots; ++i) before.push_back(Knot(i));
    // Select three knots with a region box, then drag one of them.
    Drag(Offset(Screen(0.2f, 1.0f), 0, 5), Screen(0.8f, 0.05f));
    ASSERT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // The drag on knot 2 is left with the button down.
    Drag(Screen(0.5f, 0.6f), Offset(Screen(0.5f, 0.6f), 25, 30), false);
    EXPECT_NE(Knot(2).y, before[2].y);
    const POINT here = Offset(Screen(0.5f, 0.6f), 25, 30);
    // A right click while the left button is held cancels the drag. The later move and release
    // change nothing, so every knot, both ends included, is back where it was.
    SendMouseInput(WM_RBUTTONDOWN, here);
    SendMouseInput(WM_RBUTTONUP, here);
    SendMouseInput(WM_MOUSEMOVE, Offset(here, 10, 10));
    SendMouseInput(WM_LBUTTONUP, Offset(here, 10, 10));
    ASSERT_EQ(curve()->numKnots, int(before.size()));
    for (int i = 0; i < curve()->numKnots; ++i) {
        EXPECT_EQ(Knot(i).x, before[i].x) << i;
        EXPECT_EQ(Knot(i).y, before[i].y) << i;
    }
}

TEST_F(CurveEditorTest, CtrlRegionBoxTogglesTheKnotsInsideAndKeepsTheOthers) {
    Shape({{0.25f, 0.5f, Smooth}, {0.5f, 0.5f, Smooth}, {0.75f, 0.5f, Smooth}});
    Open();
    Click(Screen(0.25f, 0.5f));
    ASSERT_EQ(Selected(), std::vector<int>{1});
    HoldKey(VK_CONTROL, true);
    // With Ctrl the box toggles. From 0.4 to 0.85 it takes in knots 2 and 3 and turns them on;
    // from 0.15 to 0.6 it takes in 1 and 2 and turns them off, leaving only 3.
    Drag(Screen(0.4f, 0.9f), Screen(0.85f, 0.2f));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    Drag(Screen(0.15f, 0.9f), Screen(0.6f, 0.2f));
    EXPECT_EQ(Selected(), std::vector<int>{3});
    HoldKey(VK_CONTROL, false);
    // Without Ctrl the box replaces the selection.
    Drag(Screen(0.15f, 0.9f), Screen(0.3f, 0.2f));
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(CurveEditorTest, CtrlClickOnAnUnselectedKnotAddsItAndCtrlDragMovesItOnlyInY) {
    Shape({{0.25f, 0.5f, Smooth}, {0.5f, 0.5f, Smooth}});
    Open();
    Click(Screen(0.25f, 0.5f));
    HoldKey(VK_CONTROL, true);
    Click(Screen(0.5f, 0.5f));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    // Ctrl-click on a selected knot toggles it.
    Click(Screen(0.5f, 0.5f));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // A Ctrl drag on knot 2, which the toggle just deselected, selects it again and moves it only
    // in y: its x stays exactly 0.5 while its y rises.
    Drag(Screen(0.5f, 0.5f), Offset(Screen(0.5f, 0.5f), 20, -20));
    HoldKey(VK_CONTROL, false);
    EXPECT_EQ(Knot(2).x, 0.5f);
    EXPECT_GT(Knot(2).y, 0.5f);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
}

TEST_F(CurveEditorTest, BezierHandlesMoveOppositelyAndStayInTheUnitSquare) {
    Shape({{0.5f, 0.5f, Bezier}});
    curve()->SetInVec(1, Point3(-0.1f, 0.0f, 0.0f));
    curve()->SetOutVec(1, Point3(0.1f, 0.0f, 0.0f));
    Interval v;
    curve()->Update(0, v);
    Open();
    const Point3 out = curve()->GetOutVec(1);
    // Dragging the out handle 20 pixels up raises it above the knot, and the in handle takes the
    // mirrored offset, so the two stay symmetric about the knot in x and y.
    Drag(Screen(out.x, out.y), Offset(Screen(out.x, out.y), 0, -20));
    const Point3 p = Knot(1), in2 = curve()->GetInVec(1), out2 = curve()->GetOutVec(1);
    EXPECT_GT(out2.y, p.y);
    EXPECT_NEAR(in2.y - p.y, -(out2.y - p.y), 1e-5f);
    EXPECT_NEAR(in2.x - p.x, -(out2.x - p.x), 1e-5f);
    // A drag that would take the out handle above 1 is refused.
    const Point3 out3 = curve()->GetOutVec(1);
    // 400 pixels up would take the handle past y = 1. The out handle stays at or below 1 and its
    // mirror at or above 0.
    Drag(Screen(out3.x, out3.y), Offset(Screen(out3.x, out3.y), 0, -400));
    EXPECT_LE(curve()->GetOutVec(1).y, 1.0f);
    EXPECT_GE(curve()->GetInVec(1).y, 0.0f);
}

TEST_F(CurveEditorTest, NumberFieldsShowAndTakeTheSelectedKnot) {
    Shape({{0.3f, 0.4f, Smooth}, {0.6f, 0.5f, Smooth}});
    Open();
    ICustEdit* x = curve()->Editor()->XField();
    ICustEdit* y = curve()->Editor()->YField();
    char text[32];
    // With no knot selected the fields are disabled.
    EXPECT_FALSE(x->IsEnabled());
    Click(Screen(0.3f, 0.4f));
    ASSERT_TRUE(x->IsEnabled());
    x->GetText(text, 32);
    EXPECT_STREQ(text, "30.000");
    y->GetText(text, 32);
    EXPECT_STREQ(text, "0.440");
    // "50" in display units is 0.5 on the curve, between the left end and the neighbour at 0.6.
    TypeText(x->GetHwnd(), "50");
    PressKey(VK_RETURN);
    EXPECT_NEAR(Knot(1).x, 0.5f, 1e-5f);
    // Past the right neighbour: the knot keeps its gap to it.
    TypeText(x->GetHwnd(), "90");
    PressKey(VK_RETURN);
    EXPECT_NEAR(Knot(1).x, 0.6f - 0.001f, 1e-5f);
    // The y display is 1.1 times the curve's y, so "0.55" stores 0.5.
    TypeText(y->GetHwnd(), "0.55");
    PressKey(VK_RETURN);
    EXPECT_NEAR(Knot(1).y, 0.5f, 1e-5f);
    // Below 0.01 a typed value is nudged up by 0.001 (display units).
    TypeText(y->GetHwnd(), "0");
    PressKey(VK_RETURN);
    // Once the display scale is undone, the nudged 0.001 is stored as 0.001 / 1.1.
    EXPECT_NEAR(Knot(1).y, 0.001f / 1.1f, 1e-6f);
    // Text that starts with a tab is ignored.
    TypeText(y->GetHwnd(), "\t0.3");
    PressKey(VK_RETURN);
    EXPECT_NEAR(Knot(1).y, 0.001f / 1.1f, 1e-6f);
    // Two selected: both fields enabled and empty.
    HoldKey(VK_SHIFT, true);
    // A Shift-click on the left end at (0, 0) adds it to the selection.
    Click(Screen(0.0f, 0.0f));
    HoldKey(VK_SHIFT, false);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(x->IsEnabled());
    x->GetText(text, 32);
    EXPECT_STREQ(text, "");
}

TEST_F(CurveEditorTest, HintsFollowTheMouse) {
    Shape({{0.5f, 0.5f, Smooth}});
    Open();
    SendMouseInput(WM_MOUSEMOVE, Screen(0.5f, 0.5f));
    EXPECT_EQ(Hint(), "Drag to move. Shift- restrict to X, Ctrl- restrict to Y.");
    // One cursor is kept from each place: over a knot, over the curve, and over empty graph, where
    // it is the arrow. The knot cursor differs from both others.
    const HCURSOR knotCursor = GetCursor();
    SendMouseInput(WM_MOUSEMOVE, Screen(0.25f, 0.25f));
    EXPECT_EQ(Hint(), "Click on curve to insert control point.");
    const HCURSOR curveCursor = GetCursor();
    SendMouseInput(WM_MOUSEMOVE, Screen(0.25f, 0.9f));
    EXPECT_EQ(Hint(), "Ctrl-click or drag region box to add to selection.");
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(knotCursor, curveCursor);
    EXPECT_NE(knotCursor, GetCursor());
}

TEST_F(CurveEditorTest, KnotMenuRetypesAndDeletes) {
    Shape({{0.25f, 0.5f, Smooth}, {0.75f, 0.5f, Corner}});
    Open();
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    auto rightClick = [&](POINT p) {
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_RBUTTONDOWN, p);
        SendMouseInput(WM_RBUTTONUP, p);
    };
    // Unselected end knot: no menu; a lone selected end knot: none either.
    rightClick(Screen(0.0f, 0.0f));
    Click(Screen(1.0f, 1.0f));
    rightClick(Screen(1.0f, 1.0f));
    EXPECT_TRUE(responder.popupMenus.empty());
    // An unselected interior knot: its own type checked.
    responder.popupMenuAnswers.push_back(3);
    rightClick(Screen(0.25f, 0.5f));
    ASSERT_EQ(responder.popupMenus.size(), 1u);
    const auto& items = responder.popupMenus[0].items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "Smooth");
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].text, "Corner");
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(items[2].text, "Bezier");
    EXPECT_TRUE(items[3].separator);
    EXPECT_EQ(items[4].text, "Delete");
    EXPECT_EQ(curve()->GetKnotType(1), Bezier);
    // A selection of an end knot and a Corner: no common type checked; Delete
    // removes the interior one only.
    HoldKey(VK_SHIFT, true);
    Click(Screen(0.75f, 0.5f));
    HoldKey(VK_SHIFT, false);
    responder.popupMenuAnswers.push_back(4);
    rightClick(Screen(0.75f, 0.5f));
    ASSERT_EQ(responder.popupMenus.size(), 2u);
    EXPECT_TRUE(responder.popupMenus[1].items[1].checked);
    // One knot is removed: four before, three after.
    EXPECT_EQ(curve()->numKnots, 3);
}

TEST_F(CurveEditorTest, ButtonsCopyPasteDeleteAndReset) {
    Shape({{0.5f, 0.2f, Smooth}});
    Open();
    // Control ids: 1053 Copy, 1054 Paste, 1058 Delete Knot, 1059 Reset Curve, as the tooltips and
    // the checks below bear out.
    HWND paste = GetDlgItem(EditorWindow(), 1054);
    EXPECT_FALSE(IsWindowEnabled(paste)) << "nothing copied yet";
    // Each button names itself in a tooltip while the mouse rests on it.
    const struct {
        int id;
        const char* tip;
    } tips[] = {{1053, "Copy"}, {1058, "Delete Knot"}, {1059, "Reset Curve"}};
    for (const auto& t : tips) {
        RECT r;
        GetWindowRect(GetDlgItem(EditorWindow(), t.id), &r);
        SendMouseInput(WM_MOUSEMOVE, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        std::vector<std::string> shown;
        // Every top-level tooltip window is searched, and a tip counts only if its window is
        // visible and has text.
        for (HWND w = FindWindowExA(nullptr, nullptr, "tooltips_class32", nullptr); w;
             w = FindWindowExA(nullptr, w, "tooltips_class32", nullptr)) {
            char text[64] = {};
            if (IsWindowVisible(w) && GetWindowTextA(w, text, 64)) shown.push_back(text);
        }
        EXPECT_NE(std::find(shown.begin(), shown.end(), t.tip), shown.end()) << t.tip;
    }
    ClickButton(GetDlgItem(EditorWindow(), 1053));
    EXPECT_TRUE(IsWindowEnabled(paste));
    // Reset brings the curve back to two knots. Paste then restores the copied three-knot curve
    // with knot 1 at 0.2 and sends 0x4FA once; the log was cleared just before the paste.
    ClickButton(GetDlgItem(EditorWindow(), 1059));
    EXPECT_EQ(curve()->numKnots, 2);
    log_.clear();
    ClickButton(paste);
    EXPECT_EQ(curve()->numKnots, 3);
    EXPECT_EQ(Knot(1).y, 0.2f);
    EXPECT_EQ(log_, std::vector<UINT>{0x4FA});
    // The click selects knot 1 so that Delete Knot has a knot to remove.
    Click(Screen(0.5f, 0.2f));
    ClickButton(GetDlgItem(EditorWindow(), 1058));
    EXPECT_EQ(curve()->numKnots, 2);
}

TEST_F(CurveEditorTest, TheEditorKeepsItsMinimumSizeAndItsPlace) {
    Open();
    // Resized to 100 by 60, the editor stays at 320 by 180.
    ResizeWindowAsUser(EditorWindow(), 100, 60);
    RECT r;
    GetWindowRect(EditorWindow(), &r);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 180);
    EXPECT_TRUE(SaveWindowScreenshot(EditorWindow(), ScreenshotPath("curve_editor_minimum.png").c_str()));
    // The place and size set here come back when the editor is opened again.
    MoveWindow(EditorWindow(), 300, 200, 500, 300, TRUE);
    curve()->EndEdit();
    Open();
    GetWindowRect(EditorWindow(), &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 500);
}

TEST_F(CurveEditorTest, OpeningAndClosingLeaksNothing) {
    Open();
    curve()->EndEdit();
    // The baseline is taken after one open and close, so anything made on the first opening and
    // kept afterwards is not counted. Each round then drags a box and inserts a knot before
    // closing.
    const std::size_t windows = CountWindows(), gdi = CountGdiObjects(), dcs = CountDeviceContexts(),
                      lists = CountImageLists(), menus = CountMenus();
    for (int i = 0; i < 3; ++i) {
        Open();
        Drag(Screen(0.2f, 0.9f), Screen(0.6f, 0.6f));
        Click(Screen(0.5f, 0.5f));
        curve()->EndEdit();
    }
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(CountGdiObjects(), gdi);
    EXPECT_EQ(CountDeviceContexts(), dcs);
    EXPECT_EQ(CountImageLists(), lists);
    EXPECT_EQ(CountMenus(), menus);
}

TEST_F(CurveEditorTest, ScreenshotsOfKnotTypesAndTheRegionBox) {
    // The ends are typed Smooth here. Knot 3 is the Bezier knot whose handles are set.
    Shape({{0.2f, 0.7f, Smooth}, {0.45f, 0.3f, Corner}, {0.7f, 0.6f, Bezier}}, Smooth);
    curve()->SetInVec(3, Point3(-0.1f, -0.15f, 0.0f));
    curve()->SetOutVec(3, Point3(0.1f, 0.15f, 0.0f));
    Interval v;
    curve()->Update(0, v);
    Open();
    MoveWindow(EditorWindow(), 40, 40, 560, 360, TRUE);
    // Knots 1 and 2 are selected, Shift adding 2, so the screenshot shows selected knots.
    Click(Screen(0.2f, 0.7f));
    HoldKey(VK_SHIFT, true);
    Click(Screen(0.45f, 0.3f));
    HoldKey(VK_SHIFT, false);
    // Press on the out handle: it shows highlighted while held.
    const Point3 out = curve()->GetOutVec(3);
    SendMouseInput(WM_MOUSEMOVE, Screen(out.x, out.y));
    SendMouseInput(WM_LBUTTONDOWN, Screen(out.x, out.y));
    EXPECT_TRUE(SaveWindowScreenshot(EditorWindow(), ScreenshotPath("curve_editor_knots.png").c_str()));
    SendMouseInput(WM_LBUTTONUP, Screen(out.x, out.y));
    EXPECT_EQ(curve()->numKnots, 5) << "a click on a handle adds no knot";
    PaintPendingWindows();
    // The box is drawn with the button held so the screenshot catches it; the button is released
    // afterwards.
    Drag(Screen(0.1f, 0.95f), Screen(0.55f, 0.45f), false);
    EXPECT_TRUE(SaveWindowScreenshot(EditorWindow(), ScreenshotPath("curve_editor_region_box.png").c_str()));
    SendMouseInput(WM_LBUTTONUP, Screen(0.55f, 0.45f));
}

} // namespace

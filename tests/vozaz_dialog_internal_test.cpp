// The "VozazEvu Parameters" dialog as a user drives it: found by its title,
// values typed with Enter or dragged on the spinners, closed with its button
// or the close box; what the next build makes of the values.
#include "VozazEvu/VozazEvuInternal.h"
#include "vozaz_scene.h"

#include "host/CustomControls.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <string>

using namespace nimbrel::platform;
using namespace vozaz_test;

namespace {

// Control ids of the dialog, looked up with GetDlgItem. If the dialog used other ids, GetDlgItem
// would find nothing and the typing, dragging and clicking would reach no control.
constexpr int kDepthEdit = 1475, kDepthSpinner = 1476, kFacesEdit = 1477, kWidthEdit = 1479, kClose = 1031;

// Centre of a window's screen rectangle, used as the point for mouse input. For example, a rect of
// (100,200)-(180,224) gives (140,212).
POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// How a tree is shaped: grids, levels, and entries in the leaves' lists.
struct TreeShape {
    int grids = 0;
    int levels = 0;
    long entries = 0;
    // The defaulted == compares all three fields, so EXPECT_EQ can compare whole shapes.
    bool operator==(const TreeShape&) const = default;
};

// Walks the tree depth first. Each grid reached adds one to grids and raises levels to its level.
// A cell with a sub-grid adds nothing of its own and is descended into one level deeper. A leaf
// cell adds its count to entries. For example, a root with one refined cell whose sub-grid holds
// leaves of 4 and 5 faces gives grids 2, levels 2, entries 9.
void Measure(const VoxelGrid& g, int level, TreeShape& shape) {
    ++shape.grids;
    shape.levels = std::max(shape.levels, level);
    for (int i = 0; i < g.cellCount; ++i)
        if (const Cell* c = g.cells[i]) {
            if (c->subGrid) {
                Measure(*c->subGrid, level + 1, shape);
            } else {
                shape.entries += c->count;
            }
        }
}

TreeShape ShapeOf(const VozazEvu& acc) {
    TreeShape shape;
    // The root counts as level 1, so a single uniform grid measures levels 1 and grids 1.
    Measure(acc.RootGrid(), 1, shape);
    return shape;
}

int Param(VozazEvu& acc, int id) {
    // Starts at -1 and the result of GetValue is ignored, so a value that could not be read shows
    // as -1.
    int v = -1;
    Interval valid = FOREVER;
    acc.ParamBlock()->GetValue(id, 0, v, valid);
    return v;
}

class VozazDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Input state is reset in both SetUp and TearDown, so mouse or key state from one test
        // cannot reach the next.
        ResetInputState();
        // The clock stays fixed during the test; ClickAt moves it on by 1000 before each click.
        UseFixedClock(true);
        ASSERT_TRUE(LoadBunny(*scene_.NewMesh()));
        // The bunny just loaded goes in as a one-sided instance.
        scene_.AddMesh(scene_.meshes.back().get(), false);
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "VozazDialogTestHost";
        // The result is not checked; only the window creation below is asserted.
        RegisterClassA(&c);
        host_ = CreateWindowExA(0, "VozazDialogTestHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                                600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
        // Counted after the host exists, so the close test can require every dialog window to be
        // gone again.
        windowsBefore_ = CountWindows();
    }
    void TearDown() override {
        DestroyWindow(host_);
        UseFixedClock(false);
        ResetInputState();
    }

    HWND Open() {
        acc_.OpenDialog(host_);
        HWND dialog = FindWindowA(nullptr, "VozazEvu Parameters");
        // Uses EXPECT rather than ASSERT because the helper returns a value; each caller asserts
        // on the handle itself.
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(IsWindowVisible(dialog));
        }
        return dialog;
    }
    std::string Text(HWND dialog, int id) {
        // Zero-filled, so a failed read yields an empty string. Texts longer than 31 characters
        // are cut short.
        char text[32] = {};
        GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }
    void TypeValue(HWND dialog, int edit, const char* value) {
        TypeText(GetDlgItem(dialog, edit), value);
        // The tests read the parameter block straight after this call, so the Enter press must
        // already have written the value.
        PressKey(VK_RETURN);
    }
    void Render() {
        ShadeContext sc(&scene_.rgc);
        // NeedOctree builds only when no tree exists for the current render. Repeated calls before
        // RenderEnd therefore keep the old tree, which is what the tests that change parameters
        // rely on.
        acc_.NeedOctree(sc);
    }
    void ClickAt(POINT p) {
        AdvanceTime(1000);
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_LBUTTONDOWN, p);
        SendMouseInput(WM_LBUTTONUP, p);
        // Processes whatever the click posted before the caller checks the result.
        DispatchPostedMessages();
    }

    Scene scene_;
    VozazEvu acc_;
    HWND host_ = nullptr;
    std::size_t windowsBefore_ = 0;
};

TEST_F(VozazDialogTest, OpensWithTheBlockValuesAndTheWindowPicture) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), host_);
    EXPECT_EQ(Text(dialog, kDepthEdit), "3");
    EXPECT_EQ(Text(dialog, kFacesEdit), "20");
    EXPECT_EQ(Text(dialog, kWidthEdit), "30");
    // A second open brings the same dialog forward.
    const std::size_t windows = CountWindows();
    // A second open must add no window.
    acc_.OpenDialog(host_);
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(GetForegroundWindow(), dialog);
    // Only the save's success is checked; the image is not compared with anything.
    const std::string png = std::string(NIMBREL_BINARY_DIR) + "/vozazevu_parameters.png";
    EXPECT_TRUE(SaveWindowScreenshot(dialog, png.c_str()));
    // Each test destroys its own dialog; TearDown destroys only the host.
    DestroyWindow(dialog);
}

TEST_F(VozazDialogTest, DepthZeroFromTheDialogGivesASingleLevelGridAtTheNextBuild) {
    struct Case {
        const char* how;
        bool drag;
    } cases[] = {{"typed 0 and Enter", false}, {"dragged down on the spinner", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        acc_.ParamBlock()->SetValue(VozazEvu::kDepthParam, 0, 3);
        // Ends the render so the next Render rebuilds at depth 3. Without it, the second case
        // would start from the first case's single grid.
        acc_.RenderEnd(0);
        Render();
        ASSERT_GT(ShapeOf(acc_).levels, 1) << "the scene is refined at the default depth";
        HWND dialog = Open();
        ASSERT_NE(dialog, nullptr);
        if (c.drag) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, kDepthSpinner), &r);
            // The press is two pixels above the spinner's bottom edge. Dragging 8 pixels down must
            // take the depth from 3 to the 0 checked below.
            const POINT down{(r.left + r.right) / 2, r.bottom - 2};
            SendMouseInput(WM_LBUTTONDOWN, down);
            SendMouseInput(WM_MOUSEMOVE, POINT{down.x, down.y + 8});
            SendMouseInput(WM_LBUTTONUP, POINT{down.x, down.y + 8});
        } else {
            TypeValue(dialog, kDepthEdit, "0");
        }
        EXPECT_EQ(Text(dialog, kDepthEdit), "0");
        // The edit and the block both show 0 at once.
        EXPECT_EQ(Param(acc_, VozazEvu::kDepthParam), 0);
        // Not before the next capture.
        Render();
        // Still refined, because the tree of this render is kept.
        EXPECT_GT(ShapeOf(acc_).levels, 1);
        acc_.RenderEnd(0);
        Render();
        // Once the render has ended, the rebuild uses depth 0: one grid and one level.
        EXPECT_EQ(ShapeOf(acc_).levels, 1);
        EXPECT_EQ(ShapeOf(acc_).grids, 1);
        DestroyWindow(dialog);
    }
}

TEST_F(VozazDialogTest, FacesPerVoxelChangedDuringARenderWaitsForTheNextOne) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Builds within an open render, so the edit made after it has to wait.
    acc_.RenderBegin(0);
    Render();
    const TreeShape before = ShapeOf(acc_);
    TypeValue(dialog, kFacesEdit, "2");
    EXPECT_EQ(Param(acc_, VozazEvu::kFacesParam), 2);
    Render();
    // Within the same render the tree stays as it was.
    EXPECT_EQ(ShapeOf(acc_), before);
    acc_.RenderEnd(0);
    acc_.RenderBegin(0);
    Render();
    // The same tree as an accelerator built with 2 from the start.
    VozazEvu reference;
    reference.ParamBlock()->SetValue(VozazEvu::kFacesParam, 0, 2);
    // Built with Build rather than NeedOctree. Its other parameters keep their defaults, matching
    // acc_.
    reference.Build(&scene_.rgc);
    EXPECT_EQ(ShapeOf(acc_), ShapeOf(reference));
    // Makes sure the new value really changes the tree, so the comparison above is not passed by
    // chance.
    EXPECT_NE(ShapeOf(acc_), before);
    DestroyWindow(dialog);
}

TEST_F(VozazDialogTest, ValuesOutsideTheLimitsStayInTheBlock) {
    acc_.ParamBlock()->SetValue(VozazEvu::kDepthParam, 0, 9);
    acc_.ParamBlock()->SetValue(VozazEvu::kFacesParam, 0, 500);
    acc_.ParamBlock()->SetValue(VozazEvu::kWidthParam, 0, 0);
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog writes nothing back, even for values the dialog would not accept.
    EXPECT_EQ(Param(acc_, VozazEvu::kDepthParam), 9);
    EXPECT_EQ(Param(acc_, VozazEvu::kFacesParam), 500);
    EXPECT_EQ(Param(acc_, VozazEvu::kWidthParam), 0);
    // A change of one row writes that row only; typed values keep within the limits.
    TypeValue(dialog, kWidthEdit, "80");
    // The typed 80 is brought down to 60.
    EXPECT_EQ(Param(acc_, VozazEvu::kWidthParam), 60);
    EXPECT_EQ(Param(acc_, VozazEvu::kDepthParam), 9);
    EXPECT_EQ(Param(acc_, VozazEvu::kFacesParam), 500);
    DestroyWindow(dialog);
}

TEST_F(VozazDialogTest, CloseButtonAndCloseBoxDestroyTheDialog) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close button");
        HWND dialog = Open();
        ASSERT_NE(dialog, nullptr);
        if (closeBox) {
            CloseWindowAsUser(dialog);
            // The close is processed before the checks below.
            DispatchPostedMessages();
        } else {
            ClickAt(Centre(GetDlgItem(dialog, kClose)));
        }
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(FindWindowA(nullptr, "VozazEvu Parameters"), nullptr);
        // Back to the count taken in SetUp: no window made for the dialog, spinners included, is
        // left.
        EXPECT_EQ(CountWindows(), windowsBefore_);
    }
    // The released spinners leave the next dialog free to open and work.
    HWND again = Open();
    ASSERT_NE(again, nullptr);
    // The next dialog's edit still writes to the block.
    TypeValue(again, kDepthEdit, "5");
    EXPECT_EQ(Param(acc_, VozazEvu::kDepthParam), 5);
    DestroyWindow(again);
}

} // namespace

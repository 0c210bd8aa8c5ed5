// The demo client's panel as the host shows it, driven as a user drives it:
// the time slider and the image buttons under it at screen points, the
// swatches' and strips' menus answered through the responder, and what the
// host hears. Built from the client plug-in that the workbench loads.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Commands.h"
#include "DemoPanelHost.h"
#include "DemoSession.h"
#include "host/Core.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;

namespace {
// Frame() divides the host's time by this, so frame 10 is time 1600; the tests set times as frame
// times this.
constexpr TimeValue kTicksPerFrame = 160;

// Keeps every message the panel passes to ControlsChanged, in order, so a test can search the list
// after a click; each case clears it first.
struct Host : IDemoPanelHost {
    std::vector<UINT> heard;
    void ControlsChanged(UINT message) override { heard.push_back(message); }
};

// Lets unique_ptr release the emitter through DeleteThis instead of delete, and skips a null
// pointer.
struct TargetDeleter {
    void operator()(ReferenceTarget* t) const {
        if (t) t->DeleteThis();
    }
};

// Screen coordinates of the window's middle, used as the click point; a rect from x 100 to 140
// gives x 120.
POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class DemoPanelTest : public ::testing::Test {
protected:
    // One session per suite; the factory is looked up by name in the client module the session
    // opened, so every panel under test is built by the plug-in itself.
    static void SetUpTestSuite() {
        session = new DemoSession;
        std::string error;
        ASSERT_TRUE(session->Open(CommandLine{}, error)) << error;
        factory = reinterpret_cast<DemoPanelFactory>(dlsym(session->Client().handle, "NimbrelDemoPanel"));
        ASSERT_NE(factory, nullptr);
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }

    // The window, GDI object and image list counts are taken after the emitter exists but before
    // the main window and panel, so TearDown can compare against them once all of those are gone.
    void SetUp() override {
        ResetInputState();
        std::string error;
        emitter.reset(session->CreateEmitter(error));
        ASSERT_NE(emitter, nullptr) << error;
        windows = CountWindows();
        gdi = CountGdiObjects();
        lists = CountImageLists();
        main = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 360, 460,
                               nullptr, nullptr, nullptr, nullptr);
        // The main window is registered before the factory runs, and the time is reset to 0, so
        // each test starts from the same host state.
        GetCOREInterface()->SetMainWindow(main);
        GetCOREInterface()->SetTime(0);
        panel = factory(emitter.get(), main, 0, 0, &host);
        ASSERT_NE(panel, nullptr);
        PaintPendingWindows();
    }
    // The main window is destroyed and the emitter released before the counts are compared, so
    // anything the panel or emitter leaves behind shows up as a difference.
    void TearDown() override {
        DestroyWindow(main);
        GetCOREInterface()->SetMainWindow(nullptr);
        GetCOREInterface()->SetTime(0);
        emitter.reset();
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows) << "windows left behind";
        EXPECT_EQ(CountGdiObjects(), gdi) << "GDI objects left behind";
        EXPECT_EQ(CountImageLists(), lists) << "image lists left behind";
    }

    HWND Control(int id) const { return GetDlgItem(panel, id); }
    // Integer division: time 1599 reads as frame 9.
    int Frame() const { return int(GetCOREInterface()->GetTime() / kTicksPerFrame); }
    // The move comes first so the control sees the pointer over it before the press; painting
    // afterwards lets the test read the settled state.
    void Click(POINT p, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(down, p);
        SendMouseInput(up, p);
        PaintPendingWindows();
    }

    static inline DemoSession* session = nullptr;
    static inline DemoPanelFactory factory = nullptr;
    std::unique_ptr<ReferenceTarget, TargetDeleter> emitter;
    Host host;
    HWND main = nullptr, panel = nullptr;
    std::size_t windows = 0, gdi = 0, lists = 0;
};

TEST_F(DemoPanelTest, TheImageButtonsStepTheHostsTime) {
    struct Case {
        int button;
        int from, to;
    };
    // Each case sets its start frame and clicks once; the last two check that stepping stops at
    // frame 0 and at the last frame.
    const Case cases[] = {
        {kPanelFirstFrame, 10, 0},   {kPanelPreviousFrame, 10, 9},
        {kPanelNextFrame, 10, 11},   {kPanelLastFrame, 10, kDemoPanelLastFrame},
        {kPanelPreviousFrame, 0, 0}, {kPanelNextFrame, kDemoPanelLastFrame, kDemoPanelLastFrame},
    };
    for (const Case& c : cases) {
        GetCOREInterface()->SetTime(c.from * kTicksPerFrame);
        Click(Centre(Control(c.button)));
        EXPECT_EQ(Frame(), c.to) << "button " << c.button << " from frame " << c.from;
    }
    // Takes the text of the first child whose label starts with "Frame "; the last case left the
    // time on the last frame, which the expectation below checks.
    char label[64] = "";
    for (HWND w = GetWindow(panel, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        GetWindowTextA(w, label, sizeof label);
        if (std::string(label).rfind("Frame ", 0) == 0) break;
    }
    EXPECT_EQ(std::string(label), "Frame 95 of 95") << "the frame label follows the time";
    const std::filesystem::path shots = std::filesystem::path(NIMBREL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(SaveWindowScreenshot(main, (shots / "demopanel_last_frame.png").c_str()));
}

TEST_F(DemoPanelTest, TheSliderSetsTheFrameUnderTheMouseWhileDragged) {
    RECT r;
    GetWindowRect(Control(kPanelTimeSlider), &r);
    const int y = (r.top + r.bottom) / 2;
    // r.left + 1 and r.right - 2 keep the click inside the slider's rect while reaching its two
    // ends.
    Click(POINT{r.left + 1, y});
    EXPECT_EQ(Frame(), 0) << "the left end";
    Click(POINT{r.right - 2, y});
    EXPECT_EQ(Frame(), kDemoPanelLastFrame) << "the right end";
    // A drag from the middle to beyond the left edge: the frame follows and stops at 0.
    SendMouseInput(WM_MOUSEMOVE, POINT{(r.left + r.right) / 2, y});
    SendMouseInput(WM_LBUTTONDOWN, POINT{(r.left + r.right) / 2, y});
    const int middle = Frame();
    EXPECT_NEAR(middle, kDemoPanelLastFrame / 2, 2);
    // The point is a quarter of the way in and 30 pixels below the slider, so the frame must
    // follow the mouse's x while it is off the control.
    SendMouseInput(WM_MOUSEMOVE, POINT{(r.left * 3 + r.right) / 4, y + 30});
    EXPECT_LT(Frame(), middle) << "dragging left, off the slider, still moves the time";
    SendMouseInput(WM_MOUSEMOVE, POINT{r.left - 50, y});
    EXPECT_EQ(Frame(), 0);
    SendMouseInput(WM_LBUTTONUP, POINT{r.left - 50, y});
    // Moving to the right end after the release would give the last frame if the slider still
    // tracked the mouse.
    SendMouseInput(WM_MOUSEMOVE, POINT{r.right - 2, y});
    EXPECT_EQ(Frame(), 0) << "after the release the mouse no longer moves the time";
}

TEST_F(DemoPanelTest, EveryChangeFromTheControlsReachesTheHost) {
    struct Case {
        int control;
        UINT menuAnswer;
        UINT heard; // 0: nothing
    };
    // A heard value of 0 demands that the host hears nothing at all, not only that one message is
    // absent.
    const Case cases[] = {
        {kPanelSizeSwatch, 6, 0x4FA},            // "Reset AFC"
        {kPanelOpacitySwatch, 1, 0x4FF},         // "Disable": the mode change...
        {kPanelOpacitySwatch, 1, 0x4FF},         // ...and back
        {kPanelGradientSwatch, 9, 0x496},        // "Reset Gradient"
        {kPanelSizeStrip, 2, WM_USER + 400},     // "Particle Velocity"
        {kPanelGradientStrip, 9, WM_USER + 400}, // "Cancel" tells the panel too
        {kPanelSizeSwatch, 0, 0},                // a dismissed swatch menu changes nothing
    };
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    for (const Case& c : cases) {
        host.heard.clear();
        // The responder answers the next popup menu with this item, so each right click below is
        // answered without a person.
        responder.popupMenuAnswers = {c.menuAnswer};
        // Right-button down and up open the control's menu, unlike the left clicks of the other
        // tests.
        Click(Centre(Control(c.control)), WM_RBUTTONDOWN, WM_RBUTTONUP);
        const bool heard = std::find(host.heard.begin(), host.heard.end(), c.heard) != host.heard.end();
        if (c.heard)
            EXPECT_TRUE(heard) << "control " << c.control << " answer " << c.menuAnswer << " message "
                               << c.heard;
        else
            EXPECT_TRUE(host.heard.empty())
                << "control " << c.control << " told the host " << host.heard.size();
    }
    EXPECT_EQ(responder.popupMenus.size(), std::size(cases)) << "every right click opened a menu";
}

TEST_F(DemoPanelTest, TheToolsOpenTheAcceleratorsParametersAndTheNews) {
    const std::size_t before = CountWindows();
    // The parameters window is found by its title and closed as a user would, so TearDown's window
    // count still matches.
    Click(Centre(Control(kPanelVozazEvu)));
    HWND parameters = FindWindowA(nullptr, "VozazEvu Parameters");
    ASSERT_NE(parameters, nullptr);
    EXPECT_GT(CountWindows(), before);
    CloseWindowAsUser(parameters);
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    Click(Centre(Control(kPanelNews)));
    // The responder records the modal dialog, letting the test read its owner afterwards.
    ASSERT_EQ(responder.dialogs.size(), 1u) << "the news dialog runs modally";
    EXPECT_EQ(responder.dialogs[0].owner, main) << "owned by the host's main window";
}

TEST_F(DemoPanelTest, ClosingThePanelLetsGoOfTheControls) {
    Click(Centre(Control(kPanelSizeSwatch)));
    Click(Centre(Control(kPanelGradientSwatch)));
    const std::size_t open = CountWindows();
    // Only the panel goes; the emitter and main window stay, so the next factory call shows the
    // emitter binding to a second panel.
    DestroyWindow(panel);
    EXPECT_LT(CountWindows(), open) << "the editors close with the panel";
    // The emitter still works without its panel, and a new panel binds again.
    panel = factory(emitter.get(), main, 0, 0, &host);
    ASSERT_NE(panel, nullptr);
    Click(Centre(Control(kPanelSizeSwatch)));
    EXPECT_NE(FindWindowA(nullptr, "Size over Age"), nullptr)
        << "the size curve's editor opens from the new panel";
}
} // namespace

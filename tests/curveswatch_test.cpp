// The curve's swatch button in a client's panel, driven as a user drives it:
// clicks that open or focus the editor, the right-button menu answered
// through the responder, the tooltip, the images of the three modes, and the
// messages the panel hears.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <filesystem>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "AFC/CurveEditorView.h"
#include "AFC/CurveSwatchView.h"
#include "host/Core.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;

namespace {

// A client plug-in's object: holds the curve as its reference.
using Client = testsupport::Holder<AFCCtl>;
using testsupport::ScreenshotPath;

// Swatch i gets control id kSwatchId + i, giving 42, 43 and 44. The mode log expects this id back.
constexpr int kSwatchId = 42;

// PanelProc is a plain window procedure, so it reaches the current fixture's logs through these
// pointers. They are null outside each test body, so nothing is logged during setup or teardown.
std::vector<UINT>* thePanelLog = nullptr;
std::vector<WPARAM>* theModeLog = nullptr;

// Logs three message codes the panel receives. For 0x4FF it also records wParam and lParam as a
// pair, which the menu test expects to be the swatch's id and the mode it ends in.
LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if ((m == 0x4FA || m == 0x4FB || m == 0x4FF) && thePanelLog) thePanelLog->push_back(m);
    if (m == 0x4FF && theModeLog) {
        theModeLog->push_back(wp);
        theModeLog->push_back(WPARAM(lp));
    }
    return DefWindowProcA(w, m, wp, lp);
}

void RegisterClasses() {
    WNDCLASSA wc{};
    // Window classes outlive each test in the process, so registration happens only once. The
    // swatch class reuses the same settings with the default procedure.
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

class CurveSwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        RegisterClasses();
        // Window, GDI and image-list counts are taken before anything is created, so TearDown can
        // spot leaks.
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        lists_ = CountImageLists();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        // main_ becomes the core's main window, and tests also use it as a focus target away from
        // the editor.
        GetCOREInterface()->SetMainWindow(main_);
        panel_ = CreateWindowExA(0, "TestPanel", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1000, 700, 220,
                                 120, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            swatch_[i] = CreateWindowExA(0, "TestSwatch", "", WS_CHILD | WS_VISIBLE, 10 + 66 * i, 10, 60, 20,
                                         panel_, HMENU(UINT_PTR(kSwatchId + i)), nullptr, nullptr);
            client_[i] = new Client(new AFCCtl());
            // Each swatch is bound to its own curve. Only curve 0 is put in mode 1; curves 1 and 2
            // keep the mode a new curve starts in, which the tests treat as disabled.
            curve(i)->SetPaintUI(swatch_[i]);
        }
        curve(0)->SetMode(1);
        thePanelLog = &log_;
        theModeLog = &modes_;
    }
    void TearDown() override {
        thePanelLog = nullptr;
        theModeLog = nullptr;
        for (int i = 0; i < 3; ++i) {
            // Each swatch is unbound before its client is deleted, and all windows are destroyed
            // before the counts are compared.
            curve(i)->ReleasePaintUI();
            delete client_[i];
        }
        DestroyWindow(panel_);
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
        EXPECT_EQ(CountImageLists(), lists_) << "image lists leaked";
    }
    AFCCtl* curve(int i = 0) { return client_[i]->target; }
    // The editor's window (null while closed) and the swatch's view.
    HWND EditorWindow(int i = 0) { return curve(i)->Editor() ? curve(i)->Editor()->Window() : nullptr; }
    CurveSwatchView& Swatch(int i = 0) { return *curve(i)->Swatch(); }
    // GetWindowRect gives screen coordinates, so the centre is a screen point for SendMouseInput.
    POINT Centre(int i = 0) {
        RECT r;
        GetWindowRect(swatch_[i], &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The pointer moves onto the swatch before pressing, as a user's would.
    void Click(int i = 0) {
        SendMouseInput(WM_MOUSEMOVE, Centre(i));
        SendMouseInput(WM_LBUTTONDOWN, Centre(i));
        SendMouseInput(WM_LBUTTONUP, Centre(i));
    }
    void RightClick(int i = 0) {
        SendMouseInput(WM_MOUSEMOVE, Centre(i));
        SendMouseInput(WM_RBUTTONDOWN, Centre(i));
        SendMouseInput(WM_RBUTTONUP, Centre(i));
    }

    HWND main_ = nullptr, panel_ = nullptr, swatch_[3] = {};
    Client* client_[3] = {};
    std::vector<UINT> log_;
    std::vector<WPARAM> modes_;
    std::size_t windows_ = 0, gdi_ = 0, lists_ = 0;
};

TEST_F(CurveSwatchTest, ClickOpensTheEditorAndASecondClickOnlyFocusesIt) {
    Click();
    HWND editor = EditorWindow();
    ASSERT_NE(editor, nullptr);
    // Focus moves elsewhere, so the second click has to bring it back.
    SetFocus(main_);
    const std::size_t windows = CountWindows();
    // The second click reuses the open editor: same handle, no new window, and focus returns to it
    // or one of its children.
    Click();
    EXPECT_EQ(EditorWindow(), editor);
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_TRUE(GetFocus() == editor || IsChild(editor, GetFocus()));
}

TEST_F(CurveSwatchTest, ADisabledCurveIgnoresTheLeftButton) {
    // Curve 1 keeps its starting mode, so the editor stays closed and the swatch records no press.
    Click(1);
    EXPECT_EQ(EditorWindow(1), nullptr);
    EXPECT_EQ(Swatch(1).pressed, 0);
}

TEST_F(CurveSwatchTest, ThePressedImageShowsWhileTheButtonIsHeld) {
    // The swatch tracks the press itself: it reports pressed and shows image 1 until the button
    // comes up.
    SendMouseInput(WM_LBUTTONDOWN, Centre());
    EXPECT_EQ(Swatch().CurrentImage(), 1);
    EXPECT_EQ(Swatch().pressed, 1);
    SendMouseInput(WM_LBUTTONUP, Centre());
    EXPECT_EQ(Swatch().pressed, 0);
    // Disabling the window only shows in the image once pending paints have run.
    EnableWindow(swatch_[0], FALSE);
    PaintPendingWindows();
    EXPECT_EQ(Swatch().CurrentImage(), 2);
}

TEST_F(CurveSwatchTest, PasteIsGreyedUntilACurveWasCopied) {
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    RightClick();
    // A right-click with no scripted answer still records the menu: six entries, with Paste
    // greyed.
    ASSERT_EQ(responder.popupMenus.size(), 1u);
    const auto& items = responder.popupMenus[0].items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].text, "Disable");
    EXPECT_EQ(items[2].text, "Copy");
    EXPECT_EQ(items[3].text, "Paste");
    EXPECT_TRUE(items[3].greyed);
    EXPECT_EQ(items[5].text, "Reset AFC");
    // Copy from the first curve, paste onto the second.
    curve()->AddKnot(0.5f, 0.2f);
    // Answers are 1-based entry positions, one per menu in order. 3 picks Copy on curve 0's menu,
    // and 4 picks Paste on curve 1's.
    responder.popupMenuAnswers = {3, 4};
    RightClick(0);
    // Cleared so that only the paste's messages are checked.
    log_.clear();
    RightClick(1);
    // popupMenus[2] is curve 1's menu, the third shown. The pasted curve carries curve 0's extra
    // knot, making three, and the panel hears 0x4FA once.
    EXPECT_FALSE(responder.popupMenus[2].items[3].greyed);
    EXPECT_EQ(curve(1)->numKnots, 3);
    EXPECT_EQ(log_, std::vector<UINT>{0x4FA});
    // Reset AFC.
    responder.popupMenuAnswers = {6};
    RightClick(1);
    EXPECT_EQ(curve(1)->numKnots, 2);
}

TEST_F(CurveSwatchTest, DisableAndEnableFromTheMenu) {
    struct Case {
        int mode;
        const char* entry;
        int after;
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {1, "Disable", 0, {0x4FF, 0x4FA}},
        {0, "Enable", 1, {0x4FF, 0x4FA}},
        {2, "Disable", 2, {0x4FA}},
    };
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    // Each case sets curve 2's mode, answers entry 1, and checks the entry's label, the resulting
    // mode and the panel messages. In mode 2, Disable keeps the mode, and only 0x4FA arrives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        curve(2)->SetMode(c.mode);
        log_.clear();
        modes_.clear();
        responder.popupMenus.clear();
        responder.popupMenuAnswers = {1};
        RightClick(2);
        ASSERT_EQ(responder.popupMenus.size(), 1u);
        EXPECT_EQ(responder.popupMenus[0].items[0].text, c.entry);
        EXPECT_EQ(curve(2)->GetMode(), c.after);
        EXPECT_EQ(log_, c.messages);
        // The mode log is compared only when the mode changed.
        if (c.after != c.mode) {
            EXPECT_EQ(modes_, (std::vector<WPARAM>{WPARAM(kSwatchId + 2), WPARAM(c.after)}));
        }
    }
}

TEST_F(CurveSwatchTest, DisablingFromTheMenuClosesTheEditor) {
    Click();
    ASSERT_NE(EditorWindow(), nullptr);
    ScriptedResponder responder;
    // Entry 1 is Disable for the enabled curve 0, and disabling also closes its open editor.
    responder.popupMenuAnswers = {1};
    ScopedResponder scope(responder);
    RightClick();
    EXPECT_EQ(EditorWindow(), nullptr);
}

TEST_F(CurveSwatchTest, TooltipShowsOverTheSwatch) {
    // Both curves get a tooltip, so turning off curve 0's can be seen to leave curve 1's alone.
    char text[] = "Size over age";
    curve()->SetTooltip(TRUE, text);
    char other[] = "Opacity";
    curve(1)->SetTooltip(TRUE, other);
    // Setting a tooltip creates its window at once.
    ASSERT_NE(Swatch().tooltip.Window(), nullptr);
    SendMouseInput(WM_MOUSEMOVE, Centre());
    EXPECT_TRUE(IsWindowVisible(Swatch().tooltip.Window()));
    char shown[64] = {};
    GetWindowTextA(Swatch().tooltip.Window(), shown, 64);
    EXPECT_STREQ(shown, "Size over age");
    // The relay passes the click on: the editor opens.
    Click();
    EXPECT_NE(EditorWindow(), nullptr);
    curve()->SetTooltip(FALSE, nullptr);
    SendMouseInput(WM_MOUSEMOVE, Centre(1));
    EXPECT_TRUE(IsWindowVisible(Swatch(1).tooltip.Window()));
}

TEST_F(CurveSwatchTest, ScreenshotOfTheThreeModes) {
    curve(0)->SetMode(1);
    curve(1)->SetMode(0);
    curve(2)->SetMode(2);
    PaintPendingWindows();
    // The image covers the whole panel window including its frame. Client points are therefore
    // shifted by the client origin's offset from the window's corner, (ox, oy).
    const Image image = RenderWindow(panel_);
    EXPECT_TRUE(WritePng(image, ScreenshotPath("curve_swatches.png").c_str()));
    // Mode 2 shows no image: the swatch's inside is plain button face.
    RECT r;
    GetWindowRect(swatch_[2], &r);
    POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(panel_, &inside);
    RECT w;
    GetWindowRect(panel_, &w);
    POINT origin{0, 0};
    ClientToScreen(panel_, &origin);
    const int ox = origin.x - w.left, oy = origin.y - w.top;
    // A 41 x 9 block around each swatch centre is sampled, 369 pixels in all.
    int faces = 0, total = 0;
    for (int y = -4; y <= 4; ++y)
        for (int x = -20; x <= 20; ++x, ++total)
            faces += image.At(ox + inside.x + x, oy + inside.y + y) == 0xD4D0C8;
    EXPECT_EQ(faces, total);
    // Mode 1 does show an image there.
    GetWindowRect(swatch_[0], &r);
    inside = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(panel_, &inside);
    // total is reused from the first block, which has the same size.
    faces = 0;
    for (int y = -4; y <= 4; ++y)
        for (int x = -20; x <= 20; ++x) faces += image.At(ox + inside.x + x, oy + inside.y + y) == 0xD4D0C8;
    // At least one sampled pixel differs from the button face.
    EXPECT_LT(faces, total);
}

TEST_F(CurveSwatchTest, BindingAndReleasingLeakNothing) {
    // Baselines are taken with swatch 0 already bound from SetUp.
    const std::size_t lists = CountImageLists(), gdi = CountGdiObjects();
    for (int i = 0; i < 3; ++i) {
        // Each round binds, opens the editor with a click and unbinds. Afterwards the editor must
        // be closed, and rebinding must end at the baseline counts.
        curve()->SetPaintUI(swatch_[0]);
        Click();
        curve()->ReleasePaintUI();
    }
    EXPECT_EQ(EditorWindow(), nullptr);
    curve()->SetPaintUI(swatch_[0]);
    EXPECT_EQ(CountImageLists(), lists);
    EXPECT_EQ(CountGdiObjects(), gdi);
}

} // namespace

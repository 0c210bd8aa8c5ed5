// The gradient's swatch in a client's panel, driven as a user drives it: its
// picture (columns, frame, animation brackets, disabled look), the clicks that
// open the editor or, in keyless mode, the colour picker on key 0, the menu
// answered through the responder with the messages the panel hears, the
// tooltip, the track view's row and the leak check over bind/release cycles.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <filesystem>
#include <string>
#include <vector>
#include "Gradient/GradCtl.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradSwatchView.h"
#include "host/Core.h"
#include "host/TrackView.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;

namespace {

// A client plug-in's object: holds the gradient as its reference.
using Client = testsupport::Holder<GradCtl>;
using testsupport::ScreenshotPath;

// Control id of the red field in the colour picker's dialog; the keyless test types into it
// through GetDlgItem.
constexpr int kRedEdit = 107;

// Points at the running fixture's log_ from SetUp on and is cleared first in TearDown, so
// PanelProc records nothing while no test owns a log.
std::vector<UINT>* thePanelLog = nullptr;

// Records only messages 0x496 to 0x498 that reach the panel, then lets default handling answer
// every message. Tests compare the log with exact lists, e.g. {0x496} after a confirmed picker.
LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m >= 0x496 && m <= 0x498 && thePanelLog) thePanelLog->push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

// Registers both window classes once per process: when "GradPanel" already exists the early return
// skips a second RegisterClassA that would fail on every later SetUp.
void RegisterClasses() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "GradPanel", &wc)) return;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = "GradPanel";
    RegisterClassA(&wc);
    // The same class record is reused for the swatch window, which gets only default handling of
    // its own.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GradSwatchWindow";
    RegisterClassA(&wc);
}

// The 8-bit colour the swatch is expected to draw at pos, truncated and not rounded: 0.5 gives
// int(127.5), which is 127.
COLORREF Expected(GradCtl* g, float pos) {
    const Color c = g->GetValue(0, pos);
    return RGB(BYTE(int(c.r * 255.0f)), BYTE(int(c.g * 255.0f)), BYTE(int(c.b * 255.0f)));
}

// Image pixels are 0xRRGGBB.
unsigned Pixel(COLORREF c) {
    // COLORREF stores red in the low byte; this moves it to the top to match the image, so
    // RGB(255, 0, 0) becomes 0xFF0000.
    return (unsigned(GetRValue(c)) << 16) | (unsigned(GetGValue(c)) << 8) | GetBValue(c);
}

// Each test starts with a 200 by 24 swatch (id 42) inside a panel, bound to a red to blue gradient
// with a yellow key at 0.5, and with the window and GDI counts taken before any of them existed.
class GradSwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        RegisterClasses();
        // Counted before the fixture's own windows are made, so TearDown's check only passes once
        // every one of them is gone again.
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        // The keyless test expects the picker to be owned by this window.
        GetCOREInterface()->SetMainWindow(main_);
        GetCOREInterface()->SetTime(0);
        panel_ = CreateWindowExA(0, "GradPanel", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 600, 260,
                                 120, nullptr, nullptr, nullptr, nullptr);
        swatch_ = CreateWindowExA(0, "GradSwatchWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, panel_,
                                  HMENU(UINT_PTR(42)), nullptr, nullptr);
        client_ = new Client(new GradCtl(0.0f, 1.0f, Color(1.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 1.0f)));
        grad()->AddKey(0.5f, Color(1.0f, 1.0f, 0.0f));
        grad()->SetPaintUI(swatch_);
        thePanelLog = &log_;
    }
    void TearDown() override {
        // The log is unhooked and the picker closed before the gradient is released and deleted;
        // the windows go last so the leak counts are taken with everything destroyed.
        thePanelLog = nullptr;
        CloseGradPicker();
        grad()->ReleasePaintUI();
        delete client_;
        DestroyWindow(panel_);
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        AnimateOff();
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
    }
    GradCtl* grad() { return client_->target; }
    // The edit dialog; null while closed or never opened.
    HWND EditorDialog() { return grad()->Editor() ? grad()->Editor()->Dialog() : nullptr; }
    // Screen coordinates, as GetWindowRect gives them, which is what SendMouseInput is handed.
    POINT Centre() {
        RECT r;
        GetWindowRect(swatch_, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The move comes first so the pointer is over the swatch before the button goes down.
    void Click() {
        SendMouseInput(WM_MOUSEMOVE, Centre());
        SendMouseInput(WM_LBUTTONDOWN, Centre());
        SendMouseInput(WM_LBUTTONUP, Centre());
    }
    void RightClick() {
        SendMouseInput(WM_MOUSEMOVE, Centre());
        SendMouseInput(WM_RBUTTONDOWN, Centre());
        SendMouseInput(WM_RBUTTONUP, Centre());
    }
    // Pending paints run before rendering so the image shows the latest state; a null name skips
    // writing the PNG.
    Image Shot(const char* name) {
        PaintPendingWindows();
        const Image image = RenderWindow(swatch_);
        if (name) {
            EXPECT_TRUE(WritePng(image, ScreenshotPath(name).c_str()));
        }
        return image;
    }

    HWND main_ = nullptr, panel_ = nullptr, swatch_ = nullptr;
    Client* client_ = nullptr;
    std::vector<UINT> log_;
    std::size_t windows_ = 0, gdi_ = 0;
};

TEST_F(GradSwatchTest, ColumnsFollowTheGradientInsideAWhiteFrame) {
    const Image image = Shot("gradient_swatch.png");
    // Column x stands for position x / 200, so column 100 is 0.5, the yellow key, and column 196
    // is 0.98.
    const float w = 200.0f; // box width + 1
    for (int x : {3, 50, 99, 100, 150, 196})
        EXPECT_EQ(image.At(x, 12), Pixel(Expected(grad(), float(x) / w))) << "column " << x;
    // The frame replaces the outermost columns and rows.
    EXPECT_NE(image.At(0, 12), Pixel(Expected(grad(), 0.0f)));
    EXPECT_NE(image.At(100, 23), Pixel(Expected(grad(), 0.5f)));
}

// With animation on, setting key 1 at time 160 makes a key at the current time, which is what
// draws the brackets.
TEST_F(GradSwatchTest, AnAnimationKeyAtTheLastTimeShowsRedCornerBrackets) {
    const Image plain = Shot(nullptr);
    EXPECT_NE(plain.At(0, 0), 0xFF0000u);
    AnimateOn();
    GetCOREInterface()->SetTime(160);
    grad()->SetKeyY(160, 1, Color(0.0f, 1.0f, 0.0f));
    grad()->Update(160);
    const Image marked = Shot("gradient_swatch_animated.png");
    // Each corner pixel and points three pixels along the edges from it, e.g. (3, 0) and (0, 3);
    // the middle of the top edge at (100, 0) is not bracket.
    for (POINT p : {POINT{0, 0}, POINT{3, 0}, POINT{0, 3}, POINT{199, 0}, POINT{196, 0}, POINT{0, 23},
                    POINT{199, 23}, POINT{199, 20}})
        EXPECT_EQ(marked.At(p.x, p.y), 0xFF0000u) << p.x << "," << p.y;
    EXPECT_NE(marked.At(100, 0), 0xFF0000u);
    // Away from the key's time the brackets go.
    GetCOREInterface()->SetTime(80);
    grad()->Update(80);
    EXPECT_NE(Shot(nullptr).At(0, 0), 0xFF0000u);
}

// A disabled swatch fills its inside with the menu colour and its frame column stays black.
TEST_F(GradSwatchTest, ADisabledSwatchShowsTheMenuColour) {
    EnableWindow(swatch_, FALSE);
    const Image image = Shot(nullptr);
    EXPECT_EQ(image.At(100, 12), Pixel(GetSysColor(COLOR_MENU)));
    EXPECT_EQ(image.At(0, 12), 0x000000u);
}

TEST_F(GradSwatchTest, AClickOpensTheEditorInLinearAndTcbMode) {
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        grad()->SetMode(mode);
        Click();
        ASSERT_NE(EditorDialog(), nullptr);
        char title[64] = {};
        GetWindowTextA(EditorDialog(), title, sizeof title);
        EXPECT_STREQ(title, "Gradient");
        // Closing the editor each time lets the next mode's click open a fresh one.
        grad()->EndEdit();
    }
    EXPECT_EQ(TheGradPicker().picker, nullptr);
}

TEST_F(GradSwatchTest, InKeylessModeAClickEditsKeyZeroThroughThePicker) {
    grad()->SetMode(GRAD_KEYLESS);
    Click();
    EXPECT_EQ(EditorDialog(), nullptr);
    ColorPicker* picker = TheGradPicker().picker;
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    char title[32] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Key Color");
    EXPECT_EQ(GetWindow(w, GW_OWNER), main_);
    EXPECT_EQ(picker->GetColor(), RGB(255, 0, 0));
    // Typing a new red is live: key 0, and so the whole swatch, follows.
    HWND red = GetDlgItem(w, kRedEdit);
    // 64 is 0x40, so after Return key 0's red is 64/255 and column 100, the middle, shows
    // 0x400000: in keyless mode the middle follows key 0 and not the yellow key.
    TypeText(red, "64");
    PressKey(VK_RETURN);
    EXPECT_NEAR(grad()->keys[0]->color.r, 64.0f / 255.0f, 1e-6f);
    EXPECT_EQ(Shot(nullptr).At(100, 12), 0x400000u);
    EXPECT_TRUE(log_.empty());
    // A second click re-points the open picker, no second one opens.
    const std::size_t windows = CountWindows();
    Click();
    EXPECT_EQ(TheGradPicker().picker, picker);
    EXPECT_EQ(CountWindows(), windows);
    ClickButton(GetDlgItem(w, IDOK));
    EXPECT_EQ(TheGradPicker().picker, nullptr);
    // Confirming with OK is the first time the panel hears anything: one 0x496.
    EXPECT_EQ(log_, std::vector<UINT>{0x496});
    // Back in key mode an open picker closes.
    Click();
    ASSERT_NE(TheGradPicker().picker, nullptr);
    // Leaving keyless mode closes the picker with no click on it.
    grad()->SetMode(GRAD_LINEAR);
    EXPECT_EQ(TheGradPicker().picker, nullptr);
}

TEST_F(GradSwatchTest, ASwatchThatIsNotInteractiveIgnoresTheMouse) {
    // With interactive off neither button reaches the editor, the menu or the picker, in key or
    // keyless mode.
    grad()->interactive = 0;
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    Click();
    RightClick();
    EXPECT_EQ(EditorDialog(), nullptr);
    EXPECT_TRUE(responder.popupMenus.empty());
    grad()->SetMode(GRAD_KEYLESS);
    Click();
    EXPECT_EQ(TheGradPicker().picker, nullptr);
}

TEST_F(GradSwatchTest, TheMenuAndWhatThePanelHears) {
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    RightClick();
    ASSERT_EQ(responder.popupMenus.size(), 1u);
    const auto& items = responder.popupMenus[0].items;
    ASSERT_EQ(items.size(), 9u);
    // Empty texts are separators; commands are an item's index plus one, so Copy (index 2) is 3
    // and Reset Gradient (index 8) is 9.
    const char* texts[9] = {"Keyless mode", "", "Copy", "Paste", "", "Load", "Save", "", "Reset Gradient"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(items[size_t(i)].text, texts[i]) << i;
    EXPECT_EQ(items[3].greyed, GradCtl::GetClipboard() == nullptr);

    struct Case {
        UINT command;
        int modeAfter, keysAfter;
        std::vector<UINT> heard;
    };
    // The cases run in order and build on each other: Copy saves three keys, Reset leaves two, and
    // Paste brings three back. Only Save and Copy leave the panel unnotified, even cancelled.
    const Case cases[] = {
        {3, GRAD_LINEAR, 3, {}},       // Copy
        {9, GRAD_LINEAR, 2, {0x496}},  // Reset Gradient
        {4, GRAD_LINEAR, 3, {0x496}},  // Paste brings the copied keys back
        {1, GRAD_KEYLESS, 3, {0x496}}, // Keyless mode
        {1, GRAD_LINEAR, 3, {0x496}},  // Key mode
        {7, GRAD_LINEAR, 3, {}},       // Save, cancelled
        {6, GRAD_LINEAR, 3, {0x496}},  // Load, cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        log_.clear();
        responder.popupMenus.clear();
        responder.popupMenuAnswers = {c.command};
        RightClick();
        EXPECT_EQ(grad()->GetMode(), c.modeAfter);
        EXPECT_EQ(grad()->count, c.keysAfter);
        EXPECT_EQ(log_, c.heard);
    }
    // popupMenus holds only the last case's menu, taken after Copy, so Paste is no longer greyed.
    EXPECT_FALSE(responder.popupMenus[0].items[3].greyed);
    // One file dialog each from the Save and Load cases.
    EXPECT_EQ(responder.fileDialogs.size(), 2u);
    // In keyless mode the first entry reads "Key mode", and switching back closes an open editor.
    grad()->SetMode(GRAD_KEYLESS);
    responder.popupMenus.clear();
    // An answer of 0 takes no command; only the first item's text is checked afterwards.
    responder.popupMenuAnswers = {0};
    RightClick();
    EXPECT_EQ(responder.popupMenus[0].items[0].text, "Key mode");
}

TEST_F(GradSwatchTest, TooltipShowsOverTheSwatchAndTheClickGoesOn) {
    char text[] = "Colour over age";
    grad()->SetTooltip(TRUE, text);
    ASSERT_NE(grad()->Swatch()->Tooltip(), nullptr);
    SendMouseInput(WM_MOUSEMOVE, Centre());
    EXPECT_TRUE(IsWindowVisible(grad()->Swatch()->Tooltip()));
    char shown[64] = {};
    GetWindowTextA(grad()->Swatch()->Tooltip(), shown, 64);
    EXPECT_STREQ(shown, "Colour over age");
    // The tooltip does not take the click: it still opens the editor.
    Click();
    EXPECT_NE(EditorDialog(), nullptr);
}

TEST_F(GradSwatchTest, TheTrackViewShowsTheGradientOverThreeThousandTicks) {
    HWND view = CreateTrackViewWindow(nullptr, grad(), 100, 100, 420, 80);
    ASSERT_NE(view, nullptr);
    // Zoom 0.1 puts 10 ticks in a pixel, so pixel 150 is tick 1500, position 0.5 over the
    // 3000-tick span.
    SetTrackViewZoom(view, 0.1f, 0); // 300 pixels for 3000 ticks
    PaintPendingWindows();
    const Image image = RenderWindow(view);
    EXPECT_TRUE(WritePng(image, ScreenshotPath("gradient_track.png").c_str()));
    const RECT track = GetTrackViewTrackRect(view);
    RECT frame;
    GetWindowRect(view, &frame);
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    // The image covers the whole window, frame included, so track coordinates are shifted by the
    // client area's offset inside it.
    const int ox = origin.x - frame.left, oy = origin.y - frame.top, y = (track.top + track.bottom) / 2;
    for (int x : {int(track.left) + 2, 75, 150, 225, 299})
        EXPECT_EQ(image.At(ox + x, oy + y), Pixel(Expected(grad(), float(x * 10) / 3000.0f))) << x;
    // Past 3000 ticks the last colour stays.
    EXPECT_EQ(image.At(ox + 360, oy + y), Pixel(Expected(grad(), 1.0f)));
    // The animatable is detached before the view is destroyed.
    SetTrackViewAnimatable(view, nullptr);
    DestroyWindow(view);
}

TEST_F(GradSwatchTest, BindingOpeningAndReleasingLeakNothing) {
    // Taken after SetUp's binding, so three bind, click and release cycles must end with those
    // exact counts and the editor closed by the release.
    const std::size_t gdi = CountGdiObjects(), windows = CountWindows();
    for (int i = 0; i < 3; ++i) {
        grad()->SetPaintUI(swatch_);
        Click();
        PaintPendingWindows();
        grad()->ReleasePaintUI();
    }
    EXPECT_EQ(EditorDialog(), nullptr);
    EXPECT_EQ(CountGdiObjects(), gdi);
    EXPECT_EQ(CountWindows(), windows);
    // Rebinding puts back the state SetUp made, which TearDown's ReleasePaintUI expects.
    grad()->SetPaintUI(swatch_);
}

TEST_F(GradSwatchTest, ASwatchThatOutlivesItsGradientStaysQuiet) {
    HWND other = CreateWindowExA(0, "GradSwatchWindow", "", WS_CHILD | WS_VISIBLE, 10, 50, 100, 20, panel_,
                                 nullptr, nullptr, nullptr);
    GradCtl* g = new GradCtl();
    g->SetPaintUI(other);
    // The gradient is deleted while still bound; afterwards painting and clicking the left-over
    // window must not open a picker.
    g->DeleteThis();
    InvalidateRect(other, nullptr, TRUE);
    PaintPendingWindows();
    RECT r;
    GetWindowRect(other, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMouseInput(WM_MOUSEMOVE, middle);
    SendMouseInput(WM_LBUTTONDOWN, middle);
    SendMouseInput(WM_LBUTTONUP, middle);
    EXPECT_EQ(TheGradPicker().picker, nullptr);
    DestroyWindow(other);
}

} // namespace

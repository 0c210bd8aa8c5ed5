// The image button in a panel, driven by the mouse as a user drives it:
// hover, press, release, leave, right click; painting checked pixel by pixel
// on small pictures made here, and the module's Pick and Remove pictures in a
// picture of the button's states.
#include "Library.h"
#include "ModuleServices.h"
#include "Widgets/NBButton.h"
#include "Widgets/NBButtonInternal.h"

#include "host/Core.h"
#include "platform/CommonControls.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// One click message as the panel received it; the defaulted comparison lets a whole recorded list
// be checked against an expected list in one EXPECT_EQ.
struct Click {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Click&) const = default;
};
// Points at the running fixture's clicks_ between SetUp and TearDown and is null otherwise, so
// messages reaching a panel outside a test are not recorded.
std::vector<Click>* theClicks = nullptr;

// Window procedure of the test panel: it records only the button's left and right click messages
// and hands every message, recorded or not, on to DefWindowProcA.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == NBButton::kLeftClickMessage || message == NBButton::kRightClickMessage) && theClicks)
        theClicks->push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Packs channels as 0xRRGGBB, the form the rendered images are compared in; for example, Rgb(10,
// 20, 30) is 0x0A141E.
std::uint32_t Rgb(int r, int g, int b) {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// A COLORREF keeps red in its lowest byte, so the channels are taken apart and repacked to compare
// with Rgb values.
std::uint32_t PixelOf(COLORREF c) {
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A bitmap of width x height from 24-bit colours given as 0xRRGGBB.
HBITMAP MakeBitmap(int width, int height, const std::vector<std::uint32_t>& colours) {
    // The bitmap is made compatible with the screen rather than with a memory DC, so it has the
    // screen's colour depth and is not monochrome.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    // DIB rows are padded to a multiple of four bytes: width 8 gives 24 bytes, and width 5 gives
    // 15 rounded up to 16.
    const int stride = (3 * width + 3) & ~3;
    std::vector<BYTE> rows(std::size_t(stride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // colours must hold width * height entries in row order; nothing checks the size.
            const std::uint32_t c = colours[std::size_t(y * width + x)];
            BYTE* p = rows.data() + std::size_t(y) * std::size_t(stride) + 3 * std::size_t(x);
            // A 24-bit BI_RGB DIB stores each pixel as blue, green, red, so the low byte of
            // 0xRRGGBB comes first.
            p[0] = BYTE(c & 0xFF);
            p[1] = BYTE((c >> 8) & 0xFF);
            p[2] = BYTE((c >> 16) & 0xFF);
        }
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, so colours[0] becomes the top-left pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(screen, bitmap, 0, UINT(height), rows.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A grey map: every channel the same byte.
HBITMAP MakeMap(int width, int height, const std::vector<int>& bytes) {
    std::vector<std::uint32_t> colours;
    for (int b : bytes) colours.push_back(Rgb(b, b, b));
    return MakeBitmap(width, height, colours);
}

POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class NBButtonTest : public ::testing::Test {
protected:
    // The size of every SmallButton window, in pixels.
    static constexpr int kButtonWidth = 16, kButtonHeight = 10;

    // Clears the input state and fixes the clock before any window exists, so hover delays and
    // double-click timing move only when the test calls AdvanceTime or ElapseHoverTime.
    void SetUp() override {
        ASSERT_NE(hInstance, nullptr);
        ResetInputState();
        UseFixedClock(true);
        WNDCLASSA c{};
        c.lpfnWndProc = PanelProc;
        c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        c.lpszClassName = "NBButtonTestPanel";
        // From the second test on, the class already exists; the result is not checked, and the
        // first registration stays in use.
        RegisterClassA(&c);
        panel_ = CreateWindowExA(0, "NBButtonTestPanel", "Buttons", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                 100, 100, 300, 120, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(panel_, nullptr);
        theClicks = &clicks_;
        // Counted after the panel exists, so later counts measure only what the buttons add.
        gdiBefore_ = CountGdiObjects();
    }
    void TearDown() override {
        // Buttons are deleted while their windows still exist; destroying the panel afterwards
        // also takes its child button windows.
        buttons_.clear();
        DestroyWindow(panel_);
        theClicks = nullptr;
        UseFixedClock(false);
        ResetInputState();
    }

    // An owner-drawn push button of the panel at (x, 10), as in the module's dialogs.
    HWND Child(int id, int x, int width, int height) {
        // For a child window, the HMENU argument carries the control id, which the panel later
        // receives as wParam of each click message.
        return CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x, 10, width, height,
                               panel_, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }

    // A button with a picture of 8 x 2 pixels over a window of 16 x 10: the
    // picture sits at (3, 3), lifted at (2, 2).
    NBButton& SmallButton(int id, const std::vector<std::uint32_t>& picture, const std::vector<int>& blend,
                          const std::vector<int>& hover) {
        // Each button is held through a unique_ptr, so the returned reference stays valid when
        // buttons_ grows.
        buttons_.push_back(std::make_unique<NBButton>());
        NBButton& b = *buttons_.back();
        // Each new button sits 30 pixels right of the last (the first at x 40); since the windows
        // are 16 wide, they never overlap. An empty hover list means no hover map.
        b.SetPaintUI(Child(id, 10 + 30 * int(buttons_.size()), kButtonWidth, kButtonHeight),
                     MakeBitmap(8, 2, picture), MakeMap(8, 2, blend),
                     hover.empty() ? nullptr : MakeMap(8, 2, hover), 8, 2);
        return b;
    }

    // The Pick Object pictures of the module on a 33 x 30 window.
    NBButton& PickButton(int id, int x) {
        buttons_.push_back(std::make_unique<NBButton>());
        NBButton& b = *buttons_.back();
        auto load = [](int res) { return LoadBitmapA(hInstance, MAKEINTRESOURCEA(res)); };
        // A 25 x 22 picture on a 33 x 30 window, with its picture, blend and hover maps loaded by
        // resource id.
        b.SetPaintUI(Child(id, x, 33, 30), load(293), load(294), load(297), 25, 22);
        return b;
    }

    // Posted messages are handled before pending paints, so any state change they cause is already
    // drawn when the test renders.
    void Settle() {
        DispatchPostedMessages();
        PaintPendingWindows();
    }
    void MoveTo(POINT p) {
        SendMouseInput(WM_MOUSEMOVE, p);
        Settle();
    }
    // The second Settle delivers what the button receives once the fixed clock has passed the
    // hover delay.
    void Hover(HWND w) {
        MoveTo(Centre(w));
        ElapseHoverTime();
        Settle();
    }
    void Leave() { MoveTo(POINT{105, 200}); } // the panel's caption row is outside every button
    void Press(UINT down, HWND w) {
        // Advancing the fixed clock a full second before each press keeps two presses from
        // counting as a double click.
        AdvanceTime(1000); // no double clicks between the test's clicks
        SendMouseInput(down, Centre(w));
        Settle();
    }
    void Release(UINT up, HWND w) {
        SendMouseInput(up, Centre(w));
        Settle();
    }
    void LeftClick(HWND w) {
        Press(WM_LBUTTONDOWN, w);
        Release(WM_LBUTTONUP, w);
    }

    HWND panel_ = nullptr;
    std::vector<std::unique_ptr<NBButton>> buttons_;
    std::vector<Click> clicks_;
    std::size_t gdiBefore_ = 0;
};

const std::uint32_t kPicture = Rgb(10, 20, 30);
const std::vector<std::uint32_t> kPlainPicture(16, kPicture);

// (bg * wb + picture * wp) / 256 per channel.
std::uint32_t Mix(COLORREF bg, int wb, std::uint32_t pic, int wp) {
    auto ch = [&](int b, int p) { return (b * wb + p * wp) / 256; };
    return Rgb(ch(GetRValue(bg), int(pic >> 16)), ch(GetGValue(bg), int((pic >> 8) & 0xFF)),
               ch(GetBValue(bg), int(pic & 0xFF)));
}

// A default NBButton holds no window, tooltip or bitmap. OR-ing every integer field into one value
// checks that all of them are zero, since any nonzero field makes the result nonzero.
TEST_F(NBButtonTest, AllFieldsZeroAfterConstruction) {
    NBButton b;
    EXPECT_EQ(b.hwnd, nullptr);
    EXPECT_EQ(b.tooltip, nullptr);
    EXPECT_EQ(b.image, nullptr);
    EXPECT_EQ(b.alpha, nullptr);
    EXPECT_EQ(b.highlight, nullptr);
    EXPECT_EQ(b.type | b.check | b.pressed | b.tracking | b.hover | b.wash | b.tooltipOn | b.frameNormal |
                  b.framePressed | b.frameDisabled | b.frameDisabledPressed | ShownFrame(b) | b.width |
                  b.height,
              0);
}

// The picture starts at (3, 3), so blend byte i of the first row lands at (3 + i, 3). Enabled,
// byte 0 shows the picture, 255 shows the face, and a byte b in between weighs the face by b and
// the picture by 255 - b.
TEST_F(NBButtonTest, DisabledBlendLetsMoreBackgroundThrough) {
    // Blend bytes 0, 200, 156 and 255 in the first row of the picture.
    NBButton& b = SmallButton(1, kPlainPicture, {0, 200, 156, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
    const COLORREF face = GetCustSysColor(COLOR_BTNFACE);
    Image enabled = RenderWindow(b.hwnd);
    EXPECT_EQ(enabled.At(3, 3), kPicture);
    EXPECT_EQ(enabled.At(4, 3), Mix(face, 200, kPicture, 55));
    EXPECT_EQ(enabled.At(5, 3), Mix(face, 156, kPicture, 99));
    EXPECT_EQ(enabled.At(6, 3), PixelOf(face));

    // Disabling switches the shown frame to 1, and the same blend bytes then give different
    // weights, as the expectations below show.
    b.Disable();
    EXPECT_EQ(ShownFrame(b), 1);
    Image disabled = RenderWindow(b.hwnd);
    EXPECT_EQ(disabled.At(3, 3), Mix(face, 100, kPicture, 155));
    // Green (208 * 100 + 20 * 155) / 256 = 93 and blue (200 * 100 + 30 * 155) / 256 = 96 complete
    // this value with the face colour asserted in the hover test.
    EXPECT_EQ(disabled.At(3, 3), Rgb(88, 93, 96)); // red (212 * 100 + 10 * 155) / 256 ...
    EXPECT_EQ(disabled.At(4, 3), Mix(face, 44, kPicture, 211));
    EXPECT_EQ(disabled.At(5, 3), kPicture);
    EXPECT_EQ(disabled.At(6, 3), PixelOf(face));
    // Clicks on a disabled button reach nobody.
    LeftClick(b.hwnd);
    Press(WM_RBUTTONDOWN, b.hwnd);
    Release(WM_RBUTTONUP, b.hwnd);
    EXPECT_TRUE(clicks_.empty());
    b.Enable(TRUE);
    // Enabling again returns to frame 0.
    EXPECT_EQ(ShownFrame(b), 0);
}

TEST_F(NBButtonTest, HoverTintsThroughTheHoverMapAndLiftsThePicture) {
    // All background: the tint shows whole. Hover bytes 128, 255, 0, 1.
    const std::vector<int> blend(16, 255);
    NBButton& b = SmallButton(2, kPlainPicture, blend,
                              {128, 255, 0, 1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255});
    const COLORREF face = GetCustSysColor(COLOR_BTNFACE);
    // The tinted expectations below are worked out from exactly this face colour, so the test
    // stops if the theme gives another.
    ASSERT_EQ(PixelOf(face), Rgb(212, 208, 200));
    Hover(b.hwnd);
    EXPECT_EQ(b.hover, 1);
    EXPECT_NE(b.tracking, 0);
    Image lit = RenderWindow(b.hwnd);
    // The picture lifted to (2, 2). h = 128: k = (128 * 127) mod 256 = 128, v -> (v * 128 + 128) / 256.
    EXPECT_EQ(lit.At(2, 2), Rgb(106, 104, 100));
    // Hover byte 255 leaves the face as it is.
    EXPECT_EQ(lit.At(3, 2), PixelOf(face));
    EXPECT_EQ(lit.At(4, 2), Rgb(0, 0, 0));
    // h = 1: k = 254, v -> (v + 254) / 256 = 1.
    EXPECT_EQ(lit.At(5, 2), Rgb(1, 1, 1));
    // Pressed while hovered: sunken, no tint, picture back in place.
    Press(WM_LBUTTONDOWN, b.hwnd);
    EXPECT_EQ(b.pressed, 1);
    Image down = RenderWindow(b.hwnd);
    EXPECT_EQ(down.At(3, 3), PixelOf(face));
    // The sunken frame shows as a grey left column and a white right column at row 5.
    EXPECT_EQ(down.At(0, 5), Rgb(128, 128, 128));
    EXPECT_EQ(down.At(kButtonWidth - 1, 5), Rgb(255, 255, 255));
    // Leaving clears pressed and hover: flat, untinted.
    Leave();
    EXPECT_EQ(b.pressed, 0);
    EXPECT_EQ(b.hover, 0);
    EXPECT_EQ(b.tracking, 0);
    Image idle = RenderWindow(b.hwnd);
    EXPECT_EQ(idle.At(3, 3), PixelOf(face));
    EXPECT_EQ(idle.At(0, 5), PixelOf(face));
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(NBButtonTest, ClicksReachTheParentWithTheControlId) {
    NBButton& b = SmallButton(1459, kPlainPicture, std::vector<int>(16, 0), {});
    Hover(b.hwnd);
    LeftClick(b.hwnd);
    Press(WM_RBUTTONDOWN, b.hwnd);
    Release(WM_RBUTTONUP, b.hwnd);
    // PanelProc records only the two click messages: the first record comes from the left click
    // and the second from the right click, each with the control id as wParam and 1 as lParam.
    const std::vector<Click> expected = {{1374, 1459, 1}, {1375, 1459, 1}};
    EXPECT_EQ(clicks_, expected);
    // SetType was never called, so clicking does not check the button.
    EXPECT_EQ(b.IsChecked(), 0); // a push button
}

TEST_F(NBButtonTest, CheckButtonTogglesAndStaysSunkenOverItsWash) {
    struct Case {
        int wash;
        std::uint32_t colour;
    };
    // One case for each wash, paired with the colour that should fill the background while the
    // button is checked.
    const Case cases[] = {{1, PixelOf(ColorMan()->GetColor(4))}, {2, Rgb(255, 192, 192)}};
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE("wash " + std::to_string(c.wash));
        std::vector<int> blend(16, 255);
        // Only the first picture pixel, at (3, 3), shows the picture; every other one shows the
        // background, so the wash becomes visible there.
        blend[0] = 0;
        NBButton& b = SmallButton(id++, kPlainPicture, blend, std::vector<int>(16, 0));
        // Type 1 makes a left click toggle the check state, as IsChecked shows below.
        b.SetType(1);
        b.SetWash(c.wash);
        LeftClick(b.hwnd);
        EXPECT_EQ(b.IsChecked(), 1);
        // Moving away removes hover, so the image shows the checked state alone.
        Leave();
        Image on = RenderWindow(b.hwnd);
        // No hover, yet sunken over the wash, the picture in its pressed place
        // and no tint although the hover map would darken everything.
        EXPECT_EQ(on.At(0, 5), Rgb(128, 128, 128));
        EXPECT_EQ(on.At(5, 0), Rgb(128, 128, 128));
        EXPECT_EQ(on.At(kButtonWidth - 1, 5), Rgb(255, 255, 255));
        EXPECT_EQ(on.At(5, kButtonHeight - 1), Rgb(255, 255, 255));
        // Row 5 lies below the picture rows 3 and 4, so this pixel is plain wash.
        EXPECT_EQ(on.At(8, 5), c.colour);
        EXPECT_EQ(on.At(3, 3), kPicture);
        EXPECT_EQ(on.At(4, 3), c.colour);
        LeftClick(b.hwnd);
        EXPECT_EQ(b.IsChecked(), 0);
        Leave();
        Image off = RenderWindow(b.hwnd);
        EXPECT_EQ(off.At(0, 5), PixelOf(GetCustSysColor(COLOR_BTNFACE)));
        EXPECT_EQ(off.At(4, 3), PixelOf(GetCustSysColor(COLOR_BTNFACE)));
    }
    // Each case makes two left clicks, and each one is recorded.
    EXPECT_EQ(clicks_.size(), 4u);
    // SetCheck switches it on from code, drawn at once.
    buttons_.back()->SetCheck(1);
    Settle();
    EXPECT_EQ(RenderWindow(buttons_.back()->hwnd).At(8, 5), Rgb(255, 192, 192));
}

TEST_F(NBButtonTest, TooltipShowsAndItsRemovalRestoresTheSavedProcedure) {
    NBButton& b = SmallButton(20, kPlainPicture, std::vector<int>(16, 0), {});
    NBButton& other = SmallButton(21, kPlainPicture, std::vector<int>(16, 0), {});
    // The button window's procedure before any tooltip, kept to compare after the relay is
    // removed.
    const LONG_PTR buttonProcedure = GetWindowLongPtrA(b.hwnd, GWLP_WNDPROC);
    char text[] = "Pick Object";
    b.SetTooltip(1, text);
    ASSERT_NE(b.tooltip, nullptr);
    EXPECT_EQ(b.tooltipOn, 1);
    // Turning the tooltip on replaces the window procedure with a relay.
    EXPECT_NE(GetWindowLongPtrA(b.hwnd, GWLP_WNDPROC), buttonProcedure);
    Hover(b.hwnd);
    ASSERT_TRUE(IsWindowVisible(b.tooltip));
    char shown[32] = {};
    GetWindowTextA(b.tooltip, shown, sizeof shown);
    EXPECT_STREQ(shown, "Pick Object");
    // The relay keeps the button working.
    LeftClick(b.hwnd);
    EXPECT_FALSE(IsWindowVisible(b.tooltip)); // a click hides the tip
    EXPECT_EQ(clicks_.size(), 1u);

    b.SetTooltip(0, nullptr);
    EXPECT_EQ(b.tooltipOn, 0);
    EXPECT_EQ(GetWindowLongPtrA(b.hwnd, GWLP_WNDPROC), buttonProcedure);
    // After removal, the tooltip window still exists but has no tools, so hovering below shows
    // nothing.
    EXPECT_EQ(SendMessageA(b.tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
    Leave();
    // Leave and Hover again, so a fresh hover reaches the button after removal.
    Hover(b.hwnd);
    EXPECT_FALSE(IsWindowVisible(b.tooltip));
    LeftClick(b.hwnd);
    EXPECT_EQ(clicks_.size(), 2u);

    // Another button gets the same saved procedure back.
    other.SetTooltip(1, text);
    other.SetTooltip(0, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(other.hwnd, GWLP_WNDPROC), buttonProcedure);
}

TEST_F(NBButtonTest, DeletingTheButtonFreesItsBitmapsAndTooltipAndLeavesTheWindow) {
    // Counted before the button's window is made, so the window that remains afterwards shows up
    // as +1.
    const std::size_t windows = CountWindows();
    NBButton& b = SmallButton(30, kPlainPicture, std::vector<int>(16, 0), std::vector<int>(16, 0));
    char text[] = "Remove Object";
    b.SetTooltip(1, text);
    HWND window = b.hwnd, tip = b.tooltip;
    Hover(window);
    LeftClick(window);
    // The three bitmaps SmallButton made (picture, blend and hover map) are the only GDI objects
    // added.
    EXPECT_EQ(CountGdiObjects(), gdiBefore_ + 3); // painting keeps nothing
    b.SetTooltip(0, nullptr);
    buttons_.clear();
    EXPECT_EQ(CountGdiObjects(), gdiBefore_);
    EXPECT_FALSE(IsWindow(tip));
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(CountWindows(), windows + 1);
    // The window stays with its panel and no longer reaches the button.
    InvalidateRect(window, nullptr, TRUE);
    Hover(window);
    LeftClick(window);
    // The click after deletion is not recorded; the one record is from before.
    EXPECT_EQ(clicks_.size(), 1u);
}

// The module's Pick Object pictures in the five states side by side,
// three times enlarged.
TEST_F(NBButtonTest, PictureOfTheStates) {
    // The windows sit 40 pixels apart, each 33 wide, so they do not overlap in the panel.
    NBButton& normal = PickButton(40, 10);
    NBButton& hovered = PickButton(41, 50);
    NBButton& pressed = PickButton(42, 90);
    NBButton& checked = PickButton(43, 130);
    NBButton& disabled = PickButton(44, 170);
    checked.SetType(1);
    checked.SetWash(2);
    // One click checks the button with wash 2; Leave then removes hover, so its shot shows the
    // checked state alone.
    LeftClick(checked.hwnd);
    Leave();
    disabled.Disable();
    std::vector<Image> shots;
    shots.push_back(RenderWindow(normal.hwnd));
    // Each hovered or pressed shot is taken while the mouse is on that button, followed by Leave,
    // so the next shot starts from no hover.
    Hover(hovered.hwnd);
    shots.push_back(RenderWindow(hovered.hwnd));
    Leave();
    Hover(pressed.hwnd);
    // The shot is taken while the button is still held, before the release.
    Press(WM_LBUTTONDOWN, pressed.hwnd);
    shots.push_back(RenderWindow(pressed.hwnd));
    Release(WM_LBUTTONUP, pressed.hwnd);
    Leave();
    shots.push_back(RenderWindow(checked.hwnd));
    shots.push_back(RenderWindow(disabled.hwnd));

    constexpr int kScale = 3, kGap = 6;
    Image sheet;
    // Five shots of 33 * 3 = 99 pixels, each followed by a 6-pixel gap, plus a leading gap: 5 *
    // 105 + 6 = 531 wide and 90 + 12 = 102 high.
    sheet.width = int(shots.size()) * (33 * kScale + kGap) + kGap;
    sheet.height = 30 * kScale + 2 * kGap;
    // Mid grey fills the gaps between the shots.
    sheet.pixels.assign(std::size_t(sheet.width) * std::size_t(sheet.height), 0x808080);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        ASSERT_EQ(shots[i].width, 33);
        ASSERT_EQ(shots[i].height, 30);
        // Shot i starts at 6 + 105 * i; each source pixel fills a 3 x 3 block, taken by integer
        // division of the sheet coordinates.
        const int left = kGap + int(i) * (33 * kScale + kGap);
        for (int y = 0; y < 30 * kScale; ++y)
            for (int x = 0; x < 33 * kScale; ++x)
                sheet.pixels[std::size_t(kGap + y) * std::size_t(sheet.width) + std::size_t(left + x)] =
                    shots[i].At(x / kScale, y / kScale);
    }
    EXPECT_TRUE(WritePng(sheet, (std::string(NIMBREL_BINARY_DIR) + "/nbbutton_states.png").c_str()));
    EXPECT_TRUE(
        SaveWindowScreenshot(panel_, (std::string(NIMBREL_BINARY_DIR) + "/nbbutton_panel.png").c_str()));
    // The states differ from one another where the picture lies.
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i].pixels, shots[0].pixels) << i;
}

} // namespace

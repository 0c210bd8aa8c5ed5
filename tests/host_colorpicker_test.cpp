// The host's colour picker, found on screen and driven through its own
// fields and buttons; what its callback hears.
#include "host/Host.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Field ids of the picker: hue, saturation, value, red, green, blue.
constexpr int kHueEdit = 101, kRedEdit = 107, kGreenSpinner = 110;

// Formats a COLORREF as six upper-case hex digits in red, green, blue order, so RGB(255, 100, 50)
// becomes "FF6432"; the expected logs below use this form.
std::string Hex(DWORD c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// Logs each callback as one line so a test can compare the whole sequence; a change heard while a
// drag is still going (buttonUp FALSE) gets a " live" suffix.
struct Recorder : HSVCallback {
    std::vector<std::string> log;
    // When set, the next colour change destroys this picker from inside the callback.
    ColorPicker* destroyOnChange = nullptr;
    void ColorChanged(DWORD color, BOOL buttonUp) override {
        log.push_back("changed " + Hex(color) + (buttonUp ? "" : " live"));
        // The pointer is cleared before Destroy runs, so a change reported during destruction
        // cannot destroy the picker a second time.
        if (destroyOnChange) std::exchange(destroyOnChange, nullptr)->Destroy();
    }
    void ButtonUp(BOOL accept) override { log.push_back(accept ? "ok" : "cancel"); }
    void BeingDestroyed(IPoint2) override { log.push_back("destroyed"); }
};

// Middle of the window's whole screen rectangle, frame included; integer division rounds towards
// zero.
POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Moving first puts the cursor over the target, so the press lands on the window under that point.
void Click(POINT p) {
    SendMouseInput(WM_MOUSEMOVE, p);
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONUP, p);
}

// Clicking the edit gives it the focus, so the typed text and Enter go to that field.
void TypeAndEnter(HWND edit, const char* text) {
    Click(Centre(edit));
    TypeText(edit, text);
    SendKeyInput(WM_KEYDOWN, VK_RETURN);
    SendKeyInput(WM_KEYUP, VK_RETURN);
}

class ColorPickerTest : public ::testing::Test {
protected:
    // The GDI count is taken before any window exists. Registering the main window with the core
    // interface lets the tests below get it back as the picker's owner.
    void SetUp() override {
        objects_ = CountGdiObjects();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                nullptr, nullptr, nullptr, nullptr);
        GetCOREInterface()->SetMainWindow(main_);
    }
    void TearDown() override {
        // Windows go first, then the main window is unregistered, and only then are GDI objects
        // counted, so objects still held by living windows are not reported as leaked.
        DestroyAllWindows();
        GetCOREInterface()->SetMainWindow(nullptr);
        ResetInputState();
        EXPECT_EQ(CountGdiObjects(), objects_) << "GDI objects leaked";
    }
    // The picker as a user finds it: the top-level window under its own middle.
    static HWND FoundOnScreen(ColorPicker* picker) {
        // Hit-tests at the picker's middle and climbs to the top-level window, so the check fails
        // if another window covers the picker.
        return GetAncestor(WindowFromPoint(Centre(picker->GetHWnd())), GA_ROOT);
    }
    std::string Field(ColorPicker* picker, int id) {
        char text[16] = {};
        GetDlgItemTextA(picker->GetHWnd(), id, text, sizeof text);
        return text;
    }

    HWND main_ = nullptr;
    Recorder callback_;
    std::size_t objects_ = 0;
};

// The picker is owned by the main window registered in SetUp, not made a child of it, and comes up
// on top.
TEST_F(ColorPickerTest, ChannelChangesAreLiveAndOkAccepts) {
    ColorPicker* picker = CreateColorPicker(GetCOREInterface()->GetMainWindow(), RGB(200, 100, 50), nullptr,
                                            &callback_, "Key Color");
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    EXPECT_EQ(FoundOnScreen(picker), w);
    EXPECT_EQ(GetWindow(w, GW_OWNER), main_);
    char title[32] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Key Color");
    EXPECT_EQ(Field(picker, kRedEdit), "200");
    EXPECT_EQ(Field(picker, kHueEdit), "14"); // (100 - 50) / 150 of a sixth of 256

    // A typed red, then green dragged up by 20 pixels: the callback hears every step.
    TypeAndEnter(GetDlgItem(w, kRedEdit), "255");
    // A typed value followed by Enter is a finished change, so it is logged without " live".
    EXPECT_EQ(picker->GetColor(), RGB(255, 100, 50));
    EXPECT_EQ(Field(picker, kHueEdit), "10"); // the other fields follow
    HWND green = GetDlgItem(w, kGreenSpinner);
    const POINT press = Centre(green);
    // The press is 3 pixels above the spinner's middle and each move goes 10 more up; green climbs
    // one per pixel from the press, 100 to 110 to 120, and each move is heard as a live change.
    SendMouseInput(WM_LBUTTONDOWN, POINT{press.x, press.y - 3});
    SendMouseInput(WM_MOUSEMOVE, POINT{press.x, press.y - 13});
    SendMouseInput(WM_MOUSEMOVE, POINT{press.x, press.y - 23});
    // The release repeats the last colour as a finished change, the fourth entry of the expected
    // log.
    SendMouseInput(WM_LBUTTONUP, POINT{press.x, press.y - 23});
    EXPECT_EQ(picker->GetColor(), RGB(255, 120, 50));

    const std::string png = std::string(NIMBREL_BINARY_DIR) + "/host_color_picker.png";
    // Removing the file first keeps a screenshot from an earlier run from making ReadPng pass.
    std::remove(png.c_str());
    ASSERT_TRUE(SaveWindowScreenshot(w, png.c_str()));
    Image shot;
    ASSERT_TRUE(ReadPng(png.c_str(), &shot));
    RECT frame;
    GetWindowRect(w, &frame);
    POINT field{20, 100}; // the new colour's half of the colour field
    ClientToScreen(w, &field);
    // Screenshot pixels are indexed from the window's outer corner and read back as 0xRRGGBB, so
    // 0xFF7832 is RGB(255, 120, 50), the colour after the drag.
    EXPECT_EQ(shot.At(field.x - frame.left, field.y - frame.top), 0xFF7832u);

    // OK reports "ok" and then "destroyed", and the window is gone once the click returns.
    Click(Centre(GetDlgItem(w, IDOK)));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(callback_.log,
              (std::vector<std::string>{"changed FF6432", "changed FF6E32 live", "changed FF7832 live",
                                        "changed FF7832", "ok", "destroyed"}));
}

TEST_F(ColorPickerTest, HueAndSaturationFromTheColourField) {
    ColorPicker* picker = CreateColorPicker(main_, RGB(200, 100, 50), nullptr, &callback_, "Key Color");
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    // The field spans hue across (2 per pixel) and saturation down (4 per
    // pixel from full at the top); the value stays.
    auto at = [&](int x, int y) {
        // The colour field's top-left corner is at client point (10, 10).
        POINT p{10 + x, 10 + y};
        ClientToScreen(w, &p);
        return p;
    };
    // x = 64 gives hue 128; with saturation 255 - 4 * 16 = 191 and value 200, the colour is R =
    // 50, G = B = 200, logged as 32C8C8.
    SendMouseInput(WM_LBUTTONDOWN, at(64, 16));
    EXPECT_EQ(Field(picker, kHueEdit), "128");
    // y = -30 lies above the field and is held at full saturation; x = 10 gives hue 20, which at
    // value 200 yields RGB(200, 94, 0).
    SendMouseInput(WM_MOUSEMOVE, at(10, -30)); // held at the top edge
    SendMouseInput(WM_LBUTTONUP, at(10, -30));
    EXPECT_EQ(picker->GetColor(), RGB(200, 94, 0));
    EXPECT_EQ(Field(picker, kHueEdit), "20");
    EXPECT_EQ(Field(picker, kRedEdit), "200");
    // The drag's mouse capture ends with the button release.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(callback_.log,
              (std::vector<std::string>{"changed 32C8C8 live", "changed C85E00 live", "changed C85E00"}));
}

TEST_F(ColorPickerTest, CancelPutsTheStartingColourBack) {
    // With no owner the picker still comes up as a top-level window that is not covered.
    ColorPicker* picker = CreateColorPicker(nullptr, RGB(10, 20, 30), nullptr, &callback_, "Key Color");
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    EXPECT_EQ(FoundOnScreen(picker), w);
    // RGB(10, 20, 30) has value 30 and saturation 170; at hue 0 the smallest channel stays 10,
    // giving RGB(30, 10, 10).
    TypeAndEnter(GetDlgItem(w, kHueEdit), "0"); // pure reds of the same saturation and value
    EXPECT_EQ(picker->GetColor(), RGB(30, 10, 10));
    // Cancel first puts the starting colour back and reports it as a finished change, then reports
    // "cancel" and "destroyed".
    Click(Centre(GetDlgItem(w, IDCANCEL)));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(callback_.log,
              (std::vector<std::string>{"changed 1E0A0A", "changed 0A141E", "cancel", "destroyed"}));
}

TEST_F(ColorPickerTest, CloseBoxCancelsAndEachCallOpensAPicker) {
    ColorPicker* first = CreateColorPicker(main_, RGB(0, 0, 0), nullptr, &callback_, "One");
    IPoint2 at{40, 50};
    Recorder other;
    ColorPicker* second = CreateColorPicker(main_, RGB(0, 0, 0), &at, &other, "Two");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetHWnd(), second->GetHWnd());
    RECT r;
    GetWindowRect(second->GetHWnd(), &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(FoundOnScreen(second), second->GetHWnd());
    // Closing from the frame is reported as Cancel; the colour never changed, so no colour change
    // is logged.
    CloseWindowAsUser(second->GetHWnd());
    EXPECT_EQ(other.log, (std::vector<std::string>{"cancel", "destroyed"}));
    EXPECT_TRUE(IsWindow(first->GetHWnd()));
    EXPECT_TRUE(callback_.log.empty());
}

TEST_F(ColorPickerTest, PointedAtANewColourWhileOpen) {
    ColorPicker* picker = CreateColorPicker(main_, RGB(255, 0, 0), nullptr, &callback_, "Key Color");
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    picker->SetColor(RGB(0, 128, 255)); // a new key: no callback, Cancel goes back here
    EXPECT_EQ(Field(picker, kRedEdit), "0");
    // ModifyColor changes the current colour with no callback and leaves the Cancel colour alone:
    // Cancel below goes back to 0080FF, not to the starting red.
    picker->ModifyColor(RGB(0, 0, 255));
    EXPECT_EQ(picker->GetColor(), RGB(0, 0, 255));
    EXPECT_TRUE(callback_.log.empty());
    Click(Centre(GetDlgItem(w, IDCANCEL)));
    EXPECT_EQ(callback_.log, (std::vector<std::string>{"changed 0080FF", "cancel", "destroyed"}));
}

TEST_F(ColorPickerTest, DestroyedByItsClientFromTheCallback) {
    ColorPicker* picker = CreateColorPicker(main_, RGB(1, 2, 3), nullptr, &callback_, "Key Color");
    ASSERT_NE(picker, nullptr);
    HWND w = picker->GetHWnd();
    callback_.destroyOnChange = picker;
    // Enter makes the change callback destroy the picker; only "destroyed" follows, with neither
    // "ok" nor "cancel".
    TypeAndEnter(GetDlgItem(w, kRedEdit), "9");
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(callback_.log, (std::vector<std::string>{"changed 090203", "destroyed"}));
}

// Hue, saturation and value all run 0..255, so a sixth of the hue circle is 256 / 6, about 42.67:
// yellow 43, green 85, cyan 128, blue 171, magenta 213; greys have saturation 0 and hue 0.
TEST(ColorModel, HsvRoundTripsThePrimariesAndGreys) {
    struct Case {
        DWORD rgb;
        int h, s, v;
    };
    const Case cases[] = {
        {RGB(255, 0, 0), 0, 255, 255},   {RGB(255, 255, 0), 43, 255, 255},
        {RGB(0, 255, 0), 85, 255, 255},  {RGB(0, 255, 255), 128, 255, 255},
        {RGB(0, 0, 255), 171, 255, 255}, {RGB(255, 0, 255), 213, 255, 255},
        {RGB(128, 128, 128), 0, 0, 128}, {RGB(0, 0, 0), 0, 0, 0},
        {RGB(255, 255, 255), 0, 0, 255},
    };
    for (const Case& c : cases) {
        int h = -1, s = -1, v = -1;
        RGBtoHSV(c.rgb, &h, &s, &v);
        EXPECT_EQ(h, c.h) << Hex(c.rgb);
        EXPECT_EQ(s, c.s) << Hex(c.rgb);
        EXPECT_EQ(v, c.v) << Hex(c.rgb);
        // Whole sixths of the circle come back exactly.
        if (c.h * 6 % 256 == 0) {
            EXPECT_EQ(HSVtoRGB(h, s, v), c.rgb) << Hex(c.rgb);
        }
    }
}

} // namespace

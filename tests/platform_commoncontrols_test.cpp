// Image lists with masks, tooltips identified by window handle with relayed
// mouse messages, and mouse tracking for hover and leave.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Set by the fixture for each test so PlainProc, which has no other route to the fixture, can
// append the hover and leave messages it sees; while it is null nothing is recorded.
std::vector<UINT>* tracked = nullptr;

// Window procedure for both test windows: it records only WM_MOUSELEAVE and WM_MOUSEHOVER, then
// passes every message to the default procedure.
LRESULT CALLBACK PlainProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (tracked && (message == WM_MOUSELEAVE || message == WM_MOUSEHOVER)) tracked->push_back(message);
    return DefWindowProcA(w, message, wParam, lParam);
}

// Each test gets a visible borderless popup at screen (100,100), 200x100, and a child swatch at
// client (10,10), 48x13, so the swatch covers screen x 110..157 and y 110..122.
class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASSA c{};
        c.lpfnWndProc = PlainProc;
        c.lpszClassName = "CommonControlsTestWindow";
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&c);
        top_ = CreateWindowExA(0, "CommonControlsTestWindow", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
        swatch_ = CreateWindowExA(0, "CommonControlsTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 48, 13,
                                  top_, nullptr, nullptr, nullptr);
        // The counts are taken after the windows exist, so TearDown compares only what the test
        // body created and did not release.
        objects_ = CountGdiObjects();
        lists_ = CountImageLists();
        tracked = &messages_;
    }
    void TearDown() override {
        // Cleared before the windows are destroyed so that messages sent during destruction are
        // not recorded.
        tracked = nullptr;
        DestroyAllWindows();
        EXPECT_EQ(CountGdiObjects(), objects_);
        EXPECT_EQ(CountImageLists(), lists_);
    }
    HWND top_ = nullptr, swatch_ = nullptr;
    std::size_t objects_ = 0, lists_ = 0;
    std::vector<UINT> messages_;
};

TEST_F(CommonControlsTest, MaskedImageListsDrawOnlyTheOpaquePixels) {
    // Three 4 x 2 frames side by side; the mask makes the left column of each transparent.
    std::vector<unsigned char> image(12 * 2 * 4);
    // Each pixel is 4 bytes with red at offset 2; the red value steps with the frame index x/4, so
    // frames 0, 1 and 2 get 50, 100 and 150.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 2; ++y) image[std::size_t((y * 12 + x) * 4 + 2)] = BYTE(50 * (x / 4 + 1)); // red
    HBITMAP picture = CreateBitmap(12, 2, 1, 32, image.data());
    // Each row is 12 mask bits padded to 16; 0x88 sets the bits for x=0 and x=4, and 0x80 the bit
    // for x=8, the first column of each 4-wide frame; set mask bits mark transparent pixels.
    const unsigned char maskBits[] = {0x88, 0x80, 0x88, 0x80}; // rows padded to 16 bits
    HBITMAP mask = CreateBitmap(12, 2, 1, 1, maskBits);
    HIMAGELIST list = ImageList_Create(4, 2, ILC_COLOR24 | ILC_MASK, 3, 0);
    ASSERT_NE(list, nullptr);
    // The 12-pixel-wide strip is cut into three 4x2 images, and the call returns the index of the
    // first one added, 0.
    EXPECT_EQ(ImageList_Add(list, picture, mask), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    DeleteObject(picture);
    DeleteObject(mask);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(8, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 8, 4};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Frame 1 drawn with its top-left corner at (2,1) covers x 2..5 and y 1..2 of the white 8x4
    // target, so (2,1) is its masked column and (6,1) lies past its right edge.
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 2, 1, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 255, 255)); // transparent column
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(100, 0, 0));     // second frame
    EXPECT_EQ(GetPixel(dc, 5, 2), RGB(100, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 1), RGB(255, 255, 255)); // outside the image
    // Index 3 is past the three images, so drawing fails and leaves the target unchanged.
    EXPECT_FALSE(ImageList_Draw(list, 3, dc, 0, 0, ILD_NORMAL));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    // After the first destroy the handle is no longer valid, so a second destroy on it must fail.
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
}

TEST_F(CommonControlsTest, TooltipsShowForTheirToolOnRelayedMoves) {
    HWND tip =
        CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, swatch_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the tool's own window handle, so the tool covers the whole swatch
    // instead of a rectangle given in rect.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = swatch_;
    ti.uId = reinterpret_cast<UINT_PTR>(swatch_);
    ti.lpszText = const_cast<LPSTR>("Curve");
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

    // Relayed messages are built by hand; their coordinates are client coordinates of the window
    // named in the first field.
    MSG move{swatch_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    EXPECT_TRUE(IsWindowVisible(tip));
    char text[32] = {};
    GetWindowTextA(tip, text, sizeof text);
    EXPECT_STREQ(text, "Curve");
    // A button press over the tool hides a tip that is showing.
    MSG press{swatch_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&press));
    EXPECT_FALSE(IsWindowVisible(tip));
    // The relayed move over the swatch is followed by one over the parent at client (150,50),
    // outside the swatch, and the tip must end up hidden.
    MSG elsewhere{top_, WM_MOUSEMOVE, 0, MAKELPARAM(150, 50), 0, {0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&elsewhere));
    EXPECT_FALSE(IsWindowVisible(tip));

    // Once the tool is removed, the same relayed move finds no tool and the tip stays hidden.
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

TEST_F(CommonControlsTest, MouseTrackingReportsLeaveAndHover) {
    // Screen (115,115) is inside the swatch, which spans x 110..157 and y 110..122.
    SendMouseInput(WM_MOUSEMOVE, POINT{115, 115}); // over the swatch
    // Asks for both leave and hover reports with the default hover time; the test drains the
    // posted messages before each check, because the reports arrive through the queue.
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE | TME_HOVER, swatch_, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&t));
    DispatchPostedMessages();
    EXPECT_TRUE(messages_.empty());
    // No hover is reported until the hover time has passed; ElapseHoverTime advances it so the
    // test does not have to wait.
    ElapseHoverTime();
    DispatchPostedMessages();
    EXPECT_EQ(messages_, (std::vector<UINT>{WM_MOUSEHOVER}));
    SendMouseInput(WM_MOUSEMOVE, POINT{116, 116}); // still inside: nothing
    // (250,150) lies inside the popup, which spans x 100..299 and y 100..199, but outside the
    // swatch.
    SendMouseInput(WM_MOUSEMOVE, POINT{250, 150}); // onto the parent: the swatch is left
    DispatchPostedMessages();
    EXPECT_EQ(messages_, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
    // This move produces nothing, because a leave report ends the tracking request.
    SendMouseInput(WM_MOUSEMOVE, POINT{251, 150});
    DispatchPostedMessages();
    EXPECT_EQ(messages_.size(), 2u); // tracking ended with the leave
    // Asking to track while the mouse is elsewhere reports the leave at once.
    ASSERT_TRUE(TrackMouseEvent(&t));
    DispatchPostedMessages();
    EXPECT_EQ(messages_.back(), WM_MOUSELEAVE);
}

} // namespace

// The track view: an animatable paints its own track through PaintTrack at
// the view's zoom and scroll; without its own painting the track stays plain.
#include "host/Host.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace nimbrel::platform;

namespace {

constexpr int kLastTime = 3000;

// A ramp over ticks 0 ... 3000, as the image pixel 0x00RRGGBB.
std::uint32_t RampPixel(int t) {
    const std::uint32_t red = std::uint32_t(t * 255 / kLastTime);
    return (red << 16) | (64u << 8) | (255u - red);
}

int TimeAt(int x, float zoom, int scroll) {
    return std::clamp(int(std::floor(float(x) / zoom + float(scroll) / zoom + 0.5f)), 0, kLastTime);
}

// Paints each column in the colour of its time, the way a gradient paints its track.
class RampTrack : public Animatable {
public:
    int calls = 0;
    RECT track{}, paint{};
    float zoom = 0;
    int scroll = 0;
    int PaintTrack(HDC hdc, const RECT& rcTrack, const RECT& rcPaint, float z, int s, DWORD) override {
        ++calls;
        track = rcTrack;
        paint = rcPaint;
        zoom = z;
        scroll = s;
        for (int x = rcPaint.left; x < rcPaint.right; ++x) {
            const int t = TimeAt(x, z, s);
            const std::uint32_t p = RampPixel(t);
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)));
            HGDIOBJ old = SelectObject(hdc, pen);
            MoveToEx(hdc, x, rcTrack.top, nullptr);
            LineTo(hdc, x, rcTrack.bottom);
            SelectObject(hdc, old);
            DeleteObject(pen);
        }
        return TRACK_DONE;
    }
};

class TrackViewTest : public ::testing::Test {
protected:
    void SetUp() override { objects_ = CountGdiObjects(); }
    void TearDown() override {
        DestroyAllWindows();
        EXPECT_EQ(CountGdiObjects(), objects_) << "GDI objects leaked";
    }
    // The screenshot's pixel at a client point of the view.
    static std::uint32_t At(const Image& shot, HWND view, int x, int y) {
        RECT frame;
        GetWindowRect(view, &frame);
        POINT p{x, y};
        ClientToScreen(view, &p);
        return shot.At(p.x - frame.left, p.y - frame.top);
    }
    std::size_t objects_ = 0;
};

TEST_F(TrackViewTest, PaintsTheAnimatablesTrackAtTwoZoomLevels) {
    InitCustomControls(GetModuleHandleA(nullptr));
    RampTrack anim;
    HWND view = CreateTrackViewWindow(nullptr, &anim, 10, 10, 420, 90);
    ASSERT_NE(view, nullptr);
    const RECT track = GetTrackViewTrackRect(view);
    struct Level {
        float zoom;
        int scroll;
        const char* file;
    };
    for (const Level& level :
         {Level{0.1f, 0, "host_trackview_zoom_0.1.png"}, Level{0.25f, 500, "host_trackview_zoom_0.25.png"}}) {
        SetTrackViewZoom(view, level.zoom, level.scroll);
        const std::string png = std::string(NIMBREL_BINARY_DIR) + "/" + level.file;
        std::remove(png.c_str());
        const int before = anim.calls;
        ASSERT_TRUE(SaveWindowScreenshot(view, png.c_str()));
        Image shot;
        ASSERT_TRUE(ReadPng(png.c_str(), &shot));
        EXPECT_EQ(anim.calls, before + 1) << level.file;
        EXPECT_EQ(anim.zoom, level.zoom);
        EXPECT_EQ(anim.scroll, level.scroll);
        EXPECT_EQ(anim.track.top, track.top);
        EXPECT_EQ(anim.track.bottom, track.bottom);
        EXPECT_GE(anim.paint.left, track.left);
        EXPECT_LE(anim.paint.right, track.right);
        // Column x shows time (x + scroll) / zoom, held at the last time.
        const int y = (track.top + track.bottom) / 2;
        for (int x : {int(track.left), 50, 150, 300, int(track.right) - 1}) {
            EXPECT_EQ(At(shot, view, x, y), RampPixel(TimeAt(x, level.zoom, level.scroll)))
                << level.file << " x " << x;
        }
    }
    // At zoom 0.25 scrolled by 500 pixels the ramp ends at column 250; past it, the last colour.
    Image shot = RenderWindow(view);
    EXPECT_EQ(At(shot, view, track.right - 1, track.top), RampPixel(kLastTime));
}

TEST_F(TrackViewTest, WithoutItsOwnPaintingTheTrackIsPlain) {
    InitCustomControls(GetModuleHandleA(nullptr));
    Animatable plain;
    HWND view = CreateTrackViewWindow(nullptr, &plain, 10, 10, 300, 60);
    ASSERT_NE(view, nullptr);
    const RECT track = GetTrackViewTrackRect(view);
    Image shot = RenderWindow(view);
    EXPECT_EQ(At(shot, view, (track.left + track.right) / 2, (track.top + track.bottom) / 2), 0xFFFFFFu);
    SetTrackViewAnimatable(view, nullptr);
    shot = RenderWindow(view);
    EXPECT_EQ(At(shot, view, (track.left + track.right) / 2, (track.top + track.bottom) / 2), 0xFFFFFFu);
}

} // namespace

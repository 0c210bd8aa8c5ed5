// The software GDI pixel for pixel: line end points and pen patterns, raster
// operations, filled shapes, blits and device-independent bitmaps, text,
// system colours, window painting and screenshots, and handle leaks.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Surface fills itself with exactly this value, and Row prints '.' only for an exact match, so any
// other colour on a pixel counts as drawn.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory device context with a white colour bitmap selected.
class Surface {
public:
    // The bitmap is made compatible with the screen DC rather than the new memory DC. Under Win32
    // rules a fresh memory DC holds a one-pixel monochrome bitmap, and a bitmap compatible with it
    // would be monochrome too.
    Surface(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        // The bitmap that came with the DC is kept so the destructor can put it back. A bitmap
        // still selected into a DC cannot be deleted, as the DIB test below shows.
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        // The whole surface starts white, so Count and Row see only what a test draws.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The order of these steps matters. The bitmap must be deselected before DeleteObject can free
    // it, and the fixture's TearDown counts GDI objects, so a skipped step shows up as a leak.
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Pixels are listed row by row, with index y * width + x. Comparing two of these vectors
    // compares the whole surface.
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> out;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out.push_back(GetPixel(dc_, x, y));
        return out;
    }
    // Row y as a string: '#' where the pixel is not white.
    std::string Row(int y, int from, int to) const {
        std::string s;
        for (int x = from; x < to; ++x) s += GetPixel(dc_, x, y) == kWhite ? '.' : '#';
        return s;
    }
    // Only exact matches count. Count(kRed) on a surface with one red line of 15 pixels gives 15.
    int Count(COLORREF c) const {
        int n = 0;
        for (COLORREF p : Pixels()) n += p == c;
        return n;
    }

private:
    int width_, height_;
    // Every memory DC that Surface owns is deleted in its destructor, together with its bitmap.
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// SetUp records the live GDI object count. TearDown first destroys every window, so objects held
// by windows are released, and then expects the count to be back where it started.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { objects_ = CountGdiObjects(); }
    void TearDown() override {
        DestroyAllWindows();
        EXPECT_EQ(CountGdiObjects(), objects_) << "GDI objects leaked";
    }
    std::size_t objects_ = 0;
};

TEST_F(GdiTest, LinesLeaveOutTheirEndPoint) {
    struct Case {
        POINT from, to;
    };
    // The cases cover both directions, vertical lines, both diagonals, a shallow line, a steep
    // line and a zero-length line from (6,6) to (6,6).
    const Case cases[] = {{{2, 5}, {12, 5}}, {{12, 5}, {2, 5}}, {{4, 1}, {4, 9}},  {{1, 1}, {9, 9}},
                          {{9, 1}, {1, 9}},  {{0, 0}, {15, 4}}, {{3, 14}, {5, 0}}, {{6, 6}, {6, 6}}};
    for (const Case& c : cases) {
        // Each case gets a fresh surface, so red pixels from one case are not counted in the next.
        Surface s(16, 16);
        HPEN pen = CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ old = SelectObject(s.dc(), pen);
        MoveToEx(s.dc(), c.from.x, c.from.y, nullptr);
        LineTo(s.dc(), c.to.x, c.to.y);
        // One pixel is drawn for each step along the longer axis, and the end point is left out.
        // From (0,0) to (15,4) that is 15 pixels. The zero-length case gives 0 pixels.
        const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        EXPECT_EQ(s.Count(kRed), steps) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // A zero-length line draws nothing, so its start pixel is checked only when at least one
        // step was taken.
        if (steps > 0) {
            EXPECT_EQ(GetPixel(s.dc(), c.from.x, c.from.y), kRed);
        }
        EXPECT_EQ(GetPixel(s.dc(), c.to.x, c.to.y), kWhite);
        POINT position;
        // MoveToEx reports the previous current position. LineTo must have left that position on
        // its end point, even though it did not paint the end point.
        MoveToEx(s.dc(), 0, 0, &position);
        EXPECT_EQ(position.x, c.to.x);
        EXPECT_EQ(position.y, c.to.y);
        // The pen is deselected first, because DeleteObject does not delete a selected object.
        SelectObject(s.dc(), old);
        DeleteObject(pen);
    }
}

TEST_F(GdiTest, PenPatterns) {
    struct Case {
        int style;
        const char* row; // 48 pixels from x = 0
    };
    // One period of each pattern is 24 pixels. PS_DASH is 18 on and 6 off. PS_DOT is 3 on and 3
    // off. PS_DASHDOT is 9, 6, 3, 6. PS_DASHDOTDOT is 9, 3, 3, 3, 3, 3. So 48 pixels show two
    // periods of each.
    const Case cases[] = {
        {PS_SOLID, "################################################"},
        {PS_DASH, "##################......##################......"},
        {PS_DOT, "###...###...###...###...###...###...###...###..."},
        {PS_DASHDOT, "#########......###......#########......###......"},
        {PS_DASHDOTDOT, "#########...###...###...#########...###...###..."},
    };
    for (const Case& c : cases) {
        // The surface is wider than the line, so nothing is clipped. The line to x = 50 paints x
        // 0..49, and only 0..47 are compared.
        Surface s(60, 4);
        HPEN pen = CreatePen(c.style, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(s.dc(), pen);
        // With TRANSPARENT the gaps stay white, and Row prints them as '.'.
        SetBkMode(s.dc(), TRANSPARENT);
        MoveToEx(s.dc(), 0, 1, nullptr);
        LineTo(s.dc(), 50, 1);
        EXPECT_EQ(s.Row(1, 0, 48), c.row) << "style " << c.style;
        // An opaque background fills the gaps with the background colour.
        SetBkMode(s.dc(), OPAQUE);
        SetBkColor(s.dc(), kRed);
        MoveToEx(s.dc(), 0, 2, nullptr);
        // The end point at x = 48 is left out, so exactly the 48 checked pixels are painted.
        LineTo(s.dc(), 48, 2);
        // The expected colour of each pixel comes from the same pattern string: black where it has
        // '#', and the red background in every gap.
        for (int x = 0; x < 48; ++x)
            EXPECT_EQ(GetPixel(s.dc(), x, 2), c.row[x] == '#' ? RGB(0, 0, 0) : kRed)
                << "style " << c.style << " x " << x;
        SelectObject(s.dc(), old);
        DeleteObject(pen);
    }
    // The pattern runs on along the segments of one polyline.
    Surface s(40, 10);
    HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(s.dc(), pen);
    SetBkMode(s.dc(), TRANSPARENT);
    // The polyline has two 12-pixel segments. If the pattern started over at x = 12, pixels 12..20
    // would be a dash. The expected row has a gap at x = 12 and the dot at 15..17, which is the
    // position the continued pattern gives.
    const POINT path[] = {{0, 1}, {12, 1}, {24, 1}};
    Polyline(s.dc(), path, 3);
    EXPECT_EQ(s.Row(1, 0, 24), "#########......###......");
    SelectObject(s.dc(), old);
    DeleteObject(pen);
}

TEST_F(GdiTest, XorAndNotTwiceRestoreThePixels) {
    // A fixed seed makes the random picture, and the pen colours, the same on every run.
    std::mt19937 random(20261212);
    Surface s(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) SetPixel(s.dc(), x, y, COLORREF(random() & 0xFFFFFF));
    const std::vector<COLORREF> before = s.Pixels();
    // Each of these operations undoes itself when applied twice. XOR with the pen gives d ^ p ^ p
    // = d. NOT NOT d gives d. NOTXOR gives ~(~(d ^ p) ^ p) = d.
    for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
        for (int style : {PS_SOLID, PS_DASHDOT}) {
            HPEN pen = CreatePen(style, 1, RGB(random() & 255, random() & 255, random() & 255));
            HGDIOBJ old = SelectObject(s.dc(), pen);
            HGDIOBJ oldBrush = SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
            SetROP2(s.dc(), rop);
            SetBkMode(s.dc(), TRANSPARENT);
            for (int pass = 0; pass < 2; ++pass) {
                // The generator is reseeded on each pass, so the second pass draws exactly the
                // outlines of the first. Every pixel then gets each operation an even number of
                // times.
                std::mt19937 shapes(7); // the same shapes on both passes
                for (int k = 0; k < 12; ++k) {
                    const int x1 = int(shapes() % 64), y1 = int(shapes() % 48), x2 = int(shapes() % 64),
                              y2 = int(shapes() % 48);
                    // The selection box: a closed outline drawn from one corner round to it.
                    MoveToEx(s.dc(), x2, y1, nullptr);
                    // Each LineTo leaves out its end point, and the last one ends where the first
                    // began. So each corner of a box with distinct corners is touched once per
                    // outline.
                    LineTo(s.dc(), x1, y1);
                    LineTo(s.dc(), x1, y2);
                    LineTo(s.dc(), x2, y2);
                    LineTo(s.dc(), x2, y1);
                }
            }
            // A pixel covered by several overlapping boxes still comes back, because these
            // operations commute.
            EXPECT_EQ(s.Pixels(), before) << "rop " << rop << " style " << style;
            // The ROP is put back to copy before the next style, and before the objects are
            // deselected and deleted.
            SetROP2(s.dc(), R2_COPYPEN);
            SelectObject(s.dc(), oldBrush);
            SelectObject(s.dc(), old);
            DeleteObject(pen);
        }
    }
    // XOR actually changes the pixels in between.
    SetROP2(s.dc(), R2_NOT);
    MoveToEx(s.dc(), 0, 0, nullptr);
    LineTo(s.dc(), 10, 0);
    // R2_NOT ignores the pen and inverts the destination. Pixel (3,0) becomes the original value
    // with all 24 colour bits flipped. before[3] is that pixel, because the row-major index of
    // (3,0) is 3.
    EXPECT_EQ(GetPixel(s.dc(), 3, 0), before[3] ^ 0xFFFFFF);
}

TEST_F(GdiTest, FilledShapesCoverTheRightPixels) {
    // Triangle (0,0) (20,0) (0,20) without a pen: exactly the pixels with x + y < 20.
    Surface s(24, 24);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(s.dc(), brush);
    // With the null pen only the brush fills, so the test sees exactly which pixels the fill rule
    // takes.
    HGDIOBJ oldPen = SelectObject(s.dc(), GetStockObject(NULL_PEN));
    const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    Polygon(s.dc(), triangle, 3);
    // For example, (19,0) is red because 19 < 20. (10,10) is white because 20 is not below 20, so
    // the slanted edge is left out, like the right and bottom edges.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(GetPixel(s.dc(), x, y) == kRed, x + y < 20) << x << "," << y;

    // A square polygon without a pen covers [2, 10) x [3, 9), as a rectangle would.
    Surface q(16, 16);
    SelectObject(q.dc(), brush);
    SelectObject(q.dc(), GetStockObject(NULL_PEN));
    const POINT square[] = {{2, 3}, {10, 3}, {10, 9}, {2, 9}};
    Polygon(q.dc(), square, 4);
    // The fill covers x 2..9, which is 8 columns, and y 3..8, which is 6 rows. The right edge at
    // 10 and the bottom edge at 9 are left out.
    EXPECT_EQ(q.Count(kRed), 8 * 6);
    EXPECT_EQ(GetPixel(q.dc(), 2, 3), kRed);
    EXPECT_EQ(GetPixel(q.dc(), 9, 8), kRed);
    EXPECT_EQ(GetPixel(q.dc(), 10, 8), kWhite);
    // With a pen the outline is drawn on top, closing edge included.
    SelectObject(q.dc(), GetStockObject(BLACK_PEN));
    Polygon(q.dc(), square, 4);
    // The corner (10,9) lies on the right and bottom edges. The fill left it out, so only the
    // pen's outline paints it.
    EXPECT_EQ(GetPixel(q.dc(), 10, 9), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(q.dc(), 2, 6), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(q.dc(), 5, 5), kRed);

    // Rectangle: pen on the edges left..right-1, brush inside; without a pen one pixel less.
    Surface r(16, 16);
    SelectObject(r.dc(), brush);
    SelectObject(r.dc(), GetStockObject(BLACK_PEN));
    // The pen outline runs over x 1..5 and y 1..4. That is 2 * 5 + 2 * 2 = 14 black pixels. The
    // brush fills the 3 x 2 inside, x 2..4 and y 2..3.
    Rectangle(r.dc(), 1, 1, 6, 5);
    EXPECT_EQ(r.Row(1, 0, 8), ".#####..");
    EXPECT_EQ(GetPixel(r.dc(), 3, 2), kRed);
    EXPECT_EQ(r.Count(RGB(0, 0, 0)), 14);
    SelectObject(r.dc(), GetStockObject(NULL_PEN));
    Rectangle(r.dc(), 8, 8, 12, 12);
    // Without a pen, the square from 8 to 12 fills x 8..10 and y 8..10, which is 9 pixels. The 6
    // red pixels from the first rectangle are added to make 15.
    EXPECT_EQ(r.Count(kRed), 3 * 2 + 3 * 3);

    // FillRect and FrameRect take any brush, a system colour index + 1 too.
    Surface f(8, 8);
    RECT area{1, 1, 7, 7};
    // FrameRect draws a one-pixel border around the 6 x 6 area: 6 * 4 - 4 = 20 pixels, with each
    // corner counted once.
    FrameRect(f.dc(), &area, brush);
    EXPECT_EQ(f.Count(kRed), 20);
    RECT inner{2, 2, 6, 6};
    // Following the Win32 convention, a brush value of a system colour index plus one fills with
    // that system colour.
    FillRect(f.dc(), &inner, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(GetPixel(f.dc(), 3, 3), GetSysColor(COLOR_BTNFACE));

    // Every surface gets its original pen and brush back before the shared brush is deleted. While
    // the brush is selected anywhere, DeleteObject would fail and leave a leak.
    SelectObject(s.dc(), oldBrush);
    SelectObject(s.dc(), oldPen);
    SelectObject(q.dc(), oldBrush);
    SelectObject(q.dc(), oldPen);
    SelectObject(r.dc(), oldBrush);
    SelectObject(r.dc(), oldPen);
    DeleteObject(brush);
}

TEST_F(GdiTest, BlitsAndDeviceIndependentBitmaps) {
    // A 3-pixel-wide 24-bit top-down section has 12-byte rows (9 bytes and padding).
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    // A negative height makes the section top-down, so row 0 comes first in memory.
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    auto* bytes = static_cast<unsigned char*>(bits);
    // 24-bit DIB pixels are stored in blue, green, red order. These three bytes therefore read
    // back as RGB(0x10, 0x20, 0x30).
    bytes[0] = 0x30, bytes[1] = 0x20, bytes[2] = 0x10;          // (0,0) blue, green, red
    // Row 1 starts at byte 12, and pixel 2 of that row starts 2 * 3 = 6 bytes further on.
    bytes[12 + 6] = 0xFF, bytes[12 + 7] = 0, bytes[12 + 8] = 0; // (2,1) pure blue
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, section);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(memory, 2, 1), RGB(0, 0, 255));
    // Drawing shows through the caller's pointer.
    SetPixel(memory, 1, 1, RGB(1, 2, 3));
    // RGB(1, 2, 3) at (1,1) lands at byte 12 + 3. The blue byte there holds 3, and the red byte at
    // 12 + 5 holds 1.
    EXPECT_EQ(bytes[12 + 3], 3);
    EXPECT_EQ(bytes[12 + 5], 1);

    Surface s(8, 8);
    // The 3 x 2 block lands with its corner at (4,4), so source (2,1) ends up at (6,5).
    BitBlt(s.dc(), 4, 4, 3, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(s.dc(), 4, 4), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(s.dc(), 6, 5), RGB(0, 0, 255));
    const std::vector<COLORREF> before = s.Pixels();
    // SRCINVERT XORs the source into the destination. A second identical blit restores the pixels,
    // as the next two checks show.
    BitBlt(s.dc(), 0, 0, 3, 2, memory, 0, 0, SRCINVERT);
    EXPECT_NE(s.Pixels(), before);
    BitBlt(s.dc(), 0, 0, 3, 2, memory, 0, 0, SRCINVERT);
    EXPECT_EQ(s.Pixels(), before);

    // GetDIBits answers bottom-up rows when the height is positive.
    BITMAPINFO out = info;
    // With a positive height, GetDIBits writes bottom-up. Row 1 fills bytes 0..11 and row 0 fills
    // bytes 12..23, so byte 14 is the red byte of (0,0).
    out.bmiHeader.biHeight = 2;
    unsigned char read[24] = {};
    // The return value is the number of scan lines copied.
    EXPECT_EQ(GetDIBits(s.dc(), section, 0, 2, read, &out, DIB_RGB_COLORS), 2);
    EXPECT_EQ(read[6], 0xFF); // the bottom row comes first: (2,1) is blue
    EXPECT_EQ(read[12 + 2], 0x10);

    // A monochrome source: 1 takes the background colour, 0 the text colour.
    const unsigned char maskBits[] = {0xA0, 0, 0xA0, 0}; // 2 rows of 4 pixels: 1010
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, maskBits);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMono = SelectObject(monoDc, mono);
    // The conversion from monochrome uses the colours of the destination DC. Bit 1 becomes red and
    // bit 0 becomes blue, so pixel 0 is red and pixel 1 is blue.
    SetBkColor(s.dc(), kRed);
    SetTextColor(s.dc(), RGB(0, 0, 255));
    BitBlt(s.dc(), 0, 6, 4, 2, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(s.dc(), 0, 6), kRed);
    EXPECT_EQ(GetPixel(s.dc(), 1, 6), RGB(0, 0, 255));
    SelectObject(monoDc, oldMono);
    DeleteDC(monoDc);
    DeleteObject(mono);

    // A selected object is not deleted; deselected it is.
    EXPECT_FALSE(DeleteObject(section));
    SelectObject(memory, old);
    DeleteDC(memory);
    // The second DeleteObject fails because the handle no longer exists.
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_FALSE(DeleteObject(section));
}

TEST_F(GdiTest, DrawingStateIsSavedAndRestoredAsAWhole) {
    Surface s(4, 4);
    HPEN pen = CreatePen(PS_DOT, 1, kRed);
    // SaveDC returns the level that RestoreDC takes to come back to this state.
    const int level = SaveDC(s.dc());
    SelectObject(s.dc(), pen);
    SetROP2(s.dc(), R2_XORPEN);
    SetBkMode(s.dc(), TRANSPARENT);
    SetTextColor(s.dc(), kRed);
    EXPECT_FALSE(DeleteObject(pen)); // selected
    // Restoring brings back the defaults a fresh memory DC has: copy ROP, opaque background, black
    // text and the black stock pen. Surface never changes any of these.
    ASSERT_TRUE(RestoreDC(s.dc(), level));
    EXPECT_EQ(GetROP2(s.dc()), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(s.dc()), OPAQUE);
    EXPECT_EQ(GetTextColor(s.dc()), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    // Level 5 was never saved, and the only saved level has already been restored.
    EXPECT_FALSE(RestoreDC(s.dc(), 5));
}

TEST_F(GdiTest, SystemColoursDeviceCapsAndMulDiv) {
    EXPECT_EQ(GetSysColor(COLOR_MENU), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    ReleaseDC(nullptr, screen);
    struct Case {
        int a, b, c, expected;
    };
    // MulDiv rounds half away from zero. 8 * 96 / 72 = 10.67 rounds to 11, 7.5 rounds to 8 and
    // -7.5 to -8, and 2.5 rounds to 3. A zero divisor gives -1. So does 0x40000000 * 4 / 2 = 2^31,
    // which does not fit in an int.
    const Case cases[] = {{8, 96, 72, 11}, {10, 3, 4, 8}, {-10, 3, 4, -8},
                          {10, -3, 4, -8}, {5, 1, 2, 3},  {-5, 1, 2, -3},
                          {7, 0, 9, 0},    {1, 1, 0, -1}, {0x40000000, 4, 2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(GdiTest, TextThroughTheDefaultSans) {
    Surface s(120, 40);
    // A negative height asks for a character height in pixels: -MulDiv(8, 96, 72) = -11. The
    // weight is 100.
    HFONT font = CreateFontA(-MulDiv(8, 96, 72), 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, "");
    HGDIOBJ old = SelectObject(s.dc(), font);
    SIZE one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc(), "1.5", 3, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc(), "1.50", 4, &two));
    EXPECT_GT(one.cx, 8);
    EXPECT_GT(two.cx, one.cx);
    // Appending "0" adds width but no height, so both extents share the line height checked
    // against the metrics below.
    EXPECT_EQ(one.cy, two.cy);
    TEXTMETRICA tm{};
    GetTextMetricsA(s.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, one.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);

    // Opaque text fills its cell with the background colour; glyphs take the text colour.
    SetBkColor(s.dc(), RGB(0, 255, 0));
    SetTextColor(s.dc(), kRed);
    // The background mode is still the default opaque one, so the text cell is filled.
    TextOutA(s.dc(), 2, 2, "Hi", 2);
    SIZE hi{};
    GetTextExtentPoint32A(s.dc(), "Hi", 2, &hi);
    int red = 0, green = 0;
    // The loop scans exactly the cell from (2,2) that GetTextExtentPoint32A reports. Red plus
    // green covering every pixel means no pixel of the cell is left white or mixed.
    for (int y = 2; y < 2 + hi.cy; ++y)
        for (int x = 2; x < 2 + hi.cx; ++x) {
            red += GetPixel(s.dc(), x, y) == kRed;
            green += GetPixel(s.dc(), x, y) == RGB(0, 255, 0);
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(red + green, hi.cx * hi.cy);
    // The pixel just right of the cell stays white, so the fill is no wider than the reported
    // extent.
    EXPECT_EQ(GetPixel(s.dc(), 2 + hi.cx, 3), kWhite);

    // DrawText alignment: the same text moves right by the free space.
    auto leftmost = [&](UINT format) {
        Surface t(100, 20);
        HGDIOBJ f = SelectObject(t.dc(), font);
        RECT r{0, 0, 100, 20};
        // TRANSPARENT keeps the text cell unfilled, so only the glyphs mark the surface.
        SetBkMode(t.dc(), TRANSPARENT);
        DrawTextA(t.dc(), "Abc", -1, &r, format | DT_SINGLELINE);
        SelectObject(t.dc(), f);
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 20; ++y)
                if (GetPixel(t.dc(), x, y) != kWhite) return x;
        return -1;
    };
    SIZE abc{};
    GetTextExtentPoint32A(s.dc(), "Abc", 3, &abc);
    const int left = leftmost(DT_LEFT), right = leftmost(DT_RIGHT), centre = leftmost(DT_CENTER);
    // With a text 20 pixels wide, DT_RIGHT starts 80 pixels further right and DT_CENTER 40 further
    // right. For an odd free space, integer division rounds down.
    EXPECT_EQ(right - left, 100 - abc.cx);
    EXPECT_EQ(centre - left, (100 - abc.cx) / 2);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT draws nothing. It returns the height of both lines and widens the rectangle to
    // the longer line, "AbcAbc".
    EXPECT_EQ(DrawTextA(s.dc(), "Abc\nAbcAbc", -1, &calc, DT_CALCRECT), 2 * abc.cy);
    SIZE six{};
    GetTextExtentPoint32A(s.dc(), "AbcAbc", 6, &six);
    EXPECT_EQ(calc.right, six.cx);

    // Tab stops: text after a tab starts at the stop.
    const int stops[] = {50};
    // The single stop is at 50. The tab carries the text from the end of "a" to x = 50, so the
    // width ends at 50 plus the width of "b". The width is in the low word of the result.
    const DWORD extent = GetTabbedTextExtentA(s.dc(), "a\tb", 3, 1, stops);
    SIZE b{};
    GetTextExtentPoint32A(s.dc(), "b", 1, &b);
    EXPECT_EQ(LOWORD(extent), 50 + b.cx);

    SelectObject(s.dc(), old);
    DeleteObject(font);
}

// The red square fills client pixels 10..19 on both axes. The brush is deleted before returning
// and BeginPaint is paired with EndPaint, so painting leaks neither GDI objects nor device
// contexts.
LRESULT CALLBACK PaintingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        HBRUSH brush = CreateSolidBrush(kRed);
        RECT r{10, 10, 20, 20};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(w, &ps);
        return 0;
    }
    // Every other message goes to the default procedure. This includes erasing the background with
    // the class brush.
    return DefWindowProcA(w, message, wParam, lParam);
}

TEST_F(GdiTest, WindowsPaintIntoTheirFramebufferAndScreenshots) {
    WNDCLASSA c{};
    c.lpfnWndProc = PaintingProc;
    c.lpszClassName = "GdiTestPainter";
    // The class brush uses the same convention of a system colour index plus one. The check at
    // (0,0) expects white from it.
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&c);
    HWND w = CreateWindowExA(0, "GdiTestPainter", "Painted", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr,
                             nullptr, nullptr, nullptr);
    // The child spans x 25..54 inside a parent 40 wide, so its right part is clipped.
    HWND child = CreateWindowExA(0, "GdiTestPainter", "", WS_CHILD | WS_VISIBLE, 25, 5, 30, 30, w, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const std::size_t contexts = CountDeviceContexts();
    // The rendered image has the window's size, and it includes the child.
    Image image = RenderWindow(w);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 30);
    // Image pixels are 0xRRGGBB values, so 0xFF0000 is red.
    EXPECT_EQ(image.At(0, 0), 0xFFFFFFu);   // erased with the class background
    EXPECT_EQ(image.At(12, 12), 0xFF0000u); // painted by the window
    // The child's square starts at parent (35,15). (24,16) lies left of the child, on the parent's
    // background.
    EXPECT_EQ(image.At(36, 16), 0xFF0000u); // the child's square at (25 + 10, 5 + 10), clipped to the parent
    EXPECT_EQ(image.At(24, 16), 0xFFFFFFu);
    EXPECT_EQ(CountDeviceContexts(), contexts) << "painting leaked device contexts";

    // GetDC draws straight into the window's pixels.
    HDC dc = GetDC(w);
    SetPixel(dc, 1, 1, RGB(0, 0, 255));
    ReleaseDC(w, dc);
    // Rendering again picks up the pixel set through GetDC rather than repainting over it.
    EXPECT_EQ(RenderWindow(w).At(1, 1), 0x0000FFu);

    const std::string path = std::string(NIMBREL_BINARY_DIR) + "/gdi_window.png";
    // The screenshot is written as a PNG and read back. Its pixels must equal a fresh render.
    ASSERT_TRUE(SaveWindowScreenshot(w, path.c_str()));
    Image read;
    ASSERT_TRUE(ReadPng(path.c_str(), &read));
    EXPECT_EQ(read.pixels, RenderWindow(w).pixels);
    // A handle that names no window makes the screenshot fail.
    EXPECT_FALSE(SaveWindowScreenshot(reinterpret_cast<HWND>(0x1234), path.c_str()));
    DestroyWindow(w);
    EXPECT_EQ(CountDeviceContexts(), contexts);
}

} // namespace

namespace {

TEST_F(GdiTest, BitmapResourcesByIdAndFromPngFiles) {
    // This value serves as the key under which the resources are registered here and unregistered
    // at the end.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7100);
    // The pixels are 0xRRGGBB values, row by row, for a 3 x 2 image. (2,0) is blue and (2,1) is
    // grey.
    const std::vector<std::uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    ASSERT_TRUE(RegisterBitmapResource(module, 187, 3, 2, pixels));
    // A 4 x 2 bitmap needs 8 pixels, but only 6 are given.
    EXPECT_FALSE(RegisterBitmapResource(module, 188, 4, 2, pixels)); // wrong pixel count
    HBITMAP a = LoadBitmapA(module, MAKEINTRESOURCEA(187));
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(187), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b); // each load is an object of its own
    BITMAP info{};
    // GetObjectA returns the number of bytes it wrote.
    ASSERT_EQ(GetObjectA(a, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, a);
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(128, 128, 128));
    SelectObject(dc, old);
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

    // A PNG file round trip through LoadImage.
    Image image{3, 2, pixels};
    const std::string path = std::string(NIMBREL_BINARY_DIR) + "/gdi_resource.png";
    ASSERT_TRUE(WritePng(image, path.c_str()));
    // With LR_LOADFROMFILE the name is a file path and no module is given. (1,0) of the written
    // image is green.
    HBITMAP c = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(c, nullptr);
    old = SelectObject(dc, c);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    SelectObject(dc, old);
    EXPECT_EQ(LoadImageA(nullptr, "/nonexistent.png", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    DeleteDC(dc);
    // All three loaded bitmaps are deleted, or TearDown would report them as leaked.
    for (HBITMAP h : {a, b, c}) DeleteObject(h);
    UnregisterResources(module);
    // After unregistering, the ID that loaded before finds nothing.
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(187)), nullptr);
}

} // namespace

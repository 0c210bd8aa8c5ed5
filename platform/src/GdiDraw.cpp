// Drawing primitives of the software GDI: lines with pen styles and raster
// operations, rectangles, polygons, fills and block transfers.
#include "GdiInternal.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace nimbrel::platform::detail;

namespace {

// Cosmetic pen patterns in pixels, on and off alternately.
const std::vector<int>& Pattern(int style) {
    // Dash lengths alternate on and off, starting with on. The empty solid pattern means every
    // pixel is drawn.
    static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return solid;
    }
}

// Whether the pixel at `phase` along a styled line is in a dash.
bool InDash(const std::vector<int>& pattern, int phase) {
    // An empty pattern is the solid pen, which is always on.
    if (pattern.empty()) return true;
    int period = 0;
    for (int n : pattern) period += n;
    // The phase wraps at the pattern period. For dash {18, 6} and phase 20, the period is 24 and p
    // is 20. That is past the first run of 18, leaving 2 within the second run, an odd index, so
    // the pixel is a gap.
    int p = phase % period;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i]) return i % 2 == 0;
        p -= pattern[i];
    }
    return true;
}

// Pen attributes resolved once per drawing call. Pattern points at one of the static patterns in
// Pattern and is set only when visible is true.
struct PenInfo {
    bool visible = false;
    std::uint32_t colour = 0;
    int width = 1;
    const std::vector<int>* pattern = nullptr;
};

PenInfo CurrentPen(const DcPtr& dc) {
    PenInfo info;
    ObjectPtr pen = FindObject(dc->state.pen);
    // A missing or null pen leaves visible false, and callers then draw no outline.
    if (!pen || pen->hollow) return info;
    info.visible = true;
    // A DC_PEN stock pen takes the context's current DC pen colour rather than its own.
    info.colour = ToPixel(pen->dcColour == 2 ? dc->state.dcPenColour : pen->colour);
    info.width = pen->penWidth;
    // Only one-pixel pens are styled; wider pens always draw solid.
    info.pattern = &Pattern(pen->penWidth == 1 ? pen->penStyle : PS_SOLID);
    return info;
}

// One line from a to b in device coordinates, end point excluded. Gaps of a
// styled pen take the background colour when the background mode is opaque.
void DrawSegment(Canvas& canvas, DeviceContext& dc, const PenInfo& pen, POINT a, POINT b) {
    // Bresenham's line walk. It takes max(dx, dy) steps and plots before each step, so the end
    // point b is never drawn.
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const int steps = std::max(dx, dy);
    const std::uint32_t gap = ToPixel(dc.state.background);
    const bool fillGaps = dc.state.backgroundMode == OPAQUE;
    int x = a.x, y = a.y;
    // Worked case from (0,0) to (4,2): dx is 4, dy is 2 and error starts at 2. The plotted pixels
    // are (0,0), (1,0), (2,1) and (3,1), and the walk stops at (4,2).
    int error = (dx > dy ? dx : -dy) / 2;
    for (int i = 0; i < steps; ++i) {
        // The dash phase lives in the context and advances per pixel, so a pattern continues
        // across connected segments until something resets it.
        const bool on = InDash(*pen.pattern, dc.state.dashPhase++);
        if (on || fillGaps) {
            const std::uint32_t colour = on ? pen.colour : gap;
            if (pen.width <= 1) {
                canvas.Plot(x, y, colour, dc.state.rop2);
            } else {
                // The square brush spans lo to hi-1 around the point. Width 3 gives -1 to 1; width
                // 4 gives -2 to 1.
                const int lo = -(pen.width / 2), hi = lo + pen.width;
                for (int oy = lo; oy < hi; ++oy)
                    for (int ox = lo; ox < hi; ++ox) canvas.Plot(x + ox, y + oy, colour, dc.state.rop2);
            }
        }
        // The error is sampled before either update, so both the x step and the y step test the
        // same value, as Bresenham's method needs.
        const int e = error;
        if (e > -dx) {
            error -= dy;
            x += sx;
        }
        if (e < dy) {
            error += dx;
            y += sy;
        }
    }
}

// Pixels of a polygon under the fill rule: on each row y, the pixels x with
// the point (x, y) inside; edges are half-open in y.
void FillPolygon(Canvas& canvas, const std::vector<POINT>& pts, int fillMode, std::uint32_t colour,
                 int rop2) {
    // Fewer than three points enclose no area.
    if (pts.size() < 3) return;
    int top = pts[0].y, bottom = pts[0].y;
    for (const POINT& p : pts) top = std::min<int>(top, p.y), bottom = std::max<int>(bottom, p.y);
    // Only rows inside the clip are scanned. Columns are not clipped here, but Plot drops pixels
    // outside the clip.
    top = std::max<int>(top, canvas.Clip().top);
    bottom = std::min<int>(bottom, canvas.Clip().bottom);
    struct Crossing {
        long long x; // ceil of the crossing
        int direction;
    };
    std::vector<Crossing> crossings;
    for (int y = top; y < bottom; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            POINT a = pts[i], b = pts[(i + 1) % pts.size()];
            // Horizontal edges cross no row and are skipped.
            if (a.y == b.y) continue;
            int direction = 1;
            // Each edge is turned to run downward, with its original direction kept for the
            // winding count.
            if (a.y > b.y) std::swap(a, b), direction = -1;
            // The upper end is included and the lower end excluded. A vertex shared by two edges
            // is therefore counted once.
            if (y < a.y || y >= b.y) continue;
            const long long den = b.y - a.y;
            // The crossing x is a.x + (y - a.y)(b.x - a.x) / den, computed in 64 bits with den >
            // 0.
            const long long num = (long long)a.x * den + (long long)(y - a.y) * (b.x - a.x);
            long long q = num / den;
            // Division truncates toward zero, which is already the ceiling for negative values.
            // Only a positive inexact quotient needs +1. For a = (0,0), b = (3,2) and y = 1, num
            // is 3 and den is 2, giving q = 2, the ceiling of 1.5.
            if (num % den != 0 && num > 0) ++q; // ceiling
            crossings.push_back({q, direction});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            // Under the alternate rule, spans start at even crossing indices, so 0 to 1 and 2 to 3
            // are filled. Under winding, a span is filled when the running direction sum after
            // crossing i is nonzero.
            const bool inside = fillMode == WINDING ? winding != 0 : (i % 2 == 0);
            if (!inside) continue;
            // Each span covers x from the left crossing up to, but not including, the right
            // crossing.
            for (long long x = crossings[i].x; x < crossings[i + 1].x; ++x)
                canvas.Plot(int(x), y, colour, rop2);
        }
    }
}

std::vector<POINT> ToDevice(const Canvas& canvas, const POINT* points, int count) {
    std::vector<POINT> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(canvas.ToDevice(points[i].x, points[i].y));
    return out;
}

void Outline(Canvas& canvas, DeviceContext& dc, const std::vector<POINT>& pts, bool closed) {
    // The device context is looked up again by handle to get a DcPtr for CurrentPen.
    PenInfo pen = CurrentPen(FindDc(dc.handle));
    if (!pen.visible || pts.size() < 2) return;
    // All segments share dc.state.dashPhase, so the pattern runs on around corners. Callers reset
    // it before the first segment.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) DrawSegment(canvas, dc, pen, pts[i], pts[i + 1]);
    if (closed) DrawSegment(canvas, dc, pen, pts.back(), pts.front());
}

// Block-transfer raster operation on source, destination and pattern bits.
std::uint32_t ApplyRop3(DWORD rop, std::uint32_t s, std::uint32_t d, std::uint32_t p) {
    // The raster-operation byte of rop is a truth table over the pattern, source and destination
    // bits.
    const unsigned code = (rop >> 16) & 0xFF;
    std::uint32_t result = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // The index is p*4 + s*2 + d, so each colour bit of the result is one entry of the truth
        // table. With the byte 0xCC, the set bits are 2, 3, 6 and 7, exactly the indices with s
        // set, so the result equals the source.
        const unsigned index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        result |= std::uint32_t((code >> index) & 1) << bit;
    }
    return result;
}

bool UsesSource(DWORD rop) {
    const unsigned code = (rop >> 16) & 0xFF;
    // Mask 0x33 selects the entries with s = 0, and shifting by 2 lines up the matching s = 1
    // entries. The operation uses the source when any pair differs. For 0xCC the two sides are
    // 0x00 and 0x33, so it does.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

} // namespace

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.position;
    dc->state.position = {x, y};
    // A new current position starts the pen pattern afresh. LineTo does not reset the phase, so
    // consecutive LineTo calls continue the dashes.
    dc->state.dashPhase = 0;
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    Canvas canvas(dc);
    if (canvas.Valid()) {
        PenInfo pen = CurrentPen(dc);
        if (pen.visible) {
            DrawSegment(canvas, *dc, pen, canvas.ToDevice(dc->state.position.x, dc->state.position.y),
                        canvas.ToDevice(x, y));
        }
    }
    // The position moves even when nothing could be drawn.
    dc->state.position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    DcPtr dc = FindDc(handle);
    if (!dc || points == nullptr || count < 2) return FALSE;
    Canvas canvas(dc);
    if (!canvas.Valid()) return FALSE;
    // Each polyline starts its dash pattern from the beginning.
    dc->state.dashPhase = 0;
    Outline(canvas, *dc, ToDevice(canvas, points, count), false);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    DcPtr dc = FindDc(handle);
    if (!dc || points == nullptr || count < 2) return FALSE;
    Canvas canvas(dc);
    if (!canvas.Valid()) return FALSE;
    std::vector<POINT> pts = ToDevice(canvas, points, count);
    std::uint32_t colour;
    if (BrushColour(dc, dc->state.brush, &colour))
        FillPolygon(canvas, pts, dc->state.fillMode, colour, dc->state.rop2);
    dc->state.dashPhase = 0;
    Outline(canvas, *dc, pts, true);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    // The corners are normalised, so reversed coordinates draw the same box.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Canvas canvas(dc);
    if (!canvas.Valid()) return FALSE;
    PenInfo pen = CurrentPen(dc);
    POINT a = canvas.ToDevice(left, top), b = canvas.ToDevice(right, bottom);
    // Without a pen the platform fills one pixel less to the right and below.
    RECT fill = pen.visible ? RECT{a.x + 1, a.y + 1, b.x - 1, b.y - 1} : RECT{a.x, a.y, b.x - 1, b.y - 1};
    std::uint32_t colour;
    if (BrushColour(dc, dc->state.brush, &colour)) {
        fill = Intersect(fill, canvas.Clip());
        for (int y = fill.top; y < fill.bottom; ++y)
            for (int x = fill.left; x < fill.right; ++x) canvas.Plot(x, y, colour, dc->state.rop2);
    }
    if (pen.visible && b.x - a.x >= 1 && b.y - a.y >= 1) {
        dc->state.dashPhase = 0;
        // A box one pixel wide or tall would fold the outline back on itself, so the pen colour
        // simply fills the box.
        if (b.x - a.x == 1 || b.y - a.y == 1) {
            for (int y = a.y; y < b.y; ++y)
                for (int x = a.x; x < b.x; ++x) canvas.Plot(x, y, pen.colour, dc->state.rop2);
        } else {
            // The outline corners are inclusive, so the right and bottom sides sit at b-1.
            Outline(canvas, *dc, {{a.x, a.y}, {b.x - 1, a.y}, {b.x - 1, b.y - 1}, {a.x, b.y - 1}}, true);
        }
    }
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    Canvas canvas(dc);
    if (!canvas.Valid()) return FALSE;
    POINT a = canvas.ToDevice(left, top), b = canvas.ToDevice(right, bottom);
    // The centre is the middle of the pixel span a to b-1. With a.x = 0 and b.x = 10, cx is 4.5
    // and rx is 5.
    const double cx = (a.x + b.x - 1) / 2.0, cy = (a.y + b.y - 1) / 2.0;
    const double rx = (b.x - a.x) / 2.0, ry = (b.y - a.y) / 2.0;
    // An empty or inverted box draws nothing but still succeeds.
    if (rx <= 0 || ry <= 0) return TRUE;
    PenInfo pen = CurrentPen(dc);
    std::uint32_t fill;
    const bool filled = BrushColour(dc, dc->state.brush, &fill);
    auto inside = [&](int x, int y, double shrink) {
        const double u = (x - cx) / (rx - shrink), v = (y - cy) / (ry - shrink);
        return u * u + v * v <= 1.0;
    };
    for (int y = a.y; y < b.y; ++y) {
        for (int x = a.x; x < b.x; ++x) {
            if (!inside(x, y, 0.0)) continue;
            // A pixel is an edge pixel when it lies inside the full ellipse but outside the one
            // shrunk by one pixel per radius. This makes the ring about one pixel thick whatever
            // the pen width, and the pen style is not applied.
            const bool edge = !inside(x, y, 1.0);
            if (edge && pen.visible) {
                canvas.Plot(x, y, pen.colour, dc->state.rop2);
            } else if (filled) {
                canvas.Plot(x, y, fill, dc->state.rop2);
            }
        }
    }
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    if (!FindDc(handle) || rect == nullptr) return 0;
    // The result is 1 once the context and rectangle exist, even if the brush draws nothing.
    FillWithBrush(handle, *rect, brush);
    return 1;
}

int FrameRect(HDC handle, const RECT* r, HBRUSH brush) {
    if (!FindDc(handle) || r == nullptr) return 0;
    if (IsEmpty(*r)) return 1;
    // The frame is four one-pixel strips inside r, painted with Put. The corners, painted twice,
    // end in the brush colour.
    FillWithBrush(handle, RECT{r->left, r->top, r->right, r->top + 1}, brush);
    FillWithBrush(handle, RECT{r->left, r->bottom - 1, r->right, r->bottom}, brush);
    FillWithBrush(handle, RECT{r->left, r->top, r->left + 1, r->bottom}, brush);
    FillWithBrush(handle, RECT{r->right - 1, r->top, r->right, r->bottom}, brush);
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* r) {
    if (r == nullptr) return FALSE;
    // The DSTINVERT operation ignores source and brush.
    return PatBlt(handle, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    DcPtr dc = FindDc(handle);
    if (!dc) return COLORREF(-1);
    Canvas canvas(dc);
    if (!canvas.Valid()) return COLORREF(-1);
    POINT p = canvas.ToDevice(x, y);
    if (!canvas.Visible(p.x, p.y)) return COLORREF(-1);
    // The colour is written with a plain copy, ignoring the context's mix mode.
    canvas.Plot(p.x, p.y, ToPixel(colour), R2_COPYPEN);
    // The returned colour is the one actually stored, so a monochrome target reports black or
    // white.
    return ToColour(canvas.Get(p.x, p.y));
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DcPtr dc = FindDc(handle);
    if (!dc) return 0xFFFFFFFF; // CLR_INVALID
    Canvas canvas(dc);
    if (!canvas.Valid()) return 0xFFFFFFFF;
    POINT p = canvas.ToDevice(x, y);
    // Reading tests the whole bitmap, not the clip, so clipped-out pixels can still be read.
    if (!canvas.Target()->Contains(p.x, p.y)) return 0xFFFFFFFF;
    return ToColour(canvas.Get(p.x, p.y));
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    DcPtr d = FindDc(dest);
    if (!d) return FALSE;
    // A context for the source is needed only when the operation reads the source; PatBlt passes
    // none.
    const bool withSource = UsesSource(rop);
    DcPtr s = withSource ? FindDc(source) : nullptr;
    if (withSource && !s) return FALSE;
    // A zero extent succeeds without touching any pixels.
    if (width == 0 || height == 0) return TRUE;
    // Read the source first, so that a context copying onto itself reads
    // the pixels as they were.
    std::vector<std::uint32_t> copy;
    bool sourceMono = false;
    if (withSource) {
        Canvas sc(s);
        if (!sc.Valid()) return FALSE;
        sourceMono = sc.Monochrome();
        copy.resize(std::size_t(std::abs(width)) * std::size_t(std::abs(height)));
        for (int j = 0; j < std::abs(height); ++j) {
            for (int i = 0; i < std::abs(width); ++i) {
                // The source is sampled by nearest pixel, with 64-bit products. For width 4 and
                // srcWidth 2, i = 0 to 3 reads source columns 0, 0, 1 and 1.
                const int sx = srcX + int((long long)i * srcWidth / width);
                const int sy = srcY + int((long long)j * srcHeight / height);
                POINT p = sc.ToDevice(sx, sy);
                copy[std::size_t(j) * std::size_t(std::abs(width)) + std::size_t(i)] =
                    sc.Target()->Contains(p.x, p.y) ? sc.Get(p.x, p.y) : 0;
            }
        }
    }
    Canvas dc(d);
    if (!dc.Valid()) return FALSE;
    std::uint32_t pattern = 0;
    // A hollow or missing brush leaves the pattern at 0.
    BrushColour(d, d->state.brush, &pattern);
    // Colour conversions between monochrome and colour bitmaps: on a colour
    // destination, a monochrome source's 0 takes the text colour and 1 the
    // background colour; on a monochrome destination, the source's background
    // colour becomes 1 and everything else 0.
    const std::uint32_t sourceBackground = s ? ToPixel(s->state.background) : 0xFFFFFF;
    for (int j = 0; j < std::abs(height); ++j) {
        for (int i = 0; i < std::abs(width); ++i) {
            POINT p = dc.ToDevice(x + i, y + j);
            if (!dc.Visible(p.x, p.y)) continue;
            std::uint32_t sv =
                withSource ? copy[std::size_t(j) * std::size_t(std::abs(width)) + std::size_t(i)] : 0;
            if (withSource && sourceMono && !dc.Monochrome())
                sv = sv ? ToPixel(d->state.background) : ToPixel(d->state.textColour);
            if (withSource && !sourceMono && dc.Monochrome()) sv = (sv == sourceBackground) ? 0xFFFFFF : 0;
            std::uint32_t v = ApplyRop3(rop, sv, dc.Get(p.x, p.y), pattern);
            // A monochrome destination stores any nonzero result as white.
            dc.Put(p.x, p.y, dc.Monochrome() ? (v ? 0xFFFFFF : 0) : v);
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop) {
    // Equal source and destination extents make StretchBlt copy pixel for pixel.
    return StretchBlt(dest, x, y, width, height, source, srcX, srcY, width, height, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    // Operations that need a source cannot be done by a pattern fill.
    if (UsesSource(rop)) return FALSE;
    // Negative extents are turned into a positive rectangle. For x = 10 and width = -4, the area
    // becomes x = 6 with width 4.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!FindDc(dc) || rect == nullptr) return FALSE;
    RECT r = *rect;
    const HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT), shadow = GetSysColorBrush(COLOR_BTNSHADOW),
                 dark = GetSysColorBrush(COLOR_3DDKSHADOW), face = GetSysColorBrush(COLOR_3DLIGHT);
    // One ring paints the flagged top and left sides with one brush and the bottom and right sides
    // with the other. It then moves r one pixel inward on each flagged side, so the next ring lies
    // inside it.
    auto ring = [&](HBRUSH topLeft, HBRUSH bottomRight) {
        if (flags & BF_TOP) FillWithBrush(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
        if (flags & BF_LEFT) FillWithBrush(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        if (flags & BF_BOTTOM) FillWithBrush(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT) FillWithBrush(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        r = {r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
             r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
    };
    // The outer ring is drawn before the inner one. Raised wins when both raised and sunken bits
    // are set.
    if (edge & BDR_RAISEDOUTER)
        ring(face, dark);
    else if (edge & BDR_SUNKENOUTER)
        ring(shadow, light);
    if (edge & BDR_RAISEDINNER)
        ring(light, shadow);
    else if (edge & BDR_SUNKENINNER)
        ring(dark, face);
    // With BF_ADJUST, the caller gets back the rectangle left inside the drawn rings.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

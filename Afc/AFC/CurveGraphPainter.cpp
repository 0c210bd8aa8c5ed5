// The graph painter: background, frame, grid and labels, the curve, Bezier
// handles and knots, drawn into an off-screen bitmap and copied at once.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "AFC/CurveEditor.h"
#include "AFC/CurveGesture.h"

namespace {
// The editor's palette (0x00BBGGRR).
constexpr COLORREF kBackground = 0xD9D7D8;
constexpr COLORREF kFrame = 0x070002; // frame, knot outlines, labels
constexpr COLORREF kGrid = 0xAAA7A4;
constexpr COLORREF kCurve = 0x7F46C2;
constexpr COLORREF kHandleLine = 0x9D9692;
constexpr COLORREF kHandleOutline = 0xF4F5E2;
constexpr COLORREF kHighlightOutline = 0x1DD1FF;
constexpr COLORREF kKnotFill = 0x6E675E;
constexpr COLORREF kSelectedFill = 0x1DD1FF;
constexpr COLORREF kHandleFill = 0x070002;
constexpr COLORREF kHighlightFill = 0x7F46C2;
// Example: a 250-pixel-wide area over xmin 0 and xmax 1 gives a step of 0.02 curve units, which is
// about 50 samples.
constexpr int kCurveStep = 5; // pixels between curve samples

// Creates each pen and brush once per paint and deletes them all on destruction. It cannot be
// copied, since a copy would delete the same handles twice, and none of its objects may still be
// selected into a DC when it is destroyed.
struct Palette {
    HPEN frame = CreatePen(PS_SOLID, 1, kFrame);
    HPEN grid = CreatePen(PS_SOLID, 1, kGrid);
    HPEN curve = CreatePen(PS_SOLID, 1, kCurve);
    HPEN handleLine = CreatePen(PS_SOLID, 1, kHandleLine);
    HPEN handleOutline = CreatePen(PS_SOLID, 1, kHandleOutline);
    HPEN highlightOutline = CreatePen(PS_SOLID, 1, kHighlightOutline);
    HBRUSH background = CreateSolidBrush(kBackground);
    HBRUSH knotFill = CreateSolidBrush(kKnotFill);
    HBRUSH selectedFill = CreateSolidBrush(kSelectedFill);
    HBRUSH handleFill = CreateSolidBrush(kHandleFill);
    HBRUSH highlightFill = CreateSolidBrush(kHighlightFill);
    Palette() = default;
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;
    ~Palette() {
        for (HGDIOBJ o :
             {HGDIOBJ(frame), HGDIOBJ(grid), HGDIOBJ(curve), HGDIOBJ(handleLine), HGDIOBJ(handleOutline),
              HGDIOBJ(highlightOutline), HGDIOBJ(background), HGDIOBJ(knotFill), HGDIOBJ(selectedFill),
              HGDIOBJ(handleFill), HGDIOBJ(highlightFill)})
            DeleteObject(o);
    }
};

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Measures with the font currently selected into dc, so callers select the graph font first.
int TextWidth(HDC dc, const char* text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    return size.cx;
}

// The format string is the curve's own and receives exactly one double; snprintf cuts off any
// output longer than size.
void Format(char* out, std::size_t size, const CStr& format, float value) {
    std::snprintf(out, size, format.data(), double(value));
}

void DrawGridAndLabels(HDC dc, CurveEditorView& e, const Palette& pal) {
    const AFCCtl* c = &e.Curve();
    const RECT g = e.PlottingArea();
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    char text[64];
    SelectObject(dc, pal.grid);
    // Grid lines are drawn only for interior divisions, because the frame already covers both
    // ends. Example: a 300-pixel area split into 4 puts lines at left+75, +150 and +225, with each
    // label centred under its division just below the frame.
    const int nx = LabelIntervals(g.right - g.left, e.xLabelWidth + 5);
    for (int k = 0; k <= nx; ++k) {
        const int x = g.left + k * (g.right - g.left) / nx;
        if (k > 0 && k < nx) Line(dc, x, g.top + 1, x, g.bottom - 1);
        Format(text, sizeof text, c->xFormat,
               float(c->xRangeLo) + float(k) * float(c->xRangeHi - c->xRangeLo) / nx);
        TextOutA(dc, x - TextWidth(dc, text) / 2, g.bottom + 1, text, int(std::strlen(text)));
    }
    const int ny = LabelIntervals(g.bottom - g.top, 15);
    for (int k = 0; k <= ny; ++k) {
        // Rows count up from the bottom because pixel y grows downward. Labels are right-aligned 3
        // pixels left of the frame and centred on the row by half the text height.
        const int y = g.bottom - k * (g.bottom - g.top) / ny;
        if (k > 0 && k < ny) Line(dc, g.left + 1, y, g.right - 1, y);
        Format(text, sizeof text, c->yFormat,
               c->yRangeLo + float(k) * (c->yRangeHi - c->yRangeLo) / float(ny));
        TextOutA(dc, g.left - 3 - TextWidth(dc, text), y - tm.tmHeight / 2, text, int(std::strlen(text)));
    }
}

void DrawCurve(HDC dc, CurveEditorView& e, const Palette& pal) {
    AFCCtl* c = &e.Curve();
    const ValueMapping& m = e.Mapping();
    const int t = c->curTime;
    const RECT g = e.PlottingArea();
    // An empty or inverted area would divide by zero below. The step > 0 test also stops the loop
    // from running forever when xmax does not exceed xmin.
    if (g.right <= g.left) return;
    std::vector<POINT> points;
    points.push_back(POINT{g.left, m.PixelY(c->GetValue(t, c->xmin))});
    // Converts 5 pixels into curve units; the first point sits on the left edge, and the sampled
    // points stay below xmax.
    const float step = (c->xmax - c->xmin) * float(kCurveStep) / float(g.right - g.left);
    if (step > 0.0f)
        for (float x = c->xmin + step; x < c->xmax; x += step)
            points.push_back(POINT{m.PixelX(x), m.PixelY(c->GetValue(t, x))});
    SelectObject(dc, pal.curve);
    Polyline(dc, points.data(), int(points.size()));
}

// Rectangle leaves out its right and bottom edges, so the marker covers the 5 by 5 pixels centred
// on p.
void Marker(HDC dc, POINT p) {
    Rectangle(dc, p.x - 2, p.y - 2, p.x + 3, p.y + 3);
}

void DrawHandles(HDC dc, CurveEditorView& e, const Palette& pal) {
    AFCCtl* c = &e.Curve();
    const ValueMapping& m = e.Mapping();
    const CurveGesture& gesture = TheCurveGesture();
    for (int i = 0; i < c->numKnots; ++i) {
        if (c->GetKnotType(i) != Bezier) continue;
        const Point3 k = c->GetKnotPoint(i);
        const POINT kp{m.PixelX(k.x), m.PixelY(k.y)};
        const Point3 ends[2] = {c->GetInVec(i), c->GetOutVec(i)};
        for (int h = 0; h < 2; ++h) {
            const POINT hp{m.PixelX(ends[h].x), m.PixelY(ends[h].y)};
            SelectObject(dc, pal.handleLine);
            Line(dc, kp.x, kp.y, hp.x, hp.y);
            // A handle is lit only when both the gesture's highlighted knot and its kind match; h
            // 0 is the in handle and h 1 the out handle.
            const bool lit =
                gesture.highlightKnot == i && gesture.highlightKind == (h == 0 ? kInHandle : kOutHandle);
            SelectObject(dc, lit ? pal.highlightOutline : pal.handleOutline);
            SelectObject(dc, lit ? pal.highlightFill : pal.handleFill);
            Marker(dc, hp);
        }
    }
}

void DrawKnots(HDC dc, CurveEditorView& e, const Palette& pal) {
    AFCCtl* c = &e.Curve();
    SelectObject(dc, pal.frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int i = 0; i < c->numKnots; ++i) {
        const POINT p = e.KnotPixel(i);
        Marker(dc, p);
        // FillRect also leaves out the right and bottom edges, so the 3 by 3 inset inside the
        // outline shows whether the knot is selected.
        const RECT inset{p.x - 1, p.y - 1, p.x + 2, p.y + 2};
        FillRect(dc, &inset, c->selection[i] ? pal.selectedFill : pal.knotFill);
    }
}
} // namespace

HFONT CreateGraphFont(HDC hdc) {
    // A negative height asks for an 8-point character height at the device's vertical resolution,
    // for example 11 pixels at 96 dots per inch. The caller owns the font and deletes it.
    return CreateFontA(-MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72), 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0,
                       VARIABLE_PITCH | FF_SWISS, "");
}

void SizeGraph(CurveEditorView& e) {
    if (!e.hGraph) return;
    const AFCCtl* c = &e.Curve();
    HDC dc = GetDC(e.hGraph);
    HFONT font = CreateGraphFont(dc);
    HGDIOBJ oldFont = SelectObject(dc, font);
    char first[64], last[64], low[64], high[64];
    // Only the end labels are measured. Each x label is centred on its division, so half of the
    // first and last widths must fit beside the frame, and the y margin must hold the wider y
    // label.
    Format(first, sizeof first, c->xFormat, e.labelXa + (e.labelXb - e.labelXa) * c->xmin);
    Format(last, sizeof last, c->xFormat, e.labelXa + (e.labelXb - e.labelXa) * c->xmax);
    Format(low, sizeof low, c->yFormat, e.labelYa + (e.labelYb - e.labelYa) * c->ymin);
    Format(high, sizeof high, c->yFormat, e.labelYa + (e.labelYb - e.labelYa) * c->ymax);
    const int firstW = TextWidth(dc, first), lastW = TextWidth(dc, last);
    e.xLabelWidth = std::max(firstW, lastW);
    e.yLabelWidth = std::max(TextWidth(dc, low), TextWidth(dc, high));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    ReleaseDC(e.hGraph, dc);
    RECT client;
    GetClientRect(e.hGraph, &client);
    // Example: with firstW 20, yLabelWidth 30 and lastW 24 in a client from 0 to 400, the area
    // runs from x 53 to 383. The 15-pixel bottom margin holds the x labels.
    e.SetPlottingArea(RECT{client.left + 20 + std::max(firstW / 2, e.yLabelWidth) + 3, client.top + 10,
                           client.right - 5 - lastW / 2, client.bottom - 15});
}

void PaintGraph(HDC hdc, CurveEditorView& e, const RECT& client) {
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0) return;
    HDC mem = CreateCompatibleDC(hdc);
    // The bitmap is made compatible with the window DC, not with mem, whose default bitmap is
    // monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, w, h);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    const int saved = SaveDC(mem);
    {
        Palette pal;
        FillRect(mem, &client, pal.background);
        SelectObject(mem, pal.frame);
        SelectObject(mem, GetStockObject(NULL_BRUSH));
        const RECT g = e.PlottingArea();
        Rectangle(mem, g.left, g.top, g.right + 1, g.bottom + 1);
        HFONT font = CreateGraphFont(mem);
        SelectObject(mem, font);
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, kFrame);
        DrawGridAndLabels(mem, e, pal);
        DrawCurve(mem, e, pal);
        DrawHandles(mem, e, pal);
        DrawKnots(mem, e, pal);
        // Restoring the saved state deselects the palette's objects and the font before they are
        // deleted at the end of this scope and on the next line.
        RestoreDC(mem, saved);
        DeleteObject(font);
    }
    BitBlt(hdc, client.left, client.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

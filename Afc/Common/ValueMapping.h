#pragma once
// Mapping between curve values and graph pixels, shared by the curve and
// gradient editors.
//
// The plotting area is the rectangle left, top, right, bottom (window
// pixels); values run over [xmin, xmax] left to right and [ymin, ymax]
// bottom to top. Pixels round to the nearest (floor of value + 0.5). An empty
// area or range maps every value to the area's left or bottom edge rather
// than dividing by zero.
#include <cmath>
#include "platform/WinTypes.h"

struct ValueMapping {
    int left = 0, top = 0, right = 0, bottom = 0;
    float xmin = 0.0f, xmax = 1.0f, ymin = 0.0f, ymax = 1.0f;

    int PixelX(float x) const {
        if (right == left || xmax == xmin) return left;
        return ToPixel(double(x - xmin) * (right - left) / double(xmax - xmin) + left + 0.5);
    }
    int PixelY(float y) const {
        if (bottom == top || ymax == ymin) return bottom;
        return ToPixel(bottom - double(y - ymin) * (bottom - top) / double(ymax - ymin) + 0.5);
    }
    // A pixel distance as a value distance (y grows downwards on the screen).
    float DeltaX(int dx) const {
        return right == left ? 0.0f : float(dx) * (xmax - xmin) / float(right - left);
    }
    float DeltaY(int dy) const {
        return bottom == top ? 0.0f : float(dy) * (ymin - ymax) / float(bottom - top);
    }
    // The value at a pixel.
    float ValueX(int px) const { return xmin + DeltaX(px - left); }
    float ValueY(int py) const { return ymax + DeltaY(py - top); }
    // Inside the plotting area grown by `margin` pixels on every side.
    bool Contains(POINT p, int margin) const {
        return p.x >= left - margin && p.x <= right + margin && p.y >= top - margin && p.y <= bottom + margin;
    }

private:
    // Values far off the area stay far off without overflowing an int.
    static int ToPixel(double v) {
        v = std::floor(v);
        if (!(v > -1.0e6)) return -1000000;
        if (v > 1.0e6) return 1000000;
        return int(v);
    }
};

// Number of label intervals along an axis of `axisPixels` pixels whose
// labels need `cellPixels` each: 5, 10, 20, 40, 80 or 160, more as the axis
// has room for more labels (groups of 8 cells).
inline int LabelIntervals(int axisPixels, int cellPixels) {
    const int s = cellPixels > 0 ? axisPixels / cellPixels : 0;
    const int q = s / 8;
    if (q < 2) return 5;
    if (q < 4) return 10;
    if (q < 8) return 20;
    if (q < 16) return 40;
    if (q < 32) return 80;
    return 160;
}

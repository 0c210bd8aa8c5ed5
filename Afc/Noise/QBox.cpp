/*
 * Implements the float rectangle. The constructor and Init set the inverted empty extent, so the
 * first point added becomes both corners. Each test returns 1 or 0 as an int.
 */
#include "Noise/QBox.h"

namespace {
constexpr float kEmptyExtent = 1e30f;
}

QBox::QBox() {
    Init();
}

void QBox::Init() {
    min = Point2(kEmptyExtent, kEmptyExtent);
    max = Point2(-kEmptyExtent, -kEmptyExtent);
}

void QBox::MakeCube(const Point2& m, float size) {
    const float half = size * 0.5f;
    min = Point2(m.x - half, m.y - half);
    max = Point2(m.x + half, m.y + half);
}

void QBox::EnlargeBy(float d) {
    // Without this reset, growing the 1e30 extents by a small d would leave the box empty.
    if (IsEmpty()) min = max = Point2(0.0f, 0.0f);
    min = Point2(min.x - d, min.y - d);
    max = Point2(max.x + d, max.y + d);
}

QBox& QBox::operator+=(const Point2& p) {
    // An empty box plus (2, 3) becomes min = max = (2, 3), since 1e30 > 2 and -1e30 < 2.
    if (min.x > p.x) min.x = p.x;
    if (max.x < p.x) max.x = p.x;
    if (min.y > p.y) min.y = p.y;
    if (max.y < p.y) max.y = p.y;
    return *this;
}

QBox& QBox::operator+=(const QBox& b) {
    if (min.x > b.min.x) min.x = b.min.x;
    if (max.x < b.max.x) max.x = b.max.x;
    if (min.y > b.min.y) min.y = b.min.y;
    if (max.y < b.max.y) max.y = b.max.y;
    return *this;
}

int QBox::IsEmpty() const {
    return (min.x > max.x || min.y > max.y) ? 1 : 0;
}

void QBox::Scale(float f) {
    // (0,0)-(2,2) scaled by 3 about its centre (1,1) gives (-2,-2)-(4,4).
    const Point2 m = (min + max) * 0.5f;
    min = (min - m) * f + m;
    max = (max - m) * f + m;
}

void QBox::Translate(const Point2& d) {
    min = min + d;
    max = max + d;
}

int QBox::Contains(const Point2& p) const {
    return (min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y) ? 1 : 0;
}

int QBox::Contains(const QBox& b) const {
    // Boxes that only touch count here: (0,0)-(1,1) against (1,1)-(2,2) gives 1, where Intersects
    // gives 0.
    return (min.x <= b.max.x && min.y <= b.max.y && max.x >= b.min.x && max.y >= b.min.y) ? 1 : 0;
}

int QBox::Intersects(const Point2& p) const {
    return (min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y) ? 1 : 0;
}

int QBox::Intersects(const QBox& b) const {
    return (b.min.x < max.x && b.min.y < max.y && min.x < b.max.x && min.y < b.max.y) ? 1 : 0;
}

Point2 QBox::operator[](int i) const {
    return Point2((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y);
}

#pragma once
// An axis-aligned rectangle with float corners (screen-space and
// texture-space extents). Empty when min.x > max.x or min.y > max.y; the
// empty box is (1e30, 1e30)-(-1e30, -1e30), and a single point is not empty.
// Contains tests closed intervals (touching counts), Intersects open ones
// (positive overlap only).
#include "NimbrelExport.h"
#include "host/Point3.h"

class NIMBREL_EXPORT QBox {
public:
    Point2 min;
    Point2 max;

    QBox();
    void Init();
    // The square of side `size` centred on m.
    void MakeCube(const Point2& m, float size);
    // Grows each side by d; an empty box first becomes the point (0, 0).
    void EnlargeBy(float d);
    QBox& operator+=(const Point2& p);
    QBox& operator+=(const QBox& b);
    int IsEmpty() const;
    // Scales about the centre.
    void Scale(float f);
    void Translate(const Point2& d);
    int Contains(const Point2& p) const;
    int Contains(const QBox& b) const;
    int Intersects(const Point2& p) const;
    int Intersects(const QBox& b) const;
    // Corner i: x from max when bit 0 is set, y from max when bit 1 is set; other bits are ignored.
    Point2 operator[](int i) const;
};

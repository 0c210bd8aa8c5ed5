/*
 * Box3 grows to enclose points and other boxes through operator+=, widening each axis with its own
 * min and max. A new or Init-reset box starts empty, so the first point added becomes both
 * corners. Box2 only holds four edges and has no operations.
 */
#pragma once
// Host axis-aligned boxes; a new box is empty (min above max).
#include <algorithm>
#include <limits>
#include "host/Point3.h"

class Box3 {
public:
    // The corners start inverted, at the largest float and its negative, so the first point sets
    // both: adding (1,2,3) to a new box gives pmin = pmax = (1,2,3).
    Point3 pmin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Point3 pmax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};

    Box3() = default;
    Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}
    // Resets to the empty state by assigning a freshly built box.
    void Init() { *this = Box3(); }
    // Empty when any axis has min above max; a box around a single point has min equal to max and
    // is not empty.
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    Box3& operator+=(const Point3& p) {
        pmin = {std::min(pmin.x, p.x), std::min(pmin.y, p.y), std::min(pmin.z, p.z)};
        pmax = {std::max(pmax.x, p.x), std::max(pmax.y, p.y), std::max(pmax.z, p.z)};
        return *this;
    }
    Box3& operator+=(const Box3& b) {
        // An empty box is skipped; adding its inverted corners would stretch this box out to the
        // whole float range.
        if (!b.IsEmpty()) {
            *this += b.pmin;
            *this += b.pmax;
        }
        return *this;
    }
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
    // Only meaningful on a box that is not empty; on a new box the corners are the float extremes.
    Point3 Center() const { return (pmin + pmax) * 0.5f; }
    Point3 Width() const { return pmax - pmin; }
    // Inclusive at both ends. An empty box contains no point, because no value can be both at
    // least its min and at most its max.
    bool Contains(const Point3& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z &&
               p.z <= pmax.z;
    }
};

class Box2 {
public:
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    Box2() = default;
    Box2(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};

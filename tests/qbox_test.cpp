// QBox: emptiness, growing, closed Contains against open Intersects, corners.
#include <gtest/gtest.h>

#include "Noise/QBox.h"

namespace {

// Sets the corners directly instead of growing an empty box, so a test can also build an inverted
// box such as Box(0, 1, 1, 0), which must count as empty.
QBox Box(float x0, float y0, float x1, float y1) {
    QBox b;
    b.min = Point2(x0, y0);
    b.max = Point2(x1, y1);
    return b;
}

void ExpectBox(const QBox& b, float x0, float y0, float x1, float y1) {
    EXPECT_EQ(b.min, Point2(x0, y0));
    EXPECT_EQ(b.max, Point2(x1, y1));
}

TEST(QBox, EmptyBoxGrowsToAPointAndIncludesBoxes) {
    QBox b;
    EXPECT_EQ(b.IsEmpty(), 1);
    // A fresh box has min above max on both axes, so the first point added becomes both corners,
    // as the next check shows.
    ExpectBox(b, 1e30f, 1e30f, -1e30f, -1e30f);
    b += Point2(2, 3);
    EXPECT_EQ(b.IsEmpty(), 0);
    ExpectBox(b, 2, 3, 2, 3);
    b += Point2(-1, 5);
    ExpectBox(b, -1, 3, 2, 5);
    b += QBox(); // an empty box changes nothing
    ExpectBox(b, -1, 3, 2, 5);
    b += Box(0, 0, 1, 1);
    ExpectBox(b, -1, 0, 2, 5);
    QBox e;
    e += Box(0, 0, 1, 1);
    ExpectBox(e, 0, 0, 1, 1);
    b.Init();
    EXPECT_EQ(b.IsEmpty(), 1);
    EXPECT_EQ(Box(0, 1, 1, 0).IsEmpty(), 1);
}

TEST(QBox, EnlargeMakeCubeScaleTranslate) {
    QBox b;
    // The test expects enlarging a fresh empty box by 1 to give the box from -1 to 1; the second
    // EnlargeBy then widens each side by a further 0.5.
    b.EnlargeBy(1);
    ExpectBox(b, -1, -1, 1, 1);
    b.EnlargeBy(0.5f);
    ExpectBox(b, -1.5f, -1.5f, 1.5f, 1.5f);
    QBox c;
    c.MakeCube(Point2(0, 0), 2);
    ExpectBox(c, -1, -1, 1, 1);
    c.Scale(2);
    ExpectBox(c, -2, -2, 2, 2);
    QBox d = Box(1, 1, 3, 5);
    // Scaling is about the centre: (1,1)-(3,5) has centre (2,3) and half-sizes (1,2), which halve
    // to (0.5,1), giving (1.5,2)-(2.5,4).
    d.Scale(0.5f);
    ExpectBox(d, 1.5f, 2, 2.5f, 4);
    d.Translate(Point2(-1.5f, 1));
    ExpectBox(d, 0, 3, 1, 5);
}

TEST(QBox, ContainsIsClosedAndIntersectsIsOpen) {
    const QBox unit = Box(0, 0, 1, 1);
    // A point on the edge counts for Contains but not for Intersects, so (1,1) and (0,0.5) expect
    // 1 and 0.
    const struct {
        Point2 p;
        int contains, intersects;
    } points[] = {
        {{0.5f, 0.5f}, 1, 1}, {{1, 1}, 1, 0}, {{0, 0.5f}, 1, 0}, {{1.5f, 0.5f}, 0, 0}, {{0.5f, -0.1f}, 0, 0}};
    for (const auto& c : points) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(unit.Contains(c.p), c.contains);
        EXPECT_EQ(unit.Intersects(c.p), c.intersects);
    }
    // Contains on a box is true for any overlap, including a shared edge as with (1,0)-(2,1) or
    // (-1,1)-(2,2), while Intersects needs an overlap of positive area.
    const struct {
        QBox b;
        int contains, intersects;
    } boxes[] = {{Box(1, 0, 2, 1), 1, 0},
                 {Box(0.5f, 0.5f, 2, 2), 1, 1},
                 {Box(2, 2, 3, 3), 0, 0},
                 {Box(0.25f, 0.25f, 0.5f, 0.5f), 1, 1},
                 {Box(-1, 1, 2, 2), 1, 0}};
    for (const auto& c : boxes) {
        EXPECT_EQ(unit.Contains(c.b), c.contains);
        EXPECT_EQ(unit.Intersects(c.b), c.intersects);
    }
}

TEST(QBox, CornersUseTheTwoLowBits) {
    const QBox b = Box(0, 0, 1, 2);
    const struct {
        int i;
        Point2 corner;
    } cases[] = {{0, {0, 0}}, {1, {1, 0}}, {2, {0, 2}}, {3, {1, 2}}, {5, {1, 0}}, {-1, {1, 2}}};
    // Bit 0 of the index picks max x and bit 1 picks max y, and higher bits are ignored: 5 (binary
    // 101) gives (1,0), and -1, all bits set in two's complement, gives (1,2).
    for (const auto& c : cases) EXPECT_EQ(b[c.i], c.corner) << c.i;
}

} // namespace

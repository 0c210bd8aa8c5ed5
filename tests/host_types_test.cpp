/*
 * Checks the host's basic value types: intervals and their intersection, the tick rate, a
 * resizable bit array, a string and a growable array, and colour conversion. Each test builds its
 * values directly and compares them with fixed expected results, sharing no state with any other
 * test.
 */
#include <gtest/gtest.h>
#include "host/Types.h"

TEST(Interval, ForeverAndNeverAreTheHostWords) {
    EXPECT_EQ(FOREVER.Start(), TimeValue(0x80000000u));
    EXPECT_EQ(FOREVER.End(), 0x7FFFFFFF);
    EXPECT_EQ(NEVER.Start(), TimeValue(0x80000000u));
    EXPECT_EQ(NEVER.End(), TimeValue(0x80000000u));
    // A default-constructed interval equals NEVER, so a fresh Interval holds no time until it is
    // set.
    EXPECT_EQ(Interval(), NEVER);
    EXPECT_TRUE(NEVER.Empty());
    // Never holds no time, not even its own end points.
    EXPECT_FALSE(NEVER.InInterval(TIME_NegInfinity));
    EXPECT_TRUE(FOREVER.InInterval(TIME_NegInfinity));
    EXPECT_TRUE(FOREVER.InInterval(TIME_PosInfinity));
}

TEST(Interval, IntersectionNarrows) {
    struct Case {
        Interval a, b, expected;
    } cases[] = {
        {FOREVER, Interval(0, 160), Interval(0, 160)},
        {Interval(0, 320), Interval(160, 480), Interval(160, 320)},
        {Interval(0, 100), Interval(200, 300), NEVER},
        {Interval(0, 100), Interval(100, 300), Interval(100, 100)},
        {NEVER, FOREVER, NEVER},
        {FOREVER, NEVER, NEVER},
    };
    // Each case goes through both & and &=, so the two operators must agree; disjoint ranges give
    // NEVER, while ranges touching at one tick (0..100 and 100..300) give the one-tick interval
    // 100..100.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a & c.b, c.expected);
        Interval n = c.a;
        n &= c.b;
        EXPECT_EQ(n, c.expected);
    }
    // Both end points count as inside: 10 and 20 lie in Interval(10, 20), 21 does not.
    EXPECT_TRUE(Interval(10, 20).InInterval(10));
    EXPECT_TRUE(Interval(10, 20).InInterval(20));
    EXPECT_FALSE(Interval(10, 20).InInterval(21));
}

TEST(Time, TicksPerFrameAndSecond) {
    // 4800 ticks per second at 160 ticks per frame gives 30 frames per second.
    EXPECT_EQ(GetTicksPerFrame(), 160);
    EXPECT_EQ(TIME_TICKSPERSEC, 4800);
}

TEST(BitArray, ResizeKeepsOrClearsAndShiftMovesBits) {
    BitArray b(5);
    b.Set(1);
    b.Set(3);
    EXPECT_EQ(b.NumberSet(), 2);
    // Growing from 5 to 6 with the second argument 1 keeps bits 1 and 3; the new bit 5 reads
    // clear.
    b.SetSize(6, 1);
    EXPECT_TRUE(b[1] && b[3] && !b[5]);
    // Removing index 2: bits above it move down one place.
    b.Shift(LEFT_BITSHIFT, 1, 3);
    // Bit 1 lies below the removed place and stays; bit 3 lands at 2, leaving 3 clear.
    EXPECT_TRUE(b[1]);
    EXPECT_TRUE(b[2]);
    EXPECT_FALSE(b[3]);
    EXPECT_FALSE(b[5]);
    // Making room at index 1: bits from 1 up move one place up.
    b.Shift(RIGHT_BITSHIFT, 1, 1);
    // Before this shift bits 1 and 2 are set; afterwards 2 and 3 are, and 1 is clear.
    EXPECT_FALSE(b[1]);
    EXPECT_TRUE(b[2]);
    EXPECT_TRUE(b[3]);
    // Called without the second argument, SetSize clears: bit 1 would fit in two bits, yet
    // NumberSet drops to 0.
    b.SetSize(2);
    EXPECT_EQ(b.NumberSet(), 0);
    EXPECT_EQ(b[7], 0); // out of range reads as clear
}

TEST(CStrAndTab, Basics) {
    CStr s;
    s.printf("Knot %d", 12);
    EXPECT_STREQ(s.data(), "Knot 12");
    // Length counts characters without the terminator: "Knot 12" is 7.
    EXPECT_EQ(s.Length(), 7);
    CStr none(nullptr);
    EXPECT_TRUE(none.isNull());

    Tab<int> t;
    int v[3] = {1, 2, 3};
    // Traced: Append gives 1 2 3, Delete(1, 1) drops the 2 leaving 1 3, and Insert(0, 1, v + 2)
    // puts a 3 in front, giving 3 1 3.
    t.Append(3, v);
    t.Delete(1, 1);
    t.Insert(0, 1, v + 2);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], 3);
}

TEST(Color, RoundsToPlatformColour) {
    // Channels scale by 255 and round, so 0.5 becomes 128; out-of-range channels clamp, 2.0 to 255
    // and -1.0 to 0.
    EXPECT_EQ(Color(1.0f, 0.5f, 0.0f).toRGB(), RGB(255, 128, 0));
    EXPECT_EQ(Color(2.0f, -1.0f, 0.0f).toRGB(), RGB(255, 0, 0));
}

/*
 * Exercises parameter blocks against one owner class. A static class descriptor and a static block
 * descriptor with five parameters feed an Owner, which receives the auto-built block in its single
 * reference slot. A fixture resets the global animate mode around each test. The tests set values
 * with animation on and off, then read them back with their validity intervals and check key
 * counts, type checks, change notices, cloning, and the older index-based block.
 */
#include <gtest/gtest.h>
#include <memory>
#include "host/Host.h"

namespace {
// Only identifies the owner class; Create returns nullptr, so Owner objects are built directly.
class OwnerDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "Owner"; }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
    const char* Category() override { return "test"; }
};

enum { p_float, p_int, p_point, p_color, p_fixed };

OwnerDesc& Desc() {
    static OwnerDesc desc;
    return desc;
}
// Block id 3 is built automatically for each owner. An entry's Point3 carries its default, with
// scalar types using the first component: Int starts at 7, Fixed at 0.5 and Colour at white, while
// Float, given none, reads back 0. Only Float, Point and Colour are animatable.
ParamBlockDesc2& BlockDesc() {
    static ParamBlockDesc2 pbd(3, "Test Block", 0, &Desc(), P_AUTO_CONSTRUCT, 0,
                               {
                                   {p_float, "Float", TYPE_FLOAT, P_ANIMATABLE, 0},
                                   {p_int, "Int", TYPE_INT, 0, 0, Point3(7.0f, 0.0f, 0.0f)},
                                   {p_point, "Point", TYPE_POINT3, P_ANIMATABLE, 0},
                                   {p_color, "Colour", TYPE_RGBA, P_ANIMATABLE, 0, Point3(1.0f, 1.0f, 1.0f)},
                                   {p_fixed, "Fixed", TYPE_FLOAT, 0, 0, Point3(0.5f, 0.0f, 0.0f)},
                               });
    return pbd;
}

// Owns one block (reference 0) and counts the change notices it gets.
class Owner : public ReferenceTarget {
public:
    Owner() {
        // Called first so that the static block descriptor, which names Desc() as its class,
        // exists before Desc() builds this owner's blocks.
        BlockDesc();
        Desc().MakeAutoParamBlocks(this);
    }
    ~Owner() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return pblock; }
    void SetReference(int, RefTargetHandle r) override { pblock = static_cast<IParamBlock2*>(r); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        if (m == REFMSG_CHANGE) ++changes;
        return REF_SUCCEED;
    }
    IParamBlock2* pblock = nullptr;
    int changes = 0;
};

class ParamBlockTest : public ::testing::Test {
protected:
    // Animate mode is global, so it is forced off on both sides of a test to keep one test's
    // AnimateOn from keying values in the next.
    void SetUp() override { AnimateOff(); }
    void TearDown() override { AnimateOff(); }
    // Starts from FOREVER so the returned interval is exactly the validity the block reports at t.
    float FloatAt(TimeValue t, Interval* valid = nullptr) {
        Interval iv = FOREVER;
        float v = -1.0f;
        EXPECT_TRUE(owner.pblock->GetValue(p_float, t, v, iv));
        if (valid) *valid = iv;
        return v;
    }
    Owner owner;
};
} // namespace

TEST_F(ParamBlockTest, AutoBlockHasDefaultsAndNoKeys) {
    ASSERT_NE(owner.pblock, nullptr);
    EXPECT_EQ(owner.pblock->ID(), 3);
    EXPECT_EQ(owner.pblock->GetDesc(), &BlockDesc());
    EXPECT_EQ(owner.pblock->GetInt(p_int), 7);
    EXPECT_EQ(owner.pblock->GetColor(p_color), Color(1.0f, 1.0f, 1.0f));
    Interval valid;
    // With no keys the value is constant, so any time gives the default, valid for all time.
    EXPECT_EQ(FloatAt(12345, &valid), 0.0f);
    EXPECT_EQ(valid, FOREVER);
    EXPECT_EQ(owner.pblock->LastNotifyParamID(), -1);
}

TEST_F(ParamBlockTest, AnimateModeKeysAndInterpolatesLinearly) {
    owner.pblock->SetValue(p_float, 0, 2.0f); // animation off: constant
    AnimateOn();
    owner.pblock->SetValue(p_float, 1600, 10.0f);
    // The first key of a constant value also keys time 0 with the old value.
    EXPECT_EQ(owner.pblock->NumKeys(p_float), 2);
    EXPECT_TRUE(owner.pblock->KeyFrameAtTime(p_float, 0));
    EXPECT_TRUE(owner.pblock->KeyFrameAtTime(p_float, 1600));
    EXPECT_FALSE(owner.pblock->KeyFrameAtTime(p_float, 800));

    // Built from keys 0:2 and 1600:10. At 800 the value is 2 + (10 - 2) * 800 / 1600 = 6, and at
    // 400 it is 4.
    struct Case {
        TimeValue t;
        float value;
        Interval valid;
    } cases[] = {
        {-500, 2.0f, Interval(TIME_NegInfinity, 0)}, // constant before the first key
        {0, 2.0f, Interval(TIME_NegInfinity, 0)},
        {800, 6.0f, Interval(800, 800)}, // between keys: the instant
        {400, 4.0f, Interval(400, 400)},
        {1600, 10.0f, Interval(1600, TIME_PosInfinity)}, // constant after the last
        {9000, 10.0f, Interval(1600, TIME_PosInfinity)},
    };
    for (const Case& c : cases) {
        Interval valid;
        EXPECT_FLOAT_EQ(FloatAt(c.t, &valid), c.value) << c.t;
        EXPECT_EQ(valid, c.valid) << c.t;
    }
    // Setting at an existing key replaces it.
    owner.pblock->SetValue(p_float, 1600, 4.0f);
    EXPECT_EQ(owner.pblock->NumKeys(p_float), 2);
    // The keys are now 0:2 and 1600:4, so halfway gives 2 + (4 - 2) / 2 = 3.
    EXPECT_FLOAT_EQ(FloatAt(800), 3.0f);
}

TEST_F(ParamBlockTest, ValidityNarrowsTheCallersInterval) {
    AnimateOn();
    owner.pblock->SetValue(p_float, 160, 1.0f);
    owner.pblock->SetValue(p_float, 320, 1.0f); // keys 0:0, 160:1, 320:1
    Interval valid(200, 5000);
    float v;
    // At 250 the value lies between two keys that are both 1, so the block reports [160, 320].
    // Intersected with [200, 5000] that gives [200, 320]; with [0, 100] nothing overlaps.
    owner.pblock->GetValue(p_float, 250, v, valid);
    EXPECT_EQ(valid, Interval(200, 320)); // constant stretch between equal keys, intersected
    valid = Interval(0, 100);
    owner.pblock->GetValue(p_float, 250, v, valid);
    EXPECT_TRUE(valid.Empty());
}

TEST_F(ParamBlockTest, AnimationOffMovesEveryKeyByTheDifference) {
    AnimateOn();
    owner.pblock->SetValue(p_point, 0, Point3(1.0f, 1.0f, 0.0f));
    owner.pblock->SetValue(p_point, 800, Point3(3.0f, 1.0f, 0.0f));
    AnimateOff();
    owner.pblock->SetValue(p_point, 400, Point3(4.0f, 0.0f, 1.0f)); // was (2, 1, 0)
    // With animation off, the difference from the interpolated value, (2, -1, 1), is added to both
    // existing keys instead of making a new key.
    EXPECT_EQ(owner.pblock->NumKeys(p_point), 2);
    EXPECT_EQ(owner.pblock->GetPoint3(p_point, 0), Point3(3.0f, 0.0f, 1.0f));
    EXPECT_EQ(owner.pblock->GetPoint3(p_point, 800), Point3(5.0f, 0.0f, 1.0f));
}

TEST_F(ParamBlockTest, NonAnimatableParametersHoldOneValueForAllTime) {
    AnimateOn();
    owner.pblock->SetValue(p_fixed, 800, 3.0f);
    owner.pblock->SetValue(p_int, 800, 11);
    // Fixed and Int lack P_ANIMATABLE, so even in animate mode a set replaces their single value
    // and makes no key.
    EXPECT_EQ(owner.pblock->NumKeys(p_fixed), 0);
    EXPECT_EQ(owner.pblock->GetFloat(p_fixed, -100000), 3.0f);
    EXPECT_EQ(owner.pblock->GetInt(p_int, 0), 11);
    // Suspended animation behaves as animation off.
    SuspendAnimate();
    owner.pblock->SetValue(p_float, 800, 5.0f);
    ResumeAnimate();
    EXPECT_EQ(owner.pblock->NumKeys(p_float), 0);
}

TEST_F(ParamBlockTest, WrongTypesAndUnknownIdsAreRefused) {
    Interval valid = FOREVER;
    int i = 0;
    float f = 0.0f;
    EXPECT_FALSE(owner.pblock->SetValue(p_int, 0, 1.5f));
    EXPECT_FALSE(owner.pblock->SetValue(p_float, 0, 3));
    EXPECT_FALSE(owner.pblock->SetValue(ParamID(99), 0, 1.0f));
    EXPECT_FALSE(owner.pblock->GetValue(p_float, 0, i, valid));
    EXPECT_FALSE(owner.pblock->GetValue(ParamID(99), 0, f, valid));
    // None of the refused calls above notified the owner.
    EXPECT_EQ(owner.changes, 0);
}

TEST_F(ParamBlockTest, NotificationsAndTheLastChangedParameter) {
    owner.pblock->SetValue(p_point, 0, Point3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(owner.pblock->LastNotifyParamID(), p_point);
    // With notifications disabled the block still records which parameter changed, but the owner
    // hears nothing.
    owner.pblock->EnableNotifications(FALSE);
    owner.pblock->SetValue(p_float, 0, 1.0f);
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(owner.pblock->LastNotifyParamID(), p_float);
    owner.pblock->EnableNotifications(TRUE);
    owner.pblock->SetValue(p_color, 0, Color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(owner.changes, 2);
}

TEST_F(ParamBlockTest, CloneCopiesKeysAndIsIndependent) {
    AnimateOn();
    owner.pblock->SetValue(p_float, 480, 9.0f);
    AnimateOff();
    // The clone gets the key at 480 and the key at 0 that the first animated set adds with the old
    // value 0, so at 240 it reads 4.5.
    auto* copy = static_cast<IParamBlock2*>(owner.pblock->Clone(NoRemap()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->NumKeys(p_float), 2);
    EXPECT_FLOAT_EQ(copy->GetFloat(p_float, 240), 4.5f);
    copy->SetValue(p_float, 480, 1.0f);
    EXPECT_FLOAT_EQ(owner.pblock->GetFloat(p_float, 480), 9.0f);
    copy->DeleteThis();
}

TEST(ClassicParamBlock, IndexedParametersWithVersion) {
    AnimateOff();
    // An int and a float addressed by index; the float is the entry marked TRUE and the only one
    // keyed below. The block has version 1.
    ParamBlockDesc layout[] = {{TYPE_INT, nullptr, FALSE}, {TYPE_FLOAT, nullptr, TRUE}};
    IParamBlock* pb = CreateParameterBlock(layout, 2, 1);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->GetVersion(), 1u);
    EXPECT_EQ(pb->NumParams(), 2);
    EXPECT_TRUE(pb->SetValue(0, 0, 20));
    EXPECT_FALSE(pb->SetValue(2, 0, 1));
    AnimateOn();
    pb->SetValue(1, 160, 2.0f);
    AnimateOff();
    Interval valid = FOREVER;
    int i = 0;
    float f = 0.0f;
    EXPECT_TRUE(pb->GetValue(0, 0, i, valid));
    // The same interval passes through both reads. It ends as the instant [80, 80], where the
    // float, between keys 0:0 and 160:2, reads 1.
    EXPECT_TRUE(pb->GetValue(1, 80, f, valid));
    EXPECT_EQ(i, 20);
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_EQ(valid, Interval(80, 80));
    EXPECT_TRUE(pb->KeyFrameAtTime(1, 160));
    pb->DeleteThis();
}

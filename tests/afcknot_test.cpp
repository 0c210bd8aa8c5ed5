/*
 * Checks the knot that stores a curve point's position, value, type and two handles in a parameter
 * block, and keeps a copy of them that Update refreshes. Each knot is held through a Holder
 * reference, as a curve would hold it, so the change notices the knot passes on can be counted.
 * The tests cover the constructors, handles stored relative to the knot, when the cached copy is
 * re-read and how far it stays valid, cloning, saving and loading, and converting an older
 * three-parameter block.
 */
#include <gtest/gtest.h>
#include <vector>
#include "AFC/AFCKnot.h"
#include "Library.h"
#include "host/Core.h"
#include "host/ParamBlock.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"

namespace {
// Compares each coordinate as a float, so the sums in handle arithmetic may differ in the last
// bits.
void ExpectPoint(const Point3& p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

// Holds a knot the way a curve does and counts the notices it passes on.
class Holder : public ReferenceTarget {
public:
    // Takes reference 0 to the knot, so the knot has someone to send its change notices to.
    explicit Holder(AFCKnot* k) { MakeRefByID(FOREVER, 0, k); }
    // Drops the reference on destruction, so each test's knot is released when its Holder goes out
    // of scope.
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return knot; }
    void SetReference(int, RefTargetHandle r) override { knot = static_cast<AFCKnot*>(r); }
    // Records every message and never stops it, so a test can check what reached the holder.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    AFCKnot* knot = nullptr;
    std::vector<RefMessage> messages;
};

class KnotTest : public ::testing::Test {
protected:
    // Animate mode is global: forcing it off before and after each test keeps a test that fails
    // while animating from adding keys in the next one.
    void SetUp() override { AnimateOff(); }
    void TearDown() override { AnimateOff(); }
};
} // namespace

TEST_F(KnotTest, NewKnotHasItsValuesAndZeroHandlesOnIt) {
    struct Case {
        float x, y;
        int type;
    } cases[] = {{0.0f, 1.0f, Smooth}, {0.5f, 0.3f, Corner}, {-2.0f, 7.5f, Bezier}};
    for (const Case& c : cases) {
        Holder h(new AFCKnot(c.x, c.y, c.type));
        AFCKnot* k = h.knot;
        EXPECT_EQ(k->GetX(0), c.x);
        EXPECT_EQ(k->GetY(0), c.y);
        EXPECT_EQ(k->GetKType(), c.type);
        ExpectPoint(k->GetInVec(0), c.x, c.y, 0.0f);
        ExpectPoint(k->GetOutVec(0), c.x, c.y, 0.0f);
        // A new knot starts with an empty cache, so its first Update reads the block.
        EXPECT_TRUE(k->ivalid.Empty());
    }
    Holder d(new AFCKnot());
    EXPECT_EQ(d.knot->GetX(0), 0.0f);
    EXPECT_EQ(d.knot->GetY(0), 1.0f);
    EXPECT_EQ(d.knot->GetKType(), Smooth);
}

TEST_F(KnotTest, SettersTakeRelativeHandlesGettersGiveAbsolutePoints) {
    Holder h(new AFCKnot(0.5f, 0.3f, Bezier));
    AFCKnot* k = h.knot;
    k->SetInVec(0, Point3(-0.1f, 0.2f, 0.0f));
    k->SetOutVec(0, Point3(0.25f, -0.05f, 1.0f));
    // The getters add the stored handle to the knot: (0.5, 0.3) + (-0.1, 0.2) gives (0.4, 0.5, 0).
    ExpectPoint(k->GetInVec(0), 0.4f, 0.5f, 0.0f);
    ExpectPoint(k->GetOutVec(0), 0.75f, 0.25f, 1.0f);
    // The stored handle stays relative: moving the knot moves its handles.
    k->SetX(0, 0.6f);
    k->SetY(0, 0.1f);
    // After the move to (0.6, 0.1), the same relative in-handle (-0.1, 0.2) gives (0.5, 0.3).
    ExpectPoint(k->GetInVec(0), 0.5f, 0.3f, 0.0f);
    Interval valid;
    k->Update(0, valid);
    ExpectPoint(k->inVec, -0.1f, 0.2f, 0.0f);
    ExpectPoint(k->outVec, 0.25f, -0.05f, 1.0f);
}

TEST_F(KnotTest, UpdateReadsOnceUntilSomethingChanges) {
    Holder h(new AFCKnot(0.2f, 0.4f, Corner));
    AFCKnot* k = h.knot;
    Interval valid;
    k->Update(160, valid);
    EXPECT_EQ(valid, FOREVER);
    EXPECT_EQ(k->x, 0.2f);
    EXPECT_EQ(k->y, 0.4f);
    EXPECT_EQ(k->type, Corner);

    // A change the knot is not told about: a second Update does not read it.
    k->pblock->EnableNotifications(FALSE);
    k->pblock->SetValue(afcknot_pos, 0, 0.9f);
    k->pblock->EnableNotifications(TRUE);
    k->Update(160, valid);
    EXPECT_EQ(k->x, 0.2f);

    // Every setter makes the cache stale.
    k->SetY(0, 0.5f);
    EXPECT_TRUE(k->ivalid.Empty());
    // SetY emptied the cache, so this Update re-reads every parameter and picks up the 0.9 written
    // silently above.
    k->Update(160, valid);
    EXPECT_EQ(k->x, 0.9f);
    EXPECT_EQ(k->y, 0.5f);

    // So does a change notice from the block (the track view editing it).
    k->pblock->SetValue(afcknot_type, 0, Bezier);
    EXPECT_TRUE(k->ivalid.Empty());
    k->SetKType(Smooth);
    k->Update(0, valid);
    EXPECT_EQ(k->type, Smooth);
    EXPECT_EQ(h.messages.back(), REFMSG_CHANGE); // notices reach the knot's holder
}

TEST_F(KnotTest, AnimatedKnotValidityFollowsTheKeys) {
    Holder h(new AFCKnot(0.0f, 0.0f, Smooth));
    AFCKnot* k = h.knot;
    AnimateOn();
    k->SetX(1600, 1.0f);
    k->SetY(1600, 2.0f);
    AnimateOff();
    // Keys of 0 at time 0 and 1 at 1600 give 0.5 at 800; Y goes from 0 to 2 and gives 1.
    EXPECT_FLOAT_EQ(k->GetX(800), 0.5f);
    EXPECT_FLOAT_EQ(k->GetY(800), 1.0f);
    Interval valid;
    k->Update(800, valid);
    // Between two keys the value changes at every tick, so the validity shrinks to the single time
    // asked for.
    EXPECT_EQ(valid, Interval(800, 800));
    EXPECT_FLOAT_EQ(k->x, 0.5f);
    k->Update(2000, valid);
    // After the last key the value holds, so the validity runs from that key to positive infinity.
    EXPECT_EQ(valid, Interval(1600, TIME_PosInfinity));
    EXPECT_FLOAT_EQ(k->y, 2.0f);
    // Inside the validity nothing is re-read, and `valid` still gets the cache's interval.
    valid = NEVER;
    k->Update(5000, valid);
    EXPECT_EQ(valid, Interval(1600, TIME_PosInfinity));
    // The type is not animatable: set while animating it holds for all time.
    AnimateOn();
    k->SetKType(Bezier);
    AnimateOff();
    EXPECT_EQ(k->pblock->NumKeys(afcknot_type), 0);
    EXPECT_EQ(k->GetKType(), Bezier);
}

TEST_F(KnotTest, ConstructionIgnoresTheAnimateMode) {
    AnimateOn();
    Holder h(new AFCKnot(0.3f, 0.6f, Smooth));
    AnimateOff();
    // None of the four animatable parameters gets a key, although the knot was built while
    // animating.
    for (ParamID id : {afcknot_pos, afcknot_value, afcknot_invec, afcknot_outvec})
        EXPECT_EQ(h.knot->pblock->NumKeys(id), 0);
}

TEST_F(KnotTest, CopyClonesTheBlockWithItsKeys) {
    Holder a(new AFCKnot(0.1f, 0.2f, Bezier));
    AnimateOn();
    a.knot->SetY(480, 0.8f);
    AnimateOff();
    a.knot->SetInVec(0, Point3(-0.05f, 0.0f, 0.0f));
    Holder b(new AFCKnot(a.knot));
    // The copy has its own block, so later edits to the copy leave the source alone.
    ASSERT_NE(b.knot->pblock, a.knot->pblock);
    EXPECT_TRUE(b.knot->ivalid.Empty());
    EXPECT_EQ(b.knot->GetKType(), Bezier);
    // The copied Y keys are 0.2 at time 0 and 0.8 at 480, which gives 0.5 at 240.
    EXPECT_FLOAT_EQ(b.knot->GetY(240), 0.5f);
    EXPECT_TRUE(b.knot->pblock->KeyFrameAtTime(afcknot_value, 480));
    // The relative in-handle (-0.05, 0) added to the knot at (0.1, 0.2) gives (0.05, 0.2).
    ExpectPoint(b.knot->GetInVec(0), 0.05f, 0.2f, 0.0f);
    b.knot->SetX(0, 0.7f);
    EXPECT_FLOAT_EQ(a.knot->GetX(0), 0.1f);
}

TEST_F(KnotTest, HostProtocolAnswers) {
    Holder h(new AFCKnot(0.0f, 1.0f, Smooth));
    AFCKnot* k = h.knot;
    CStr name;
    k->GetClassName(name);
    EXPECT_STREQ(name.data(), "AFCKnot");
    EXPECT_EQ(k->ClassID(), Class_ID(0x14E64403, 0x2F8B19C6));
    EXPECT_EQ(k->NumRefs(), 1);
    EXPECT_EQ(k->GetReference(0), k->pblock);
    EXPECT_EQ(k->NumSubs(), 1);
    EXPECT_EQ(k->SubAnim(0), k->pblock);
    EXPECT_STREQ(k->SubAnimName(0).data(), "");
    EXPECT_EQ(k->NumParamBlocks(), 1);
    EXPECT_EQ(k->GetParamBlock(0), k->pblock);
    EXPECT_EQ(k->GetParamBlock(1), nullptr);
    EXPECT_EQ(k->GetParamBlockByID(0), k->pblock);
    EXPECT_EQ(k->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(k->pblock->GetDesc()->int_name, std::string("AFC Knot"));
}

TEST_F(KnotTest, ParameterNamesAndTheStoppedRequest) {
    Holder h(new AFCKnot());
    AFCKnot* k = h.knot;
    // Through the block, as the track view asks for them.
    const char* expected[] = {"Knot pos.", "Value", "Type", "InVec", "OutVec"};
    // Names come back in parameter order: position, value, type, in-handle, out-handle.
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(k->pblock->SubAnimName(i).data(), expected[i]) << i;
    // Directly: index 2 and anything above 4 stay unnamed, and the request stops.
    for (int index : {0, 1, 2, 3, 4, 5, 99}) {
        CStr text("untouched");
        GetParamName request(text, index);
        // The request travels as a pointer inside the PartID, and the knot writes the name back
        // through it.
        PartID part = reinterpret_cast<PartID>(&request);
        // The answer is REF_STOP for every index, named or not, so the request goes no further up
        // to the holder.
        EXPECT_EQ(k->NotifyRefChanged(FOREVER, k->pblock, part, REFMSG_GET_PARAM_NAME), REF_STOP);
        bool named = index != 2 && index <= 4;
        EXPECT_EQ(text == "untouched", !named) << index;
    }
    PartID part = PART_ALL;
    // Other messages pass through with REF_SUCCEED.
    EXPECT_EQ(k->NotifyRefChanged(FOREVER, k->pblock, part, REFMSG_SUBANIM_STRUCTURE_CHANGED), REF_SUCCEED);
    // The holder never hears the name request.
    for (RefMessage m : h.messages) EXPECT_NE(m, REFMSG_GET_PARAM_NAME);
}

namespace {
class KnotSceneTest : public KnotTest {
protected:
    void SetUp() override {
        KnotTest::SetUp();
        // Registration has to succeed before any scene here is saved or loaded, and a failure
        // stops the test in SetUp.
        ASSERT_TRUE(RegisterNimbrelControls());
    }
    static AFCKnot* LoadOne(const std::vector<std::uint8_t>& bytes) {
        std::vector<ReferenceTarget*> roots;
        EXPECT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
        // Anything other than exactly one root gives nullptr, which the callers turn into a failed
        // ASSERT.
        if (roots.size() != 1) return nullptr;
        CStr name;
        roots[0]->GetClassName(name);
        EXPECT_STREQ(name.data(), "AFCKnot");
        return static_cast<AFCKnot*>(roots[0]);
    }
};
} // namespace

TEST_F(KnotSceneTest, CurrentKnotRoundTripsWithItsAnimation) {
    auto* knot = new AFCKnot(0.25f, 0.5f, Bezier);
    knot->SetOutVec(0, Point3(0.1f, 0.1f, 0.0f));
    AnimateOn();
    knot->SetY(800, 0.9f);
    AnimateOff();
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({knot}, bytes), IO_OK);
    // The original is deleted before loading, so every value checked below comes from the saved
    // bytes.
    knot->DeleteThis();

    AFCKnot* back = LoadOne(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->pblock, nullptr);
    EXPECT_EQ(back->GetKType(), Bezier);
    EXPECT_FLOAT_EQ(back->GetX(0), 0.25f);
    // Y keys of 0.5 at 0 and 0.9 at 800 give 0.7 at 400.
    EXPECT_FLOAT_EQ(back->GetY(400), 0.7f);
    // The out-handle (0.1, 0.1) added to the knot at (0.25, 0.5) gives (0.35, 0.6).
    ExpectPoint(back->GetOutVec(0), 0.35f, 0.6f, 0.0f);
    back->DeleteThis();
}

TEST_F(KnotSceneTest, VersionOneKnotLoadsAsCurrentKnotWithZeroHandles) {
    // An earlier release's knot: a classic block of three parameters, version 1.
    static const ParamBlockDescID layoutV1[] = {
        {TYPE_FLOAT, nullptr, TRUE, 0}, {TYPE_FLOAT, nullptr, TRUE, 1}, {TYPE_INT, nullptr, FALSE, 2}};
    auto* knot = new AFCKnot();
    IParamBlock* old = CreateParameterBlock(layoutV1, 3, 1);
    old->SetValue(0, 0, 0.4f);
    old->SetValue(1, 0, 0.1f);
    AnimateOn();
    old->SetValue(1, 1600, 0.3f);
    AnimateOff();
    old->SetValue(2, 0, Corner);
    // Putting the old block into reference 0 leaves pblock null, so the scene is saved with the
    // three-parameter layout.
    knot->ReplaceReference(0, old);
    ASSERT_EQ(knot->pblock, nullptr);
    ASSERT_EQ(knot->GetReference(0), old);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({knot}, bytes), IO_OK);
    knot->DeleteThis();

    AFCKnot* back = LoadOne(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->pblock, nullptr);
    // The loaded knot has a current block of five parameters, with the same descriptor that
    // GetParamBlockByID(0) reports.
    EXPECT_EQ(back->pblock->GetDesc(), back->GetParamBlockByID(0)->GetDesc());
    EXPECT_EQ(back->pblock->NumParams(), 5);
    EXPECT_FLOAT_EQ(back->GetX(0), 0.4f);
    // Keys of 0.1 at 0 and 0.3 at 1600 survive the conversion and give 0.2 at 800.
    EXPECT_FLOAT_EQ(back->GetY(800), 0.2f); // keys carried over
    EXPECT_EQ(back->GetKType(), Corner);
    ExpectPoint(back->pblock->GetPoint3(afcknot_invec, 0), 0.0f, 0.0f, 0.0f);
    ExpectPoint(back->pblock->GetPoint3(afcknot_outvec, 0), 0.0f, 0.0f, 0.0f);
    // With zero handles, the absolute in-handle is just the knot's own point (0.4, 0.1, 0).
    ExpectPoint(back->GetInVec(0), 0.4f, 0.1f, 0.0f);
    back->DeleteThis();
}

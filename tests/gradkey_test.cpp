/*
 * Tests a gradient key built on a parameter block: its defaults and the seven-value constructor,
 * the cache that Update fills and each setter empties, which parameters animate, copying, what the
 * key answers the host, and saving and loading through a scene, including an older block of only
 * position and colour. Each key is held by a Holder that references it the way a gradient does and
 * records the messages the key sends. The fixture turns animate mode off before and after each
 * test, so a test that turns it on does not carry that into the next.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Gradient/GradKey.h"
#include "Library.h"
#include "host/Core.h"

namespace {
// Holds a key the way a gradient does and records the notices it passes on.
class Holder : public ReferenceTarget {
public:
    // The key is referenced at index 0 for all time so its notices reach NotifyRefChanged; the
    // destructor drops that reference.
    explicit Holder(GradKey* k) { MakeRefByID(FOREVER, 0, k); }
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return key; }
    void SetReference(int, RefTargetHandle r) override { key = static_cast<GradKey*>(r); }
    // Every message is recorded and answered REF_SUCCEED, so the setter test can check what a
    // change sends.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    GradKey* key = nullptr;
    std::vector<RefMessage> messages;
};

// Compares r, g and b only, each within EXPECT_FLOAT_EQ's few units in the last place.
void ExpectColor(const Color& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

class GradKeyTest : public ::testing::Test {
protected:
    void SetUp() override { AnimateOff(); }
    void TearDown() override { AnimateOff(); }
};
} // namespace

TEST_F(GradKeyTest, NewKeyHasZeroShapingAndAnEmptyCache) {
    Holder h(new GradKey(0.3f, Color(0.1f, 0.2f, 0.3f)));
    GradKey* k = h.key;
    ASSERT_NE(k->pblock, nullptr);
    EXPECT_TRUE(k->ivalid.Empty());
    // With nothing animated a value is the same at any time, even a negative one; reading the
    // block directly leaves the key's cache empty.
    for (TimeValue t : {0, 800, -4800}) {
        EXPECT_EQ(k->pblock->GetFloat(gradkey_pos, t), 0.3f);
        ExpectColor(k->pblock->GetColor(gradkey_color, t), 0.1f, 0.2f, 0.3f);
        for (ParamID id : {gradkey_tens, gradkey_cont, gradkey_bias, gradkey_easeto, gradkey_easefrom})
            EXPECT_EQ(k->pblock->GetFloat(id, t), 0.0f) << id;
    }
    EXPECT_TRUE(k->ivalid.Empty());

    Holder d(new GradKey());
    EXPECT_EQ(d.key->pblock->GetFloat(gradkey_pos, 0), 0.0f);
    ExpectColor(d.key->pblock->GetColor(gradkey_color, 0), 1.0f, 1.0f, 1.0f);
}

// Tension, continuity and bias come in order, then ease-from before ease-to; the distinct 0.4 and
// 0.5 make a swap show both in the block and in the fields Update fills.
TEST_F(GradKeyTest, SevenValueConstructorTakesEaseFromBeforeEaseTo) {
    Holder h(new GradKey(0.5f, Color(0.0f, 0.5f, 1.0f), 0.1f, 0.2f, 0.3f, 0.4f, 0.5f));
    IParamBlock2* pb = h.key->pblock;
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_tens), 0.1f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_cont), 0.2f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_bias), 0.3f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_easefrom), 0.4f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_easeto), 0.5f);
    Interval valid;
    h.key->Update(0, valid);
    EXPECT_FLOAT_EQ(h.key->easeFrom, 0.4f);
    EXPECT_FLOAT_EQ(h.key->easeTo, 0.5f);
}

TEST_F(GradKeyTest, ConstructionIgnoresTheAnimateMode) {
    // Animate mode is on during construction, yet no parameter from position to ease-from gets an
    // animation key.
    AnimateOn();
    Holder h(new GradKey(0.5f, Color(1.0f, 0.0f, 0.0f), 0.1f, 0.2f, 0.3f, 0.4f, 0.5f));
    for (int id = gradkey_pos; id <= gradkey_easefrom; ++id)
        EXPECT_EQ(h.key->pblock->NumKeys(ParamID(id)), 0);
}

TEST_F(GradKeyTest, UpdateReadsOnceUntilASetterEmptiesTheCache) {
    Holder h(new GradKey(0.25f, Color(0.5f, 0.5f, 0.5f)));
    GradKey* k = h.key;
    Interval valid;
    k->Update(160, valid);
    EXPECT_EQ(valid, FOREVER);
    EXPECT_EQ(k->x, 0.25f);

    // Inside the validity nothing is read, but `valid` is still assigned.
    k->x = 42.0f;
    valid = Interval(5, 6);
    k->Update(320, valid);
    EXPECT_EQ(k->x, 42.0f);
    EXPECT_EQ(valid, FOREVER);

    // Each row names a setter, calls it at time 0 with animate off and points at the field the
    // next Update must fill.
    struct Setter {
        const char* name;
        void (*set)(GradKey*);
        float GradKey::*field;
        float expected;
    } setters[] = {
        {"SetX", [](GradKey* g) { g->SetX(0, 0.75f); }, &GradKey::x, 0.75f},
        {"SetTens", [](GradKey* g) { g->SetTens(0, 0.5f); }, &GradKey::tens, 0.5f},
        {"SetCont", [](GradKey* g) { g->SetCont(0, -0.5f); }, &GradKey::cont, -0.5f},
        {"SetBias", [](GradKey* g) { g->SetBias(0, 0.25f); }, &GradKey::bias, 0.25f},
        {"SetEaseTo", [](GradKey* g) { g->SetEaseTo(0, 0.6f); }, &GradKey::easeTo, 0.6f},
        {"SetEaseFrom", [](GradKey* g) { g->SetEaseFrom(0, 0.3f); }, &GradKey::easeFrom, 0.3f},
    };
    // Update first so the cache is full; the setter must then empty it and send only
    // REFMSG_CHANGE, and the following Update must read the new value.
    for (const Setter& s : setters) {
        k->Update(0, valid);
        h.messages.clear();
        s.set(k);
        EXPECT_TRUE(k->ivalid.Empty()) << s.name;
        EXPECT_FALSE(h.messages.empty()) << s.name;
        for (RefMessage m : h.messages) EXPECT_EQ(m, REFMSG_CHANGE) << s.name;
        k->Update(0, valid);
        EXPECT_EQ(k->*s.field, s.expected) << s.name;
    }
    h.messages.clear();
    k->SetY(0, Color(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(k->ivalid.Empty());
    EXPECT_FALSE(h.messages.empty());
    k->Update(0, valid);
    ExpectColor(k->color, 0.0f, 1.0f, 0.0f);
}

TEST_F(GradKeyTest, TensionIsNotAnimatableTheOthersAre) {
    Holder h(new GradKey(0.5f, Color(0.0f, 0.0f, 0.0f)));
    GradKey* k = h.key;
    AnimateOn();
    // With animate on at 800, tension, which is not animatable, takes 0.5 at every time, while
    // continuity and colour get keys: at 400 continuity is expected at 0.25, halfway from 0 to
    // 0.5, and the colour at grey 0.5.
    k->SetTens(800, 0.5f);
    k->SetCont(800, 0.5f);
    k->SetY(800, Color(1.0f, 1.0f, 1.0f));
    AnimateOff();
    for (TimeValue t : {0, 400, 800, 2000}) EXPECT_EQ(k->pblock->GetFloat(gradkey_tens, t), 0.5f);
    EXPECT_EQ(k->pblock->GetFloat(gradkey_cont, 0), 0.0f);
    EXPECT_FLOAT_EQ(k->pblock->GetFloat(gradkey_cont, 400), 0.25f);
    Interval valid;
    k->Update(400, valid);
    ExpectColor(k->color, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(valid, Interval(400, 400)); // between two keys: only the instant
    k->Update(2000, valid);
    EXPECT_EQ(valid.Start(), 800);
}

TEST_F(GradKeyTest, CopyHasItsOwnBlock) {
    Holder a(new GradKey(0.2f, Color(1.0f, 0.0f, 0.0f), 0.1f, 0.0f, 0.0f, 0.3f, 0.0f));
    // The copy gets a block of its own with the same values and an empty cache, so setting its
    // position leaves the first key's block at 0.2.
    Holder b(new GradKey(a.key));
    ASSERT_NE(b.key->pblock, nullptr);
    EXPECT_NE(b.key->pblock, a.key->pblock);
    EXPECT_TRUE(b.key->ivalid.Empty());
    EXPECT_FLOAT_EQ(b.key->pblock->GetFloat(gradkey_easefrom), 0.3f);
    b.key->SetX(0, 0.9f);
    EXPECT_FLOAT_EQ(a.key->pblock->GetFloat(gradkey_pos), 0.2f);
    EXPECT_FLOAT_EQ(b.key->pblock->GetFloat(gradkey_pos), 0.9f);
}

TEST_F(GradKeyTest, HostProtocolAnswers) {
    Holder h(new GradKey());
    GradKey* k = h.key;
    CStr name;
    k->GetClassName(name);
    EXPECT_STREQ(name.data(), "Key");
    EXPECT_EQ(k->ClassID(), GRADKEY_CLASS_ID);
    // One reference, one sub-animatable and one parameter block, all the same block at index or ID
    // 0; index or ID 1 answers nullptr.
    EXPECT_EQ(k->NumRefs(), 1);
    EXPECT_EQ(k->GetReference(0), k->pblock);
    EXPECT_EQ(k->GetReference(1), nullptr);
    EXPECT_EQ(k->NumSubs(), 1);
    EXPECT_EQ(k->SubAnim(0), k->pblock);
    EXPECT_STREQ(k->SubAnimName(0).data(), "");
    EXPECT_EQ(k->NumParamBlocks(), 1);
    EXPECT_EQ(k->GetParamBlock(0), k->pblock);
    EXPECT_EQ(k->GetParamBlock(1), nullptr);
    EXPECT_EQ(k->GetParamBlockByID(0), k->pblock);
    EXPECT_EQ(k->GetParamBlockByID(1), nullptr);

    ParamBlockDesc2* desc = k->pblock->GetDesc();
    EXPECT_STREQ(desc->int_name, "GRD Key");
    // Seven parameters with IDs 0 to 6 in the listed order and local names numbered from 30716 in
    // that order; only tension lacks P_ANIMATABLE.
    ASSERT_EQ(desc->Count(), 7);
    const char* names[] = {"Position", "Color", "Tension", "Continuinity", "Bias", "EaseTo", "EaseFrom"};
    for (int id = 0; id < 7; ++id) {
        const ParamDef* def = desc->GetParamDef(ParamID(id));
        ASSERT_NE(def, nullptr);
        EXPECT_STREQ(def->int_name, names[id]);
        EXPECT_EQ(def->local_name, 30716 + id);
        EXPECT_EQ(def->flags & P_ANIMATABLE, id == gradkey_tens ? 0 : P_ANIMATABLE) << id;
    }

    // The library's class descriptor at index 2 creates a key with the default position 0 and
    // white colour.
    ClassDesc* cd = LibClassDesc(2);
    ASSERT_NE(cd, nullptr);
    Holder made(static_cast<GradKey*>(static_cast<ReferenceTarget*>(cd->Create(FALSE))));
    ASSERT_NE(made.key, nullptr);
    EXPECT_EQ(made.key->pblock->GetFloat(gradkey_pos), 0.0f);
    ExpectColor(made.key->pblock->GetColor(gradkey_color), 1.0f, 1.0f, 1.0f);
}

TEST_F(GradKeyTest, ParameterNamesAndTheStoppedRequest) {
    Holder h(new GradKey());
    GradKey* k = h.key;
    struct Case {
        int index;
        const char* expected;
    } cases[] = {{0, "Key pos."}, {1, "Color"}, {2, "untouched"}, {6, "untouched"}};
    // The request travels inside the PartID; indexes 0 and 1 get a name written, others leave the
    // string untouched, and every call returns REF_STOP.
    for (const Case& c : cases) {
        CStr name("untouched");
        GetParamName request(name, c.index);
        PartID part = reinterpret_cast<PartID>(&request);
        EXPECT_EQ(k->NotifyRefChanged(FOREVER, k->pblock, part, REFMSG_GET_PARAM_NAME), REF_STOP);
        EXPECT_STREQ(name.data(), c.expected);
    }
    Interval valid;
    // Filling the cache first shows that a change message from the block empties it.
    k->Update(0, valid);
    PartID part = PART_ALL;
    EXPECT_EQ(k->NotifyRefChanged(FOREVER, k->pblock, part, REFMSG_CHANGE), REF_SUCCEED);
    EXPECT_TRUE(k->ivalid.Empty());
    EXPECT_EQ(k->NotifyRefChanged(FOREVER, k->pblock, part, REFMSG_SUBANIM_STRUCTURE_CHANGED), REF_SUCCEED);
}

namespace {
class GradKeySceneTest : public GradKeyTest {
protected:
    void SetUp() override {
        GradKeyTest::SetUp();
        ASSERT_TRUE(RegisterNimbrelControls());
    }
    // Returns nullptr unless the scene holds exactly one root; the EXPECTs record a failed load or
    // wrong class without stopping, and callers ASSERT on nullptr.
    static GradKey* LoadOne(const std::vector<std::uint8_t>& bytes) {
        std::vector<ReferenceTarget*> roots;
        EXPECT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
        if (roots.size() != 1) return nullptr;
        EXPECT_EQ(roots[0]->ClassID(), GRADKEY_CLASS_ID);
        return static_cast<GradKey*>(roots[0]);
    }
};
} // namespace

TEST_F(GradKeySceneTest, CurrentKeyRoundTripsWithItsAnimation) {
    // Built at 0.25 and set to 0.75 at 800 with animate on, the position is expected at 0.5 at
    // 400; deleting the key before loading leaves the loaded one standing alone.
    auto* key = new GradKey(0.25f, Color(0.5f, 0.25f, 1.0f), 0.1f, 0.2f, 0.3f, 0.4f, 0.6f);
    AnimateOn();
    key->SetX(800, 0.75f);
    AnimateOff();
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({key}, bytes), IO_OK);
    key->DeleteThis();

    GradKey* back = LoadOne(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->pblock, nullptr);
    Interval valid;
    back->Update(400, valid);
    EXPECT_FLOAT_EQ(back->x, 0.5f);
    ExpectColor(back->color, 0.5f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(back->tens, 0.1f);
    EXPECT_FLOAT_EQ(back->cont, 0.2f);
    EXPECT_FLOAT_EQ(back->bias, 0.3f);
    EXPECT_FLOAT_EQ(back->easeFrom, 0.4f);
    EXPECT_FLOAT_EQ(back->easeTo, 0.6f);
    back->DeleteThis();
}

TEST_F(GradKeySceneTest, VersionOneKeyLoadsAsCurrentKeyWithZeroShaping) {
    // An earlier release's key: a classic block of position and colour, version 1.
    static const ParamBlockDescID layoutV1[] = {{TYPE_FLOAT, nullptr, TRUE, 0},
                                                {TYPE_RGBA, nullptr, TRUE, 1}};
    auto* key = new GradKey();
    // Two parameters, version 1: position at index 0, and a colour animated from black at 0 to (1,
    // 0.5, 0) at 1600.
    IParamBlock* old = CreateParameterBlock(layoutV1, 2, 1);
    old->SetValue(0, 0, 0.4f);
    old->SetValue(1, 0, Color(0.0f, 0.0f, 0.0f));
    AnimateOn();
    old->SetValue(1, 1600, Color(1.0f, 0.5f, 0.0f));
    AnimateOff();
    // Putting the old block in reference 0 leaves pblock nullptr, so the saved key carries only
    // the old block.
    key->ReplaceReference(0, old);
    ASSERT_EQ(key->pblock, nullptr);
    ASSERT_EQ(key->GetReference(0), old);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({key}, bytes), IO_OK);
    key->DeleteThis();

    GradKey* back = LoadOne(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->pblock, nullptr);
    // The loaded key has a block of the current description; at 800, halfway to 1600, the colour
    // is expected at (0.5, 0.25, 0) and all five shaping values at 0.
    EXPECT_STREQ(back->pblock->GetDesc()->int_name, "GRD Key");
    Interval valid;
    back->Update(800, valid);
    EXPECT_FLOAT_EQ(back->x, 0.4f);
    ExpectColor(back->color, 0.5f, 0.25f, 0.0f); // keys carried over
    for (float v : {back->tens, back->cont, back->bias, back->easeTo, back->easeFrom}) EXPECT_EQ(v, 0.0f);
    back->DeleteThis();
}

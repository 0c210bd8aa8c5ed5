// The host's particle systems and scene node: tables, the family's
// negative-index protocol, the by-index interface, node transforms with their
// validity, change notices and the node's scene round trip.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/Assert.h"
#include "host/INode.h"
#include "host/Particles.h"
#include "host/SceneIO.h"

namespace {

// Counts assertion reports while alive.
class AssertionRecorder {
public:
    // Record is installed as the handler, and the previous handler is restored on destruction.
    // count is static because the handler is a plain function with no object to reach, and each
    // new recorder resets it.
    AssertionRecorder() {
        previous = SetAssertionHandler(&Record);
        count = 0;
    }
    ~AssertionRecorder() { SetAssertionHandler(previous); }
    static int count;

private:
    static void Record(int, const char*, const char*) { ++count; }
    AssertionHandler previous;
};
int AssertionRecorder::count = 0;

// A dependent that records the messages of the one target it references.
class Watcher : public ReferenceMaker {
public:
    explicit Watcher(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
    // Removing the reference on destruction leaves the target with no link to a destroyed watcher.
    ~Watcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle r) override { target = r; }
    // Every message is recorded in arrival order, and ChangesNotifyDependents compares the whole
    // list.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    ReferenceTarget* target = nullptr;
    std::vector<RefMessage> messages;
};

Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

TEST(SimpleParticleTest, AnswersFromItsTablesAndReportsIndicesOutside) {
    SimpleParticle sys;
    EXPECT_EQ(sys.parts.Count(), 0);
    sys.parts.SetCount(3);
    ASSERT_EQ(sys.parts.vels.Count(), 3);
    EXPECT_EQ(sys.parts.ages[2], -1); // new slots hold no particle
    sys.parts.points[1] = Point3(1.0f, 2.0f, 3.0f);
    sys.parts.vels[1] = Point3(0.5f, 0.0f, 0.0f);
    sys.parts.ages[1] = 480;
    sys.life = 960;
    EXPECT_EQ(sys.ParticleAge(0, 1), 480);
    EXPECT_EQ(sys.ParticleLife(0, 1), 960);
    EXPECT_EQ(sys.ParticlePosition(0, 1), Point3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(sys.ParticleVelocity(0, 1), Point3(0.5f, 0.0f, 0.0f));
    // Alive follows the age: slot 1, with age 480, is alive, while slot 0 still holds -1.
    EXPECT_TRUE(sys.parts.Alive(1));
    EXPECT_FALSE(sys.parts.Alive(0));

    // Out-of-range indices, one past the count or -1, return neutral values (-1 and the origin).
    // Each one raises exactly one assertion report.
    AssertionRecorder reports;
    EXPECT_EQ(sys.ParticleAge(0, 3), -1);
    EXPECT_EQ(sys.ParticlePosition(0, -1), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(AssertionRecorder::count, 2);

    sys.parts.FreeAll();
    EXPECT_EQ(sys.parts.Count(), 0);
}

class FamilySystemTest : public ::testing::Test {
protected:
    // Particle k sits at (k, 0, 0) with velocity (0, 0.01k, 0), is born at 100k and lives 1000 +
    // k.
    void SetUp() override {
        for (int k = 0; k < 4; ++k)
            sys.AddParticle(Point3(float(k), 0.0f, 0.0f), Point3(0.0f, 0.01f * float(k), 0.0f), 100 * k,
                            1000 + k);
    }
    FamilyParticleSystem sys;
};

TEST_F(FamilySystemTest, NegativeIndicesCountAndSwitchLifeToIdentifiers) {
    EXPECT_EQ(sys.ParticleLife(0, -1), 4);
    EXPECT_EQ(sys.ParticleLife(0, 2), 1002);
    sys.KillParticle(0); // indices move down, identifiers stay
    EXPECT_EQ(sys.ParticleLife(0, -1), 3);

    // Querying position with -2 switches ParticleLife to answer identifiers. After particle 0 was
    // killed, index 0 holds identifier 1 and index 2 holds identifier 3.
    EXPECT_EQ(sys.ParticlePosition(0, -2), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(sys.AnswersIdentifiers());
    EXPECT_EQ(sys.ParticleLife(0, 0), 1);
    EXPECT_EQ(sys.ParticleLife(0, 2), 3);
    EXPECT_EQ(sys.ParticleLife(0, -1), 3); // the count is still the count
    // Querying position with -1 switches ParticleLife back to life spans.
    sys.ParticlePosition(0, -1);
    EXPECT_FALSE(sys.AnswersIdentifiers());
    EXPECT_EQ(sys.ParticleLife(0, 0), 1001);
}

TEST_F(FamilySystemTest, ParticlesMoveWithTheirVelocityAndExpire) {
    // Age is 500 - 200 = 300, and the y position is 0.02 × 300 = 6.
    EXPECT_EQ(sys.ParticleAge(500, 2), 300);
    const Point3 p = sys.ParticlePosition(500, 2);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 0.02f * 300.0f);
    sys.KillExpired(1150); // particle 0 (born 0, life 1000) and 1 (born 100, life 1001) are over
    EXPECT_EQ(sys.Count(), 2);
    // The first survivor keeps born index 2, its creation order.
    EXPECT_EQ(sys.GetParticleBornIndex(0), 2);
}

TEST_F(FamilySystemTest, ByIndexAnswersHoldForTheLastUpdate) {
    // By-index answers use the time of this update. Particle 1, born at 100, has age 200.
    sys.UpdateParticles(nullptr, 300);
    EXPECT_EQ(sys.NumParticles(), 4);
    EXPECT_EQ(sys.GetParticleAgeByIndex(1), 200);
    EXPECT_EQ(sys.GetParticleLifeSpanByIndex(3), 1003);
    ASSERT_NE(sys.GetParticlePositionByIndex(3), nullptr);
    EXPECT_FLOAT_EQ(sys.GetParticlePositionByIndex(3)->y, 0.0f); // born at 300
    EXPECT_FLOAT_EQ(sys.GetParticleSpeedByIndex(3)->y, 0.03f);
    sys.KillParticle(1);
    EXPECT_EQ(sys.GetParticleBornIndex(1), 2);
    // Index 1 now holds the particle born at 200, and its age is still measured at time 300: 300 -
    // 200 = 100.
    EXPECT_EQ(sys.GetParticleAgeByIndex(1), 100);

    // After the kill only indices 0 to 2 remain, so 3 and -1 both give null and raise two reports.
    AssertionRecorder reports;
    EXPECT_EQ(sys.GetParticlePositionByIndex(3), nullptr);
    EXPECT_EQ(sys.GetParticleSpeedByIndex(-1), nullptr);
    EXPECT_EQ(AssertionRecorder::count, 2);
}

TEST(INodeTest, ConstantTransformLeavesValidityAlone) {
    INode node("Box01");
    node.SetNodeTM(Translation(1.0f, 2.0f, 3.0f));
    Interval valid = FOREVER;
    EXPECT_EQ(node.GetNodeTM(1234, &valid).GetTrans(), Point3(1.0f, 2.0f, 3.0f));
    // With no keys, GetNodeTM leaves the interval untouched.
    EXPECT_EQ(valid, FOREVER);
    EXPECT_STREQ(node.GetName(), "Box01");
    EXPECT_EQ(node.Renderable(), 1);
    EXPECT_EQ(node.GetPrimaryVisibility(), 1);
}

TEST(INodeTest, KeyedTransformInterpolatesAndNarrowsValidity) {
    INode node;
    node.SetNodeTMKey(1000, Translation(10.0f, 0.0f, 0.0f));
    node.SetNodeTMKey(0, Translation(0.0f, 0.0f, 0.0f));
    node.SetNodeTMKey(2000, Translation(10.0f, 0.0f, 0.0f));
    // The keys were added out of order, yet interpolation at 250 gives 2.5 between the keys at 0
    // and 1000, so they are used in time order.
    ASSERT_EQ(node.NumTMKeys(), 3);

    struct Case {
        TimeValue t;
        float x;
        Interval valid;
    };
    const Case cases[] = {
        {-500, 0.0f, Interval(TIME_NegInfinity, 0)},
        {250, 2.5f, Interval(250, 250)},
        {1500, 10.0f, Interval(1000, 2000)}, // equal keys: constant between them
        {9000, 10.0f, Interval(2000, TIME_PosInfinity)},
    };
    for (const Case& c : cases) {
        Interval valid = FOREVER;
        EXPECT_FLOAT_EQ(node.GetNodeTM(c.t, &valid).GetTrans().x, c.x) << c.t;
        // Before the first key the result is valid up to 0, and after the last key it is valid
        // from 2000 on. Between unequal keys only the instant itself is valid.
        EXPECT_EQ(valid, c.valid) << c.t;
    }
    // Setting a constant transform leaves the node unanimated.
    node.SetNodeTM(Translation(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(node.IsTMAnimated());
}

TEST(INodeTest, ChangesNotifyDependents) {
    INode* node = new INode("a");
    Watcher watcher(node);
    node->SetNodeTM(Translation(1.0f, 0.0f, 0.0f));
    node->SetName("b");
    node->SetNodeTMKey(10, Matrix3());
    // Transform changes send REFMSG_CHANGE and renaming sends REFMSG_NODE_NAMECHANGE, in call
    // order.
    EXPECT_EQ(watcher.messages,
              (std::vector<RefMessage>{REFMSG_CHANGE, REFMSG_NODE_NAMECHANGE, REFMSG_CHANGE}));
}

TEST(INodeTest, SceneRoundTripKeepsNameTransformKeysAndFlags) {
    INode* node = new INode("Emitter");
    node->SetNodeTMKey(0, Translation(1.0f, 2.0f, 3.0f));
    node->SetNodeTMKey(480, Translation(4.0f, 5.0f, 6.0f));
    node->SetRenderable(0);
    node->SetPrimaryVisibility(0);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({node}, bytes), IO_OK);
    // The original node is deleted before loading, so the loaded node must be rebuilt from the
    // bytes alone.
    node->DeleteThis();

    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    INode* back = dynamic_cast<INode*>(roots[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetName(), "Emitter");
    EXPECT_EQ(back->NumTMKeys(), 2);
    // Time 240 is halfway between the keys at 0 and 480, so y = 2 + 0.5 × (5 - 2) = 3.5.
    EXPECT_FLOAT_EQ(back->GetNodeTM(240).GetTrans().y, 3.5f);
    EXPECT_EQ(back->Renderable(), 0);
    EXPECT_EQ(back->GetPrimaryVisibility(), 0);
    back->DeleteThis();
}

} // namespace

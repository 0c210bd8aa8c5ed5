// The particle source adapter over each of the four host interfaces: counts,
// ages, lives, positions, velocities, liveness, the family's negative-index
// protocol and the repeatable random value per particle.
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Controller/ApcSource.h"
#include "Noise/Noise.h"
#include "host/Assert.h"
#include "host/INode.h"
#include "host/Particles.h"

namespace {

// The node is turned and moved, so a point mapped through invNodeTM only comes out right if both
// the rotation and the translation are undone.
Matrix3 Placed(float x, float y, float z) {
    // A rotation about z by 90 degrees, then a translation: the inverse is not trivial.
    Matrix3 m(Point3(0.0f, 1.0f, 0.0f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3(x, y, z));
    return m;
}

float Expected(int seed, int key) {
    // Adding as unsigned wraps rather than overflowing a signed int, the same as the adapter does;
    // the Perm value is then scaled by 1/512.
    return float(Perm(int(unsigned(seed) + unsigned(key)))) / 512.0f;
}

class ApcSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        node = new INode("Emitter");
        node->SetNodeTM(Placed(10.0f, 20.0f, 30.0f));
    }
    void TearDown() override { node->DeleteThis(); }
    INode* node = nullptr;
    Interval valid = FOREVER;
};

TEST_F(ApcSourceTest, EachConstructorSetsItsKindAndTheInverseTransform) {
    SimpleParticle simple;
    FamilyParticleSystem family;
    GizmoObject gizmo;
    const ApcSource a(node, &simple, 1.0f, 2.0f, 0, valid, 5);
    // The family system implements both interfaces, so the casts choose the ParticleObject
    // overload here and the extension overload below.
    const ApcSource b(node, static_cast<ParticleObject*>(&family), 1.0f, 2.0f, 0, valid, 5);
    const ApcSource c(node, &gizmo, 1.0f, 2.0f, 0, valid, 5);
    const ApcSource d(node, static_cast<IParticleObjectExt*>(&family), 1.0f, 2.0f, 0, valid, 5);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.simple, &simple);
    EXPECT_EQ(b.kind, 1);
    EXPECT_EQ(b.particles, &family);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.gizmo, &gizmo);
    EXPECT_EQ(d.kind, 3);
    EXPECT_EQ(d.particlesExt, static_cast<IParticleObjectExt*>(&family));
    EXPECT_EQ(a.node, node);
    EXPECT_EQ(a.seed, 5);
    // invNodeTM takes the world position of the node back to the origin.
    const Point3 local = Point3(10.0f, 20.0f, 30.0f) * a.invNodeTM;
    EXPECT_NEAR(local.Length(), 0.0f, 1e-5f);
    // Subtracting the translation leaves world (0, 1, 0), and undoing the 90 degree turn maps that
    // to node +x.
    const Point3 ux = Point3(10.0f, 21.0f, 30.0f) * a.invNodeTM; // world +y is node +x
    EXPECT_NEAR(ux.x, 1.0f, 1e-5f);
}

TEST_F(ApcSourceTest, ConstructionNarrowsTheCallersValidity) {
    INode moving;
    moving.SetNodeTMKey(0, Placed(0.0f, 0.0f, 0.0f));
    moving.SetNodeTMKey(1000, Placed(100.0f, 0.0f, 0.0f));
    GizmoObject gizmo;
    Interval v = FOREVER;
    // At 500 the node lies halfway between its keys, so the caller's FOREVER shrinks to the single
    // tick and the x position is 50.
    ApcSource src(&moving, &gizmo, 0.0f, 0.0f, 500, v, 0);
    EXPECT_EQ(v, Interval(500, 500));
    EXPECT_NEAR(src.Position(0, 0).x, 50.0f, 1e-4f);
}

TEST_F(ApcSourceTest, GizmoIsOneStillParticleAtTheNodesPlaceAtConstruction) {
    GizmoObject gizmo;
    ApcSource src(node, &gizmo, 0.0f, 0.0f, 0, valid, 3);
    // The gizmo's position was fixed from the node transform at construction, so this move does
    // not change it.
    node->SetNodeTM(Placed(-1.0f, -1.0f, -1.0f)); // later moves do not count
    EXPECT_EQ(src.Count(0), 1);
    for (int t : {0, 4800}) {
        // Index 7 lies beyond the count of 1 and still gets the same still particle, with only the
        // random value changing with the index.
        for (int i : {0, 7}) {
            EXPECT_EQ(src.Ages(t, i), 0);
            EXPECT_EQ(src.Life(t, i), 99999);
            EXPECT_EQ(src.Velocity(t, i), Point3(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(src.Alive(t, i), 1);
            const Point3 p = src.Position(t, i);
            EXPECT_NEAR(p.x, 10.0f, 1e-4f);
            EXPECT_NEAR(p.y, 20.0f, 1e-4f);
            EXPECT_NEAR(p.z, 30.0f, 1e-4f);
            EXPECT_FLOAT_EQ(src.RandomFromIndex(t, i), Expected(3, i));
        }
    }
}

// A SimpleParticle that answers its own ages: the adapter must ask it, not the table.
class OwnAges : public SimpleParticle {
public:
    // Returns ages that differ from the table, so Ages(5, 2) = 5 + 2000 = 2005 shows the system
    // was asked and not ages[2], which is 0.
    TimeValue ParticleAge(TimeValue t, int i) override { return t + 1000 * i; }
};

TEST_F(ApcSourceTest, SimpleParticleReadsTablesAndAsksTheSystem) {
    OwnAges sys;
    ApcSource empty(node, &sys, 0.0f, 0.0f, 0, valid, 0);
    EXPECT_EQ(empty.Count(0), 0); // never allocated

    sys.parts.SetCount(3);
    sys.parts.points[2] = Point3(1.0f, 2.0f, 3.0f);
    sys.parts.vels[2] = Point3(0.0f, 4.0f, 0.0f);
    sys.parts.ages[0] = 10;
    // A negative age marks the slot dead: Alive gives 0 for it, but Count still includes it.
    sys.parts.ages[1] = -1; // dead slot, still counted
    sys.parts.ages[2] = 0;
    sys.life = 777;
    ApcSource src(node, &sys, 0.0f, 0.0f, 0, valid, 9);
    EXPECT_EQ(src.Count(0), 3);
    EXPECT_EQ(src.Alive(0, 0), 1);
    EXPECT_EQ(src.Alive(0, 1), 0);
    EXPECT_EQ(src.Alive(0, 2), 1);
    EXPECT_EQ(src.Ages(5, 2), 2005);
    EXPECT_EQ(src.Life(0, 2), 777);
    EXPECT_EQ(src.Position(0, 2), Point3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(src.Velocity(0, 2), Point3(0.0f, 4.0f, 0.0f));
    EXPECT_FLOAT_EQ(src.RandomFromIndex(0, 2), Expected(9, 2));
}

TEST_F(ApcSourceTest, SimpleParticleIndexOutsideTheTablesIsReportedNotRead) {
    SimpleParticle sys;
    sys.parts.SetCount(2);
    ApcSource src(node, &sys, 0.0f, 0.0f, 0, valid, 0);
    static int reports;
    reports = 0;
    // The handler counts reports instead of stopping, and it is restored before reports is
    // checked.
    AssertionHandler previous = SetAssertionHandler([](int, const char*, const char*) { ++reports; });
    // Index 2 is one past a count of 2 and -1 is below zero; each gives one report and a zero
    // answer.
    EXPECT_EQ(src.Velocity(0, 2), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(src.Alive(0, -1), 0);
    SetAssertionHandler(previous);
    EXPECT_EQ(reports, 2);
}

TEST_F(ApcSourceTest, FamilySystemAnswersThroughNegativeIndices) {
    FamilyParticleSystem sys;
    ApcSource none(node, static_cast<ParticleObject*>(&sys), 0.0f, 0.0f, 0, valid, 0);
    EXPECT_EQ(none.Count(0), 0);

    for (int k = 0; k < 5; ++k)
        sys.AddParticle(Point3(float(k), 0.0f, 0.0f), Point3(1.0f, 0.0f, 0.0f), 10 * k, 500 + k);
    sys.KillParticle(0);
    // Killing index 0 twice removes the particles born first, identifiers 0 and 1.
    sys.KillParticle(0); // the survivors carry identifiers 2, 3, 4
    ApcSource src(node, static_cast<ParticleObject*>(&sys), 0.0f, 0.0f, 0, valid, 40);
    EXPECT_EQ(src.Count(100), 3);
    // Survivor 0 is identifier 2, born at 20, so at 100 its age is 80 and its life is 502.
    EXPECT_EQ(src.Ages(100, 0), 80);
    EXPECT_EQ(src.Life(100, 0), 502);
    // Identifier 3 was born at 30 and moves 1 unit per tick, so at 100 it is at 3 + 70.
    EXPECT_FLOAT_EQ(src.Position(100, 1).x, 3.0f + 70.0f);
    EXPECT_EQ(src.Velocity(0, 1), Point3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(src.Alive(0, 2), 1);
    // The random key is the identifier (i + 2), not the position in the survivor list.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(src.RandomFromIndex(0, i), Expected(40, i + 2));
    // The adapter turns identifier answers off again after each query, so later plain queries
    // still work.
    EXPECT_FALSE(sys.AnswersIdentifiers()); // switched back
    EXPECT_EQ(src.Life(0, 0), 502);
}

// Records the calls the adapter makes, and answers the family's way.
class CallLog : public ParticleObject {
public:
    TimeValue ParticleLife(TimeValue, int i) override {
        calls.push_back("life " + std::to_string(i));
        // Index -1 gives 0 and any other index gives 1000 + i, so RandomFromIndex(0, 5) uses key
        // 1005.
        return i == -1 ? 0 : 1000 + i;
    }
    Point3 ParticlePosition(TimeValue, int i) override {
        calls.push_back("position " + std::to_string(i));
        return Point3(0.0f, 0.0f, 0.0f);
    }
    std::vector<std::string> calls;
};

TEST_F(ApcSourceTest, RandomFromIndexOfParticleObjectMakesTheThreeCallsInOrder) {
    CallLog sys;
    ApcSource src(node, &sys, 0.0f, 0.0f, 0, valid, 7);
    EXPECT_EQ(src.Count(0), 0);
    sys.calls.clear();
    EXPECT_FLOAT_EQ(src.RandomFromIndex(0, 5), Expected(7, 1005));
    // Position -2 turns identifier mode on, the life call then returns the identifier, and
    // position -1 turns the mode off.
    EXPECT_EQ(sys.calls, (std::vector<std::string>{"position -2", "life 5", "position -1"}));
}

TEST_F(ApcSourceTest, ExtensionInterfaceFollowsTheBornIndex) {
    FamilyParticleSystem sys;
    for (int k = 0; k < 4; ++k)
        sys.AddParticle(Point3(0.0f, float(k), 0.0f), Point3(0.0f, 0.0f, float(k)), 0, 1000);
    sys.UpdateParticles(node, 240);
    IParticleObjectExt* ext = &sys;
    ApcSource src(node, ext, 0.0f, 0.0f, 0, valid, 11);
    EXPECT_EQ(src.Count(0), 4);
    // The extension reports ages as of its last update at 240, whatever t is asked for.
    EXPECT_EQ(src.Ages(99999, 1), 240); // the time of the last update, not t
    EXPECT_EQ(src.Life(0, 1), 1000);
    // Positions move by speed times the 240 ticks of the update: z = 3 * 240.
    EXPECT_EQ(src.Position(0, 3), Point3(0.0f, 3.0f, 3.0f * 240.0f));
    EXPECT_EQ(src.Velocity(0, 2), Point3(0.0f, 0.0f, 2.0f));
    const float second = src.RandomFromIndex(0, 1);
    sys.KillParticle(0);
    // The key is the born index, so after index 0 dies the former index 1 keeps its value.
    EXPECT_FLOAT_EQ(src.RandomFromIndex(0, 0), second); // the value follows the particle
    EXPECT_EQ(src.Count(0), 3);
}

// An extension that has no position or speed for any index.
class Holes : public IParticleObjectExt {
public:
    bool UpdateParticles(INode*, TimeValue) override { return true; }
    int NumParticles() override { return 2; }
    int GetParticleBornIndex(int i) override { return i; }
    TimeValue GetParticleAgeByIndex(int) override { return 0; }
    TimeValue GetParticleLifeSpanByIndex(int) override { return 0; }
    Point3* GetParticlePositionByIndex(int) override { return nullptr; }
    Point3* GetParticleSpeedByIndex(int) override { return nullptr; }
};

TEST_F(ApcSourceTest, ExtensionWithoutPositionOrSpeedGivesZero) {
    Holes holes;
    ApcSource src(node, &holes, 0.0f, 0.0f, 0, valid, 0);
    EXPECT_EQ(src.Position(0, 1), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(src.Velocity(0, 1), Point3(0.0f, 0.0f, 0.0f));
}

TEST_F(ApcSourceTest, UnknownKindAnswersNothing) {
    GizmoObject gizmo;
    ApcSource src(node, &gizmo, 0.0f, 0.0f, 0, valid, 2);
    // No kind has number 9, so every query falls through to its default.
    src.kind = 9;
    EXPECT_EQ(src.Count(0), 0);
    EXPECT_EQ(src.Ages(0, 0), 0);
    EXPECT_EQ(src.Life(0, 0), 0);
    EXPECT_EQ(src.Alive(0, 0), 0);
    // The random value depends only on the seed and the index, so it is still given.
    EXPECT_FLOAT_EQ(src.RandomFromIndex(0, 3), Expected(2, 3));
}

TEST_F(ApcSourceTest, RandomValuesRepeatWrapAndStayBelowOneHalf) {
    GizmoObject gizmo;
    ApcSource a(node, &gizmo, 0.0f, 0.0f, 0, valid, 17);
    // Seeds 17, 17 + 256 and 17 - 512 give the same values, so only seed + key modulo 256 matters.
    ApcSource b(node, &gizmo, 0.0f, 0.0f, 0, valid, 17 + 256);
    ApcSource c(node, &gizmo, 0.0f, 0.0f, 0, valid, 17 - 512);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> index(0, 1 << 20);
    for (int n = 0; n < 2000; ++n) {
        const int i = index(rng);
        const float v = a.RandomFromIndex(0, i);
        EXPECT_EQ(v, b.RandomFromIndex(0, i));
        EXPECT_EQ(v, c.RandomFromIndex(0, i));
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 0.5f);
        EXPECT_EQ(v * 512.0f, float(int(v * 512.0f))); // one of k/512
    }
    // seed + key past the 32-bit range wraps before the lookup
    ApcSource top(node, &gizmo, 0.0f, 0.0f, 0, valid, INT_MAX);
    EXPECT_FLOAT_EQ(top.RandomFromIndex(0, 1), float(Perm(INT_MIN)) / 512.0f);
    EXPECT_FLOAT_EQ(top.RandomFromIndex(0, 1), float(Perm(0)) / 512.0f); // low 8 bits of INT_MIN are 0
}

} // namespace

// The flow-curve controller: defaults, the value in the five modes (and where
// the formulas leave none), references to the picked node, picking and
// removing, notices, copy and paste through the clipboard, chunks and the
// scene round trip.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Controller/AFCControl.h"
#include "Controller/ControllerDialogsView.h"
#include "Controller/ControllerStripView.h"
#include "Controller/ApcSource.h"
#include "Library.h"
#include "host/Core.h"
#include "host/Hold.h"
#include "host/INode.h"
#include "host/Particles.h"
#include "host/SceneIO.h"
#include "platform/Embedding.h"
#include "platform/Window.h"

namespace {

// Zero vector used as the default velocity and local position, so a call that passes it adds no
// speed and no local offset.
const Point3 kZero(0.0f, 0.0f, 0.0f);

// Builds a transform that only translates to (x, y, z), so node positions and the distances
// measured from them can be worked out by hand.
Matrix3 At(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

// A dependent that records the messages of the one target it references.
class Watcher : public ReferenceMaker {
public:
    // Takes reference 0 on the target, which makes the watcher a dependent that hears the target's
    // messages. The destructor drops that reference again, and in the fixture this is what
    // releases the controller.
    explicit Watcher(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
    ~Watcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle r) override { target = r; }
    // Keeps every message in arrival order, repeats included, so Count can tell how many of one
    // kind came in; it answers REF_SUCCEED each time.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    int Count(RefMessage m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    ReferenceTarget* target = nullptr;
    std::vector<RefMessage> messages;
};

class AFCControlTest : public ::testing::Test {
protected:
    // Each test gets a fresh controller whose only owner is a Watcher. Tests reach in through that
    // owner to count the notices the controller sends.
    void SetUp() override {
        ctl = new AFCControl();
        owner = new Watcher(ctl); // the owner keeps the controller alive
    }
    // The static clipboard is emptied before the owner goes, so a clipboard copy and the node it
    // references do not leak into the next test. Pick mode and the node under the cursor live on
    // the shared core interface and are reset too.
    void TearDown() override {
        AFCControl::ClearClipboard();
        delete owner; // drops the controller
        GetCOREInterface()->ClearPickMode();
        GetCOREInterface()->SetNodeUnderCursor(nullptr);
    }
    // Shorthand for GetValue at time 0. GetValue takes (time, age, source, index, velocity,
    // emitter distance, local position), so Value reorders these to put the commonly varied ones
    // first.
    float Value(float age, Point3 vel = kZero, float emitterDist = 0.0f, ApcSource* src = nullptr,
                int index = 0, Point3 local = kZero) {
        return ctl->GetValue(0, age, src, index, vel, emitterDist, local);
    }
    AFCControl* ctl = nullptr;
    Watcher* owner = nullptr;
};

TEST_F(AFCControlTest, StartsWithItsDefaults) {
    EXPECT_EQ(ctl->mode, 1);
    EXPECT_EQ(ctl->enabled, 0);
    EXPECT_EQ(ctl->objectPicked, 0);
    EXPECT_EQ(ctl->object, nullptr);
    EXPECT_EQ(ctl->NumRefs(), 0);
    EXPECT_EQ(ctl->pressed, 0);
    EXPECT_EQ(ctl->velMin, 0.0f);
    EXPECT_EQ(ctl->velMax, 20.0f);
    EXPECT_EQ(ctl->emMin, 0.0f);
    EXPECT_EQ(ctl->emMax, 100.0f);
    EXPECT_EQ(ctl->objMin, 0.0f);
    EXPECT_EQ(ctl->objMax, 100.0f);
    // The strip's frame indices for the pressed, disabled and disabled-pressed looks; the enable
    // test relies on disabled being frame 2.
    EXPECT_EQ(ctl->StripView().frames.pressed, 1);
    EXPECT_EQ(ctl->StripView().frames.disabled, 2);
    EXPECT_EQ(ctl->StripView().frames.disabledPressed, 2);
    EXPECT_STREQ(ctl->expr.getExprStr(), "");
    // Indices of the variables the expression declares, which the value code uses to pass age,
    // speed, emitter distance and the two positions in.
    EXPECT_EQ(ctl->pageVar, 0);
    EXPECT_EQ(ctl->pvelVar, 1);
    EXPECT_EQ(ctl->pedistVar, 2);
    EXPECT_EQ(ctl->pposWVar, 0);
    EXPECT_EQ(ctl->pposLVar, 1);

    CStr name;
    // The name and the two class identifiers are pinned here, so changing any of them fails this
    // test rather than passing unnoticed.
    ctl->GetClassName(name);
    EXPECT_STREQ(name.data(), "AFC Controller");
    EXPECT_EQ(ctl->ClassID(), Class_ID(0x7BB368DB, 0x37A056C6));
    EXPECT_EQ(ctl->SuperClassID(), 0x100u);
}

// Reset restores only the six range bounds. The check at 118 shows the expression is still
// compiled afterwards, not just stored: mode 5 with "Page*2" and age 0.25 gives 0.5.
TEST_F(AFCControlTest, ResetRestoresRangesButKeepsModeAndText) {
    ctl->velMax = 3.0f;
    ctl->emMin = 7.0f;
    ctl->objMax = 1.0f;
    ctl->mode = 5;
    ASSERT_EQ(ctl->expr.load("Page*2"), 0);
    ctl->Reset();
    EXPECT_EQ(ctl->velMax, 20.0f);
    EXPECT_EQ(ctl->emMin, 0.0f);
    EXPECT_EQ(ctl->objMax, 100.0f);
    EXPECT_EQ(ctl->mode, 5);
    EXPECT_STREQ(ctl->expr.getExprStr(), "Page*2");
    EXPECT_FLOAT_EQ(Value(0.25f), 0.5f);
}

// One row of the value table; speed is the length of the velocity vector, not one of its
// components.
struct ValueCase {
    int mode;
    float age;
    float speed;
    float emitterDist;
    float expected;
};

TEST_F(AFCControlTest, ValueOfAgeVelocityAndEmitterDistanceModes) {
    const float inf = std::numeric_limits<float>::infinity();
    // Mode 2 maps speed as (speed - velMin) / (velMax - velMin) with no clamp: over 0..20, a speed
    // of 5 gives 0.25 and 40 gives 2. Mode 3 maps emitter distance over 0..100 and clamps into
    // 0..1, so 150 and infinity both give 1. Any mode outside 1..5 returns the age.
    const ValueCase cases[] = {
        // Particle Age: unchanged, not clamped
        {1, -3.0f, 9.0f, 9.0f, -3.0f},
        {1, 0.4f, 0.0f, 0.0f, 0.4f},
        {1, 7.5f, 0.0f, 0.0f, 7.5f},
        // Particle Velocity over 0..20: not clamped
        {2, 0.0f, 40.0f, 0.0f, 2.0f},
        {2, 0.0f, 0.0f, 0.0f, 0.0f},
        {2, 0.0f, 5.0f, 0.0f, 0.25f},
        // Emitter Distance over 0..100: clamped
        {3, 0.0f, 0.0f, -5.0f, 0.0f},
        {3, 0.0f, 0.0f, 0.0f, 0.0f},
        {3, 0.0f, 0.0f, 50.0f, 0.5f},
        {3, 0.0f, 0.0f, 100.0f, 1.0f},
        {3, 0.0f, 0.0f, 150.0f, 1.0f},
        {3, 0.0f, 0.0f, inf, 1.0f},
        // A damaged mode reads as the age
        {0, 0.3f, 5.0f, 5.0f, 0.3f},
        {6, -0.3f, 5.0f, 5.0f, -0.3f},
        {-77, 2.0f, 5.0f, 5.0f, 2.0f},
    };
    for (const ValueCase& c : cases) {
        ctl->mode = c.mode;
        // the speed along a diagonal, to exercise the full length
        const float s = c.speed / std::sqrt(3.0f);
        // A tolerance is needed because dividing by sqrt(3) and taking the length again does not
        // give the speed back exactly.
        EXPECT_NEAR(Value(c.age, Point3(s, -s, s), c.emitterDist), c.expected, 1e-5f)
            << "mode " << c.mode << " age " << c.age << " speed " << c.speed << " dist " << c.emitterDist;
    }
}

// With min equal to max the mapping becomes a step instead of a division by zero: inputs at or
// below 10 give 0, and anything strictly above gives 1. So 10 maps to 0 and 10.5 to 1. A node is
// picked because mode 4 returns 0 without one.
TEST_F(AFCControlTest, CollapsedRangeIsAThresholdWithoutDivision) {
    ctl->velMin = ctl->velMax = 10.0f;
    ctl->emMin = ctl->emMax = 10.0f;
    ctl->objMin = ctl->objMax = 10.0f;
    INode* node = new INode("Target");
    ASSERT_TRUE(ctl->PickObject(node));
    struct Case {
        float input;
        float expected;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{10.0f, 0.0f}, Case{10.5f, 1.0f}, Case{1e9f, 1.0f}}) {
        ctl->mode = 2;
        EXPECT_EQ(Value(0.0f, Point3(c.input, 0.0f, 0.0f)), c.expected) << c.input;
        ctl->mode = 3;
        EXPECT_EQ(Value(0.0f, kZero, c.input), c.expected) << c.input;
        ctl->mode = 4; // no source: the emitter distance stands in
        EXPECT_EQ(Value(0.0f, kZero, c.input), c.expected) << c.input;
    }
}

TEST_F(AFCControlTest, ObjectDistanceMeasuresFromThePickedNode) {
    ctl->mode = 4;
    // With no picked node, mode 4 gives 0 whatever the velocity and emitter distance are.
    EXPECT_EQ(Value(0.5f, Point3(3.0f, 4.0f, 0.0f), 50.0f), 0.0f); // no node, whatever the rest

    INode* target = new INode("Target");
    target->SetNodeTMKey(0, At(0.0f, 0.0f, 0.0f));
    target->SetNodeTMKey(100, At(0.0f, 0.0f, 100.0f));
    ASSERT_TRUE(ctl->PickObject(target));
    // With a node but no source, the emitter distance is mapped over the object range: 25 over
    // 0..100 gives 0.25.
    EXPECT_FLOAT_EQ(Value(0.0f, kZero, 25.0f), 0.25f); // null source: the emitter distance

    INode emitter("Emitter");
    SimpleParticle sys;
    sys.parts.SetCount(2);
    sys.parts.points[1] = Point3(30.0f, 40.0f, 50.0f);
    Interval valid = FOREVER;
    // The source supplies particle positions from the system. Index 1 selects the particle at (30,
    // 40, 50), while particle 0 stays at the origin.
    ApcSource src(&emitter, &sys, 0.0f, 0.0f, 0, valid, 0);
    // at t = 50 the target is at (0, 0, 50): the distance is 50
    EXPECT_FLOAT_EQ(ctl->GetValue(50, 0.0f, &src, 1, kZero, 999.0f, kZero), 0.5f);
    ctl->objMax = 40.0f;
    EXPECT_EQ(ctl->GetValue(50, 0.0f, &src, 1, kZero, 0.0f, kZero), 1.0f);
    ctl->objMin = 60.0f;
    ctl->objMax = 100.0f;
    EXPECT_EQ(ctl->GetValue(50, 0.0f, &src, 1, kZero, 0.0f, kZero), 0.0f);
}

// In mode 5 the value is the user's text evaluated with the particle's variables bound.
TEST_F(AFCControlTest, ExpressionModeEvaluatesTheUsersText) {
    ctl->mode = 5;
    EXPECT_EQ(Value(0.25f), 0.0f); // no text

    INode emitter("Emitter");
    SimpleParticle sys;
    sys.parts.SetCount(1);
    sys.parts.points[0] = Point3(1.0f, 2.0f, 3.0f);
    Interval valid = FOREVER;
    // Particle 0 of this system sits at (1, 2, 3). That is the world position; the local position
    // comes from the GetValue argument.
    ApcSource src(&emitter, &sys, 0.0f, 0.0f, 0, valid, 0);

    struct Case {
        const char* text;
        float expected;
    };
    // Traced with age 0.25, velocity (3, 4, 0), distance 70 and local (0, -4, 0). Pvel is the
    // speed, 5. comp counts from 0, so index 2 of (1, 2, 3) is 3. The cross product (1, 2, 3) ×
    // (0, 0, 1) is (2, -1, 0), whose x is 2. Infinite and NaN results come back as 0.
    const Case cases[] = {
        {"Page*2", 0.5f},
        {"Pvel", 5.0f},
        {"PEdist/10", 7.0f},
        {"comp(PposW, 2)", 3.0f},
        {"comp(PposL, 1)", -4.0f},
        {"PposW X [0,0,1]", 2.0f}, // a vector's value is its x
        {"if(Page > 0.2, 1, 2)", 1.0f},
        {"1/(Page - 0.25)", 0.0f}, // an infinity does not reach the curve
        {"sqrt(-1)", 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ctl->expr.load(c.text), 0) << c.text;
        EXPECT_FLOAT_EQ(
            ctl->GetValue(0, 0.25f, &src, 0, Point3(3.0f, 4.0f, 0.0f), 70.0f, Point3(0.0f, -4.0f, 0.0f)),
            c.expected)
            << c.text;
    }

    // Without a source PposW keeps the value of the previous evaluation.
    ASSERT_EQ(ctl->expr.load("comp(PposW, 1)"), 0);
    // Index 1 of (1, 2, 3) is 2. The following call, made without a source, gives 2 again, because
    // the position variable was not rebound.
    EXPECT_FLOAT_EQ(ctl->GetValue(0, 0.0f, &src, 0, kZero, 0.0f, kZero), 2.0f);
    EXPECT_FLOAT_EQ(ctl->GetValue(0, 0.0f, nullptr, 0, kZero, 0.0f, kZero), 2.0f);

    // Text that does not parse evaluates to the preset 0.
    EXPECT_NE(ctl->expr.load("Page +"), 0);
    EXPECT_EQ(Value(0.25f), 0.0f);
}

TEST_F(AFCControlTest, ExpressionNoiseIsTheModulesLatticeNoise) {
    ctl->mode = 5;
    // Age, speed and emitter distance are passed as the noise's three coordinates. The two later
    // samples are arbitrary points that are only required to differ.
    ASSERT_EQ(ctl->expr.load("noise(Page, Pvel, PEdist)"), 0);
    // Whole-number lattice points give 0; between them the noise is not constant.
    EXPECT_EQ(Value(1.0f, Point3(2.0f, 0.0f, 0.0f), 3.0f), 0.0f);
    const float a = Value(0.3f, Point3(0.6f, 0.0f, 0.0f), 0.2f);
    const float b = Value(1.7f, Point3(0.1f, 0.0f, 0.0f), 0.9f);
    EXPECT_NE(a, b);
}

TEST_F(AFCControlTest, PickingMakesReferenceZeroUnderAnUndoRecord) {
    INode* first = new INode("First");
    INode* second = new INode("Second");
    Interface* ip = GetCOREInterface();
    ip->SetPickMode(ctl);
    ip->SetNodeUnderCursor(nullptr);
    // SimulatePick returns false when no node is under the cursor, and the controller stays the
    // current pick mode.
    EXPECT_FALSE(ip->SimulatePick(nullptr, IPoint2{5, 5})); // nothing hit: the mode goes on
    EXPECT_EQ(ip->GetCurPickMode(), ctl);
    EXPECT_EQ(ctl->objectPicked, 0);

    ip->SetNodeUnderCursor(first);
    // A hit ends the pick mode and sets reference 0 inside an undo record named "Pick Object". The
    // owner hears at least one REFMSG_CHANGE.
    ip->SimulatePick(nullptr, IPoint2{5, 5});
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(ctl->object, first);
    EXPECT_EQ(ctl->objectPicked, 1);
    EXPECT_EQ(ctl->NumRefs(), 1);
    EXPECT_EQ(ctl->GetReference(0), first);
    EXPECT_STREQ(theHold.LastAcceptedName(), "Pick Object");
    EXPECT_GE(owner->Count(REFMSG_CHANGE), 1);

    // Picking again replaces the reference; the first node loses its last one.
    ASSERT_TRUE(ctl->PickObject(second));
    EXPECT_EQ(ctl->object, second);
    // The second node has exactly one dependent, this controller.
    EXPECT_EQ(second->NumDependents(), 1);

    // Removing the node drops reference 0 and the flag under an undo record named "Remove Object".
    ctl->RemoveObject();
    EXPECT_EQ(ctl->object, nullptr);
    EXPECT_EQ(ctl->objectPicked, 0);
    EXPECT_EQ(ctl->NumRefs(), 0);
    EXPECT_STREQ(theHold.LastAcceptedName(), "Remove Object");

    const int records = theHold.NumUndoRecords();
    // The flag is set without a node to show that RemoveObject clears the flag even when it holds
    // no node, and adds no undo record in that case.
    ctl->objectPicked = 1;
    ctl->RemoveObject(); // nothing held: no record, but the flag is cleared
    EXPECT_EQ(theHold.NumUndoRecords(), records);
    EXPECT_EQ(ctl->objectPicked, 0);
    // A null node is refused.
    EXPECT_FALSE(ctl->PickObject(nullptr));
}

TEST_F(AFCControlTest, PickModeAcceptsEveryNodeAndEndsOnRightClick) {
    INode node("Any");
    // The filter accepts any node; only one node is taken per pick, and a right click cancels the
    // mode.
    EXPECT_TRUE(ctl->Filter(&node));
    EXPECT_EQ(ctl->GetFilter(), static_cast<PickNodeCallback*>(ctl));
    EXPECT_FALSE(ctl->AllowMultiSelect());
    GetCOREInterface()->SetPickMode(ctl);
    GetCOREInterface()->SimulateRightClick();
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
}

TEST_F(AFCControlTest, NoticesFromThePickedNode) {
    INode* node = new INode("Target");
    ctl->PickObject(node);
    ctl->mode = 4;
    // The notices from the pick itself are cleared so the counts below only reflect the moves.
    owner->messages.clear();

    node->SetNodeTM(At(1.0f, 0.0f, 0.0f)); // disabled: nothing passed on
    EXPECT_EQ(owner->Count(REFMSG_AFCCONTROL_OBJECT_CHANGED), 0);
    // The object-changed notice is passed on only while the controller is enabled and in mode 4.
    // One move in each state shows this: disabled gives none, enabled in mode 4 gives one, and
    // mode 3 adds nothing.
    ctl->SetEnabled(1);
    node->SetNodeTM(At(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(owner->Count(REFMSG_AFCCONTROL_OBJECT_CHANGED), 1);
    ctl->mode = 3;
    node->SetNodeTM(At(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(owner->Count(REFMSG_AFCCONTROL_OBJECT_CHANGED), 1);

    ctl->mode = 4;
    // When the node deletes itself, the controller drops its pointer. Mode 4 then reads 0, just as
    // when no node was picked.
    node->DeleteMe(); // the node goes: the controller forgets it
    EXPECT_EQ(ctl->object, nullptr);
    EXPECT_EQ(Value(0.5f, kZero, 50.0f), 0.0f);
}

TEST_F(AFCControlTest, CopyAndPasteCarryModeBoundsExpressionAndNode) {
    INode* node = new INode("Target");
    ctl->mode = 4;
    ctl->velMin = 1.0f;
    ctl->velMax = 2.0f;
    ctl->emMin = 3.0f;
    ctl->emMax = 4.0f;
    ctl->objMin = 5.0f;
    ctl->objMax = 6.0f;
    ctl->enabled = 1;
    ASSERT_EQ(ctl->expr.load("Page + 1"), 0);
    ctl->PickObject(node);

    EXPECT_EQ(AFCControl::GetClipboard(), nullptr);
    // Copy places a new controller on the static clipboard. It carries the settings and a
    // reference to the node, but its enabled flag starts at 0.
    ctl->Copy();
    AFCControl* clip = AFCControl::GetClipboard();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->enabled, 0);
    EXPECT_EQ(clip->object, node); // the clipboard copy references the node too

    AFCControl* other = new AFCControl();
    Watcher otherOwner(other);
    // Paste takes mode, the six bounds, the text and the node from the clipboard and tells the
    // owner it changed.
    other->Paste();
    EXPECT_EQ(other->mode, 4);
    EXPECT_EQ(other->velMin, 1.0f);
    EXPECT_EQ(other->velMax, 2.0f);
    EXPECT_EQ(other->emMin, 3.0f);
    EXPECT_EQ(other->emMax, 4.0f);
    EXPECT_EQ(other->objMin, 5.0f);
    EXPECT_EQ(other->objMax, 6.0f);
    EXPECT_STREQ(other->expr.getExprStr(), "Page + 1");
    EXPECT_EQ(other->object, node);
    EXPECT_EQ(other->objectPicked, 1);
    EXPECT_EQ(other->enabled, 0); // the owner's flag is not copied
    EXPECT_GE(otherOwner.Count(REFMSG_CHANGE), 1);
    other->mode = 5;
    // Page + 1 at age 0.5 gives 1.5, which shows the pasted text is compiled and not only stored.
    EXPECT_FLOAT_EQ(other->GetValue(0, 0.5f, nullptr, 0, kZero, 0.0f, kZero), 1.5f);

    // A copy without a node removes the node of the one pasted into.
    ctl->RemoveObject();
    // Loading empty text here sets up a copy that has neither a node nor text.
    ctl->expr.load("");
    ctl->Copy();
    other->Paste();
    EXPECT_EQ(other->object, nullptr);
    EXPECT_EQ(other->objectPicked, 0);
    EXPECT_STREQ(other->expr.getExprStr(), "Page + 1"); // an empty text is not pasted
}

TEST_F(AFCControlTest, ClipboardCopiesItselfAndForgetsADeletedController) {
    ctl->mode = 2;
    ctl->Copy();
    AFCControl* clip = AFCControl::GetClipboard();
    // Copy must cope with its source being the current clipboard controller. Afterwards the
    // clipboard still holds a controller with mode 2.
    clip->Copy(); // the clipboard's own controller copied onto the clipboard
    ASSERT_NE(AFCControl::GetClipboard(), nullptr);
    EXPECT_EQ(AFCControl::GetClipboard()->mode, 2);
    // Deleting the clipboard's controller clears the static pointer, so GetClipboard does not
    // return a deleted object.
    AFCControl::GetClipboard()->DeleteThis();
    EXPECT_EQ(AFCControl::GetClipboard(), nullptr);
}

TEST_F(AFCControlTest, DeletingAControllerEndsItsPickMode) {
    AFCControl* picking = new AFCControl();
    GetCOREInterface()->SetPickMode(picking);
    // A controller that is deleted while it is the pick mode takes that pick mode down with it.
    picking->DeleteThis();
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
}

TEST_F(AFCControlTest, ReferenceZeroKeepsOnlyANode) {
    AFCControl other;
    // SetReference keeps only a node, and only at index 0. A non-node at index 0 and any target at
    // index 1 both leave object unset.
    ctl->SetReference(0, &other);
    EXPECT_EQ(ctl->object, nullptr);
    INode node;
    ctl->SetReference(1, &node);
    EXPECT_EQ(ctl->object, nullptr);
    ctl->SetReference(0, &node);
    EXPECT_EQ(ctl->GetReference(0), &node);
    EXPECT_EQ(ctl->GetReference(1), nullptr);
    // Clearing the reference means the controller no longer points at the stack node when it goes
    // out of scope.
    ctl->SetReference(0, nullptr);
}

TEST_F(AFCControlTest, PasteWithAnEmptyClipboardChangesNothing) {
    ctl->mode = 3;
    ctl->emMax = 7.0f;
    // With an empty clipboard, Paste returns without touching any setting.
    ctl->Paste();
    EXPECT_EQ(ctl->mode, 3);
    EXPECT_EQ(ctl->emMax, 7.0f);
}

TEST_F(AFCControlTest, CopyConstructorTakesSettingsButNotTheOwnersFlag) {
    INode* node = new INode("Target");
    ctl->PickObject(node);
    ctl->mode = 2;
    ctl->velMax = 9.0f;
    ctl->pressed = 1;
    ctl->enabled = 1;
    ctl->expr.load("Pvel");
    // The copy constructor copies the pressed state but not the enabled flag, and takes its own
    // reference on the node.
    AFCControl* copy = new AFCControl(ctl);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->velMax, 9.0f);
    EXPECT_EQ(copy->pressed, 1);
    EXPECT_EQ(copy->enabled, 0);
    EXPECT_EQ(copy->object, node);
    EXPECT_EQ(copy->NumRefs(), 1);
    EXPECT_STREQ(copy->expr.getExprStr(), "Pvel");
    copy->DeleteThis();
    // Deleting the copy releases only its own reference, so the node keeps the one held by the
    // original.
    EXPECT_EQ(node->NumDependents(), 1);
}

// --- Strip binding ---------------------------------------------------------------

HWND MakeWindow(const char* cls, HWND parent) {
    // The window is a child when a parent is given and a top-level window otherwise. It is 20 by
    // 20 at the origin, and its class must already be registered.
    return CreateWindowExA(0, cls, "", parent ? WS_CHILD : 0, 0, 0, 20, 20, parent, nullptr, nullptr,
                           nullptr);
}

TEST_F(AFCControlTest, SetEnabledTellsTheStripAndClosesDialogsWhenOff) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AFCControlTestStrip";
    // Each test registers its own class name with the default window procedure, so these windows
    // only carry state and never draw.
    RegisterClassA(&wc);

    ctl->SetEnabled(1); // no strip bound: only the flag
    EXPECT_EQ(ctl->enabled, 1);

    HWND panel = MakeWindow("AFCControlTestStrip", nullptr);
    HWND strip = MakeWindow("AFCControlTestStrip", panel);
    // Binding attaches the controller to the strip window; the two dialog handles are then set by
    // hand under it.
    ctl->SetPaintUI(strip);
    ctl->DialogsView().velocityDialog = MakeWindow("AFCControlTestStrip", strip);
    ctl->DialogsView().expressionDialog = MakeWindow("AFCControlTestStrip", strip);
    HWND velocity = ctl->DialogsView().velocityDialog;

    // The strip's own procedure hears the enable message and takes the frame
    // that matches (normal 0, disabled 2).
    ctl->StripView().currentFrame = 7;
    ctl->SetEnabled(1);
    EXPECT_EQ(ctl->StripView().currentFrame, 0);
    EXPECT_TRUE(IsWindow(velocity)); // on: dialogs stay
    // Turning the controller off destroys both dialogs and nulls their handles; turning it on
    // leaves them open.
    ctl->SetEnabled(0);
    EXPECT_EQ(ctl->StripView().currentFrame, 2);
    EXPECT_EQ(ctl->enabled, 0);
    EXPECT_FALSE(IsWindow(velocity));
    EXPECT_EQ(ctl->DialogsView().velocityDialog, nullptr);
    EXPECT_EQ(ctl->DialogsView().expressionDialog, nullptr);
    // The strip is released and all test windows destroyed, so no handle outlives the test.
    ctl->ReleasePaintUI();
    nimbrel::platform::DestroyAllWindows();
}

// The model's own operations make no view; a bound strip stays the
// controller's after unbinding, and a paste starts its frames again.
TEST_F(AFCControlTest, ViewsAreMadeOnlyByBindingAndOpening) {
    // Every model operation is run first with nothing bound, to show that none of them creates a
    // strip, dialogs or a window.
    INode* node = new INode("Target");
    ctl->SetEnabled(1);
    ctl->PickObject(node);
    ctl->RemoveObject();
    ctl->Copy();
    ctl->Paste();
    ctl->PasteFrom(AFCControl::GetClipboard());
    ctl->SetEnabled(0);
    ctl->Redraw();
    ctl->CloseDialogs();
    ctl->UpdateObjectName();
    ctl->UnbindStrip();
    ctl->ReleasePaintUI();
    EXPECT_EQ(ctl->Strip(), nullptr);
    EXPECT_EQ(ctl->Dialogs(), nullptr);
    EXPECT_EQ(ctl->StripWindow(), nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AFCControlViewsStrip";
    RegisterClassA(&wc);
    HWND strip = MakeWindow("AFCControlViewsStrip", nullptr);
    ctl->SetPaintUI(strip);
    ControllerStripView* view = ctl->Strip();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ctl->StripWindow(), strip);
    // While bound, the strip window's user data holds the controller pointer. Unbinding sets it
    // back to 0 but keeps the view object.
    EXPECT_EQ(GetWindowLongPtrA(strip, GWLP_USERDATA), LONG_PTR(ctl));
    ctl->UnbindStrip();
    EXPECT_EQ(ctl->Strip(), view);
    EXPECT_EQ(ctl->StripWindow(), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(strip, GWLP_USERDATA), 0);

    // A paste puts the bound view back at frame 0. The copy used for it has no views of its own.
    view->currentFrame = 2;
    AFCControl* copy = new AFCControl(ctl);
    EXPECT_EQ(copy->Strip(), nullptr) << "a copy has no views";
    ctl->PasteFrom(copy);
    EXPECT_EQ(view->currentFrame, 0);
    copy->DeleteThis();
    ctl->ReleasePaintUI();
    nimbrel::platform::DestroyAllWindows();
}

// --- Chunks -------------------------------------------------------------------

// Records chunks as id -> bytes (one level, as the controller writes them).
class ChunkRecorder : public ISave {
public:
    // Only ids are recorded on begin; each Write appends to the most recently begun id. Nested
    // chunks or a repeated id would therefore merge into one entry.
    void BeginChunk(USHORT id) override { order.push_back(id); }
    void EndChunk() override {}
    IOResult Write(const void* buf, ULONG n, ULONG* written) override {
        auto* b = static_cast<const std::uint8_t*>(buf);
        data[order.back()].insert(data[order.back()].end(), b, b + n);
        *written = n;
        return IO_OK;
    }
    // The terminating zero is written too, which is why the saved text chunk ends in 0.
    IOResult WriteCString(const char* s) override {
        ULONG n = 0;
        return Write(s, ULONG(std::strlen(s) + 1), &n);
    }
    std::vector<USHORT> order;
    std::map<USHORT, std::vector<std::uint8_t>> data;
};

// Plays back a list of chunks.
class ChunkPlayer : public ILoad {
public:
    struct Chunk {
        USHORT id;
        std::vector<std::uint8_t> bytes;
    };
    explicit ChunkPlayer(std::vector<Chunk> c) : chunks(std::move(c)) {}
    IOResult OpenChunk() override {
        // IO_END past the last chunk is what ends a Load loop.
        if (next >= chunks.size()) return IO_END;
        current = next++;
        offset = 0;
        return IO_OK;
    }
    USHORT CurChunkID() override { return chunks[current].id; }
    ULONG CurChunkLength() override { return ULONG(chunks[current].bytes.size()); }
    IOResult CloseChunk() override { return IO_OK; }
    // A short chunk still copies what is left but returns IO_ERROR, which lets the tests check
    // that Load stops on a truncated value.
    IOResult Read(void* buf, ULONG n, ULONG* nread) override {
        const auto& b = chunks[current].bytes;
        const size_t left = b.size() - offset;
        const size_t take = std::min<size_t>(n, left);
        std::memcpy(buf, b.data() + offset, take);
        offset += take;
        *nread = ULONG(take);
        return take == n ? IO_OK : IO_ERROR;
    }
    // The text is copied into a buffer the player owns, which stays valid until the next call. A
    // chunk with no terminating zero is refused.
    IOResult ReadCStringChunk(char** buf) override {
        text.assign(chunks[current].bytes.begin(), chunks[current].bytes.end());
        if (std::find(text.begin(), text.end(), '\0') == text.end()) return IO_ERROR;
        *buf = text.data();
        return IO_OK;
    }
    void RegisterPostLoadCallback(PostLoadCallback*) override {}

private:
    std::vector<Chunk> chunks;
    size_t next = 0, current = 0, offset = 0;
    std::vector<char> text;
};

// Values are laid out in native byte order, the same bytes that Write receives when the controller
// writes them.
template <typename T> std::vector<std::uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<std::uint8_t> out;
    for (T v : values) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    return out;
}

TEST_F(AFCControlTest, SaveWritesTheSevenChunksInOrder) {
    ctl->enabled = 1;
    ctl->mode = 3;
    ctl->velMin = 1.5f;
    ctl->velMax = 2.5f;
    ctl->emMax = 50.0f;
    ctl->objMin = -1.0f;
    ASSERT_EQ(ctl->expr.load("Page"), 0);
    ChunkRecorder rec;
    EXPECT_EQ(ctl->Save(&rec), IO_OK);
    // The order is enabled, mode, then the velocity, emitter and object pairs, then the picked
    // flag and finally the text. Bounds left unchanged are saved at their defaults, 0 and 100.
    EXPECT_EQ(rec.order, (std::vector<USHORT>{0x220, 0x100, 0x110, 0x120, 0x130, 0x140, 0x210}));
    EXPECT_EQ(rec.data[0x220], Bytes<int>({1}));
    EXPECT_EQ(rec.data[0x100], Bytes<int>({3}));
    EXPECT_EQ(rec.data[0x110], Bytes<float>({1.5f, 2.5f}));
    EXPECT_EQ(rec.data[0x120], Bytes<float>({0.0f, 50.0f}));
    EXPECT_EQ(rec.data[0x130], Bytes<float>({-1.0f, 100.0f}));
    EXPECT_EQ(rec.data[0x140], Bytes<int>({0}));
    EXPECT_EQ(rec.data[0x210], (std::vector<std::uint8_t>{'P', 'a', 'g', 'e', 0}));
}

TEST_F(AFCControlTest, LoadReadsKnownChunksSkipsOthersAndStopsAtAShortOne) {
    // The unknown 0x999 chunk is skipped. The 0x100 mode value of 7 is stored as is, and the value
    // code then treats it as age.
    ChunkPlayer good({{0x100, Bytes<int>({7})}, // a mode from a damaged file is kept as it is
                      {0x999, Bytes<int>({1, 2, 3})},
                      {0x120, Bytes<float>({2.0f, 4.0f})},
                      {0x220, Bytes<int>({1})},
                      {0x210, {'P', 'a', 'g', 'e', '*', '3', 0}}});
    EXPECT_EQ(ctl->Load(&good), IO_OK);
    EXPECT_EQ(ctl->mode, 7);
    EXPECT_EQ(ctl->emMin, 2.0f);
    EXPECT_EQ(ctl->emMax, 4.0f);
    EXPECT_EQ(ctl->enabled, 1);
    EXPECT_STREQ(ctl->expr.getExprStr(), "Page*3");
    EXPECT_FLOAT_EQ(Value(0.5f), 0.5f); // mode 7 reads as the age
    ctl->mode = 5;
    // Page*3 at age 0.5 gives 1.5, so the loaded text was compiled against the declared variables.
    EXPECT_FLOAT_EQ(Value(0.5f), 1.5f); // the loaded text binds the declared variables

    // The velocity pair holds a single float. Its first value lands, Load returns IO_ERROR at
    // once, and the later mode chunk is never read.
    ChunkPlayer shortPair({{0x110, Bytes<float>({3.0f})}, {0x100, Bytes<int>({2})}});
    EXPECT_EQ(ctl->Load(&shortPair), IO_ERROR);
    EXPECT_EQ(ctl->velMin, 3.0f); // read before the failure
    EXPECT_EQ(ctl->velMax, 20.0f);
    EXPECT_EQ(ctl->mode, 5); // not reached

    // Two bytes cannot fill an int, so the picked flag stays at 0.
    ChunkPlayer shortInt({{0x140, {1, 0}}});
    EXPECT_EQ(ctl->Load(&shortInt), IO_ERROR);
    EXPECT_EQ(ctl->objectPicked, 0); // no half-read value

    // Text without a terminating zero is refused, and the earlier text stays in place.
    ChunkPlayer noZero({{0x210, {'P', 'a'}}});
    EXPECT_EQ(ctl->Load(&noZero), IO_ERROR);
    EXPECT_STREQ(ctl->expr.getExprStr(), "Page*3");
}

// --- Scene round trip -----------------------------------------------------------

class AFCControlSceneTest : public ::testing::Test {
protected:
    // The library's classes are registered once for the whole suite, before any descriptor is
    // looked up.
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterNimbrelControls()); }
};

TEST_F(AFCControlSceneTest, DescriptorFiveCreatesADefaultController) {
    // Descriptor 5 of the library is expected to create an AFCControl with its defaults.
    ClassDesc* cd = LibClassDesc(5);
    ASSERT_NE(cd, nullptr);
    auto* created = static_cast<ReferenceTarget*>(cd->Create(FALSE));
    auto* ctl = dynamic_cast<AFCControl*>(created);
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->mode, 1);
    EXPECT_EQ(ctl->velMax, 20.0f);
    created->DeleteThis();
}

TEST_F(AFCControlSceneTest, RoundTripWithAndWithoutAPickedNode) {
    // The same settings are saved and loaded with and without a node. This checks that the
    // reference and the flag come back together, and that the node's name and transform are saved
    // with it.
    for (bool withNode : {true, false}) {
        SCOPED_TRACE(withNode ? "with node" : "without node");
        AFCControl* ctl = new AFCControl();
        ctl->mode = 4;
        ctl->enabled = 1;
        ctl->objMin = 2.0f;
        ctl->objMax = 12.0f;
        ASSERT_EQ(ctl->expr.load("PEdist*2"), 0);
        if (withNode) {
            INode* node = new INode("Target");
            node->SetNodeTM(At(0.0f, 7.0f, 0.0f));
            ctl->PickObject(node);
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(SaveScene({ctl}, bytes), IO_OK);
        ctl->DeleteThis(); // and the node with its last reference

        std::vector<ReferenceTarget*> roots;
        ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
        ASSERT_EQ(roots.size(), 1u);
        auto* back = dynamic_cast<AFCControl*>(roots[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->mode, 4);
        EXPECT_EQ(back->enabled, 1);
        EXPECT_EQ(back->objMin, 2.0f);
        EXPECT_EQ(back->objMax, 12.0f);
        EXPECT_STREQ(back->expr.getExprStr(), "PEdist*2");
        EXPECT_EQ(back->objectPicked, withNode ? 1 : 0);
        if (withNode) {
            ASSERT_NE(back->object, nullptr);
            EXPECT_STREQ(back->object->GetName(), "Target");
            EXPECT_EQ(back->NumRefs(), 1);
            EXPECT_EQ(back->object->NumDependents(), 1);
            EXPECT_FLOAT_EQ(back->object->GetNodeTM(0).GetTrans().y, 7.0f);
        } else {
            EXPECT_EQ(back->object, nullptr);
        }
        back->mode = 5;
        // PEdist*2 with a distance of 3 gives 6, so the text is compiled again after loading.
        EXPECT_FLOAT_EQ(back->GetValue(0, 0.0f, nullptr, 0, kZero, 3.0f, kZero), 6.0f);
        back->DeleteThis();
    }
}

TEST_F(AFCControlSceneTest, ANodeDeletedAfterPickingSavesAndLoadsWithoutIt) {
    AFCControl* ctl = new AFCControl();
    INode* node = new INode("Gone");
    ctl->PickObject(node);
    // The node is deleted after picking, so the controller is saved holding no reference. After
    // loading, mode 4 reads 0, as with no node.
    node->DeleteMe();
    ASSERT_EQ(ctl->object, nullptr);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({ctl}, bytes), IO_OK);
    ctl->DeleteThis();
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    auto* back = dynamic_cast<AFCControl*>(roots[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->object, nullptr);
    back->mode = 4;
    EXPECT_EQ(back->GetValue(0, 0.5f, nullptr, 0, kZero, 50.0f, kZero), 0.0f);
    back->DeleteThis();
}

} // namespace

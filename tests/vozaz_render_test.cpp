// The host's render interfaces as the ray accelerator and its clients use
// them: meshes and faces, materials, nodes as reference targets, the largest
// component rule and the render notices.
#include <gtest/gtest.h>
#include "host/Render.h"

namespace {

// Exercises the host render interfaces the ray accelerator relies on, one test per interface. Mesh
// faces keep their material id inside their flag word, and a copied mesh gets its own face array.
// Nodes act as reference targets, so a watcher that holds a reference hears each change in order.
// Animatables registered for render notices receive the begin and end notices until they
// unregister. The render context hands out its instances by index and carries each instance's
// flags and node id.
TEST(HostRender, MaxComponentTakesTheLargestMagnitudeAndTheLowerAxisOnTies) {
    struct Case {
        Point3 v;
        int axis;
    } cases[] = {
        {Point3(1.0f, 1.0f, 1.0f), 0}, {Point3(1.0f, 2.0f, 2.0f), 1},   {Point3(-3.0f, 2.0f, 3.0f), 0},
        {Point3(0.0f, 0.0f, 0.0f), 0}, {Point3(1.0f, -2.0f, -2.5f), 2}, {Point3(0.5f, -4.0f, 1.0f), 1},
    };
    // Ties keep the lower axis: in (-3, 2, 3) x and z both have magnitude 3, so the answer is 0,
    // and the zero vector also gives 0.
    for (const Case& c : cases) EXPECT_EQ(MaxComponent(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST(HostRender, MeshFacesCarryTheMaterialIdInTheUpperFlags) {
    Mesh m;
    m.setNumVerts(3);
    m.setNumFaces(1);
    m.faces[0].setVerts(2, 0, 1);
    m.faces[0].flags = 0x0000ABCDu;
    // The id lands from bit 16 upward while the lower bits stay as they were: 0x0000ABCD with id 7
    // becomes 0x0007ABCD.
    m.faces[0].setMatID(7);
    EXPECT_EQ(m.faces[0].getMatID(), 7);
    EXPECT_EQ(m.faces[0].flags, 0x0007ABCDu);
    // The copy owns a separate face array, so changing its material id leaves the original's id at
    // 7.
    Mesh copy = m;
    copy.faces[0].setMatID(9);
    EXPECT_EQ(m.faces[0].getMatID(), 7);
    EXPECT_EQ(copy.getNumFaces(), 1);
    EXPECT_NE(copy.faces, m.faces);
}

TEST(HostRender, MaterialRequirementsBySubMaterial) {
    Mtl parent(0), twoSided(MTLREQ_2SIDE);
    EXPECT_EQ(parent.NumSubMtls(), 0);
    // With no sub-materials, or an index past the count as at 9 below, the parent's own flags are
    // returned.
    EXPECT_EQ(parent.Requirements(5), 0u);
    parent.SetNumSubMtls(2);
    parent.SetSubMtl(1, &twoSided);
    EXPECT_EQ(parent.Requirements(1), MTLREQ_2SIDE);
    EXPECT_EQ(parent.Requirements(0), 0u); // empty slot: the parent's own flags
    EXPECT_EQ(parent.Requirements(9), 0u);
}

// Holds one node as reference 0 and records the notices it hears.
class NodeWatcher : public ReferenceMaker {
public:
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return node; }
    // A target that is not a node is stored as null because of the dynamic cast.
    void SetReference(int, RefTargetHandle t) override { node = dynamic_cast<INode*>(t); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) override {
        messages.push_back(message);
        return REF_SUCCEED;
    }
    // Drops the reference to the node before the watcher is destroyed.
    ~NodeWatcher() override { DeleteAllRefsFromMe(); }
    INode* node = nullptr;
    std::vector<RefMessage> messages;
};

TEST(HostRender, NodeIsAReferenceTargetWithItsTransform) {
    auto* node = new INode("Emitter");
    NodeWatcher watcher;
    ASSERT_EQ(watcher.MakeRefByID(FOREVER, 0, node), REF_SUCCEED);
    EXPECT_EQ(node->SuperClassID(), BASENODE_CLASS_ID);
    EXPECT_STREQ(node->GetName(), "Emitter");
    node->SetName("Collider");
    EXPECT_STREQ(node->GetName(), "Collider");
    Matrix3 tm(Point3(0.0f, 1.0f, 0.0f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f),
               Point3(4.0f, 5.0f, 6.0f));
    node->SetNodeTM(tm);
    Interval valid(0, 4800);
    Matrix3 got = node->GetNodeTM(160, &valid);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(got[r], tm[r]);
    EXPECT_EQ(valid.Start(), 0);
    EXPECT_EQ(valid.End(), 4800);
    // Renaming sends the name-change notice and setting the transform sends the change notice, in
    // that order.
    EXPECT_EQ(watcher.messages, (std::vector<RefMessage>{REFMSG_NODE_NAMECHANGE, REFMSG_CHANGE}));
    // Render properties default to on and are plain settable values.
    EXPECT_EQ(node->Renderable(), 1);
    EXPECT_EQ(node->GetPrimaryVisibility(), 1);
    node->SetRenderable(0);
    node->SetPrimaryVisibility(0);
    EXPECT_EQ(node->Renderable(), 0);
    EXPECT_EQ(node->GetPrimaryVisibility(), 0);
    Mtl mtl;
    node->SetMtl(&mtl);
    EXPECT_EQ(node->GetMtl(), &mtl);
}

class RenderListener : public ReferenceTarget {
public:
    int RenderBegin(TimeValue t, ULONG) override {
        events.push_back(t);
        return 0;
    }
    int RenderEnd(TimeValue t) override {
        // End notices are stored negated, so one list records both the kind and the order of
        // events.
        events.push_back(-t);
        return 0;
    }
    // Empty because the listeners live on the stack.
    void DeleteThis() override {}
    std::vector<TimeValue> events;
};

TEST(HostRender, RenderNoticesReachRegisteredAnimatables) {
    RenderListener a, b;
    RegisterRenderNotify(&a);
    RegisterRenderNotify(&a); // once only
    RegisterRenderNotify(&b);
    NotifyRenderBegin(160);
    UnRegisterRenderNotify(&b);
    NotifyRenderEnd(160);
    UnRegisterRenderNotify(&a);
    NotifyRenderBegin(320);
    // b is unregistered before the end notice, and neither listener hears the begin notice at 320.
    EXPECT_EQ(a.events, (std::vector<TimeValue>{160, -160}));
    EXPECT_EQ(b.events, (std::vector<TimeValue>{160}));
}

TEST(HostRender, ContextListsInstancesByIndex) {
    RenderGlobalContext rgc;
    Mesh m;
    INode node;
    RenderInstance* a = rgc.AddInstance(&m, &node, Matrix3(), INST_INSIDE_OUT);
    RenderInstance* b = rgc.AddInstance(&m, &node, Matrix3(), 0, 42);
    EXPECT_EQ(rgc.NumRenderInstances(), 2);
    EXPECT_EQ(rgc.GetRenderInstance(0), a);
    EXPECT_EQ(rgc.GetRenderInstance(1), b);
    // Indices out of range return null.
    EXPECT_EQ(rgc.GetRenderInstance(2), nullptr);
    EXPECT_EQ(rgc.GetRenderInstance(-1), nullptr);
    // The node id is 0 when none is passed.
    EXPECT_EQ(a->nodeID, 0);
    EXPECT_EQ(b->nodeID, 42);
    EXPECT_EQ(a->flags & INST_INSIDE_OUT, INST_INSIDE_OUT);
    EXPECT_EQ(a->GetINode(), &node);
    ShadeContext sc(&rgc);
    EXPECT_EQ(sc.globContext, &rgc);
}

} // namespace

#pragma once
// Host scene node: a named reference target with an object-to-world
// transform, a material and the render properties that renderers and the ray
// accelerator read.
//
// The transform is either one constant matrix (SetNodeTM) or a list of keys
// (SetNodeTMKey): constant before the first and after the last key, linear
// between keys, element by element (exact for translation; a stand-in, not a
// rotation interpolator). GetNodeTM narrows the caller's interval to the
// stretch around t over which the transform is constant (the instant t
// between two different keys).
//
// Every change of the transform notifies dependents with REFMSG_CHANGE, a new
// name with REFMSG_NODE_NAMECHANGE. Nodes travel in scene files as reference
// targets of the host's own class (INODE_CLASS_ID, always registered).
#include <string>
#include <vector>
#include "host/Matrix3.h"
#include "host/Reference.h"

class Mtl;

constexpr Class_ID INODE_CLASS_ID(0x00000001, 0x00000000);

class INode : public ReferenceTarget {
public:
    INode() = default;
    explicit INode(std::string nodeName) : name(std::move(nodeName)) {}
    ~INode() override;

    const char* GetName() const { return name.c_str(); }
    void SetName(const char* n);

    // Object-to-world transform at t; `valid` (when given) is intersected with
    // the transform's validity around t.
    Matrix3 GetNodeTM(TimeValue t = 0, Interval* valid = nullptr);
    // One transform for all time (drops any keys).
    void SetNodeTM(const Matrix3& tm);
    // Adds or replaces the key at t; the transform becomes animated.
    void SetNodeTMKey(TimeValue t, const Matrix3& tm);
    int NumTMKeys() const { return int(keys.size()); }
    BOOL IsTMAnimated() const { return !keys.empty(); }

    // Whether the node takes part in renders at all.
    int Renderable() const { return renderable; }
    void SetRenderable(int on) { renderable = on; }
    // Whether camera (primary) rays see the node.
    int GetPrimaryVisibility() const { return primaryVisibility; }
    void SetPrimaryVisibility(int on) { primaryVisibility = on; }

    // The node's material; not a reference (the caller keeps it alive).
    Mtl* GetMtl() const { return material; }
    void SetMtl(Mtl* m) { material = m; }

    // Host protocol.
    void GetClassName(CStr& s) override { s = "Node"; }
    Class_ID ClassID() override { return INODE_CLASS_ID; }
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

private:
    struct TMKey {
        TimeValue t;
        Matrix3 tm;
    };
    std::string name;
    Matrix3 nodeTM;
    std::vector<TMKey> keys; // sorted by time; empty: nodeTM for all time
    int renderable = 1;
    int primaryVisibility = 1;
    Mtl* material = nullptr;
};

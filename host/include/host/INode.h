#pragma once
// Host scene node: a name, a transform, a material and the render properties
// that renderers and the ray accelerator read. Nodes are reference targets,
// so that plug-ins can hold them (a picked node) and hear of their changes.
#include <string>
#include "host/Matrix3.h"
#include "host/Reference.h"
#include "host/Types.h"

class Mtl;

class INode : public ReferenceTarget {
public:
    INode() = default;
    explicit INode(std::string nodeName) : name(std::move(nodeName)) {}

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    void GetClassName(CStr& s) override { s = "Node"; }

    const char* GetName() const { return name.c_str(); }
    // Renaming tells the node's dependents.
    void SetName(const char* n);

    // Object-to-world transform at t. The stand-in's transform is not
    // animated: it holds for all time, so `valid` is left as it is.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr) const {
        (void)t;
        (void)valid;
        return nodeTM;
    }
    // Changing the transform tells the node's dependents.
    void SetNodeTM(const Matrix3& tm);

    // Capture property: whether the node takes part in renders at all.
    int Renderable() const { return renderable; }
    void SetRenderable(int on) { renderable = on; }
    // Hit property: whether camera (primary) rays see the node.
    int GetPrimaryVisibility() const { return primaryVisibility; }
    void SetPrimaryVisibility(int on) { primaryVisibility = on; }

    // The material is not a reference of the stand-in's node; it is not owned.
    Mtl* GetMtl() const { return material; }
    void SetMtl(Mtl* m) { material = m; }

private:
    std::string name;
    Matrix3 nodeTM;
    int renderable = 1;
    int primaryVisibility = 1;
    Mtl* material = nullptr;
};

#pragma once
// Host scene node: a name, a transform, a material and the render properties
// that renderers and the ray accelerator read.
#include <string>
#include "host/Matrix3.h"

class Mtl;

class INode {
public:
    INode() = default;
    explicit INode(std::string nodeName) : name(std::move(nodeName)) {}
    virtual ~INode() = default;

    const char* GetName() const { return name.c_str(); }
    void SetName(const char* n) { name = n ? n : ""; }

    // Object-to-world transform of the node (not animated in the stand-in).
    Matrix3 GetNodeTM() const { return nodeTM; }
    void SetNodeTM(const Matrix3& tm) { nodeTM = tm; }

    // Whether the node takes part in renders at all.
    int Renderable() const { return renderable; }
    void SetRenderable(int on) { renderable = on; }
    // Whether camera (primary) rays see the node.
    int GetPrimaryVisibility() const { return primaryVisibility; }
    void SetPrimaryVisibility(int on) { primaryVisibility = on; }

    Mtl* GetMtl() const { return material; }
    void SetMtl(Mtl* m) { material = m; }

private:
    std::string name;
    Matrix3 nodeTM;
    int renderable = 1;
    int primaryVisibility = 1;
    Mtl* material = nullptr;
};

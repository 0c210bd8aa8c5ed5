#pragma once
// Host render interfaces: what a renderer hands to plug-ins while it renders.
// A RenderGlobalContext lists the render instances of the frame; each instance
// is one node's mesh with its object-to-world transform. Shading code receives
// a ShadeContext that points back to the global context.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include "host/INode.h"
#include "host/Matrix3.h"
#include "host/Mesh.h"
#include "host/Mtl.h"
#include "host/Point3.h"
#include "host/Reference.h"
#include "host/Types.h"

// Instance flag: the transform mirrors the mesh, so its faces are inside out.
constexpr uint32_t INST_INSIDE_OUT = 0x10;

class RenderInstance {
public:
    Mesh* mesh = nullptr;
    int nodeID = -1;
    Matrix3 objToWorld;
    uint32_t flags = 0;

    INode* GetINode() const { return node; }
    void SetINode(INode* n) { node = n; }

private:
    INode* node = nullptr;
};

class RenderGlobalContext {
public:
    RenderGlobalContext() = default;
    RenderGlobalContext(const RenderGlobalContext&) = delete;
    RenderGlobalContext& operator=(const RenderGlobalContext&) = delete;
    virtual ~RenderGlobalContext() = default;

    virtual int NumRenderInstances() { return int(instances.size()); }
    virtual RenderInstance* GetRenderInstance(int i) {
        return i >= 0 && size_t(i) < instances.size() ? instances[size_t(i)].get() : nullptr;
    }
    // Adds an instance (mesh and node are not owned); it keeps its address
    // for the life of the context. A negative node id takes the instance index.
    RenderInstance* AddInstance(Mesh* mesh, INode* node, const Matrix3& objToWorld, uint32_t flags = 0,
                                int nodeID = -1) {
        auto inst = std::make_unique<RenderInstance>();
        inst->mesh = mesh;
        inst->SetINode(node);
        inst->objToWorld = objToWorld;
        inst->flags = flags;
        inst->nodeID = nodeID < 0 ? int(instances.size()) : nodeID;
        instances.push_back(std::move(inst));
        return instances.back().get();
    }
    void ClearInstances() { instances.clear(); }

private:
    std::vector<std::unique_ptr<RenderInstance>> instances;
};

class ShadeContext {
public:
    ShadeContext() = default;
    explicit ShadeContext(RenderGlobalContext* rgc) : globContext(rgc) {}
    virtual ~ShadeContext() = default;
    RenderGlobalContext* globContext = nullptr;
};

class Ray {
public:
    Point3 p;
    Point3 dir;
};

// Index of the component of largest magnitude; ties go to the lower index.
inline int MaxComponent(const Point3& v) {
    float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay) return ax >= az ? 0 : 2;
    return ay >= az ? 1 : 2;
}

// Render notices. A renderer announces the start and the end of each render;
// every registered animatable then hears RenderBegin / RenderEnd (in the
// order of registration). Registering twice has no further effect.
void RegisterRenderNotify(Animatable* a);
void UnRegisterRenderNotify(Animatable* a);
void NotifyRenderBegin(TimeValue t, ULONG flags = 0);
void NotifyRenderEnd(TimeValue t);

#pragma once
// What the workbench (playing the host) asks of the demo client plug-in
// (libNimbrelDemoClient.so). The plug-in links the module like any client of
// the family; the workbench never links either of them. It creates the
// plug-in's emitter through the plug-in's class descriptor and reaches it
// only through this virtual interface, so no symbol of the plug-in or the
// module is needed at link time.
#include <vector>
#include "host/Point3.h"
#include "host/Render.h"
#include "host/Types.h"

class INode;
class ReferenceTarget;

// Class id of the demo emitter (registered by the plug-in's entry points).
constexpr Class_ID DEMO_EMITTER_CLASS_ID(0x6E1B0D71, 0x2A5C43E9);

// One live particle as the compositor draws it.
struct ParticleSprite {
    Point3 position; // world
    float radius;    // world units
    Color color;
    float opacity; // 0..1
};

// The nearest surface along a ray.
struct SurfaceHit {
    float t = 0.0f;  // distance along the (unit) ray direction
    Point3 normal;   // world, facing the ray's origin
    int nodeID = -1; // render instance's node id
    int face = -1;
};

class IDemoEmitter {
public:
    virtual ~IDemoEmitter() = default;

    // Takes the controls the host made through the module's class descriptors
    // as references and gives them the demo's shapes and modes. False when
    // one of them is not of the expected class.
    virtual bool AdoptControls(ReferenceTarget* sizeCurve, ReferenceTarget* opacityCurve,
                               ReferenceTarget* gradient, ReferenceTarget* controller) = 0;
    // Whether the emitter holds all of its controls (false after loading a
    // scene that lacks one).
    virtual bool HasControls() = 0;

    // Where the emitter sits (its node's transform is set from it).
    virtual Point3 EmitterPosition() = 0;
    // Runs the particle system from its start to t (deterministic), then
    // evaluates size, colour and opacity of each live particle.
    virtual void Evaluate(TimeValue t, INode* emitterNode, std::vector<ParticleSprite>& out) = 0;

    // Shading queries through the module's ray accelerator (any thread).
    // Each render thread calls PrepareShading once before its first query of
    // a render: the first call of a render captures the meshes.
    virtual void PrepareShading(ShadeContext& sc) = 0;
    // Nearest surface along a unit-direction ray.
    virtual bool Trace(ShadeContext& sc, Ray& ray, SurfaceHit& hit) = 0;
    // Whether anything blocks the ray; the surface (nodeID, face) the ray
    // starts from is skipped.
    virtual bool Blocked(ShadeContext& sc, Ray& ray, int fromNode, int fromFace) = 0;

    // Presets (initialisation-file sections) and the gradient file.
    virtual bool WritePresets(const char* iniPath) = 0;
    virtual bool WriteGradientFile(const char* vrdPath) = 0;
};

#pragma once
// The demo client plug-in's particle emitter: a SimpleParticle of the host
// that holds two flow curves (size and opacity over age) and a colour
// gradient, read through a flow-curve controller in Emitter Distance mode, as
// references 0, 1 and 2. It births particles at a steady rate, moves them
// under gravity and a wind jittered by lattice noise and fBm, and keeps its
// `parts` tables at the time it was last evaluated.
#include <vector>
#include "host/Particles.h"
#include "../DemoClient.h"

class AFCCtl;
class GradCtl;

class DemoEmitter : public SimpleParticle, public IDemoEmitter {
public:
    enum { kSizeRef = 0, kOpacityRef = 1, kGradientRef = 2, kNumRefs = 3 };

    DemoEmitter();
    ~DemoEmitter() override;

    // IDemoEmitter.
    bool AdoptControls(ReferenceTarget* sizeCurve, ReferenceTarget* opacityCurve, ReferenceTarget* gradient,
                       ReferenceTarget* controller) override;
    bool HasControls() override { return size && opacity && gradient; }
    Point3 EmitterPosition() override { return position; }
    void Evaluate(TimeValue t, INode* emitterNode, std::vector<ParticleSprite>& out) override;
    void PrepareShading(ShadeContext& sc) override;
    bool Trace(ShadeContext& sc, Ray& ray, SurfaceHit& hit) override;
    bool Blocked(ShadeContext& sc, Ray& ray, int fromNode, int fromFace) override;
    bool WritePresets(const char* iniPath) override;
    bool WriteGradientFile(const char* vrdPath) override;

    // Host protocol.
    void GetClassName(CStr& s) override { s = "Demo Emitter"; }
    Class_ID ClassID() override { return DEMO_EMITTER_CLASS_ID; }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return kNumRefs; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    int NumSubs() override { return kNumRefs; }
    Animatable* SubAnim(int i) override { return GetReference(i); }
    CStr SubAnimName(int i) override;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // Settings (saved with the scene).
    struct Settings {
        int seed = 12345;
        int birthsPerFrame = 6;
        int lifeFrames = 44;
        int prerollFrames = 0; // the fountain runs this long before frame 0
        float radius = 0.08f;  // world radius at size 1
        Point3 wind{-0.0012f, 0.0f, 0.0007f};
        float turbulence = 0.006f;
    };
    Settings settings;
    // Left of the bunny and clear of it as the camera sees it.
    Point3 position{-1.3f, 0.0f, 0.55f};

private:
    // Brings the parts tables to frame `frame` (from the start of the run).
    void Simulate(int frame);
    void Birth(int slot, int born);

    AFCCtl* size = nullptr;
    AFCCtl* opacity = nullptr;
    GradCtl* gradient = nullptr;
    // Last frame the parts tables hold; kNotSimulated before the first run.
    static constexpr int kNotSimulated = -2147483647 - 1;
    int simulatedFrame = kNotSimulated;
    // Per slot: the born index of its particle (deterministic per-particle values).
    std::vector<int> bornIndex;
};

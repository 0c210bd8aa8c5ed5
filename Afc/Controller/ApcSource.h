#pragma once
// One read-only view of a set of particles at one time, over the four ways
// the host exposes particles: a SimpleParticle system, any other
// ParticleObject, the IParticleObjectExt interface, and a GizmoObject that
// stands for one stationary particle at its node.
//
// Build one per emitter and evaluation; the host objects and the node must
// outlive it (nothing is referenced or counted). Only the node's inverse
// transform at the construction time is kept; every query asks the host
// object again.
//
// Family particle systems (ParticleObject) are spoken to with negative
// indices: ParticleLife(t, -1) is the count; ParticlePosition(t, -2) and
// ParticlePosition(t, -1) switch ParticleLife between identifiers and life
// spans (see host/Particles.h).
#include "host/Matrix3.h"
#include "host/Types.h"
#include "NimbrelExport.h"

class INode;
class GizmoObject;
class SimpleParticle;
class ParticleObject;
class IParticleObjectExt;

class NIMBREL_EXPORT ApcSource {
public:
    // Which host interface is wrapped (`kind`).
    enum Kind { kSimple = 0, kParticleObject = 1, kGizmo = 2, kExtension = 3 };

    // Each asks `node` for its transform at t (narrowing `valid`) and keeps the
    // inverse. The two floats are accepted and not used.
    ApcSource(INode* node, GizmoObject* obj, float, float, int t, Interval& valid, int seed);
    ApcSource(INode* node, SimpleParticle* obj, float, float, int t, Interval& valid, int seed);
    ApcSource(INode* node, ParticleObject* obj, float, float, int t, Interval& valid, int seed);
    ApcSource(INode* node, IParticleObjectExt* obj, float, float, int t, Interval& valid, int seed);

    // Number of particles (dead SimpleParticle slots included).
    int Count(int t);
    // Age and life span in ticks.
    int Ages(int t, int i);
    int Life(int t, int i);
    // World position and velocity.
    Point3 Position(int t, int i);
    Point3 Velocity(int t, int i);
    // 1 when the particle is alive, else 0.
    int Alive(int t, int i);
    // A repeatable value per particle, one of k/512 for k = 0..255 (below 0.5):
    // the noise permutation of (seed + the particle's key).
    float RandomFromIndex(int t, int i);

    Matrix3 invNodeTM; // world to node space at the construction time
    INode* node = nullptr;
    int seed = 0;
    int kind = 0;
    SimpleParticle* simple = nullptr;
    ParticleObject* particles = nullptr;
    GizmoObject* gizmo = nullptr; // kept, never read
    IParticleObjectExt* particlesExt = nullptr;

private:
    void TakeNodeTransform(INode* n, int t, Interval& valid);
};

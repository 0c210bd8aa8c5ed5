// Particle source adapter: one view over the host's four particle interfaces.
#include "Controller/ApcSource.h"
#include "Noise/Noise.h"
#include "host/Assert.h"
#include "host/INode.h"
#include "host/Particles.h"

namespace {
// 1/512, not 1/256: the values stay below one half.
constexpr float kRandomScale = 0.001953125f;
// What the gizmo stands for: one particle that never dies.
constexpr int kGizmoLife = 99999;

// Maps a seed and a key to Perm's value times 1/512, so the same pair always gives the same
// number. For example, if Perm returns 255, the result is 255 × 0.001953125 = 0.498046875.
float RandomOfKey(int seed, int key) {
    // Plain 32-bit wrap-around; Perm reads only the low 8 bits.
    const int sum = int(unsigned(seed) + unsigned(key));
    return float(Perm(sum)) * kRandomScale;
}
} // namespace

// Shared by the four constructors. It keeps the node, narrows `valid` through GetNodeTM to the
// span over which the node's transform holds, and stores the inverse of that transform.
void ApcSource::TakeNodeTransform(INode* n, int t, Interval& valid) {
    node = n;
    // Without a node the particles are taken as already in node space.
    invNodeTM = n ? Inverse(n->GetNodeTM(t, &valid)) : Matrix3();
}

// The gizmo pointer is stored, but no query reads it. A gizmo source reports one particle, always
// alive, with age 0, life kGizmoLife, zero velocity, at the node's position.
ApcSource::ApcSource(INode* n, GizmoObject* obj, float, float, int t, Interval& valid, int s)
    : seed(s), kind(kGizmo), gizmo(obj) {
    TakeNodeTransform(n, t, valid);
}

ApcSource::ApcSource(INode* n, SimpleParticle* obj, float, float, int t, Interval& valid, int s)
    : seed(s), kind(kSimple), simple(obj) {
    TakeNodeTransform(n, t, valid);
}

ApcSource::ApcSource(INode* n, ParticleObject* obj, float, float, int t, Interval& valid, int s)
    : seed(s), kind(kParticleObject), particles(obj) {
    TakeNodeTransform(n, t, valid);
}

ApcSource::ApcSource(INode* n, IParticleObjectExt* obj, float, float, int t, Interval& valid, int s)
    : seed(s), kind(kExtension), particlesExt(obj) {
    TakeNodeTransform(n, t, valid);
}

// A null object answers as an empty source of its kind (and reports once per
// call to the assertion report), so a client's slip never dereferences null.
#define APC_REQUIRE(ptr, fallback)                                                                           \
    do {                                                                                                     \
        if (!(ptr)) {                                                                                        \
            DbgAssert(ptr);                                                                                  \
            return fallback;                                                                                 \
        }                                                                                                    \
    } while (0)

// Family particle systems report their count through ParticleLife with index -1. A gizmo counts 1
// without looking at its object, and an unknown kind counts 0.
int ApcSource::Count(int t) {
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, 0);
        return simple->parts.points.Count();
    case kParticleObject:
        APC_REQUIRE(particles, 0);
        return particles->ParticleLife(t, -1);
    case kGizmo:
        return 1;
    case kExtension:
        APC_REQUIRE(particlesExt, 0);
        return particlesExt->NumParticles();
    default:
        return 0;
    }
}

// Only a null object is guarded here. The index goes to the host unchecked, unlike Velocity and
// Alive, which check SimpleParticle's arrays.
int ApcSource::Ages(int t, int i) {
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, 0);
        return simple->ParticleAge(t, i);
    case kParticleObject:
        APC_REQUIRE(particles, 0);
        return particles->ParticleAge(t, i);
    case kExtension:
        APC_REQUIRE(particlesExt, 0);
        return particlesExt->GetParticleAgeByIndex(i);
    default: // gizmo and unknown kinds
        return 0;
    }
}

int ApcSource::Life(int t, int i) {
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, 0);
        return simple->ParticleLife(t, i);
    case kParticleObject:
        APC_REQUIRE(particles, 0);
        return particles->ParticleLife(t, i);
    case kGizmo:
        // With Ages giving 0 for a gizmo, its particle's age over life is 0/99999 = 0 at every
        // time.
        return kGizmoLife;
    case kExtension:
        APC_REQUIRE(particlesExt, 0);
        return particlesExt->GetParticleLifeSpanByIndex(i);
    default:
        return 0;
    }
}

Point3 ApcSource::Position(int t, int i) {
    const Point3 zero(0.0f, 0.0f, 0.0f);
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, zero);
        return simple->ParticlePosition(t, i);
    case kParticleObject:
        APC_REQUIRE(particles, zero);
        return particles->ParticlePosition(t, i);
    case kGizmo:
        // The node's position at construction time.
        return Inverse(invNodeTM).GetTrans();
    case kExtension: {
        APC_REQUIRE(particlesExt, zero);
        // The extension hands back a pointer; a null pointer is read as the origin.
        const Point3* p = particlesExt->GetParticlePositionByIndex(i);
        return p ? *p : zero;
    }
    default:
        return zero;
    }
}

Point3 ApcSource::Velocity(int t, int i) {
    const Point3 zero(0.0f, 0.0f, 0.0f);
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, zero);
        // Checked against vels, the array indexed next. An index outside it reports the assertion
        // and gives zero velocity.
        if (i < 0 || i >= simple->parts.vels.Count()) {
            DbgAssert(i >= 0 && i < simple->parts.vels.Count());
            return zero;
        }
        return simple->parts.vels[i];
    case kParticleObject:
        APC_REQUIRE(particles, zero);
        return particles->ParticleVelocity(t, i);
    case kExtension: {
        APC_REQUIRE(particlesExt, zero);
        const Point3* v = particlesExt->GetParticleSpeedByIndex(i);
        return v ? *v : zero;
    }
    default: // gizmo and unknown kinds
        return zero;
    }
}

// Only SimpleParticle marks dead particles, by a negative age. Every other known kind reports each
// index as alive without consulting its object, so a null object still answers 1.
int ApcSource::Alive(int, int i) {
    switch (kind) {
    case kSimple:
        APC_REQUIRE(simple, 0);
        if (i < 0 || i >= simple->parts.ages.Count()) {
            DbgAssert(i >= 0 && i < simple->parts.ages.Count());
            return 0;
        }
        return simple->parts.ages[i] >= 0 ? 1 : 0;
    case kParticleObject:
    case kGizmo:
    case kExtension:
        return 1;
    default:
        return 0;
    }
}

// The key is the particle's identifier where the system gives one: ParticleObject's identifier
// mode, or the extension's born index. Otherwise the key is the slot index i.
float ApcSource::RandomFromIndex(int t, int i) {
    switch (kind) {
    case kParticleObject: {
        // A null object falls back to the index as key, the same as the gizmo and unknown kinds.
        APC_REQUIRE(particles, RandomOfKey(seed, i));
        // The order is the protocol: switch to identifiers, ask, switch back.
        particles->ParticlePosition(t, -2);
        // While switched, ParticleLife answers with the particle's identifier rather than its life
        // span.
        const int key = particles->ParticleLife(t, i);
        // Switching back restores life spans for later Life and Count calls on the same system.
        particles->ParticlePosition(t, -1);
        return RandomOfKey(seed, key);
    }
    case kExtension:
        APC_REQUIRE(particlesExt, RandomOfKey(seed, i));
        // The born index is the key here, not the slot index i.
        return RandomOfKey(seed, particlesExt->GetParticleBornIndex(i));
    default:
        return RandomOfKey(seed, i);
    }
}

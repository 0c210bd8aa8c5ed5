#pragma once
// The host's particle interfaces, and concrete systems that tests and the
// workbench build.
//
//   ParticleObject      per-particle calls at a time: age, life, position,
//                       velocity, size. The base answers "no particle"
//                       (-1 ticks, zero vectors).
//   SimpleParticle      a ParticleObject that keeps its particles in the
//                       `parts` tables (`points`, `vels`, `ages`; an age
//                       below 0 marks a dead slot).
//   GizmoObject         a helper object; as a particle source it stands for
//                       one particle at its node.
//   IParticleObjectExt  by-index queries for the time of the last
//                       UpdateParticles, and the born index of a particle
//                       (stable while earlier particles die).
//   FamilyParticleSystem  a system of the Nimbrel family's kind: it answers
//                       both ParticleObject (with the negative-index
//                       protocol below) and IParticleObjectExt.
//
// Negative-index protocol of the family's systems (ParticleObject calls):
//   ParticleLife(t, -1)      the current particle count
//   ParticlePosition(t, -2)  switches ParticleLife(t, i >= 0) to answer the
//                            particle's identifier (its born index)
//   ParticlePosition(t, -1)  switches ParticleLife back to life spans
// Both switching calls return (0, 0, 0).
//
// Indices are not checked by the interfaces' callers; the concrete systems
// here report an index outside their particles to the assertion report and
// answer as for "no particle".
#include <vector>
#include "host/Reference.h"

class INode;

class ParticleObject : public ReferenceTarget {
public:
    virtual TimeValue ParticleAge(TimeValue, int) { return -1; }
    virtual TimeValue ParticleLife(TimeValue, int) { return -1; }
    virtual Point3 ParticlePosition(TimeValue, int) { return Point3(0.0f, 0.0f, 0.0f); }
    virtual Point3 ParticleVelocity(TimeValue, int) { return Point3(0.0f, 0.0f, 0.0f); }
    virtual float ParticleSize(TimeValue, int) { return 0.0f; }
    virtual int ParticleCenter(TimeValue, int) { return 0; }
};

// The particle tables of a SimpleParticle, one entry per particle slot.
class ParticleSys {
public:
    Tab<Point3> points;  // world positions
    Tab<Point3> vels;    // velocities, units per tick
    Tab<TimeValue> ages; // ticks since birth; below 0: the slot holds no live particle
    float size = 1.0f;

    int Count() const { return points.Count(); }
    // Sizes all three tables to n slots (new slots: origin, at rest, age -1).
    void SetCount(int n);
    // Frees the tables (Count() is 0 again).
    void FreeAll();
    BOOL Alive(int i) const { return i >= 0 && i < ages.Count() && ages[i] >= 0; }
};

class SimpleParticle : public ParticleObject {
public:
    ParticleSys parts;
    // Life span every particle of this system is given, in ticks.
    TimeValue life = 30 * 160;

    TimeValue ParticleAge(TimeValue t, int i) override;
    TimeValue ParticleLife(TimeValue t, int i) override;
    Point3 ParticlePosition(TimeValue t, int i) override;
    Point3 ParticleVelocity(TimeValue t, int i) override;
    float ParticleSize(TimeValue t, int i) override;

    void GetClassName(CStr& s) override { s = "SimpleParticle"; }
};

// A helper that marks a place in the scene (its node's transform).
class GizmoObject : public ReferenceTarget {
public:
    void GetClassName(CStr& s) override { s = "Gizmo"; }
};

class IParticleObjectExt {
public:
    virtual ~IParticleObjectExt() = default;
    // Brings the by-index answers to time t.
    virtual bool UpdateParticles(INode* node, TimeValue t) = 0;
    virtual int NumParticles() = 0;
    // Born index: the number of particles born before this one.
    virtual int GetParticleBornIndex(int i) = 0;
    virtual TimeValue GetParticleAgeByIndex(int i) = 0;
    virtual TimeValue GetParticleLifeSpanByIndex(int i) = 0;
    // Null when the system has no position (or speed) for i.
    virtual Point3* GetParticlePositionByIndex(int i) = 0;
    virtual Point3* GetParticleSpeedByIndex(int i) = 0;
};

// One particle of a FamilyParticleSystem.
struct FamilyParticle {
    Point3 position{0.0f, 0.0f, 0.0f};
    Point3 velocity{0.0f, 0.0f, 0.0f};
    TimeValue birth = 0; // time of birth
    TimeValue life = 0;  // life span in ticks
    int bornIndex = 0;   // identifier: the number of particles born before it
};

// A particle system of the family's kind. Particles are added in birth order
// and removed when they die (later particles move down one index, their born
// index stays). Positions move with the velocity: position(t) = position +
// velocity * (t - birth). The IParticleObjectExt answers hold for the time of
// the last UpdateParticles (0 until then).
class FamilyParticleSystem : public ParticleObject, public IParticleObjectExt {
public:
    // Appends a particle born at `birth`; returns its born index.
    int AddParticle(const Point3& position, const Point3& velocity, TimeValue birth, TimeValue life);
    // Removes particle i (by current index).
    void KillParticle(int i);
    // Removes every particle whose life has ended at t (age > life).
    void KillExpired(TimeValue t);
    void Clear();
    int Count() const { return int(particles.size()); }
    const FamilyParticle& Particle(int i) const { return particles[size_t(i)]; }
    // Whether ParticleLife currently answers identifiers (after ParticlePosition(t, -2)).
    bool AnswersIdentifiers() const { return answerIds; }

    // ParticleObject, with the negative-index protocol.
    TimeValue ParticleAge(TimeValue t, int i) override;
    TimeValue ParticleLife(TimeValue t, int i) override;
    Point3 ParticlePosition(TimeValue t, int i) override;
    Point3 ParticleVelocity(TimeValue t, int i) override;
    float ParticleSize(TimeValue t, int i) override;

    // IParticleObjectExt.
    bool UpdateParticles(INode* node, TimeValue t) override;
    int NumParticles() override { return Count(); }
    int GetParticleBornIndex(int i) override;
    TimeValue GetParticleAgeByIndex(int i) override;
    TimeValue GetParticleLifeSpanByIndex(int i) override;
    Point3* GetParticlePositionByIndex(int i) override;
    Point3* GetParticleSpeedByIndex(int i) override;

    void GetClassName(CStr& s) override { s = "FamilyParticleSystem"; }

private:
    bool Valid(int i) const;
    Point3 PositionAt(const FamilyParticle& p, TimeValue t) const;

    std::vector<FamilyParticle> particles;
    int nextBornIndex = 0;
    bool answerIds = false;
    // Answers of the by-index interface, refreshed by UpdateParticles.
    TimeValue updateTime = 0;
    std::vector<Point3> extPositions, extSpeeds;
};

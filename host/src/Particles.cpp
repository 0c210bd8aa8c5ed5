// Concrete particle systems of the host stand-in.
#include "host/Particles.h"
#include "host/Assert.h"

// --- ParticleSys / SimpleParticle ------------------------------------------

void ParticleSys::SetCount(int n) {
    // Only entries from the old count up to n are initialised, with zero position and velocity and
    // an age of -1; the three tables are resized to the same n.
    int old = points.Count();
    points.SetCount(n);
    vels.SetCount(n);
    ages.SetCount(n);
    for (int i = old; i < n; ++i) {
        points[i] = Point3(0.0f, 0.0f, 0.0f);
        vels[i] = Point3(0.0f, 0.0f, 0.0f);
        ages[i] = -1;
    }
}

// Empties each of the three tables and then shrinks them.
void ParticleSys::FreeAll() {
    points.ZeroCount();
    vels.ZeroCount();
    ages.ZeroCount();
    points.Shrink();
    vels.Shrink();
    ages.Shrink();
}

TimeValue SimpleParticle::ParticleAge(TimeValue, int i) {
    // Out-of-range indices are reported through DbgAssert, and the call still answers -1.
    if (i < 0 || i >= parts.ages.Count()) {
        DbgAssert(i >= 0 && i < parts.ages.Count());
        return -1;
    }
    return parts.ages[i];
}

TimeValue SimpleParticle::ParticleLife(TimeValue, int i) {
    // The bounds are checked against the particle count, but every particle answers the system's
    // one `life` value.
    if (i < 0 || i >= parts.Count()) {
        DbgAssert(i >= 0 && i < parts.Count());
        return -1;
    }
    return life;
}

Point3 SimpleParticle::ParticlePosition(TimeValue, int i) {
    if (i < 0 || i >= parts.points.Count()) {
        DbgAssert(i >= 0 && i < parts.points.Count());
        return Point3(0.0f, 0.0f, 0.0f);
    }
    return parts.points[i];
}

Point3 SimpleParticle::ParticleVelocity(TimeValue, int i) {
    if (i < 0 || i >= parts.vels.Count()) {
        DbgAssert(i >= 0 && i < parts.vels.Count());
        return Point3(0.0f, 0.0f, 0.0f);
    }
    return parts.vels[i];
}

// Every particle has the system's single size; time and index are ignored.
float SimpleParticle::ParticleSize(TimeValue, int) {
    return parts.size;
}

// --- FamilyParticleSystem ---------------------------------------------------

bool FamilyParticleSystem::Valid(int i) const {
    // Bounds check shared by every index-based accessor below: a bad index is reported through
    // DbgAssert and answered with false.
    if (i >= 0 && i < Count()) return true;
    DbgAssert(i >= 0 && i < Count());
    return false;
}

Point3 FamilyParticleSystem::PositionAt(const FamilyParticle& p, TimeValue t) const {
    // Straight-line motion from the birth point. Example: position (0,0,0) and velocity (1,0,0),
    // born at 10 and read at 30, give (20,0,0).
    return p.position + p.velocity * float(t - p.birth);
}

int FamilyParticleSystem::AddParticle(const Point3& position, const Point3& velocity, TimeValue birth,
                                      TimeValue life) {
    FamilyParticle p;
    p.position = position;
    p.velocity = velocity;
    p.birth = birth;
    p.life = life;
    // The born index keeps counting across kills and Clear, so it still identifies a particle
    // after earlier ones are erased and positions shift.
    p.bornIndex = nextBornIndex++;
    particles.push_back(p);
    // The position and speed tables grow together with `particles`, so all three stay
    // index-aligned. The position is evaluated at the last update time.
    extPositions.push_back(PositionAt(p, updateTime));
    extSpeeds.push_back(velocity);
    return p.bornIndex;
}

void FamilyParticleSystem::KillParticle(int i) {
    if (!Valid(i)) return;
    // Erasing shifts every later particle down by one in all three tables.
    particles.erase(particles.begin() + i);
    extPositions.erase(extPositions.begin() + i);
    extSpeeds.erase(extSpeeds.begin() + i);
}

void FamilyParticleSystem::KillExpired(TimeValue t) {
    // Walks backwards so that erasing particle i does not move indices still to be visited. A
    // particle dies once its age exceeds its life, so age equal to life survives.
    for (int i = Count() - 1; i >= 0; --i)
        if (t - particles[size_t(i)].birth > particles[size_t(i)].life) KillParticle(i);
}

void FamilyParticleSystem::Clear() {
    particles.clear();
    extPositions.clear();
    extSpeeds.clear();
    answerIds = false;
}

TimeValue FamilyParticleSystem::ParticleAge(TimeValue t, int i) {
    if (!Valid(i)) return -1;
    return t - particles[size_t(i)].birth;
}

TimeValue FamilyParticleSystem::ParticleLife(TimeValue, int i) {
    // Index -1 asks for the particle count instead of a lifespan.
    if (i == -1) return Count();
    if (!Valid(i)) return -1;
    const FamilyParticle& p = particles[size_t(i)];
    // After ParticlePosition was called with -2, this answers born indices instead of lifespans,
    // until a call with -1 or Clear switches back.
    return answerIds ? p.bornIndex : p.life;
}

Point3 FamilyParticleSystem::ParticlePosition(TimeValue t, int i) {
    // -2 and -1 are mode switches, not particles: -2 turns on born-index answers in ParticleLife,
    // and -1 turns them off. Both return the origin.
    if (i == -2) {
        answerIds = true;
        return Point3(0.0f, 0.0f, 0.0f);
    }
    if (i == -1) {
        answerIds = false;
        return Point3(0.0f, 0.0f, 0.0f);
    }
    if (!Valid(i)) return Point3(0.0f, 0.0f, 0.0f);
    return PositionAt(particles[size_t(i)], t);
}

Point3 FamilyParticleSystem::ParticleVelocity(TimeValue, int i) {
    if (!Valid(i)) return Point3(0.0f, 0.0f, 0.0f);
    return particles[size_t(i)].velocity;
}

float FamilyParticleSystem::ParticleSize(TimeValue, int) {
    return 1.0f;
}

bool FamilyParticleSystem::UpdateParticles(INode*, TimeValue t) {
    // Remembers t for GetParticleAgeByIndex and for later AddParticle calls, and refreshes the
    // tables that the ByIndex pointers point into.
    updateTime = t;
    for (size_t i = 0; i < particles.size(); ++i) {
        extPositions[i] = PositionAt(particles[i], t);
        extSpeeds[i] = particles[i].velocity;
    }
    return true;
}

int FamilyParticleSystem::GetParticleBornIndex(int i) {
    if (!Valid(i)) return -1;
    return particles[size_t(i)].bornIndex;
}

TimeValue FamilyParticleSystem::GetParticleAgeByIndex(int i) {
    if (!Valid(i)) return -1;
    // Age is measured from the last UpdateParticles time, not from any time the caller supplies.
    return updateTime - particles[size_t(i)].birth;
}

TimeValue FamilyParticleSystem::GetParticleLifeSpanByIndex(int i) {
    if (!Valid(i)) return -1;
    return particles[size_t(i)].life;
}

Point3* FamilyParticleSystem::GetParticlePositionByIndex(int i) {
    if (!Valid(i)) return nullptr;
    // The pointer refers into a vector, so adding, killing or clearing particles can leave it
    // dangling.
    return &extPositions[size_t(i)];
}

Point3* FamilyParticleSystem::GetParticleSpeedByIndex(int i) {
    if (!Valid(i)) return nullptr;
    return &extSpeeds[size_t(i)];
}

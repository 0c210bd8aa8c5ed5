// The emitter's particle system: births at a steady rate, gravity, a wind
// jittered by lattice noise (noise3) and a per-particle gust (fBm1), and a
// damped bounce on the ground plane y = 0. The state at a frame is that of
// one run from the first frame, whichever frames were asked for before.
#include <cmath>
#include <cstdint>
#include <vector>
#include "DemoEmitter.h"
#include "Noise/Fractal.h"
#include "Noise/Noise.h"

namespace {
constexpr TimeValue kTicksPerFrame = 160;
constexpr float kGravity = -0.0085f; // units per frame squared
constexpr float kLaunchSpeed = 0.125f;
constexpr float kSpread = 0.035f;
constexpr float kEmitterRadius = 0.06f;
constexpr float kPi = 3.14159265f;

// Repeatable values in [0, 1) from (seed, particle, channel).
float Hash01(int seed, int index, int channel) {
    std::uint32_t h = std::uint32_t(seed) * 0x9E3779B1u ^ std::uint32_t(index) * 0x85EBCA77u ^
                      std::uint32_t(channel) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0f / 16777216.0f);
}
} // namespace

void DemoEmitter::Birth(int slot, int born) {
    const int seed = settings.seed;
    const float angle = 2.0f * kPi * Hash01(seed, born, 0);
    const float r = kEmitterRadius * std::sqrt(Hash01(seed, born, 1));
    const float spread = kSpread * std::sqrt(Hash01(seed, born, 2));
    const float angle2 = 2.0f * kPi * Hash01(seed, born, 3);
    const float up = kLaunchSpeed * (0.8f + 0.4f * Hash01(seed, born, 4));
    // Births are spread over the frame: each particle has already flown part of it.
    const float head = Hash01(seed, born, 5);
    Point3 v(spread * std::cos(angle2), up, spread * std::sin(angle2));
    Point3 p = position + Point3(r * std::cos(angle), 0.0f, r * std::sin(angle)) + v * head;
    parts.points[slot] = p;
    parts.vels[slot] = v / float(kTicksPerFrame);
    parts.ages[slot] = TimeValue(head * kTicksPerFrame);
    bornIndex[size_t(slot)] = born;
}

void DemoEmitter::Simulate(int frame) {
    const int rate = settings.birthsPerFrame;
    const int capacity = rate * settings.lifeFrames;
    const int first = -settings.prerollFrames;
    // Going on from the frame reached last takes the same steps as a run from
    // the start; anything else starts over.
    if (simulatedFrame == kNotSimulated || frame < simulatedFrame || parts.Count() != capacity) {
        parts.FreeAll();
        parts.SetCount(capacity);
        bornIndex.assign(size_t(capacity), -1);
        simulatedFrame = first - 1;
    }
    life = settings.lifeFrames * kTicksPerFrame;
    if (capacity <= 0) return;

    // The noise samples of a frame's living particles (three each) and their answers.
    std::vector<int> living;
    std::vector<Point3> samples;
    std::vector<float> swirl;
    for (int f = simulatedFrame + 1; f <= frame; ++f) {
        const float time = float(f) / 30.0f;
        // Age the living, and gather where each samples the noise field it
        // flies through, so that the field is read in one batch call.
        living.clear();
        samples.clear();
        for (int i = 0; i < capacity; ++i) {
            if (parts.ages[i] < 0) continue;
            parts.ages[i] += kTicksPerFrame;
            if (parts.ages[i] > life) {
                parts.ages[i] = -1;
                continue;
            }
            const Point3 q = parts.points[i] * 1.7f + Point3(0.0f, -time * 0.6f, time * 0.3f);
            living.push_back(i);
            samples.push_back(q);
            samples.push_back(q + Point3(31.4f, 0.0f, 0.0f));
            samples.push_back(q + Point3(0.0f, 0.0f, 47.2f));
        }
        swirl.resize(samples.size());
        noise3(samples.data(), swirl.data(), int(samples.size()));
        // Move the living.
        for (size_t k = 0; k < living.size(); ++k) {
            const int i = living[k];
            Point3 p = parts.points[i];
            Point3 v = parts.vels[i] * float(kTicksPerFrame);
            const int born = bornIndex[size_t(i)];
            // Swirl from the noise field the particle flies through.
            const Point3 jitter(swirl[3 * k], swirl[3 * k + 1], swirl[3 * k + 2]);
            // A gust of its own, changing smoothly over its life.
            const float gust = fBm1(time * 2.0f + float(born % 997) * 0.731f, 0.5f, 2.0f, 4.0f);
            v += settings.wind * (1.0f + 0.8f * gust) + jitter * settings.turbulence;
            v.y += kGravity;
            p += v;
            if (p.y < 0.0f) { // bounce, losing most of the fall
                p.y = -p.y * 0.3f;
                v.y = -v.y * 0.35f;
                v.x *= 0.7f;
                v.z *= 0.7f;
            }
            parts.points[i] = p;
            parts.vels[i] = v / float(kTicksPerFrame);
        }
        // Births of this frame take the slots of the particles born one life ago.
        for (int k = 0; k < rate; ++k) {
            const int born = (f - first) * rate + k;
            Birth(born % capacity, born);
        }
        simulatedFrame = f;
    }
}

#pragma once
// Particles over the ray-traced frame: spheres shaded from their normal under
// each pixel (sun, sky, a highlight and a little light of their own), drawn
// far to near with the particle's opacity, hidden where the traced surface is
// nearer than the sphere, and with the sun dimmed when the sun's ray from the
// particle is blocked by a mesh.
#include <cstdint>
#include <vector>
#include "DemoClient.h"
#include "DemoScene.h"
#include "RayTracer.h"

struct CompositeStats {
    int drawn = 0;    // sprites that touched the frame
    int shadowed = 0; // of those, in a mesh's shadow
    std::uint64_t rays = 0;
};

void CompositeParticles(DemoScene& scene, IDemoEmitter& shader, const std::vector<ParticleSprite>& sprites,
                        FrameImage& image, CompositeStats& stats);

// Linear colour to 8-bit sRGB-like values (gamma 2.2), row by row.
std::vector<std::uint8_t> ToRGB8(const FrameImage& image);

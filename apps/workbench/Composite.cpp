#include "Composite.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
constexpr float kShadowDim = 0.35f; // light left on a particle in shadow
constexpr float kGlow = 1.25f;      // sparks are brighter than the lit surfaces

struct Placed {
    int index;
    float x, y, distance, pixelRadius;
};
} // namespace

void CompositeParticles(DemoScene& scene, IDemoEmitter& shader, const std::vector<ParticleSprite>& sprites,
                        FrameImage& image, CompositeStats& stats) {
    std::vector<Placed> placed;
    placed.reserve(sprites.size());
    for (int i = 0; i < int(sprites.size()); ++i) {
        Placed p{i, 0.0f, 0.0f, 0.0f, 0.0f};
        if (!scene.camera.Project(sprites[size_t(i)].position, p.x, p.y, p.distance)) continue;
        p.pixelRadius = sprites[size_t(i)].radius * scene.camera.focal / p.distance;
        if (p.x + p.pixelRadius < 0.0f || p.y + p.pixelRadius < 0.0f ||
            p.x - p.pixelRadius > float(image.width) || p.y - p.pixelRadius > float(image.height))
            continue;
        placed.push_back(p);
    }
    // Far to near; equal distances keep the emitter's order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.distance > b.distance; });

    ShadeContext sc(&scene.context);
    shader.PrepareShading(sc);
    for (const Placed& p : placed) {
        const ParticleSprite& s = sprites[size_t(p.index)];
        Ray toSun;
        toSun.p = s.position;
        toSun.dir = scene.toSun;
        ++stats.rays;
        const bool shadowed = shader.Blocked(sc, toSun, -1, -1);
        const float light = (shadowed ? kShadowDim : 1.0f) * kGlow;
        const Color c = s.color * light;
        const float r = std::max(p.pixelRadius, 0.75f);
        const int x0 = std::max(0, int(std::floor(p.x - r))),
                  x1 = std::min(image.width - 1, int(std::ceil(p.x + r)));
        const int y0 = std::max(0, int(std::floor(p.y - r))),
                  y1 = std::min(image.height - 1, int(std::ceil(p.y + r)));
        bool touched = false;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const size_t at = size_t(y) * size_t(image.width) + size_t(x);
                if (image.depth[at] < p.distance) continue; // a mesh is in front
                const float dx = float(x) + 0.5f - p.x, dy = float(y) + 0.5f - p.y;
                const float d = std::sqrt(dx * dx + dy * dy) / r;
                if (d >= 1.0f) continue;
                // Solid core, soft rim.
                const float edge = d < 0.45f ? 1.0f : 1.0f - (d - 0.45f) / 0.55f;
                const float a = s.opacity * edge * edge;
                Color& px = image.pixels[at];
                px = px * (1.0f - a) + c * a;
                touched = true;
            }
        }
        if (touched) {
            ++stats.drawn;
            if (shadowed) ++stats.shadowed;
        }
    }
}

std::vector<std::uint8_t> ToRGB8(const FrameImage& image) {
    std::vector<std::uint8_t> out(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const Color& c = image.pixels[i];
        for (int k = 0; k < 3; ++k) {
            const float v = std::pow(std::clamp(c[k], 0.0f, 1.0f), 1.0f / 2.2f);
            out[i * 3 + size_t(k)] = std::uint8_t(std::lround(v * 255.0f));
        }
    }
    return out;
}

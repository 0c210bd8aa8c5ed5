#include "Composite.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
constexpr float kShadowDim = 0.35f; // sunlight left on a particle in a mesh's shadow
constexpr float kAmbient = 0.38f;   // sky light on the side turned away from the sun
constexpr float kGlow = 0.30f;      // sparks give some light of their own, so the gradient reads in shade too
constexpr float kSpecular = 0.35f;
constexpr float kShininess = 28.0f;
const Color kSunLight(1.0f, 0.95f, 0.85f);
const Color kSkyLight(0.62f, 0.70f, 0.82f);

struct Placed {
    int index;
    float x, y, distance, pixelRadius;
};

// The light a unit sphere of `albedo` sends to the camera at normal n.
Color ShadeSphere(const Color& albedo, const Point3& n, const Point3& toSun, const Point3& halfway,
                  float sun) {
    const float diffuse = std::max(0.0f, DotProd(n, toSun)) * sun;
    const float sky = kAmbient * (0.7f + 0.3f * n.y);
    const float h = std::max(0.0f, DotProd(n, halfway));
    const float specular = sun > 0.0f ? kSpecular * sun * std::pow(h, kShininess) : 0.0f;
    return Color(albedo.r * (kSunLight.r * diffuse + kSkyLight.r * sky + kGlow) + specular,
                 albedo.g * (kSunLight.g * diffuse + kSkyLight.g * sky + kGlow) + specular,
                 albedo.b * (kSunLight.b * diffuse + kSkyLight.b * sky + kGlow) + specular);
}
} // namespace

void CompositeParticles(DemoScene& scene, IDemoEmitter& shader, const std::vector<ParticleSprite>& sprites,
                        FrameImage& image, CompositeStats& stats) {
    const Camera& camera = scene.camera;
    std::vector<Placed> placed;
    placed.reserve(sprites.size());
    for (int i = 0; i < int(sprites.size()); ++i) {
        Placed p{i, 0.0f, 0.0f, 0.0f, 0.0f};
        if (!camera.Project(sprites[size_t(i)].position, p.x, p.y, p.distance)) continue;
        p.pixelRadius = sprites[size_t(i)].radius * camera.focal / p.distance;
        if (p.x + p.pixelRadius < 0.0f || p.y + p.pixelRadius < 0.0f ||
            p.x - p.pixelRadius > float(image.width) || p.y - p.pixelRadius > float(image.height))
            continue;
        placed.push_back(p);
    }
    // Far to near; equal distances keep the emitter's order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.distance > b.distance; });

    const Point3 halfway = (scene.toSun - camera.forward).Normalize();
    ShadeContext sc(&scene.context);
    shader.PrepareShading(sc);
    for (const Placed& p : placed) {
        const ParticleSprite& s = sprites[size_t(p.index)];
        Ray toSun;
        toSun.p = s.position;
        toSun.dir = scene.toSun;
        ++stats.rays;
        const bool shadowed = shader.Blocked(sc, toSun, -1, -1);
        const float sun = shadowed ? kShadowDim : 1.0f;
        // Particles smaller than a pixel still show as a faint pixel-wide dot.
        const float r = std::max(p.pixelRadius, 0.75f);
        const int x0 = std::max(0, int(std::floor(p.x - r))),
                  x1 = std::min(image.width - 1, int(std::ceil(p.x + r)));
        const int y0 = std::max(0, int(std::floor(p.y - r))),
                  y1 = std::min(image.height - 1, int(std::ceil(p.y + r)));
        bool touched = false;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float dx = (float(x) + 0.5f - p.x) / r, dy = (float(y) + 0.5f - p.y) / r;
                const float d2 = dx * dx + dy * dy;
                if (d2 >= 1.0f) continue;
                // The sphere's front point under this pixel: hidden where a
                // mesh is nearer, lit by its own normal.
                const float nz = std::sqrt(1.0f - d2);
                const size_t at = size_t(y) * size_t(image.width) + size_t(x);
                if (image.depth[at] < p.distance - s.radius * nz) continue;
                const Point3 n = camera.right * dx - camera.up * dy - camera.forward * nz;
                // A one-pixel soft rim instead of a jagged outline.
                const float cover = std::min(1.0f, (1.0f - std::sqrt(d2)) * r);
                const float a = s.opacity * cover;
                const Color c = ShadeSphere(s.color, n, scene.toSun, halfway, sun);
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

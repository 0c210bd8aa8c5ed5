// Gradient blends in Oklab and OkLCh: the keys' colours (sRGB-encoded, any
// value) go to Oklab once per table; evaluation blends there and comes back.
//
// The way back runs in double: near keys above 1 the cube of l', m', s' and
// the matrix's cancellations lose in float several times the precision the
// answer needs. The transfer function's power 1/2.4 is taken as
// x^(1/4) x^(1/6) (two square roots and a cube root by Halley steps), which
// costs a fraction of pow and stays within a few units of double rounding.
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Gradient/GradCtl.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Below this chroma a key has no hue of its own.
constexpr double kGreyChroma = 1e-4;

// sRGB transfer function on |c|, sign kept (values outside [0, 1] pass).
double ToLinear(double c) {
    const double a = std::fabs(c);
    const double v = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(v, c);
}

// Cube root of a > 0 finite: a first guess from the exponent bits, then two
// Halley steps (each triples the correct bits: 5, 15, 45 and more).
double CubeRootPositive(double a) {
    std::uint64_t bits;
    std::memcpy(&bits, &a, 8);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double y;
    std::memcpy(&y, &bits, 8);
    for (int i = 0; i < 2; ++i) {
        const double y3 = y * y * y;
        y = y * (y3 + 2.0 * a) / (2.0 * y3 + a);
    }
    return y;
}

// The inverse of ToLinear.
double ToEncoded(double v) {
    const double a = std::fabs(v);
    double c;
    if (a <= 0.0031308) {
        c = 12.92 * a;
    } else if (a < 1e300) {
        const double r = std::sqrt(a); // a^(5/12) = a^(1/4) a^(1/6)
        c = 1.055 * (std::sqrt(r) * CubeRootPositive(r)) - 0.055;
    } else {
        c = 1.055 * std::pow(a, 1.0 / 2.4) - 0.055; // infinity and NaN as pow answers them
    }
    return std::copysign(c, v);
}

void RgbToOklab(const Color& c, double lab[3]) {
    const double r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    lab[0] = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    lab[1] = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    lab[2] = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
}

Color OklabToRgb(double L, double a, double b) {
    double l = L + 0.3963377774 * a + 0.2158037573 * b;
    double m = L - 0.1055613458 * a - 0.0638541728 * b;
    double s = L - 0.0894841775 * a - 1.2914855480 * b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return Color(float(ToEncoded(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s)),
                 float(ToEncoded(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s)),
                 float(ToEncoded(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)));
}
} // namespace

void GradCtl::BuildPerceptualTable() {
    perceptual_.assign(segs_.size(), PerceptualStretch{});
    std::vector<double> lab(size_t(count) * 3);
    std::vector<bool> done(size_t(count), false);
    auto keyLab = [&](int i) {
        double* v = &lab[size_t(i) * 3];
        if (!done[size_t(i)]) RgbToOklab(keys[i]->color, v);
        done[size_t(i)] = true;
        return v;
    };
    for (size_t s = 0; s < segs_.size(); ++s) {
        PerceptualStretch& q = perceptual_[s];
        const double* p = keyLab(segKeys_[s].first);
        const double* n = keyLab(segKeys_[s].second);
        // A stretch without span answers its previous key (u is 0).
        const bool still = segs_[s].invSpan == 0.0f;
        for (int c = 0; c < 3; ++c) {
            q.lab0[c] = p[c];
            q.dlab[c] = still ? 0.0 : n[c] - p[c];
        }
        const double c0 = std::hypot(p[1], p[2]), c1 = std::hypot(n[1], n[2]);
        double h0 = std::atan2(p[2], p[1]), h1 = std::atan2(n[2], n[1]);
        q.polar = c0 >= kGreyChroma || c1 >= kGreyChroma;
        if (c0 < kGreyChroma) h0 = h1;
        if (c1 < kGreyChroma) h1 = h0;
        // The shorter arc; exactly half a turn goes the positive way.
        double dh = h1 - h0;
        if (dh > kPi) dh -= 2.0 * kPi;
        if (dh <= -kPi) dh += 2.0 * kPi;
        q.lch0[0] = p[0];
        q.lch0[1] = c0;
        q.lch0[2] = h0;
        q.dlch[0] = still ? 0.0 : n[0] - p[0];
        q.dlch[1] = still ? 0.0 : c1 - c0;
        q.dlch[2] = still ? 0.0 : dh;
    }
}

Color GradCtl::BlendPerceptual(int seg, float p) const {
    const Segment& g = segs_[size_t(seg)];
    // A table made while the mode field said otherwise has no Oklab values.
    if (perceptual_.size() != segs_.size()) return EvalSegment<GRAD_LINEAR>(g, p);
    const float uf = (p - g.x0) * g.invSpan; // linear mode's fraction
    const double u = uf;
    const PerceptualStretch& q = perceptual_[size_t(seg)];
    if (mode == GRAD_OKLCH && q.polar) {
        const double L = q.lch0[0] + q.dlch[0] * u;
        const double C = q.lch0[1] + q.dlch[1] * u;
        const double h = q.lch0[2] + q.dlch[2] * u;
        return OklabToRgb(L, C * std::cos(h), C * std::sin(h));
    }
    return OklabToRgb(q.lab0[0] + q.dlab[0] * u, q.lab0[1] + q.dlab[1] * u, q.lab0[2] + q.dlab[2] * u);
}

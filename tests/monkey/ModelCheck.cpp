/*
 * Checks that a demo emitter's size and opacity curves and its colour gradient hold together at
 * one time value, using only their public calls. CheckEmitterControls takes the three controls
 * from the emitter's references 0, 1 and 2 and runs CheckCurve on both curves and CheckGradient on
 * the gradient. Each check first calls Update at t, then checks the count and every knot or key,
 * and then samples 41 X values through both GetValue and GetValues. The result is empty when
 * everything passes; otherwise it is the first failure as text.
 */
#include "ModelCheck.h"
#include <cmath>
#include <string>
#include "NimbrelControls.h"

namespace {
// Builds a failure message with an index and up to two values; snprintf cuts any text longer than
// 159 characters, and b stays 0 when only one value matters.
std::string Describe(const char* what, int i, float a, float b = 0.0f) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (index %d: %g, %g)", what, i, double(a), double(b));
    return text;
}

// A point passes only if all three components are finite, so a single NaN or infinity in any axis
// fails it.
bool Finite(Point3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Finite(Color c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

// Knots: 2 to AFC_MAX_KNOTS, finite, X strictly increasing; finite values for
// finite X inside and around the knots, one at a time and as a batch.
std::string CheckCurve(const char* name, AFCCtl* curve, TimeValue t) {
    const std::string prefix = std::string(name) + " curve: ";
    Interval valid = FOREVER;
    curve->Update(t, valid);
    const int n = curve->numKnots;
    // The count is checked before any knot is read, so that GetKnotPoint is only asked for indices
    // 0..n-1.
    if (n < 2 || n > AFC_MAX_KNOTS) return prefix + Describe("knot count out of 2..100", n, float(n));
    Point3 previous = curve->GetKnotPoint(0);
    if (!Finite(previous)) return prefix + Describe("knot not finite", 0, previous.x, previous.y);
    for (int i = 1; i < n; ++i) {
        const Point3 p = curve->GetKnotPoint(i);
        if (!Finite(p)) return prefix + Describe("knot not finite", i, p.x, p.y);
        // X must strictly increase, so equal X values fail: knots at x 0.5 and then 0.5 are
        // reported at the second one.
        if (!(p.x > previous.x))
            return prefix + Describe("knot X not above the previous knot's", i, previous.x, p.x);
        previous = p;
    }
    const float lo = curve->GetKnotPoint(0).x, hi = previous.x, span = hi - lo;
    constexpr int kSamples = 41;
    float xs[kSamples], batch[kSamples];
    // The samples run from one span below the first knot to one span past the last. With knots
    // from 0 to 1 they go from -1 to 2 in steps of 0.075.
    for (int i = 0; i < kSamples; ++i) xs[i] = lo - span + 3.0f * span * float(i) / float(kSamples - 1);
    curve->GetValues(t, xs, batch, kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // Both the single and the batch results must be finite; the two are not compared with each
        // other.
        const float y = curve->GetValue(t, xs[i]);
        if (!std::isfinite(y)) return prefix + Describe("GetValue not finite", i, xs[i], y);
        if (!std::isfinite(batch[i])) return prefix + Describe("GetValues not finite", i, xs[i], batch[i]);
    }
    return {};
}

float KeyPosition(ReferenceTarget* key, TimeValue t) {
    auto* block = dynamic_cast<IParamBlock2*>(key ? key->GetReference(0) : nullptr);
    float x = NAN;
    Interval valid = FOREVER;
    // Returns NaN for a null key, a key without a parameter block, or a failed read, so such a key
    // fails the finite test below.
    if (!block || !block->GetValue(gradkey_pos, t, x, valid)) return NAN;
    return x;
}

// Keys: 2 to GRAD_MAX_KEYS with finite positions; finite colours for finite
// positions, one at a time and as a batch.
std::string CheckGradient(GradCtl* gradient, TimeValue t) {
    const std::string prefix = "gradient: ";
    Interval valid = FOREVER;
    gradient->Update(t, valid);
    const int n = gradient->count;
    if (n < 2 || n > GRAD_MAX_KEYS) return prefix + Describe("key count out of 2..100", n, float(n));
    // Interior keys may pass their neighbours and, moved together, the ends'
    // positions too (nothing reorders or clamps them); their positions stay numbers.
    for (int i = 0; i < n; ++i) {
        const float x = KeyPosition(gradient->GetReference(i), t);
        if (!std::isfinite(x)) return prefix + Describe("key position not finite", i, x);
    }
    constexpr int kSamples = 41;
    float xs[kSamples];
    Color batch[kSamples];
    // Samples go from -0.5 to 1.5 in steps of 0.05, which covers positions past both ends.
    for (int i = 0; i < kSamples; ++i) xs[i] = -0.5f + 2.0f * float(i) / float(kSamples - 1);
    gradient->GetValues(t, xs, batch, kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const Color c = gradient->GetValue(t, xs[i]);
        if (!Finite(c)) return prefix + Describe("GetValue not finite", i, xs[i], c.r);
        if (!Finite(batch[i])) return prefix + Describe("GetValues not finite", i, xs[i], batch[i].r);
    }
    return {};
}
} // namespace

std::string CheckEmitterControls(ReferenceTarget* emitter, TimeValue t) {
    if (!emitter) return "no emitter";
    auto* size = dynamic_cast<AFCCtl*>(emitter->GetReference(0));
    auto* opacity = dynamic_cast<AFCCtl*>(emitter->GetReference(1));
    auto* gradient = dynamic_cast<GradCtl*>(emitter->GetReference(2));
    // A slot that holds no control, or a control of the wrong type, gives null through
    // dynamic_cast and ends the check here.
    if (!size || !opacity || !gradient) return "the emitter lost a control";
    for (const std::string& why :
         {CheckCurve("size", size, t), CheckCurve("opacity", opacity, t), CheckGradient(gradient, t)})
        if (!why.empty()) return why;
    return {};
}

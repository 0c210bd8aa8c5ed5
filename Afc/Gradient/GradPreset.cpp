// Gradient presets: a section of an initialisation file.
//
// Every reader knows "Knots", "Ranges" and one rounded line per key
// ("position red green blue"). Beside them the writer puts "Mode",
// "Exact Ranges" and one "Exact <i>" per key, which carry the mode, the range
// and every value of each key exactly ("%a"); readers that do not know them
// ignore them, and ours uses them when they agree with the rounded lines.
#include <cmath>
#include <cstdio>
#include <vector>
#include "Common/PresetScanner.h"
#include "Gradient/GradCtl.h"
#include "Gradient/GradModeCompat.h"
#include "ModuleServices.h"
#include "platform/Profile.h"

namespace {
constexpr const char* kModeKey = "Mode";
constexpr const char* kExactRangesKey = "Exact Ranges";
// Written after the exact keys for a mode that earlier readers do not know
// ("Mode" then says linear, which they accept); they ignore it.
constexpr const char* kBlendModeKey = "Blend Mode";

CStr StringOf(int id, const char* fallback) {
    const char* s = GetString(id);
    return CStr(s ? s : fallback);
}

CStr IndexKey(const char* format, int i) {
    CStr s;
    s.printf(format, i);
    return s;
}

struct PresetKey {
    float x = 0.0f;
    Color c{0.0f, 0.0f, 0.0f};
    float tens = 0.0f, cont = 0.0f, bias = 0.0f, easeFrom = 0.0f, easeTo = 0.0f;
};

struct PresetGradient {
    int count = 0;
    float start = 0.0f, end = 0.0f;
    bool exact = false;
    GradMode mode = GRAD_LINEAR;
    std::vector<PresetKey> keys;
};

// The exact keys, when all are there and agree with the rounded lines in
// `g`; false leaves `g` as it was (no exact keys, or stale ones that another
// writer left behind when it rewrote the rounded lines). A damaged exact key
// refuses the section (`refused`).
bool ReadExactKeys(PresetReader& in, PresetGradient& g, bool& refused) {
    refused = false;
    int mode = 0;
    if (!in.Optional(kModeKey)) return false;
    if (!in.Int(mode) || !in.End()) return !(refused = true);
    float start = 0.0f, end = 0.0f;
    if (!in.Optional(kExactRangesKey)) return false;
    if (!in.Float(start) || !in.Float(end) || !in.End()) return !(refused = true);
    bool same = SameRounded(start, g.start) && SameRounded(end, g.end);
    std::vector<PresetKey> keys(size_t(g.count));
    for (int i = 0; i < g.count; ++i) {
        if (!in.Optional(IndexKey("Exact %d", i).data())) return false;
        PresetKey& k = keys[size_t(i)];
        if (!in.Float(k.x) || !in.Float(k.c.r) || !in.Float(k.c.g) || !in.Float(k.c.b) || !in.Float(k.tens) ||
            !in.Float(k.cont) || !in.Float(k.bias) || !in.Float(k.easeFrom) || !in.Float(k.easeTo) ||
            !in.End())
            return !(refused = true);
        const PresetKey& r = g.keys[size_t(i)];
        same = same && SameRounded(k.x, r.x) && SameRounded(k.c.r, r.c.r) && SameRounded(k.c.g, r.c.g) &&
               SameRounded(k.c.b, r.c.b);
    }
    if (!same) return false;
    int blendMode = 0;
    if (in.Optional(kBlendModeKey) && (!in.Int(blendMode) || !in.End())) return !(refused = true);
    g.start = start;
    g.end = end;
    g.mode = RestoredMode(mode, blendMode);
    g.keys = std::move(keys);
    g.exact = true;
    return true;
}

// The whole section, checked; false with the reason in `in`.
bool ReadSection(PresetReader& in, const char* knotsKey, const char* rangesKey, PresetGradient& g) {
    if (!in.Line(knotsKey, 101) || !in.Int(g.count) || !in.End()) return false;
    if (g.count < 2 || g.count > GRAD_MAX_KEYS)
        return in.Refuse("%d keys (a gradient has 2 to 100)", g.count);

    // Range start and end, then the numbers every writer puts after them.
    if (!in.Line(rangesKey) || !in.Float(g.start) || !in.Float(g.end)) return false;
    for (float extra = 0.0f; in.More();)
        if (!in.Float(extra)) return false;

    g.keys.resize(size_t(g.count));
    for (int i = 0; i < g.count; ++i) {
        PresetKey& k = g.keys[size_t(i)];
        if (!in.Line(IndexKey("%d", i).data()) || !in.Float(k.x) || !in.Float(k.c.r) || !in.Float(k.c.g) ||
            !in.Float(k.c.b) || !in.End())
            return false;
    }
    bool refused = false;
    ReadExactKeys(in, g, refused);
    if (refused) return false;
    // Our writer keeps the table as the gradient holds it: keys dragged past
    // each other or beyond the ends come back in their slots. A section with
    // only the rounded lines (another writer's) still needs its positions in
    // order, the end keys standing at the range ends whatever their lines say.
    if (g.exact) return true;
    auto position = [&](int i) { return i == 0 ? g.start : i == g.count - 1 ? g.end : g.keys[size_t(i)].x; };
    for (int i = 1; i < g.count; ++i) {
        const float prev = position(i - 1), x = position(i);
        if (x >= prev) continue;
        in.Name(IndexKey("%d", i).data());
        return in.Refuse("position %g is below the previous key's %g", double(x), double(prev));
    }
    return true;
}
} // namespace

bool GradCtl::PresetValuesFinite() const {
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        for (float f :
             {k->x, k->color.r, k->color.g, k->color.b, k->tens, k->cont, k->bias, k->easeFrom, k->easeTo})
            if (!std::isfinite(f)) return false;
    }
    return true;
}

BOOL GradCtl::SaveToINIFile(char* file, CStr& section) {
    return SaveToINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL GradCtl::SaveToINIFile(const char* file, const CStr& section) {
    if (!file) return FALSE;
    Update(GetCOREInterface()->GetTime());
    // A section that the reader would refuse is not written.
    if (!PresetValuesFinite()) return FALSE;
    CStr knots = StringOf(IDS_KNOTS, "Knots"), ranges = StringOf(IDS_RANGES, "Ranges");
    CStr value;
    value.printf("%d", count);
    BOOL ok = WritePrivateProfileString(section, knots, value, file);
    value.printf("%f %f %f %f", start, end, 0.0, 0.0);
    ok = WritePrivateProfileString(section, ranges, value, file) && ok;
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        value.printf("%f %f %f %f", k->x, k->color.r, k->color.g, k->color.b);
        ok = WritePrivateProfileString(section, IndexKey("%d", i), value, file) && ok;
    }
    // Then what the rounded lines leave out.
    value.printf("%d", int(CompatibleMode(mode)));
    ok = WritePrivateProfileString(section, kModeKey, value, file) && ok;
    value.printf("%s %s", ExactFloat(start).data(), ExactFloat(end).data());
    ok = WritePrivateProfileString(section, kExactRangesKey, value, file) && ok;
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        value = "";
        for (float f :
             {k->x, k->color.r, k->color.g, k->color.b, k->tens, k->cont, k->bias, k->easeFrom, k->easeTo})
            value += (value.data()[0] ? CStr(" ") : CStr("")) + ExactFloat(f);
        ok = WritePrivateProfileString(section, IndexKey("Exact %d", i), value, file) && ok;
    }
    // Any other mode deletes the key, so that an earlier save's mode cannot
    // come back.
    value.printf("%d", int(mode));
    ok = WritePrivateProfileString(section, kBlendModeKey, IsPerceptualMode(mode) ? value.data() : nullptr,
                                   file) &&
         ok;
    return ok;
}

BOOL GradCtl::LoadFromINIFile(char* file, CStr& section) {
    return LoadFromINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL GradCtl::LoadFromINIFile(const char* file, const CStr& section) {
    presetError_ = "";
    if (!file) {
        presetError_ = "no file name";
        return FALSE;
    }
    CStr knots = StringOf(IDS_KNOTS, "Knots"), ranges = StringOf(IDS_RANGES, "Ranges");
    PresetReader in(file, section.data());
    PresetGradient g;
    // Every line is read and checked before the gradient changes.
    if (!ReadSection(in, knots.data(), ranges.data(), g)) {
        presetError_ = in.Reason();
        return FALSE;
    }
    std::vector<GradKey*> fresh;
    fresh.reserve(g.keys.size());
    for (const PresetKey& k : g.keys) {
        if (g.exact)
            fresh.push_back(new GradKey(k.x, k.c, k.tens, k.cont, k.bias, k.easeFrom, k.easeTo));
        else
            fresh.push_back(new GradKey(k.x, k.c));
    }
    start = g.start;
    end = g.end;
    if (g.exact) mode = g.mode;
    ReplaceKeys(fresh);
    return TRUE;
}

const char* GradCtl::GetPresetError() const {
    return presetError_.data();
}

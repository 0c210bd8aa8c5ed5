// The demo emitter: its controls, per-particle evaluation, scene chunks and
// presets.
#include "DemoEmitter.h"
#include <cmath>
#include <string>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Controller/ApcSource.h"
#include "Gradient/GradCtl.h"
#include "host/INode.h"
#include "host/SceneIO.h"

namespace {
// These are the chunk ids Save writes; Load skips chunks with any other id.
constexpr USHORT kSettingsChunk = 0x0100;
constexpr USHORT kPositionChunk = 0x0110;
// Ticks per frame: the default life of 44 frames is 44*160 = 7040 ticks.
constexpr TimeValue kTicksPerFrame = 160;

// Fields of the settings chunk, in file order.
struct SettingsRecord {
    // The record is written and read as raw bytes, so its field order and types are the chunk's
    // byte layout.
    int seed, birthsPerFrame, lifeFrames, prerollFrames;
    float radius, windX, windY, windZ, turbulence;
};

// A fresh emitter has only default controls when a scene lacks them; its
// curves start as they were created.
void ShapeSizeCurve(AFCCtl* c) {
    // Sparks flare up, then settle at half their size.
    c->SetKnot(0, 0, 0.0f, 0.3f, 0);
    c->SetKnot(0, 1, 1.0f, 0.45f, 0);
    c->AddKnot(0.12f, 1.0f);
    c->AddKnot(0.55f, 0.7f);
    c->SetMode(1);
}

void ShapeOpacityCurve(AFCCtl* c) {
    // Fade in quickly, hold, fade out before death.
    c->SetKnot(0, 0, 0.0f, 0.0f, 0);
    c->SetKnot(0, 1, 1.0f, 0.0f, 0);
    c->AddKnot(0.06f, 1.0f);
    c->AddKnot(0.65f, 0.85f);
    c->SetMode(1);
}

void ShapeGradient(GradCtl* g) {
    // Hot near the emitter, cooling into violet and blue as particles travel.
    // The controller maps distances onto [0, 1]; the end key sits at 1 so the
    // whole mapped range runs through the keys.
    g->start = 0.0f;
    g->end = 1.0f;
    g->SetResetCol(Color(1.0f, 0.97f, 0.55f), Color(0.10f, 0.25f, 1.0f));
    g->Reset();
    g->AddKey(0.25f, Color(1.0f, 0.55f, 0.08f));
    g->AddKey(0.55f, Color(0.95f, 0.12f, 0.45f));
    g->SetMode(GRAD_TCB);
}
} // namespace

DemoEmitter::DemoEmitter() {
    life = settings.lifeFrames * kTicksPerFrame;
}

DemoEmitter::~DemoEmitter() {
    DeleteAllRefsFromMe();
}

bool DemoEmitter::AdoptControls(ReferenceTarget* sizeTarget, ReferenceTarget* opacityTarget,
                                ReferenceTarget* gradientTarget, ReferenceTarget* controllerTarget) {
    auto* s = dynamic_cast<AFCCtl*>(sizeTarget);
    auto* o = dynamic_cast<AFCCtl*>(opacityTarget);
    auto* g = dynamic_cast<GradCtl*>(gradientTarget);
    auto* c = dynamic_cast<AFCControl*>(controllerTarget);
    // A target of the wrong type, or one curve passed as both size and opacity, refuses the
    // adoption before anything is changed.
    if (!s || !o || !g || !c || s == o) return false;
    ShapeSizeCurve(s);
    ShapeOpacityCurve(o);
    ShapeGradient(g);
    // The editors take their titles from these.
    s->name = "Size over Age";
    o->name = "Opacity over Age";
    g->name = "Colour by Distance";
    // The gradient is read at the particle's distance from the emitter.
    g->SetController();
    g->ReplaceReference(g->count, c);
    c->mode = AFCMODE_EMITTER_DISTANCE;
    c->emMin = 0.15f;
    c->emMax = 2.1f;
    c->SetEnabled(1);
    ReplaceReference(kSizeRef, s);
    ReplaceReference(kOpacityRef, o);
    ReplaceReference(kGradientRef, g);
    // True only if all three typed pointers ended up stored.
    return HasControls();
}

RefTargetHandle DemoEmitter::GetReference(int i) {
    switch (i) {
    case kSizeRef:
        return size;
    case kOpacityRef:
        return opacity;
    case kGradientRef:
        return gradient;
    default:
        return nullptr;
    }
}

void DemoEmitter::SetReference(int i, RefTargetHandle target) {
    switch (i) {
    case kSizeRef:
        // A target of another type is stored as null, which makes HasControls false.
        size = dynamic_cast<AFCCtl*>(target);
        break;
    case kOpacityRef:
        opacity = dynamic_cast<AFCCtl*>(target);
        break;
    case kGradientRef:
        gradient = dynamic_cast<GradCtl*>(target);
        break;
    default:
        break;
    }
}

CStr DemoEmitter::SubAnimName(int i) {
    switch (i) {
    case kSizeRef:
        return CStr("Size");
    case kOpacityRef:
        return CStr("Opacity");
    case kGradientRef:
        return CStr("Colour");
    default:
        return CStr();
    }
}

void DemoEmitter::Evaluate(TimeValue t, INode* emitterNode, std::vector<ParticleSprite>& out) {
    out.clear();
    // Ticks become whole frames, rounding down for negative times too: t = 319 gives frame 1, and
    // t = -1 gives frame -1.
    const int frame = int(std::floor(double(t) / kTicksPerFrame));
    // Simulate runs before the controls check, so the parts tables follow t even when no sprites
    // can be produced.
    Simulate(frame);
    if (!HasControls()) return;

    Interval valid = FOREVER;
    ApcSource source(emitterNode, static_cast<SimpleParticle*>(this), 0.0f, 0.0f, t, valid, settings.seed);
    gradient->Update(t);
    const float lifeTicks = float(life);
    const int count = parts.Count();
    // Where each living particle samples the controls first, then every
    // control over the whole array at once through its batch form.
    std::vector<int> living;
    std::vector<float> sizeAt, opacityAt, colourAt;
    living.reserve(size_t(count));
    sizeAt.reserve(size_t(count));
    opacityAt.reserve(size_t(count));
    colourAt.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (!parts.Alive(i)) continue;
        const Point3 p = parts.points[i];
        const Point3 vel = parts.vels[i];
        // Age is a fraction of the life: 3520 ticks of a 7040-tick life gives 0.5.
        const float age = float(parts.ages[i]) / lifeTicks;
        // Distance is measured from the emitter's own position field.
        const float dist = Length(p - position);
        const Point3 local = source.invNodeTM.PointTransform(p);
        living.push_back(i);
        // This first pass only asks each control where to sample for particle i; the values come
        // from the batch calls below, in the order of `living`.
        sizeAt.push_back(size->GetControllerValue(t, age, &source, i, vel, dist, local));
        opacityAt.push_back(opacity->GetControllerValue(t, age, &source, i, vel, dist, local));
        colourAt.push_back(gradient->GetControllerValue(t, age, &source, i, vel, dist, local));
    }
    const int n = int(living.size());
    std::vector<float> sizes(static_cast<size_t>(n)), opacities(static_cast<size_t>(n));
    std::vector<Color> colours(static_cast<size_t>(n));
    // Each batch call turns n sample positions into n values, and index k maps back to slot
    // living[k].
    size->GetValues(t, sizeAt.data(), sizes.data(), n);
    opacity->GetValues(t, opacityAt.data(), opacities.data(), n);
    gradient->GetValues(t, colourAt.data(), colours.data(), n);

    out.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        ParticleSprite sprite;
        sprite.position = parts.points[living[size_t(k)]];
        // Size scales the world radius: 0.08 at size 0.5 gives 0.04.
        sprite.radius = settings.radius * sizes[size_t(k)];
        sprite.opacity = opacities[size_t(k)];
        sprite.color = colours[size_t(k)];
        // Invisible sprites are dropped, so `out` can be shorter than the number of living
        // particles.
        if (sprite.radius > 0.0f && sprite.opacity > 0.0f) out.push_back(sprite);
    }
}

IOResult DemoEmitter::Save(ISave* isave) {
    SettingsRecord r{settings.seed,          settings.birthsPerFrame, settings.lifeFrames,
                     settings.prerollFrames, settings.radius,         settings.wind.x,
                     settings.wind.y,        settings.wind.z,         settings.turbulence};
    ULONG n = 0;
    // Two chunks are written: the settings record, then the emitter position as raw Point3 bytes.
    isave->BeginChunk(kSettingsChunk);
    isave->Write(&r, sizeof r, &n);
    isave->EndChunk();
    isave->BeginChunk(kPositionChunk);
    isave->Write(&position, sizeof position, &n);
    isave->EndChunk();
    return IO_OK;
}

IOResult DemoEmitter::Load(ILoad* iload) {
    // Read everything first so that a damaged file leaves the emitter as it was.
    Settings s = settings;
    Point3 pos = position;
    IOResult res;
    // Reads chunk after chunk until OpenChunk stops returning IO_OK; IO_END is the normal end, and
    // any other result is passed back.
    while ((res = iload->OpenChunk()) == IO_OK) {
        ULONG n = 0;
        switch (iload->CurChunkID()) {
        case kSettingsChunk: {
            SettingsRecord r{};
            res = iload->Read(&r, sizeof r, &n);
            if (res == IO_OK) {
                // Counts outside these ranges fail the load. `s` is still overwritten, but it is
                // discarded because the return below comes before it reaches settings.
                if (r.birthsPerFrame < 0 || r.birthsPerFrame > 10000 || r.lifeFrames < 1 ||
                    r.lifeFrames > 10000 || r.prerollFrames < 0 || r.prerollFrames > 10000)
                    res = IO_ERROR;
                s = Settings{r.seed,          r.birthsPerFrame, r.lifeFrames,
                             r.prerollFrames, r.radius,         Point3(r.windX, r.windY, r.windZ),
                             r.turbulence};
            }
            break;
        }
        case kPositionChunk:
            res = iload->Read(&pos, sizeof pos, &n);
            break;
        default:
            break;
        }
        // Each opened chunk is closed before any error return.
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    if (res != IO_END) return res;
    settings = s;
    position = pos;
    // Life is derived again from the new settings, and the particle tables, born indices and
    // simulated frame are reset, so the next Evaluate simulates again from the start.
    life = settings.lifeFrames * kTicksPerFrame;
    parts.FreeAll();
    bornIndex.clear();
    simulatedFrame = kNotSimulated;
    return IO_OK;
}

bool DemoEmitter::WritePresets(const char* iniPath) {
    if (!HasControls()) return false;
    std::string file = iniPath;
    CStr sizeSection("Size Curve"), opacitySection("Opacity Curve"), colourSection("Colour Gradient");
    bool ok = size->SaveToINIFile(file.data(), sizeSection);
    // Each write runs even if an earlier one failed, because the call sits before the &&; the
    // result is false if any of them failed.
    ok = opacity->SaveToINIFile(file.data(), opacitySection) && ok;
    ok = gradient->SaveToINIFile(file.data(), colourSection) && ok;
    return ok;
}

bool DemoEmitter::WriteGradientFile(const char* vrdPath) {
    // Only the gradient is needed here, while WritePresets requires all three controls.
    if (!gradient) return false;
    std::string file = vrdPath;
    return gradient->SaveGrad(file.data());
}

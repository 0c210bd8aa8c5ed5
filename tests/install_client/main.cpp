// A client plug-in written against the installed package alone: a knot saved
// and loaded with a scene file, then a curve, a gradient and a controller
// evaluated as an emitter evaluates them per particle, with presets and a
// gradient file written under literal names. Run from a scratch folder.
#include <NimbrelControls.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
    if (ok) return;
    std::printf("FAILED: %s\n", what);
    ++failures;
}

bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

bool Near(Color a, Color b) {
    return Near(a.r, b.r) && Near(a.g, b.g) && Near(a.b, b.b);
}

// An animated knot keeps its values through a scene file.
void KnotThroughSceneFile(const char* path) {
    auto* knot = new AFCKnot(0.5f, 0.0f, Corner);
    AnimateOn();
    knot->SetY(0, 0.25f);
    knot->SetY(1600, 0.75f);
    AnimateOff();
    const TimeValue times[] = {0, 800, 1600};
    float before[3];
    for (int i = 0; i < 3; ++i) before[i] = knot->GetY(times[i]);
    Expect(SaveSceneFile(path, {knot}) == IO_OK, "scene saved");
    knot->DeleteThis();

    std::vector<ReferenceTarget*> roots;
    if (LoadSceneFile(path, roots) != IO_OK || roots.size() != 1 || roots[0]->ClassID() != AFCKNOT_CLASS_ID) {
        Expect(false, "scene loaded with one knot");
        return;
    }
    auto* back = static_cast<AFCKnot*>(roots[0]);
    for (int i = 0; i < 3; ++i) Expect(back->GetY(times[i]) == before[i], "knot value after loading");
    Expect(back->GetX(0) == 0.5f && back->GetKType() == Corner, "knot position and type after loading");
    back->DeleteThis();
}

// A curve evaluates to 0 until enabled; a controller maps a particle's speed
// onto the curve's parameter; presets round-trip through an INI section.
void CurveWithController() {
    const TimeValue t = 0;
    auto* size = new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f, "Size Curve");
    Expect(size->GetValue(t, 0.5f) == 0.0f, "a new curve evaluates to 0");
    size->SetMode(1);
    Expect(size->AddKnot(0.5f, 0.8f) == 1, "knot inserted between the ends");
    Interval valid = FOREVER;
    size->Update(t, valid);
    Expect(Near(size->GetValue(t, 0.0f), 0.0f) && Near(size->GetValue(t, 1.0f), 1.0f), "curve ends");
    Expect(Near(size->GetValue(t, 0.5f), 0.8f), "curve at its middle knot");

    // Without a controller the parameter is the age passed in.
    const float age = 0.3f;
    const Point3 velocity(6.0f, 8.0f, 0.0f); // speed 10
    Expect(size->GetControllerValue(t, age, nullptr, 0, velocity, 150.0f, Point3(0, 0, 0)) == age,
           "no controller: the age");
    size->SetController();
    AFCControl* control = size->controller;
    if (!control) {
        Expect(false, "controller attached");
    } else {
        control->mode = AFCMODE_VELOCITY; // speed 0..20 onto 0..1
        const float p = size->GetControllerValue(t, age, nullptr, 0, velocity, 150.0f, Point3(0, 0, 0));
        Expect(Near(p, 0.5f), "velocity mode: speed 10 of 0..20");
        Expect(Near(size->GetValue(t, p), 0.8f), "curve at the controller's parameter");
        control->mode = AFCMODE_EMITTER_DISTANCE; // 0..100, clamped
        Expect(size->GetControllerValue(t, age, nullptr, 0, velocity, 150.0f, Point3(0, 0, 0)) == 1.0f,
               "emitter distance beyond the maximum");
    }

    Expect(size->SaveToINIFile("presets.ini", "Size Curve") == TRUE, "curve preset written");
    auto* loaded = new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f, "Loaded");
    Expect(loaded->LoadFromINIFile("presets.ini", "Size Curve") == TRUE, "curve preset read");
    Expect(loaded->numKnots == 3, "preset's three knots");
    loaded->SetMode(1);
    Expect(Near(loaded->GetValue(t, 0.5f), 0.8f), "preset evaluates as the original");
    Expect(loaded->LoadFromINIFile("presets.ini", "No Such Section") == FALSE, "missing section refused");
    loaded->DeleteThis();
    size->DeleteThis();
}

// A gradient from white to black, evaluated after Update, written to a
// gradient file and to a preset, and read back from both.
void Gradient() {
    const TimeValue t = 0;
    auto* colour = new GradCtl(0.0f, 1.0f, Color(1, 1, 1), Color(0, 0, 0), "Colour");
    colour->Update(t);
    Expect(Near(colour->GetValue(t, 0.0f), Color(1, 1, 1)), "gradient start");
    Expect(Near(colour->GetValue(t, 0.5f), Color(0.5f, 0.5f, 0.5f)), "gradient middle");
    Expect(Near(colour->GetValue(t, 2.0f), Color(0, 0, 0)), "positions clamp to 1");

    Expect(colour->SaveGrad("x.vrd") == TRUE, "gradient file written");
    // A gradient file carries the keys, not the range: the end keys take the
    // reading gradient's own start and end.
    auto* fromFile = new GradCtl(0.0f, 1.0f);
    if (FILE* file = std::fopen("x.vrd", "rb")) {
        Expect(fromFile->LoadGradFromFile(file) == TRUE, "gradient file read");
        std::fclose(file);
    } else {
        Expect(false, "gradient file opened");
    }
    fromFile->Update(t);
    Expect(Near(fromFile->GetValue(t, 0.25f), Color(0.75f, 0.75f, 0.75f)), "gradient file evaluates alike");

    Expect(colour->SaveToINIFile("presets.ini", "Colour") == TRUE, "gradient preset written");
    auto* fromPreset = new GradCtl();
    Expect(fromPreset->LoadFromINIFile("presets.ini", "Colour") == TRUE, "gradient preset read");
    fromPreset->Update(t);
    Expect(Near(fromPreset->GetValue(t, 0.25f), Color(0.75f, 0.75f, 0.75f)),
           "gradient preset evaluates alike");
    fromPreset->DeleteThis();
    fromFile->DeleteThis();
    colour->DeleteThis();
}

// A noise field sampled at every particle in one call answers as the single calls do.
void NoiseOverArrays() {
    std::vector<Point3> at;
    for (int i = 0; i < 37; ++i)
        at.emplace_back(0.37f * float(i) - 5.0f, 1.5f * float(i % 7), -0.21f * float(i));
    std::vector<float> swirl(at.size());
    noise3(at.data(), swirl.data(), int(at.size()));
    bool same = true;
    for (size_t i = 0; i < at.size(); ++i) same = same && swirl[i] == noise3(at[i]);
    Expect(same, "batch noise3 gives the single calls' answers");
}

} // namespace

int main(int argc, char** argv) {
    if (!RegisterNimbrelControls()) return 1;
    KnotThroughSceneFile(argc > 1 ? argv[1] : "knot.nbs");
    CurveWithController();
    Gradient();
    NoiseOverArrays();
    std::printf("%s\n", failures ? "FAILED" : "ok");
    return failures ? 4 : 0;
}

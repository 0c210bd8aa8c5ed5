// Writes the seed corpora of the fuzz targets from real objects, through the
// same calls the tests use: scene files, gradient files, presets and
// expressions.  Usage: fuzz_seeds <corpus folder>
#include <sys/stat.h>
#include <cstdio>
#include <string>
#include "FuzzSupport.h"
#include "host/Core.h"

namespace {
// The corpus folder given on the command line; main sets it before any Put builds a path from it.
std::string root;

// Each target gets its own subfolder, named after it. The result of mkdir is ignored, so an
// existing folder is fine, and WriteFile aborts if the file cannot be written.
void Put(const std::string& target, const std::string& name, const void* data, std::size_t size) {
    const std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    fuzz::WriteFile(dir + "/" + name, static_cast<const std::uint8_t*>(data), size);
}

// Every root is saved together as one scene, aborting if saving fails.
void PutScene(const std::string& name, const std::vector<ReferenceTarget*>& roots) {
    std::vector<std::uint8_t> bytes;
    fuzz::Check(SaveScene(roots, bytes) == IO_OK);
    Put("fuzz_scene", name, bytes.data(), bytes.size());
}

// Reads the file in 4096-byte blocks. A file that cannot be opened gives an empty string rather
// than a failure.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// The scratch file is removed first so that SaveToINIFile starts a fresh file and the seed holds
// only this control's section. ScratchFile returns a shared string that the next ScratchFile call
// overwrites.
template <typename Control> void PutPreset(const std::string& target, const std::string& name, Control* c) {
    const std::string& path = fuzz::ScratchFile("seed.ini");
    std::remove(path.c_str());
    CStr section("Preset");
    fuzz::Check(c->SaveToINIFile(const_cast<char*>(path.c_str()), section) == TRUE);
    const std::string bytes = ReadAll(path);
    Put(target, name, bytes.data(), bytes.size());
}
} // namespace

int main(int argc, char** argv) {
    // Takes exactly one argument, the corpus folder; otherwise it exits with status 2 and writes
    // nothing.
    if (argc != 2) return 2;
    root = argv[1];
    // Registers the classes and silences message boxes before any object is made.
    fuzz::Setup();

    // Curves: the default, a shaped one with a Bezier knot, one with an
    // expression controller.
    auto* plain = new AFCCtl();
    auto* shaped = new AFCCtl(0.0f, 1.0f, 0.0f, 2.0f, "Size");
    shaped->AddKnot(0.3f, 1.5f);
    shaped->AddKnot(0.7f, 0.2f);
    shaped->SetKnotType(1, Bezier);
    shaped->SetMode(1);
    auto* driven = new AFCCtl();
    driven->AddKnot(0.5f, 0.8f);
    driven->SetController();
    driven->controller->mode = AFCMODE_EXPRESSION;
    // Uses the variable names that fuzz_expr declares, so the same text also evaluates there.
    driven->controller->expr.load("Page*2 + comp(PposW, 1) - noise(Pvel, PEdist, 1)");

    // Gradients: the default, three keys in TCB mode with a controller.
    auto* grad = new GradCtl();
    auto* tcb = new GradCtl();
    tcb->AddKey(0.3f, Color(1.0f, 0.5f, 0.0f));
    tcb->AddKey(0.6f, Color(0.0f, 0.2f, 1.0f));
    tcb->SetMode(GRAD_TCB);
    tcb->SetController();
    // The mode is set only if SetController left a controller.
    if (tcb->controller) tcb->controller->mode = AFCMODE_VELOCITY;

    auto* control = new AFCControl();
    control->mode = AFCMODE_EMITTER_DISTANCE;

    PutScene("curve.scn", {plain});
    PutScene("curve_shaped.scn", {shaped});
    PutScene("curve_expression.scn", {driven});
    PutScene("gradient.scn", {grad});
    PutScene("gradient_tcb.scn", {tcb});
    PutScene("controller.scn", {control});
    // Four objects in one scene give fuzz_scene a file with several roots.
    PutScene("all.scn", {shaped, driven, tcb, control});

    PutPreset("fuzz_curve_ini", "curve.ini", plain);
    PutPreset("fuzz_curve_ini", "curve_shaped.ini", shaped);
    PutPreset("fuzz_grad_ini", "gradient.ini", grad);
    PutPreset("fuzz_grad_ini", "gradient_tcb.ini", tcb);

    // Both gradients are saved to the same scratch name, one after the other; SaveGrad must report
    // TRUE.
    for (auto [g, name] : {std::pair{grad, "gradient.vrd"}, std::pair{tcb, "gradient_tcb.vrd"}}) {
        const std::string& path = fuzz::ScratchFile("seed.vrd");
        fuzz::Check(g->SaveGrad(const_cast<char*>(path.c_str())) == TRUE);
        const std::string bytes = ReadAll(path);
        Put("fuzz_gradfile", name, bytes.data(), bytes.size());
    }

    // The profile reader gets the presets and a hand-written file.
    const std::string presets = ReadAll(root + "/fuzz_curve_ini/curve_shaped.ini") +
                                ReadAll(root + "/fuzz_grad_ini/gradient_tcb.ini");
    Put("fuzz_profile", "presets.ini", presets.data(), presets.size());
    // Covers a comment line, blanks around a section name, key and value, a quoted value, CRLF
    // line ends, a key with an empty name, and no final newline.
    const std::string hand =
        "; comment\n[ Section ]\n  Key = \"quoted value\" \nother=1\n\n[second]\r\nk=v\r\n=empty";
    Put("fuzz_profile", "hand.ini", hand.data(), hand.size());

    const char* texts[] = {
        "Page*2 + comp(PposW, 1) - noise(Pvel, PEdist, 1)",
        "if(Page < 0.5, sin(Page*pi), cos(PEdist)^2)",
        "length(PposW X PposL) / (1 + abs(Pvel))",
        "vif(Page > 0.5, unit(PposW), [1, 2, 3] * 2)",
        "min(max(Page, 0), 1) | (Pvel >= 3 & PEdist <= 10)",
        "mod(TPS * Page, 160) + degToRad(45) + radToDeg(e) + exp(ln(2)) + log(100) + sqrt(4)",
        "tanh(sinh(cosh(asin(0.5) + acos(0.5) + atan(1)))) + ceil(1.5) + floor(-1.5) + pow(2, 10)",
        "PposL . PposW + tan(1.5e-2) - -2",
    };
    int i = 0;
    for (const char* t : texts) {
        std::string bytes(t);
        // Odd-numbered texts get a zero byte and then eight bytes, which fuzz_expr copies over its
        // first two scalar values. Even-numbered texts have no zero byte, so fuzz_expr keeps its
        // default values.
        if (i % 2) bytes += std::string(1, '\0') + std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8);
        Put("fuzz_expr", "expr" + std::to_string(i++), bytes.data(), bytes.size());
    }

    // Objects are deleted only after every seed that reads them has been written.
    for (ReferenceTarget* r :
         std::initializer_list<ReferenceTarget*>{plain, shaped, driven, grad, tcb, control})
        r->DeleteThis();
    return 0;
}

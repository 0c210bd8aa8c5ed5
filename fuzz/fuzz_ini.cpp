// Presets in initialisation files: the input is the file, read into a curve
// (fuzz_curve_ini) or a gradient (fuzz_grad_ini) from the section "Preset".
// The object either takes the preset or stays exactly as it was; what it
// took saves and reads back.
#include <cstdint>
#include "FuzzSupport.h"

namespace {
template <typename Control> Control* MakeControl();

template <> AFCCtl* MakeControl<AFCCtl>() {
    auto* curve = new AFCCtl();
    curve->AddKnot(0.5f, 0.25f);
    return curve;
}
template <> GradCtl* MakeControl<GradCtl>() {
    auto* grad = new GradCtl();
    grad->AddKey(0.4f, Color(0.2f, 0.5f, 0.9f));
    return grad;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    char* path = const_cast<char*>(fuzz::ScratchFile("presets.ini").c_str());
    fuzz::WriteFile(path, data, size);
    CStr section("Preset");

    NIMBREL_FUZZ_CONTROL* control = MakeControl<NIMBREL_FUZZ_CONTROL>();
    fuzz::Evaluate(control);
    const std::vector<std::uint8_t> before = fuzz::SavedScene(control);
    if (!control->LoadFromINIFile(path, section)) {
        fuzz::Check(fuzz::SavedScene(control) == before);
    } else {
        fuzz::Evaluate(control);
        // What was taken writes a preset that reads back into the same object.
        char* again = const_cast<char*>(fuzz::ScratchFile("again.ini").c_str());
        std::remove(again);
        fuzz::Check(control->SaveToINIFile(again, section) == TRUE);
        NIMBREL_FUZZ_CONTROL* copy = MakeControl<NIMBREL_FUZZ_CONTROL>();
        fuzz::Check(copy->LoadFromINIFile(again, section) == TRUE);
        copy->DeleteThis();
    }
    fuzz::Check(fuzz::MessageBoxes() == 0);
    control->DeleteThis();
    return 0;
}

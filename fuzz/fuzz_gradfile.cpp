// Gradient files: the input is the file. A gradient either takes the file's
// keys or stays exactly as it was, and a refusal other than the two skipped
// versions is shown to the user.
#include <cstdint>
#include <cstdio>
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    const std::string& path = fuzz::ScratchFile("gradient.vrd");
    fuzz::WriteFile(path, data, size);

    auto* grad = new GradCtl();
    grad->AddKey(0.4f, Color(0.2f, 0.5f, 0.9f));
    grad->Update(0);
    const std::vector<std::uint8_t> before = fuzz::SavedScene(grad);
    fuzz::MessageBoxes();

    std::FILE* file = std::fopen(path.c_str(), "rb");
    fuzz::Check(file != nullptr);
    const BOOL loaded = grad->LoadGradFromFile(file);
    std::fclose(file);
    const std::size_t boxes = fuzz::MessageBoxes();
    const unsigned version = size >= 2 ? unsigned(data[0]) | unsigned(data[1]) << 8 : 0;
    if (loaded) {
        fuzz::Check(boxes == 0);
    } else {
        fuzz::Check(fuzz::SavedScene(grad) == before);
        fuzz::Check(boxes == ((version == 80 || version == 92) ? 0u : 1u));
    }
    fuzz::Evaluate(grad);
    grad->SaveGrad(const_cast<char*>(fuzz::ScratchFile("saved.vrd").c_str()));
    grad->DeleteThis();
    return 0;
}

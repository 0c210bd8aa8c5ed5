// Scene files: any input either loads or is refused. What loads evaluates,
// saves, and loads again from what it saved into the same bytes.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "FuzzSupport.h"

namespace {
void Release(std::vector<ReferenceTarget*> roots) {
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    std::vector<ReferenceTarget*> owners;
    for (ReferenceTarget* r : roots)
        if (r->NumDependents() == 0) owners.push_back(r);
    for (ReferenceTarget* r : owners) r->DeleteThis();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::vector<ReferenceTarget*> roots;
    if (LoadScene(data, size, roots) != IO_OK) {
        fuzz::Check(roots.empty());
        return 0;
    }
    for (ReferenceTarget* r : roots) fuzz::Evaluate(r);

    std::vector<std::uint8_t> saved, savedAgain;
    fuzz::Check(SaveScene(roots, saved) == IO_OK);
    std::vector<ReferenceTarget*> reloaded;
    fuzz::Check(LoadScene(saved.data(), saved.size(), reloaded) == IO_OK);
    fuzz::Check(SaveScene(reloaded, savedAgain) == IO_OK && savedAgain == saved);
    Release(roots);
    Release(reloaded);
    fuzz::MessageBoxes();
    return 0;
}

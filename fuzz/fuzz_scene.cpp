// Scene files: any input either loads (and is freed again) or is refused.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "host/Max.h"
#include "Library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool registered = RegisterNimbrelControls();
    (void)registered;
    std::vector<ReferenceTarget*> roots;
    if (LoadScene(data, size, roots) != IO_OK) return 0;
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    std::vector<ReferenceTarget*> owners;
    for (ReferenceTarget* r : roots)
        if (r->NumDependents() == 0) owners.push_back(r);
    for (ReferenceTarget* r : owners) r->DeleteThis();
    return 0;
}

#include "Noise/Noise.h"

#include <cstdint>

#include "Noise/NoiseTables.h"

PGVCache::PGVCache() {
    for (int& tag : tags) tag = -2;
    seed = int(kNoiseTableSeed);
    // The instance's own generator, so that filling it never disturbs the runtime's.
    auto draw = [this] {
        const std::uint32_t next = std::uint32_t(seed) * 1103515245u + 12345u;
        seed = int(next);
        return int((next >> 16) & 0x7FFFu);
    };
    FillStandardNoiseTables(draw, perm, grad1, grad2, &grad3[0][0], 3, grad4);
}

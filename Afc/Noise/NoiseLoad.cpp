// Builds the noise tables while the module loads, before any client call.
#include "Noise/NoiseTables.h"

namespace {
struct NoiseTablesAtLoad {
    NoiseTablesAtLoad() {
        // Moves into the module's ordered start-up.
        BuildWideNoiseTables();
        BuildStandardNoiseTables();
    }
};
const NoiseTablesAtLoad gNoiseTablesAtLoad;
} // namespace

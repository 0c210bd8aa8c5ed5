/*
 * Holds the single generator state that seeding and drawing share, so each draw depends on every
 * earlier call.
 */
#include "Noise/RuntimeRandom.h"

#include <cstdint>

namespace {
std::uint32_t gRuntimeRandomState = 1;
}

void SeedRuntimeRandom(unsigned int seed) {
    gRuntimeRandomState = seed;
}

int DrawRuntimeRandom() {
    gRuntimeRandomState = gRuntimeRandomState * 214013u + 2531011u;
    return int((gRuntimeRandomState >> 16) & 0x7FFFu);
}

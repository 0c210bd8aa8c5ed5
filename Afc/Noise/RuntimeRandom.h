#pragma once
// The host platform's runtime generator (rand/srand), reproduced privately so
// that the noise tables come out value for value as on the host without
// touching the C library's own generator:
//   state = state * 214013 + 2531011 (mod 2^32), draw = (state >> 16) & 0x7FFF.
// Seeded with 1 for a fresh process, as that runtime is. Not thread-safe: it
// runs only while the module loads.

void SeedRuntimeRandom(unsigned int seed);

// Next draw, in 0..32767.
int DrawRuntimeRandom();

#pragma once
// The instruction-set paths behind the exported batch noise3, each callable on
// its own so that every path the processor supports can be checked against
// the single call. Private to the module.
#include "host/Point3.h"

namespace noise_batch {

enum class InstructionSet { Plain, Avx2, Avx512, Avx512Vbmi };

// Whether this processor (and its operating system) runs the path.
bool Supports(InstructionSet set);

// noise3 of p[0..n) into out through one path; the path must be supported and n > 0.
void Noise3(InstructionSet set, const Point3* p, float* out, int n);

} // namespace noise_batch

#pragma once
// What the random-input run checks of the emitter's controls, through the
// module's public interface only (the counts, GetKnotPoint, the keys'
// parameter blocks, GetValue), as a client plug-in sees them.
#include <string>
#include "host/Types.h"

class ReferenceTarget;

// Empty when the size and opacity curves and the gradient of the demo
// emitter `emitter` keep what the module guarantees at time t; else what broke.
std::string CheckEmitterControls(ReferenceTarget* emitter, TimeValue t);

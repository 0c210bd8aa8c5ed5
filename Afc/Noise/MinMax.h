#pragma once
// fmax and fmin take floats and live in the global namespace beside the C
// library's double forms. <cmath> comes first so that its own float forms
// stay in std. A file that also includes <math.h> (which brings std's float
// forms into the global namespace) cannot see these declarations as well, so
// the umbrella header leaves this one out: include it in a translation unit
// of its own.
#include <cmath>

#include "NimbrelExport.h"

NIMBREL_EXPORT float fmax(float a, float b);
NIMBREL_EXPORT float fmin(float a, float b);

#pragma once
// Nimbrel Custom Controls: everything a client plug-in uses, in one header.
// The module's own sources include what they use instead.

// The platform and host stand-ins the module is written against.
#include "platform/WinTypes.h"
#include "platform/Resources.h"
#include "host/Host.h"

// The module.
#include "NimbrelExport.h"
#include "Library.h"
#include "AFC/AFCKnot.h"
#include "AFC/AFCCtl.h"

// Procedural noise and numerics. fmax and fmin (Noise/MinMax.h) are left out:
// their float forms cannot share a translation unit with <math.h>.
#include "Noise/Noise.h"
#include "Noise/Fractal.h"
#include "Noise/Shaping.h"
#include "Noise/FFT.h"
#include "Noise/QBox.h"

// The ray accelerator and the render interfaces it reads.
#include "VozazEvu/VozazEvu.h"

// The flow-curve controller and the particle source adapter.
#include "Controller/ApcSource.h"
#include "Controller/AFCControl.h"

// The colour gradient.
#include "Gradient/GradKey.h"
#include "Gradient/GradCtl.h"

// The image button.
#include "Widgets/NBButton.h"
// The news reader.
#include "Widgets/NBUpdater.h"

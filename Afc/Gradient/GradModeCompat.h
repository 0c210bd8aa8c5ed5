#pragma once
// How the files carry a mode that earlier releases do not know. Scene chunks,
// presets and gradient files keep the mode where those releases read it, with
// a value they accept (linear for the perceptual modes, so they load the keys
// as a linear gradient), and put the mode itself beside it, where they skip it.
#include "Gradient/GradCtl.h"

// The mode written where earlier releases read it.
inline GradMode CompatibleMode(GradMode m) {
    return IsPerceptualMode(m) ? GRAD_LINEAR : m;
}

// The mode restored from the compatible one and the extra one (0 when the file
// has none): the extra mode counts only beside a linear one.
inline GradMode RestoredMode(int compatible, int extra) {
    return compatible == GRAD_LINEAR && IsPerceptualMode(extra) ? GradMode(extra) : GradMode(compatible);
}

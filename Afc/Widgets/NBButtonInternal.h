#pragma once
// Inside the module: the frame number of an image button's present state
// (normal, pressed, disabled, disabled and pressed, as NBSetImage set them),
// chosen by whether its window is enabled and the left button holds it, as
// the panel swatches choose theirs.
#include "Widgets/NBButton.h"

int ShownFrame(const NBButton& button);

#pragma once
// The masked image lists of the swatches, strips and editor buttons, filled
// from one of the module's bitmaps and its mask.
#include "platform/CommonControls.h"

// A list with room for `capacity` images of width x height, holding the
// frames of bitmap `image` (masked by bitmap `mask`).
HIMAGELIST LoadImageStrip(int width, int height, int capacity, int image, int mask);
// Destroys the list, if any, and clears the handle.
void DestroyImageStrip(HIMAGELIST& list);

#pragma once
// The pictures of the panel's image buttons, drawn here rather than loaded:
// the transport symbols of the time row (first, previous, next, last frame)
// as the three bitmaps an NBButton takes (picture, blend map, hover map).
#include "platform/Gdi.h"

enum class TransportIcon { FirstFrame, PreviousFrame, NextFrame, LastFrame };

struct IconBitmaps {
    HBITMAP image = nullptr;
    HBITMAP alpha = nullptr;     // background weight per pixel: 0 picture, 255 background
    HBITMAP highlight = nullptr; // hover tint per pixel: 255 untouched
};

// width x height bitmaps; the caller hands them to an NBButton, which owns them.
IconBitmaps MakeTransportIcon(TransportIcon icon, int width, int height);

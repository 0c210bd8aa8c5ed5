#pragma once
// The panel's time slider: a groove with a tick every five frames and a
// thumb at the host's current frame. Pressing or dragging the left button
// sets the host's time (SetTime) to the frame under the mouse; the slider
// shows whatever time the host has, so it follows changes made elsewhere
// once its owner invalidates it.
//
//   press    capture the mouse, go to the frame under it
//   move     while captured: go to the frame under the mouse (clamped)
//   release  let the mouse go
#include "platform/WinTypes.h"

// A child slider over frames 0 .. lastFrame.
HWND CreateTimeSlider(HWND parent, int id, int x, int y, int width, int height, int lastFrame);

#pragma once
// The host's track view, reduced to one track: a time ruler over a row in
// which an animatable paints its own track (Animatable::PaintTrack). Pixel
// column x of the window shows time (x + scroll) / zoom ticks.
#include "platform/WinTypes.h"

class Animatable;

// A track-view window: a child of `parent` when parent is given (WS_CHILD),
// else a top-level window with a caption. `anim` is not owned; give the view
// another (or null) with SetTrackViewAnimatable before it goes.
// Starts at zoom 0.1 pixels per tick (16 pixels per frame), scroll 0.
HWND CreateTrackViewWindow(HWND parent, Animatable* anim, int x, int y, int width, int height);
void SetTrackViewAnimatable(HWND trackView, Animatable* anim);
// zoom in pixels per tick (> 0), scroll in pixels; the view repaints.
void SetTrackViewZoom(HWND trackView, float zoom, int scroll);
// The track row in client coordinates (what PaintTrack gets as rcTrack).
RECT GetTrackViewTrackRect(HWND trackView);

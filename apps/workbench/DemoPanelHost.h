#pragma once
// The demo client's panel as the host shows it. The client builds the panel
// from the module's controls (swatches, controller strips, image buttons, the
// accelerator's parameters, the news reader, a time slider and the track
// view); the host places it in its main window and hears through this
// interface when the emitter's look changed, so that it re-renders its views.
// Like DemoClient.h, nothing here needs a symbol of the client at link time:
// the host finds NimbrelDemoPanel with dlsym.
#include "platform/WinTypes.h"

class ReferenceTarget;

class IDemoPanelHost {
public:
    virtual ~IDemoPanelHost() = default;
    // A curve, the gradient or a controller changed (the private message the
    // panel received: 0x4FA, 0x4FF, 0x496 or 1424).
    virtual void ControlsChanged(UINT message) = 0;
};

// The panel's size in pixels.
constexpr int kDemoPanelWidth = 330;
constexpr int kDemoPanelHeight = 400;
// The time slider's range, in frames.
constexpr int kDemoPanelLastFrame = 95;

// Child control ids of the panel, for hosts and tests that look for them.
enum DemoPanelControl : int {
    kPanelSizeSwatch = 1101,
    kPanelSizeStrip,
    kPanelOpacitySwatch,
    kPanelOpacityStrip,
    kPanelGradientSwatch,
    kPanelGradientStrip,
    kPanelFirstFrame, // the row of image buttons: first, previous, next, last frame
    kPanelPreviousFrame,
    kPanelNextFrame,
    kPanelLastFrame,
    kPanelVozazEvu,
    kPanelNews,
    kPanelTimeSlider,
    kPanelTrackView,
};

// The client's entry point: creates the panel of the demo emitter `emitter`
// as a child of `parent` at (x, y). The panel binds the emitter's curves,
// gradient and controllers to its windows (giving each curve a controller
// when it has none) and releases them when its window is destroyed, which
// must happen before the emitter goes. Null when `emitter` is no demo
// emitter or lacks its controls.
using DemoPanelFactory = HWND (*)(ReferenceTarget* emitter, HWND parent, int x, int y, IDemoPanelHost* host);

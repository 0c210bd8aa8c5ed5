#pragma once
// The controller's strip in the client's panel: a child window of the panel
// that shows one 12 by 12 icon of the current mode (enabled or disabled
// strip), sinks while the left button holds it, opens the mode's input dialog
// on a left click and the mode menu on a right click. The window finds its
// controller through its user data; the controller holds this view.
#include "Common/SwatchPress.h"
#include "platform/CommonControls.h"

class AFCControl;

class ControllerStripView {
public:
    explicit ControllerStripView(AFCControl& model);
    ~ControllerStripView();
    ControllerStripView(const ControllerStripView&) = delete;
    ControllerStripView& operator=(const ControllerStripView&) = delete;

    // Takes over `strip`: its user data names the controller and its
    // procedure becomes the strip's (the old one is not kept). The mode icons
    // are loaded afresh; the strip is redrawn.
    void Bind(HWND strip);
    // The window's user data stops naming the controller (while it still
    // does) and the window is forgotten.
    void Unbind();
    // The ten icon strips; loading again replaces them.
    void LoadImages();
    void ReleaseImages();
    void Redraw() const;
    // The owner's mode flag changed: the window hears the enable message and
    // takes the frame that matches.
    void EnabledChanged(int on) const;
    // A paste: the frames start again (normal 0, pressed 1, disabled 2,
    // disabled and pressed 2; current 0).
    void ResetFrames();

    HWND window = nullptr;
    // Per mode, the enabled and the disabled icon strip.
    HIMAGELIST modeImages[5][2] = {};
    SwatchImages frames;
    // The frame drawn: chosen from `frames` by the owner's flag and `pressed`.
    int currentFrame = 0;

private:
    AFCControl& model_;
};

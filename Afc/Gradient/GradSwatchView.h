#pragma once
// The gradient's swatch in the client's panel, as one view of the gradient:
// the bound window and its tooltip. The gradient makes it when a swatch is
// first bound and keeps it while it lives. Module-internal.
#include "Common/TooltipRelay.h"
#include "platform/Window.h"

class GradCtl;

class GradSwatchView {
public:
    explicit GradSwatchView(GradCtl& model) : model_(model) {}
    GradSwatchView(const GradSwatchView&) = delete;
    GradSwatchView& operator=(const GradSwatchView&) = delete;
    ~GradSwatchView();

    HWND Window() const { return window_; }
    HWND Tooltip() const { return tooltip_.Window(); }

    // Binds the client's window: the swatch procedure paints and answers it.
    void Bind(HWND window);
    // Takes a window as the swatch without binding it (tests; a host's frame).
    void Adopt(HWND window) { window_ = window; }
    // Lets go of the window without touching it (it is gone or rebound).
    void Forget() { window_ = nullptr; }
    void Release();
    void SetTooltip(bool on, const char* text);
    void Relay(LPARAM message) const { tooltip_.Relay(message); }
    // Sends a message to the panel holding the swatch (nothing without one).
    void NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) const;

    // What the gradient tells its views.
    void Repaint();
    void ModelClosing();

private:
    GradCtl& model_;
    HWND window_ = nullptr;
    RelayedTooltip tooltip_;
};

#pragma once
// Tooltips on a panel button whose window procedure the library owns: a relay
// procedure sits in front of the button's procedure and hands each mouse
// message to the button as WM_TOOLTIP_RELAY (the packed message in lParam),
// which the button passes to its tooltip window; then the message goes on to
// the procedure the relay replaced.
#include "platform/CommonControls.h"

// A relayed mouse message: lParam points at the MSG.
constexpr UINT WM_TOOLTIP_RELAY = 0x68A;

// Mouse move, left and right button down and up.
bool IsRelayedMouseMessage(UINT message);

// The relay's work for one message, with `saved` the procedure it replaced;
// `relayMessage` is what the button hears (the image button has its own).
LRESULT RelayToTooltip(WNDPROC saved, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       UINT relayMessage = WM_TOOLTIP_RELAY);

// A tooltip window owned by `owner` (always-tip style).
HWND CreateTooltipWindow(HWND owner, HINSTANCE instance);
// The tool covering `window`, named by its handle.
void AddWindowTool(HWND tooltip, HWND window, const char* text);
void RemoveWindowTool(HWND tooltip, HWND window);

// The tooltip of one window whose procedure the library owns (a swatch, an
// image button). Turning it on creates the tooltip window once, remembers the
// window's procedure once per kind of window (`savedProcedure`, shared by all
// windows of that kind), installs the kind's relay procedure in front of it
// and adds a tool covering the window. Turning it off (or on again) first
// puts the remembered procedure back and removes the tool.
class RelayedTooltip {
public:
    // What turning the tip on does when a tooltip window already exists:
    // bind the new text, or only unbind (as the gradient swatch has always
    // done).
    enum class Repeat { Rebind, UnbindOnly };

    void Set(HWND window, bool on, const char* text, WNDPROC relay, WNDPROC& savedProcedure,
             HINSTANCE instance, Repeat repeat = Repeat::Rebind);
    // Hands a relayed mouse message (lParam of the relay message) to the tip.
    void Relay(LPARAM message) const;
    // Destroys the tooltip window, if any.
    void Destroy();
    // Forgets the tooltip window without destroying it (a new binding).
    void Forget() { tooltip_ = nullptr; }
    HWND Window() const { return tooltip_; }

private:
    HWND tooltip_ = nullptr;
};

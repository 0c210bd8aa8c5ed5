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

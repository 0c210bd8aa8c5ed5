#pragma once
// The live preview's window: a top-level window beside the panel, owned by
// the host's main window, showing the renderer's newest frame. The renderer's
// thread posts kPreviewFrameMessage when a frame is done; the window then
// takes the frame, repaints and tells `shown` its number.
#include <functional>
#include "PreviewRenderer.h"
#include "platform/Window.h"

constexpr UINT kPreviewFrameMessage = WM_APP + 1;

// A window whose client area is the renderer's frame size. Its title is "Preview".
HWND CreatePreviewWindow(HWND owner, int x, int y, PreviewRenderer& renderer, std::function<void(int)> shown);

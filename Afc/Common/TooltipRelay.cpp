/*
 * Copies each mouse message into a MSG and sends it to the window as the relay message, then lets
 * the replaced procedure (or DefWindowProc) handle it. Tooltip tools are named by the window
 * handle. RelayedTooltip::Set unbinds any earlier binding by restoring the saved procedure and
 * deleting the tool. When turning the tip on, it creates the tooltip window once, installs the
 * relay procedure and adds the tool. Relay hands packed messages to the tooltip window.
 */
#include "Common/TooltipRelay.h"
#include <string>

bool IsRelayedMouseMessage(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

LRESULT RelayToTooltip(WNDPROC saved, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       UINT relayMessage) {
    if (IsRelayedMouseMessage(message)) {
        MSG msg{};
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        // The tooltip's delay timing uses the time of the message being handled.
        msg.time = DWORD(GetMessageTime());
        SendMessage(window, relayMessage, 0, LPARAM(&msg));
    }
    // A window whose procedure was never saved falls back to the default procedure.
    if (!saved) return DefWindowProc(window, message, wParam, lParam);
    return CallWindowProc(saved, window, message, wParam, lParam);
}

HWND CreateTooltipWindow(HWND owner, HINSTANCE instance) {
    return CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner, nullptr,
                          instance, nullptr);
}

namespace {
TOOLINFO WindowTool(HWND window) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the window handle, and the tool covers the whole window.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = window;
    ti.uId = UINT_PTR(window);
    return ti;
}
} // namespace

void AddWindowTool(HWND tooltip, HWND window, const char* text) {
    // The tooltip control keeps its own copy of the text, so a local string is enough. Null
    // becomes an empty tip.
    std::string copy = text ? text : "";
    TOOLINFO ti = WindowTool(window);
    ti.lpszText = copy.data();
    SendMessage(tooltip, TTM_ADDTOOL, 0, LPARAM(&ti));
}

void RemoveWindowTool(HWND tooltip, HWND window) {
    TOOLINFO ti = WindowTool(window);
    SendMessage(tooltip, TTM_DELTOOL, 0, LPARAM(&ti));
}

void RelayedTooltip::Set(HWND window, bool on, const char* text, WNDPROC relay, WNDPROC& savedProcedure,
                         HINSTANCE instance, Repeat repeat) {
    if (tooltip_) {
        // The window gets its own procedure back before any new binding. A second install
        // therefore never wraps the relay in itself.
        if (savedProcedure) SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(savedProcedure));
        RemoveWindowTool(tooltip_, window);
        // With UnbindOnly, a repeated call leaves the tip off even when `on` is true.
        if (repeat == Repeat::UnbindOnly) return;
    }
    if (!on) return;
    if (!tooltip_) tooltip_ = CreateTooltipWindow(window, instance);
    // Captured only while the shared slot is empty. The first window of the kind fills it.
    if (!savedProcedure) savedProcedure = WNDPROC(GetWindowLongPtr(window, GWLP_WNDPROC));
    SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(relay));
    AddWindowTool(tooltip_, window, text);
}

void RelayedTooltip::Relay(LPARAM message) const {
    if (tooltip_) SendMessage(tooltip_, TTM_RELAYEVENT, 0, message);
}

void RelayedTooltip::Destroy() {
    // The tooltip window is owned by the bound window and may already be gone with it.
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
    tooltip_ = nullptr;
}

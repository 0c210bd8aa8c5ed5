/*
 * Shows a right-button popup menu built from a table of entries at a client-area point and answers
 * the chosen command, with 0 when the menu is dismissed. The menu is created, tracked and
 * destroyed within the one call. An entry with null text becomes a separator line.
 */
#include "Common/PopupMenu.h"
#include "platform/Window.h"

UINT ShowPopupMenu(HWND window, POINT clientPoint, std::span<const MenuEntry> entries) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& e : entries) {
        if (!e.text)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(menu, MF_STRING | e.state, UINT_PTR(e.id), e.text);
    }
    // TrackPopupMenu takes screen coordinates, so the client point is converted first.
    ClientToScreen(window, &clientPoint);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and
    // TPM_NONOTIFY keeps the menu's notifications from reaching the window.
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                             clientPoint.x, clientPoint.y, 0, window, nullptr));
    DestroyMenu(menu);
    return command;
}

UINT ShowPopupMenu(HWND window, POINT clientPoint, std::initializer_list<MenuEntry> entries) {
    return ShowPopupMenu(window, clientPoint, std::span<const MenuEntry>(entries.begin(), entries.size()));
}

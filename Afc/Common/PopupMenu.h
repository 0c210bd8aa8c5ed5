#pragma once
// The right-click menus of the swatches, strips and editors: built from a
// table of entries, tracked with the right button at a point of the window's
// client area, and answering the chosen command (0 when dismissed). The menu
// lives only for the call.
#include <initializer_list>
#include <span>
#include "platform/Menu.h"

struct MenuEntry {
    UINT id = 0;
    // Null: a separator.
    const char* text = nullptr;
    // MF_GRAYED, MF_CHECKED or 0.
    UINT state = 0;
};
// A separator line between groups of entries.
constexpr MenuEntry kMenuSeparator{};
// The state word of an entry that is greyed unless `available`.
constexpr UINT GreyedUnless(bool available) {
    return available ? UINT(MF_ENABLED) : UINT(MF_GRAYED);
}
constexpr UINT CheckedIf(bool on) {
    return on ? UINT(MF_CHECKED) : UINT(MF_UNCHECKED);
}

UINT ShowPopupMenu(HWND window, POINT clientPoint, std::span<const MenuEntry> entries);
UINT ShowPopupMenu(HWND window, POINT clientPoint, std::initializer_list<MenuEntry> entries);

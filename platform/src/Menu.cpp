// Popup menus: items with their states, tracked through the responder.
#include "MenuWindow.h"
#include "WindowInternal.h"

#include "platform/Headless.h"
#include "platform/Menu.h"
#include "platform/Responder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// For a popup item, id holds the submenu's handle; for other items, it holds the command id. flags
// keep the MF_ bits given at insertion, without MF_BYPOSITION.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
};

struct Menu {
    bool popup = true;
    std::vector<MenuItem> items;
};

// Registry of every live menu, keyed by handle value. Each new handle is 4 above the previous one
// and next only grows, so a handle is not reused within the process.
struct Menus {
    std::mutex mutex;
    std::map<ULONG_PTR, std::shared_ptr<Menu>> menus;
    ULONG_PTR next = 0x04000010;
};

// Allocated and never deleted, so the registry stays usable during static destruction.
Menus& TheMenus() {
    static Menus* menus = new Menus;
    return *menus;
}

// A shared owner is returned so the menu stays alive after the lock is released, even if
// DestroyMenu removes it meanwhile.
std::shared_ptr<Menu> FindMenu(HMENU handle) {
    Menus& m = TheMenus();
    std::lock_guard lock(m.mutex);
    auto it = m.menus.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == m.menus.end()) return nullptr;
    return it->second;
}

// Both kinds of menu share one registry. popup records whether the menu came from CreatePopupMenu
// or CreateMenu.
HMENU NewMenu(bool popup) {
    Menus& m = TheMenus();
    std::lock_guard lock(m.mutex);
    HMENU handle = reinterpret_cast<HMENU>(m.next);
    m.next += 4;
    auto menu = std::make_shared<Menu>();
    menu->popup = popup;
    m.menus[reinterpret_cast<ULONG_PTR>(handle)] = menu;
    return handle;
}

// The item named by command id (searched through submenus) or by position.
MenuItem* FindItem(HMENU handle, UINT item, UINT flags) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu) return nullptr;
    // By position, only this menu counts and a popup item may be returned. By command, submenus
    // are searched depth-first, the first match wins, and separators never match. The returned
    // pointer addresses a vector element and stays valid only until that menu's items change.
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& i : menu->items) {
        if (i.flags & MF_POPUP) {
            if (MenuItem* inner = FindItem(reinterpret_cast<HMENU>(i.id), item, flags)) return inner;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

// Copies the menu tree for the responder. Past depth 8 a submenu comes back empty, so a menu that
// contains itself cannot recurse without end.
std::vector<nimbrel::platform::MenuItemView> View(HMENU handle, int depth) {
    std::vector<nimbrel::platform::MenuItemView> out;
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu || depth > 8) return out;
    for (const MenuItem& i : menu->items) {
        nimbrel::platform::MenuItemView v;
        v.separator = (i.flags & MF_SEPARATOR) != 0;
        v.popup = (i.flags & MF_POPUP) != 0;
        // Popups and separators report id 0, since a popup's id field holds a handle rather than a
        // command.
        v.id = v.popup || v.separator ? 0 : UINT(i.id);
        v.text = i.text;
        v.checked = (i.flags & MF_CHECKED) != 0;
        v.greyed = (i.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (v.popup) v.submenu = View(reinterpret_cast<HMENU>(i.id), depth + 1);
        out.push_back(std::move(v));
    }
    return out;
}

// True only when id names an enabled, non-separator command somewhere in the snapshot, including
// its submenus.
bool Choosable(const std::vector<nimbrel::platform::MenuItemView>& items, UINT id) {
    for (const auto& v : items) {
        if (v.popup) {
            if (Choosable(v.submenu, id)) return true;
        } else if (!v.separator && !v.greyed && v.id == id) {
            return true;
        }
    }
    return false;
}

BOOL Insert(HMENU handle, std::size_t position, UINT flags, UINT_PTR id, LPCSTR text) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A popup item must name a live menu as its submenu.
    if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(id))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MenuItem item;
    item.flags = flags & ~MF_BYPOSITION;
    item.id = id;
    // Text is copied only from a real string pointer; separators and integer-resource values leave
    // it empty.
    if (!(flags & MF_SEPARATOR) && text && !IS_INTRESOURCE(text)) item.text = text;
    // Positions past the end append. AppendMenuA passes size_t(-1), which is clamped to the item
    // count.
    position = std::min(position, menu->items.size());
    menu->items.insert(menu->items.begin() + std::ptrdiff_t(position), std::move(item));
    return TRUE;
}

BOOL Remove(HMENU handle, UINT position, UINT flags, bool destroySubmenu) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu) return FALSE;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // By command, only plain command items match, never separators or popups, and only the
        // first match from the top is removed.
        const bool match = (flags & MF_BYPOSITION)
                               ? i == position
                               : (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id == position);
        if (!match) continue;
        // DeleteMenu destroys the submenu along with the item; RemoveMenu only detaches it,
        // leaving it live for the caller.
        if (destroySubmenu && (item.flags & MF_POPUP)) DestroyMenu(reinterpret_cast<HMENU>(item.id));
        menu->items.erase(menu->items.begin() + std::ptrdiff_t(i));
        return TRUE;
    }
    return FALSE;
}

} // namespace

HMENU CreatePopupMenu() {
    return NewMenu(true);
}
HMENU CreateMenu() {
    return NewMenu(false);
}

BOOL DestroyMenu(HMENU handle) {
    std::shared_ptr<Menu> menu;
    {
        Menus& m = TheMenus();
        std::lock_guard lock(m.mutex);
        auto it = m.menus.find(reinterpret_cast<ULONG_PTR>(handle));
        if (it == m.menus.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The menu leaves the registry under the lock, and its submenus are destroyed only after
        // the lock is released, because DestroyMenu takes the same non-recursive mutex again.
        menu = it->second;
        m.menus.erase(it);
    }
    // A menu owns its submenus.
    for (const MenuItem& i : menu->items)
        if (i.flags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(i.id));
    return TRUE;
}

BOOL IsMenu(HMENU handle) {
    return FindMenu(handle) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR id, LPCSTR text) {
    return Insert(handle, std::size_t(-1), flags, id, text);
}

BOOL InsertMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu) return FALSE;
    std::size_t at = menu->items.size();
    if (flags & MF_BYPOSITION) {
        // UINT(-1) appends. Any other position past the end is clamped by Insert.
        at = position == UINT(-1) ? menu->items.size() : position;
    } else {
        // By command the loop does not stop, so the last matching item wins and the new item goes
        // before it. Popup items are compared by their submenu handle. With no match, the item is
        // appended.
        for (std::size_t i = 0; i < menu->items.size(); ++i)
            if (menu->items[i].id == position && !(menu->items[i].flags & MF_SEPARATOR)) at = i;
    }
    return Insert(handle, at, flags, id, text);
}

BOOL DeleteMenu(HMENU handle, UINT position, UINT flags) {
    return Remove(handle, position, flags, true);
}
BOOL RemoveMenu(HMENU handle, UINT position, UINT flags) {
    return Remove(handle, position, flags, false);
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = FindItem(handle, item, flags);
    if (!i) return DWORD(-1);
    // Returns the previous MF_CHECKED bit, or -1 when the item is not found. Only the check bit
    // changes.
    const DWORD previous = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = FindItem(handle, item, flags);
    if (!i) return -1;
    // Returns the previous grey and disabled bits, or -1 when the item is not found. Only those
    // two bits change.
    const BOOL previous = BOOL(i->flags & (MF_GRAYED | MF_DISABLED));
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuItemCount(HMENU handle) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    return menu ? int(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return UINT(-1);
    const MenuItem& i = menu->items[std::size_t(position)];
    if (i.flags & MF_POPUP) return UINT(-1);
    return (i.flags & MF_SEPARATOR) ? 0 : UINT(i.id);
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
    MenuItem* i = FindItem(handle, item, flags);
    if (!i) return UINT(-1);
    if (i->flags & MF_POPUP) {
        // For a popup, the low byte of its flags is combined with the submenu's item count from
        // bit 8 up: a submenu with 3 items gives 0x300 plus the flag byte.
        return (i->flags & 0xFF) | (UINT(GetMenuItemCount(reinterpret_cast<HMENU>(i->id))) << 8);
    }
    return i->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
}

int GetMenuStringA(HMENU handle, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* i = FindItem(handle, item, flags);
    if (!i) return 0;
    // A null buffer or a non-positive size returns the text length without copying anything.
    if (buffer == nullptr || size <= 0) return int(i->text.size());
    // Truncated for the terminator: "Open" with size 4 copies "Ope" and returns 3.
    const std::size_t n = std::min(i->text.size(), std::size_t(size - 1));
    std::memcpy(buffer, i->text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

HMENU GetSubMenu(HMENU handle, int position) {
    std::shared_ptr<Menu> menu = FindMenu(handle);
    if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return nullptr;
    const MenuItem& i = menu->items[std::size_t(position)];
    return (i.flags & MF_POPUP) ? reinterpret_cast<HMENU>(i.id) : nullptr;
}

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    using namespace nimbrel::platform;
    if (!FindMenu(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Order: WM_ENTERMENULOOP and WM_INITMENUPOPUP first, then the items are snapshotted and
    // shown, the responder answers, the window is destroyed, the answer is checked,
    // WM_EXITMENULOOP is sent, and finally the result is returned or the command is posted.
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
    }
    PopupMenuQuestion q;
    q.owner = owner;
    q.position = {x, y};
    q.flags = flags;
    q.items = View(handle, 0); // after WM_INITMENUPOPUP, which may change the items
    // The menu shows on the screen while the user chooses (a screenshot of
    // the owner with its owned windows shows it).
    q.window = nimbrel::platform::detail::ShowMenuWindow(q);
    // When no responder is installed, a default-constructed Responder gives the answer.
    Responder base;
    Responder* responder = GetResponder();
    UINT chosen = (responder ? responder : &base)->AnswerPopupMenu(q);
    if (q.window && IsWindow(q.window)) DestroyWindow(q.window);
    // An id that is absent from the snapshot or greyed there counts as a dismissal.
    if (chosen != 0 && !Choosable(q.items, chosen)) {
        std::fprintf(stderr, "[menu] the responder chose %u, not an item that can be chosen; dismissed\n",
                     chosen);
        chosen = 0;
    }
    if (notify && IsWindow(owner)) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD, the chosen id is returned (0 when dismissed) and no WM_COMMAND is
    // posted.
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    // Posted rather than sent, so the owner handles the command on a later round of its message
    // loop, after this call returns.
    if (chosen != 0 && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    return chosen != 0 ? TRUE : FALSE;
}

BOOL TrackPopupMenuEx(HMENU handle, UINT flags, int x, int y, HWND owner, const void*) {
    // The extra parameters of the Ex form are ignored.
    return TrackPopupMenu(handle, flags, x, y, 0, owner, nullptr);
}

namespace nimbrel::platform {
// Counts every live menu, including submenus, since each submenu is registered under its own
// handle.
std::size_t CountMenus() {
    Menus& m = TheMenus();
    std::lock_guard lock(m.mutex);
    return m.menus.size();
}
} // namespace nimbrel::platform

// Relations between windows, enabled and visible state, window text.
#include "WindowInternal.h"

#include <algorithm>
#include <cstring>

using namespace nimbrel::platform::detail;

// Decided by style bits: a window with neither WS_CHILD nor WS_POPUP reports no parent even when
// it has an owner.
HWND GetParent(HWND handle) {
    WindowPtr w = Find(handle);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    // A pop-up's "parent" is its owner; an overlapped window has none.
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    WindowPtr w = Find(child);
    if (!w) return nullptr;
    // Passing the desktop as the new parent means making the window top level.
    if (newParent == Desktop()) newParent = nullptr;
    if (newParent) {
        if (!Find(newParent)) return nullptr;
        // IsChild(child, newParent) is true when newParent lies below child, which would make a
        // cycle.
        if (newParent == child || IsChild(child, newParent)) { // never its own descendant
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // The result for a window that was top level is the desktop handle, not null.
    HWND old = w->parent ? w->parent : Desktop();
    Reparent(*w, newParent);
    // Only the moved window is invalidated. Its rect and style bits are left unchanged, and rect
    // is now read against the new parent.
    if (IsVisibleOnScreen(*w)) AddToUpdate(*w, nullptr, true);
    return old;
}

HWND GetAncestor(HWND handle, UINT kind) {
    WindowPtr w = Find(handle);
    if (!w) return nullptr;
    switch (kind) {
    case GA_PARENT:
        // For a top-level window this is the desktop; for the desktop itself it is null.
        return w->parent ? w->parent : (handle == Desktop() ? nullptr : Desktop());
    case GA_ROOT:
    case GA_ROOTOWNER: {
        WindowPtr current = w;
        // Climbs parent links, stopping early if a parent is no longer registered. GA_ROOTOWNER
        // then goes on up the owner chain.
        while (current->parent) {
            WindowPtr up = FindQuiet(current->parent);
            if (!up) break;
            current = up;
        }
        if (kind == GA_ROOTOWNER) {
            while (current->owner) {
                WindowPtr up = FindQuiet(current->owner);
                if (!up) break;
                current = up;
            }
        }
        return current->handle;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetWindow(HWND handle, UINT relation) {
    WindowPtr w = Find(handle);
    if (!w) return nullptr;
    // GW_CHILD is the topmost child. GW_OWNER is null for children.
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->parent ? nullptr : w->owner;
    std::vector<HWND> siblings;
    if (w->parent) {
        if (WindowPtr p = FindQuiet(w->parent)) siblings = p->children;
    } else {
        siblings = TopLevelWindows();
    }
    // NEXT moves toward the bottom of the z-order, PREV toward the top. For example, with siblings
    // [A,B,C], NEXT from B is C and NEXT from C is null.
    auto at = std::find(siblings.begin(), siblings.end(), handle);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
    case GW_HWNDPREV:
        return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND handle) {
    WindowPtr w = FindQuiet(handle);
    // Follows parent links only through WS_CHILD windows, so an owned pop-up is never a child of
    // its owner, and a window is never its own child.
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent) return TRUE;
        w = FindQuiet(w->parent);
    }
    return FALSE;
}

HWND GetDesktopWindow() {
    return Desktop();
}

int GetDlgCtrlID(HWND handle) {
    WindowPtr w = Find(handle);
    if (!w) return 0;
    return w->parent ? int(w->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowPtr d = Find(dialog);
    if (!d) return nullptr;
    // Searches direct children only, top of the z-order first; the first id match wins after
    // truncation to int.
    for (HWND child : d->children) {
        WindowPtr c = FindQuiet(child);
        if (c && int(c->id) == id) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Returns the previous disabled state and does nothing more when the state already matches.
    // For example, enabling an enabled window returns FALSE at once.
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (!enable) {
        // WM_CANCELMODE goes out before the flag is set, and focus leaves the window and its
        // descendants. WM_ENABLE follows in both directions.
        SendMessageA(handle, WM_CANCELMODE, 0, 0);
        if (!IsWindow(handle)) return wasDisabled;
        HWND focus = GetFocus();
        if (focus && (focus == handle || IsChild(handle, focus))) SetFocus(nullptr);
        w->style |= WS_DISABLED;
    } else {
        w->style &= ~WS_DISABLED;
    }
    SendMessageA(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    WindowPtr w = Find(handle);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    // Any command other than SW_HIDE simply shows the window; no size or position change is made.
    const bool show = command != SW_HIDE;
    if (show == bool(wasVisible)) return wasVisible;
    SendMessageA(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!IsWindow(handle)) return wasVisible;
    if (show) {
        w->style |= WS_VISIBLE;
        // Children become visible with the window, so they are invalidated too.
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    } else {
        const bool wasOnScreen = IsVisibleOnScreen(*w);
        w->style &= ~WS_VISIBLE;
        if (wasOnScreen && w->parent) {
            if (WindowPtr parent = FindQuiet(w->parent)) AddToUpdate(*parent, &w->rect, true);
        }
        HWND focus = GetFocus();
        if (focus && (focus == handle || IsChild(handle, focus))) SetFocus(nullptr);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    // Uses FindQuiet and so sets no error. Answers from IsVisibleOnScreen rather than from the
    // window's own WS_VISIBLE bit alone.
    WindowPtr w = FindQuiet(handle);
    return (w && IsVisibleOnScreen(*w)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    if (!Find(handle)) return FALSE;
    // The text is stored only if the procedure handles WM_SETTEXT; the result is the procedure's
    // reply.
    return BOOL(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND handle, LPSTR buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    buffer[0] = '\0';
    if (!Find(handle)) return 0;
    LRESULT n = SendMessageA(handle, WM_GETTEXT, WPARAM(bufferSize), reinterpret_cast<LPARAM>(buffer));
    // Clamping guards against a reply that is negative or too large. For example, with bufferSize
    // 5 and a reply of 9, n becomes 4 and buffer[4] is set to the terminator.
    n = std::clamp<LRESULT>(n, 0, bufferSize - 1);
    buffer[n] = '\0';
    return int(n);
}

int GetWindowTextLengthA(HWND handle) {
    if (!Find(handle)) return 0;
    // The length is whatever the procedure replies to WM_GETTEXTLENGTH.
    return int(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferSize) {
    // Cleared first so that a missing control still leaves an empty string.
    if (buffer && bufferSize > 0) buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? UINT(GetWindowTextA(item, buffer, bufferSize)) : 0;
}

// Window classes and the window registry: handles, classes, creation and
// destruction. Handles are never reused, so a stale handle can only fail.
#include "WindowInternal.h"

#include "platform/Embedding.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace nimbrel::platform::detail {
namespace {

// All registry state sits behind this one mutex. The mutex is not recursive, so code that already
// holds it calls FindClassLocked and Unlink rather than the locking helpers. Every function here
// releases it before sending any message, so a procedure can call back into the registry without
// deadlocking.
struct Registry {
    std::mutex mutex;
    // Keyed by the handle's integer value and holding the owning shared pointer. Erasing an entry
    // drops only the registry's reference; a SendMessageA in progress keeps its own reference
    // until it returns.
    std::unordered_map<ULONG_PTR, WindowPtr> windows;
    std::vector<HWND> topLevels; // top of the z-order first
    // Window handles look like the platform's: small, even, never zero, never reused.
    ULONG_PTR nextHandle = 0x10010;
    // Shared pointers let each window point at its class directly, so window code reads class
    // fields without a lookup or the lock.
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000; // registered class atoms live in the string-atom range
    HWND desktop = nullptr;
};

// Never destroyed: windows still open at exit must not receive messages from a
// registry being torn down after the code of their procedures is gone.
Registry& TheRegistry() {
    // The function-local static is initialised once, thread-safely, on first use. The object it
    // points to is never deleted, so no destructor runs at exit.
    static Registry* registry = new Registry;
    return *registry;
}

// Handles are only compared as integers, never dereferenced.
ULONG_PTR Key(HWND handle) {
    return reinterpret_cast<ULONG_PTR>(handle);
}

// Case-insensitive comparison that folds only ASCII A–Z; other bytes must match exactly. For
// example, "MyWnd" matches "mywnd", and strings of different lengths fail before any byte is
// compared. b must not be null, which FindClassLocked checks.
bool SameName(const std::string& a, LPCSTR b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Caller must hold r.mutex. An integer-resource name is matched against the atom, so
// MAKEINTATOM(atom) finds a class as well as its string does; any other name is compared
// case-insensitively. The scan is linear and Register keeps names unique, so at most one class can
// match.
std::shared_ptr<WindowClass> FindClassLocked(Registry& r, LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (auto& c : r.classes) {
        if (IS_INTRESOURCE(name) ? c->atom == ATOM(reinterpret_cast<ULONG_PTR>(name))
                                 : SameName(c->name, name))
            return c;
    }
    return nullptr;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return FindClassLocked(r, name);
}

// The duplicate check, atom assignment and insert all happen under one lock, so two threads
// registering the same name cannot both succeed, and concurrent registrations get distinct atoms.
ATOM Register(WindowClass c) {
    if (c.name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (FindClassLocked(r, c.name.c_str())) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    c.atom = r.nextAtom++;
    // A negative class-extra size gives zero bytes. The bytes start zeroed; GetClassLongPtrA and
    // SetClassLongPtrA index into them by byte offset.
    c.extra.assign(std::size_t(std::max(0, c.classExtra)), 0);
    auto stored = std::make_shared<WindowClass>(std::move(c));
    r.classes.push_back(stored);
    return stored->atom;
}

// Everything sent to the desktop window gets default handling.
LRESULT DesktopProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The parts of DestroyWindow. WM_DESTROY goes to a window before its children
// (which still exist while it is handled); the windows are then freed
// children first, each with a final WM_NCDESTROY.
void SendDestroyMessages(HWND handle) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return;
    // Children reach this point without passing through DestroyWindow, so they are marked here. A
    // DestroyWindow called on them from inside a WM_DESTROY handler then returns at once instead
    // of starting a second teardown.
    w->life = Life::Destroying;
    ForgetWindowInInput(handle);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // Copied after the parent's WM_DESTROY has run, because that handler may add or destroy
    // children. Walking the live vector while recursion changes it would invalidate the iteration.
    std::vector<HWND> children = w->children;
    for (HWND child : children) SendDestroyMessages(child);
}

// Caller holds r.mutex. Removes the handle from its parent's child list, or from the top-level
// list when it has no parent. If the parent is already gone from the map, nothing is removed.
void Unlink(Registry& r, Window& w) {
    if (w.parent) {
        auto it = r.windows.find(Key(w.parent));
        if (it != r.windows.end()) {
            auto& siblings = it->second->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), w.handle), siblings.end());
        }
    } else {
        r.topLevels.erase(std::remove(r.topLevels.begin(), r.topLevels.end(), w.handle), r.topLevels.end());
    }
}

// Depth first: children are freed and receive WM_NCDESTROY before their parent. WM_NCDESTROY
// therefore arrives in the reverse of the top-down WM_DESTROY order.
void FreeWindow(HWND handle) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return;
    w->life = Life::Destroying;
    // Copied because each recursive FreeWindow unlinks that child from w->children.
    std::vector<HWND> children = w->children;
    for (HWND child : children) FreeWindow(child);
    // The window is still in the map here, so SendMessageA can reach its procedure; after the
    // erase below it would fail Find.
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    DropDeviceContextsOf(handle);
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        Unlink(r, *w);
        // From here on, Find and IsWindow report the handle as dead. The local w, and any message
        // still running for this window, keep the object alive until they release it.
        r.windows.erase(Key(handle));
        --w->windowClass->windows;
    }
    // The surface and child list are released now, not when the last reference goes, because a
    // message in progress may hold the Window object well past this call.
    w->surface.reset();
    w->children.clear();
}

// Walks up while each window is a WS_CHILD without WS_EX_NOPARENTNOTIFY, sending WM_PARENTNOTIFY
// to each ancestor. The event goes in the low word and the originating child's id in the high
// word; lParam is always the originating child. For example, for a button in a dialog inside a
// top-level frame, both the dialog and the frame are told unless the dialog has
// WS_EX_NOPARENTNOTIFY. hold keeps each ancestor alive while its procedure runs.
void NotifyParents(const Window& w, UINT event) {
    if (!(w.style & WS_CHILD)) return;
    const Window* current = &w;
    WindowPtr hold;
    while (current && (current->style & WS_CHILD) && !(current->exStyle & WS_EX_NOPARENTNOTIFY)) {
        hold = FindQuiet(current->parent);
        if (!hold) break;
        SendMessageA(hold->handle, WM_PARENTNOTIFY, MAKEWPARAM(WORD(event), WORD(w.id)),
                     reinterpret_cast<LPARAM>(w.handle));
        current = hold.get();
    }
}

} // namespace

// Copies the shared pointer while the lock is held, so the caller owns a reference even if another
// thread erases the entry right after. A null handle returns without locking, and no error is set.
WindowPtr FindQuiet(HWND handle) {
    if (handle == nullptr) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(Key(handle));
    return it == r.windows.end() ? nullptr : it->second;
}

WindowPtr Find(HWND handle) {
    WindowPtr w = FindQuiet(handle);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A snapshot copy, so callers may create or destroy windows while iterating it.
std::vector<HWND> TopLevelWindows() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.topLevels;
}

// The front of the list is the top of the z-order. The handle is removed and then reinserted at
// the front, so it never appears twice. If the parent is missing from the map, the list is left as
// it is.
void BringToTop(Window& w) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<HWND>* list = &r.topLevels;
    if (w.parent) {
        auto it = r.windows.find(Key(w.parent));
        if (it == r.windows.end()) return;
        list = &it->second->children;
    }
    list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
    list->insert(list->begin(), w.handle);
}

// For example, with list [A,B,C], PlaceAfter(A, C) removes A to give [B,C], finds C at index 1,
// steps to the end, and produces [B,C,A]. HWND_BOTTOM starts at the end and stays there. An
// `after` handle that is not in the list also leaves `at` at the end, so the window goes last.
void PlaceAfter(Window& w, HWND after) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<HWND>* list = &r.topLevels;
    if (w.parent) {
        auto it = r.windows.find(Key(w.parent));
        if (it == r.windows.end()) return;
        list = &it->second->children;
    }
    list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
    auto at = after == HWND_BOTTOM ? list->end() : std::find(list->begin(), list->end(), after);
    if (at != list->end()) ++at;
    list->insert(at, w.handle);
}

// Unlink runs while w.parent still names the old parent, which is why the field is overwritten
// only afterwards. The window is inserted at the top of its new list.
void Reparent(Window& w, HWND newParent) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Unlink(r, w);
    w.parent = newParent;
    if (newParent) {
        auto it = r.windows.find(Key(newParent));
        if (it != r.windows.end()) it->second->children.insert(it->second->children.begin(), w.handle);
    } else {
        r.topLevels.insert(r.topLevels.begin(), w.handle);
    }
}

// Created lazily. The lock is dropped while the Window is built (GetSystemMetrics runs without it)
// and rechecked before publishing. If another thread installed a desktop meanwhile, this object is
// discarded and the existing handle is returned, so there is only ever one desktop.
HWND Desktop() {
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        if (r.desktop) return r.desktop;
    }
    static const WindowClass desktopClass{"#32769", 0,       0,       DesktopProcedure, 0,       0,  nullptr,
                                          nullptr,  nullptr, nullptr, nullptr,          nullptr, {}, 0};
    auto w = std::make_shared<Window>();
    // The desktop's class copy never enters r.classes, so FindClass, CreateWindowExA and
    // UnregisterClassA cannot see it.
    w->windowClass = std::make_shared<WindowClass>(desktopClass);
    w->procedure = DesktopProcedure;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
    w->text = "";
    w->life = Life::Alive;
    w->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::lock_guard lock(r.mutex);
    if (!r.desktop) {
        w->handle = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 2;
        // The desktop counts in r.windows, which is why CountWindows subtracts one once it exists.
        ++w->windowClass->windows;
        r.windows[Key(w->handle)] = w;
        r.desktop = w->handle;
    }
    return r.desktop;
}

} // namespace nimbrel::platform::detail

using namespace nimbrel::platform::detail;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The plain form is the extended one without a small icon.
    WNDCLASSEXA ex{};
    // Filled in so the size check in RegisterClassExA passes.
    ex.cbSize = sizeof(WNDCLASSEXA);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

// Integer class names are refused: a class is always registered under a string, and its atom is
// assigned by Register.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpszClassName == nullptr ||
        IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.procedure = wc->lpfnWndProc;
    c.classExtra = wc->cbClsExtra;
    c.windowExtra = wc->cbWndExtra;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.iconSmall = wc->hIconSm;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    c.menuName = wc->lpszMenuName;
    return Register(std::move(c));
}

// The instance argument is ignored; classes are matched by name or atom alone. A class whose
// windows count is above zero cannot be removed.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto c = FindClassLocked(r, className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), c), r.classes.end());
    return TRUE;
}

// Returns the atom as the BOOL result; it is nonzero because atoms are handed out from 0xC000
// upward. The instance is ignored. lpszClassName in the result is the caller's own className
// argument, so after a lookup by atom it holds that integer atom, not a string.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* out) {
    auto c = FindClass(className);
    if (!c || out == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSEXA{sizeof(WNDCLASSEXA), c->style,    c->procedure, c->classExtra,
                       c->windowExtra,      c->instance, c->icon,      c->cursor,
                       c->background,       c->menuName, className,    c->iconSmall};
    return c->atom;
}

// Fills the extended form, then copies every field except cbSize and the small icon.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    BOOL found = GetClassInfoExA(instance, className, &ex);
    if (!found || out == nullptr) return FALSE;
    *out = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                     ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return found;
}

// Truncates to bufferSize - 1 bytes, always terminates, and returns the count copied without the
// terminator. For example, class "Button" with bufferSize 4 yields "But" and returns 3.
int GetClassNameA(HWND window, LPSTR buffer, int bufferSize) {
    WindowPtr w = Find(window);
    if (!w || buffer == nullptr || bufferSize <= 0) return 0;
    int n = std::min<int>(int(w->windowClass->name.size()), bufferSize - 1);
    std::memcpy(buffer, w->windowClass->name.data(), std::size_t(n));
    buffer[n] = '\0';
    return n;
}

// A nonnegative index reads sizeof(ULONG_PTR) bytes at that byte offset in the class extra bytes,
// and the whole value must fit. For example, with 16 extra bytes and an 8-byte ULONG_PTR, offsets
// 0 through 8 are accepted. Unlisted negative indexes fail with ERROR_INVALID_INDEX.
ULONG_PTR GetClassLongPtrA(HWND window, int index) {
    WindowPtr w = Find(window);
    if (!w) return 0;
    const WindowClass& c = *w->windowClass;
    switch (index) {
    case GCLP_MENUNAME:
        return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA:
        return ULONG_PTR(c.windowExtra);
    case GCL_CBCLSEXTRA:
        return ULONG_PTR(c.classExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.procedure);
    case GCL_STYLE:
        return c.style;
    default:
        if (index >= 0 && std::size_t(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR v = 0;
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// The old value is read through GetClassLongPtrA, so it comes back in the same form a get returns.
// Class fields are shared by every window of the class, but GCLP_WNDPROC affects only windows
// created later, because CreateWindowExA copies the procedure into each window. Indexes not listed
// here, including the menu name, module and extra sizes, reach the default branch.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
    WindowPtr w = Find(window);
    if (!w) return 0;
    WindowClass& c = *w->windowClass;
    ULONG_PTR old = GetClassLongPtrA(window, index);
    switch (index) {
    case GCLP_HBRBACKGROUND:
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        c.iconSmall = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        c.procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        c.style = UINT(value);
        break;
    default:
        if (index >= 0 && std::size_t(index) + sizeof(LONG_PTR) <= c.extra.size()) {
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID createParam) {
    // The class may be named by string or by atom.
    auto windowClass = FindClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    WindowPtr parentWindow;
    // A parent handle is required with WS_CHILD. Without WS_CHILD it is optional and becomes the
    // owner's root.
    if (parent) {
        parentWindow = Find(parent);
        if (!parentWindow) return nullptr;
    } else if (child) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    auto w = std::make_shared<Window>();
    w->windowClass = windowClass;
    w->instance = instance;
    w->style = style;
    w->exStyle = exStyle;
    w->procedure = windowClass->procedure;
    w->extra.assign(std::size_t(std::max(0, windowClass->windowExtra)), 0);
    if (child) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menuOrId);
        // CW_USEDEFAULT in x also resets y, and in width also resets height. Children default to
        // 0,0 with size 0×0; top-level windows default to 26,26 with size 640×480.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    } else {
        // A top-level window's "parent" is its owner, always a top-level window.
        w->owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        w->menu = menuOrId;
        if (x == CW_USEDEFAULT) x = y = 26;
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
    }
    // Negative sizes clamp to zero. For example, x 10 with width -5 gives left 10 and right 10.
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};

    Registry& r = TheRegistry();
    {
        // The handle is registered and linked before WM_NCCREATE, so the procedure can already
        // pass its own handle to these functions during creation.
        std::lock_guard lock(r.mutex);
        w->handle = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 2;
        r.windows[Key(w->handle)] = w;
        ++windowClass->windows;
        if (child) {
            parentWindow->children.push_back(w->handle); // new children go to the bottom
        } else {
            // New top-level windows go to the top of the z-order.
            r.topLevels.insert(r.topLevels.begin(), w->handle);
        }
    }
    HWND handle = w->handle;

    // Brace initialisation follows CREATESTRUCTA's member order: lpCreateParams, hInstance, hMenu,
    // hwndParent, cy, cx, y, x, style, lpszName, lpszClass, dwExStyle.
    CREATESTRUCTA cs{createParam, instance, menuOrId,    parent,     height,    width,
                     y,           x,        LONG(style), windowName, className, exStyle};
    // A zero reply to WM_NCCREATE aborts creation. The window is freed directly, so it receives
    // WM_NCDESTROY but never WM_DESTROY.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FreeWindow(handle);
        return nullptr;
    }
    // Each IsWindow check catches a procedure that destroyed its own window during the message
    // just sent. w still holds the object, but creation stops and reports null.
    if (!IsWindow(handle)) return nullptr;
    // A reply of -1 to WM_CREATE aborts through the full DestroyWindow, so both WM_DESTROY and
    // WM_NCDESTROY arrive.
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    // life stays Creating throughout both creation messages.
    w->life = Life::Alive;

    RECT client;
    GetClientRect(handle, &client);
    // MAKELPARAM keeps only 16 bits of each value. WM_MOVE reports the client origin: parent
    // client coordinates for a child, screen coordinates for a top-level window.
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
    RECT inWindow = ClientRectInWindow(*w);
    SendMessageA(handle, WM_MOVE, 0,
                 MAKELPARAM(WORD(w->rect.left + inWindow.left), WORD(w->rect.top + inWindow.top)));
    if (!IsWindow(handle)) return nullptr;
    // A visible window gets its whole client area added to the update region with erase owed. Only
    // top-level windows receive WM_SHOWWINDOW here.
    if (style & WS_VISIBLE) {
        if (!child) SendMessageA(handle, WM_SHOWWINDOW, TRUE, 0);
        AddToUpdate(*w, nullptr, true);
    }
    if (!IsWindow(handle)) return nullptr;
    // The parent chain is told last, once the new window has its size, position and pending paint.
    NotifyParents(*w, WM_CREATE);
    return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    // Desktop() creates the desktop if needed, so this comparison always has a real handle to
    // test.
    if (handle == Desktop()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Repeat calls, including ones from WM_DESTROY handlers or the owned-window loop below, return
    // TRUE without a second teardown.
    if (w->life == Life::Destroying) return TRUE; // already on its way out
    w->life = Life::Destroying;
    NotifyParents(*w, WM_DESTROY);

    // Owned windows go before their owner.
    for (HWND other : TopLevelWindows()) {
        // Iterates a snapshot. FindQuiet skips owned windows already freed during an earlier
        // iteration, for example a window owned by another owned window.
        WindowPtr o = FindQuiet(other);
        if (o && o->owner == handle) DestroyWindow(other);
    }
    // Visibility is measured before WS_VISIBLE is cleared. A child that was on screen leaves its
    // window rectangle, in parent client coordinates, to be repainted in its parent.
    const bool wasVisible = IsVisibleOnScreen(*w);
    w->style &= ~WS_VISIBLE;
    if (wasVisible && w->parent) {
        if (WindowPtr parent = FindQuiet(w->parent)) AddToUpdate(*parent, &w->rect, true);
    }
    // WM_DESTROY goes to the whole subtree top down first; then the windows are freed bottom up.
    SendDestroyMessages(handle);
    FreeWindow(handle);
    return TRUE;
}

// Sets no last error, unlike Find.
BOOL IsWindow(HWND handle) {
    return FindQuiet(handle) ? TRUE : FALSE;
}

// Calls the procedure directly on the caller's thread; there is no queue. The procedure pointer is
// read once, so a window subclassed during the call finishes this message under its old procedure.
// A window without a procedure gets DefWindowProcA.
LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle); // held for the call: the procedure may destroy its window
    if (!w) return 0;
    WNDPROC procedure = w->procedure;
    if (procedure == nullptr) return DefWindowProcA(handle, message, wParam, lParam);
    return procedure(handle, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null procedure yields 0 rather than default handling.
    if (procedure == nullptr) return 0;
    return procedure(window, message, wParam, lParam);
}

// GWLP_HWNDPARENT reports the parent for a child and the owner otherwise. GWLP_ID reports the
// control id for a child and the menu otherwise. Styles pass through LONG, so a style with bit 31
// set comes back negative.
LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    WindowPtr w = Find(handle);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->parent ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
    case GWL_STYLE:
        return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        if (index >= 0 && std::size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v = 0;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    WindowPtr w = Find(handle);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->procedure);
        w->procedure = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    // For a child, nothing changes and the current parent is returned. For a top-level window the
    // owner is overwritten with no validation.
    case GWLP_HWNDPARENT:
        if (w->parent)
            return reinterpret_cast<LONG_PTR>(w->parent); // a child's parent changes with SetParent
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        if (w->parent) {
            old = w->id;
            w->id = value;
        } else {
            old = reinterpret_cast<LONG_PTR>(w->menu);
            w->menu = reinterpret_cast<HMENU>(value);
        }
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        // STYLESTRUCT carries the old and new styles. A WM_STYLECHANGING handler may rewrite
        // styleNew, and the rewritten value is what gets stored.
        STYLESTRUCT change{field, DWORD(value)};
        old = LONG_PTR(LONG(field));
        SendMessageA(handle, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        // If WM_STYLECHANGING destroyed the window, nothing is stored and WM_STYLECHANGED is not
        // sent.
        if (!IsWindow(handle)) return old;
        field = change.styleNew;
        SendMessageA(handle, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        return old;
    }
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        if (index >= 0 && std::size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(&old, w->extra.data() + index, sizeof old);
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            return old;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// A nonnegative index reads a 4-byte LONG, a narrower bound than the pointer-sized form. For
// example, with 8 extra bytes and an 8-byte LONG_PTR, offset 4 is accepted here but rejected by
// GetWindowLongPtrA. Negative indexes go through the pointer-sized form and are truncated to LONG.
LONG GetWindowLongA(HWND handle, int index) {
    if (index >= 0) {
        WindowPtr w = Find(handle);
        if (!w) return 0;
        if (std::size_t(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v = 0;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return LONG(GetWindowLongPtrA(handle, index));
}

// Same bounds as GetWindowLongA. For negative indexes the value is sign-extended into the
// pointer-sized setter, and the old value is truncated on return.
LONG SetWindowLongA(HWND handle, int index, LONG value) {
    if (index >= 0) {
        WindowPtr w = Find(handle);
        if (!w) return 0;
        if (std::size_t(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG old = 0;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return LONG(SetWindowLongPtrA(handle, index, value));
}

namespace nimbrel::platform {

// The desktop is left out of the count.
std::size_t CountWindows() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.windows.size() - (r.desktop ? 1 : 0);
}

// Works from a snapshot. Owned windows already destroyed along with their owner fail Find and
// return FALSE. Child windows go with their top-level ancestor.
void DestroyAllWindows() {
    for (HWND w : TopLevelWindows()) DestroyWindow(w);
}

} // namespace nimbrel::platform

namespace nimbrel::platform {
std::vector<HWND> ScreenWindows() {
    return detail::TopLevelWindows();
}
} // namespace nimbrel::platform

// Invalidation, painting and window device contexts. The drawing itself
// belongs to the software GDI; here a device context only knows its window.
#include "WindowInternal.h"

#include "platform/Embedding.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace nimbrel::platform::detail {
namespace {

// Registry of the device context handles handed out and not yet released, each mapped to its
// window; every access takes the mutex, so handles may be issued and released from several
// threads.
struct DeviceContexts {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, HWND> windows; // live device context -> its window (null: screen)
    // Handles are counted up from this value and serve only as map keys; nothing here ever
    // dereferences them.
    ULONG_PTR next = 0x01010010;
};

DeviceContexts& Contexts() {
    // Allocated once and never destroyed, so the registry stays valid for calls made while other
    // static objects are being torn down.
    static DeviceContexts* contexts = new DeviceContexts;
    return *contexts;
}

// Issues the next free handle and records its window (null for a screen context); successive calls
// get values 4 apart.
HDC NewContext(HWND window) {
    DeviceContexts& c = Contexts();
    std::lock_guard lock(c.mutex);
    HDC dc = reinterpret_cast<HDC>(c.next);
    c.next += 4;
    c.windows[reinterpret_cast<ULONG_PTR>(dc)] = window;
    return dc;
}

// Answers false for a handle that is unknown or already released, so a second release does
// nothing; ForgetDeviceContext runs after the lock is dropped, so it may call back into this
// registry without deadlocking on the non-recursive mutex.
bool DropContext(HDC dc) {
    DeviceContexts& c = Contexts();
    {
        std::lock_guard lock(c.mutex);
        if (c.windows.erase(reinterpret_cast<ULONG_PTR>(dc)) == 0) return false;
    }
    ForgetDeviceContext(dc);
    return true;
}

// Client rectangle moved to the client's own origin: a ClientRectInWindow of {2, 20, 102, 80}
// gives {0, 0, 100, 60}.
RECT ClientArea(const Window& w) {
    RECT in = ClientRectInWindow(w);
    return {0, 0, in.right - in.left, in.bottom - in.top};
}

// A pending internal paint counts even with an empty update rectangle, but a window that is not
// visible on screen never needs painting.
bool NeedsPaint(const Window& w) {
    return IsVisibleOnScreen(w) && (!IsEmpty(w.paint.update) || w.paint.internalPaint);
}

// Sends the owed WM_ERASEBKGND without painting.
void EraseNow(HWND handle) {
    WindowPtr w = FindQuiet(handle);
    // The erase flag is cleared before the message is sent, so an erase handler that calls back in
    // here does not get a second WM_ERASEBKGND.
    if (!w || !w->paint.erase || IsEmpty(w->paint.update)) return;
    w->paint.erase = false;
    HDC dc = NewContext(handle);
    SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    DropContext(dc);
}

// Depth first, parent before children; answers how many WM_PAINT messages were sent. The child
// list is copied, so a paint handler that adds or removes children cannot break the loop, and a
// child destroyed meanwhile is skipped.
int PaintTree(HWND handle, bool withChildren) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return 0;
    int sent = 0;
    if (NeedsPaint(*w)) {
        SendMessageA(handle, WM_PAINT, 0, 0);
        ++sent;
    }
    if (withChildren) {
        std::vector<HWND> children = w->children;
        for (HWND child : children) sent += PaintTree(child, true);
    }
    return sent;
}

// RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, children are included only when the
// window lacks WS_CLIPCHILDREN.
bool IncludesChildren(const Window& w, UINT flags) {
    if (flags & RDW_ALLCHILDREN) return true;
    if (flags & RDW_NOCHILDREN) return false;
    return !(w.style & WS_CLIPCHILDREN);
}

// Invalidation runs before validation, so flags asking for both leave the rectangle validated.
// Children are visited with RDW_ALLCHILDREN added, so one decision at this window covers its whole
// subtree.
void ApplyRedraw(HWND handle, const RECT* rect, UINT flags) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return;
    if (flags & RDW_INVALIDATE) AddToUpdate(*w, rect, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_INTERNALPAINT) && IsVisibleOnScreen(*w)) w->paint.internalPaint = true;
    if (flags & RDW_VALIDATE) ValidateRect(handle, rect);
    if (flags & RDW_NOERASE) w->paint.erase = false;
    if (flags & RDW_NOINTERNALPAINT) w->paint.internalPaint = false;
    if (!IncludesChildren(*w, flags)) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        WindowPtr c = FindQuiet(child);
        if (!c) continue;
        if (rect) {
            // The rectangle in the child's client coordinates.
            RECT in = ClientRectInWindow(*c);
            // The offset is the child's rect origin plus its client offset: a left of 10 and a
            // client left of 2 give dx 12, so x 20 becomes 8.
            LONG dx = c->rect.left + in.left, dy = c->rect.top + in.top;
            RECT r{rect->left - dx, rect->top - dy, rect->right - dx, rect->bottom - dy};
            ApplyRedraw(child, &r, flags | RDW_ALLCHILDREN);
        } else {
            ApplyRedraw(child, nullptr, flags | RDW_ALLCHILDREN);
        }
    }
}

} // namespace

void AddToUpdate(Window& w, const RECT* rect, bool erase) {
    // The update area is a single rectangle clipped to the client area, so {0,0,10,10} and then
    // {50,50,60,60} grow it to {0,0,60,60}. Once set, the erase flag stays set until an erase or a
    // validation clears it.
    if (!IsVisibleOnScreen(w)) return; // a hidden window has nothing on screen to repaint
    RECT area = ClientArea(w);
    RECT r = rect ? Intersect(*rect, area) : area;
    if (IsEmpty(r)) return;
    w.paint.update = Union(w.paint.update, r);
    if (erase) w.paint.erase = true;
}

// Handles are gathered and erased under the lock, and each is forgotten after the lock is
// released.
void DropDeviceContextsOf(HWND window) {
    DeviceContexts& c = Contexts();
    std::vector<HDC> dropped;
    {
        std::lock_guard lock(c.mutex);
        for (const auto& entry : c.windows)
            if (entry.second == window) dropped.push_back(reinterpret_cast<HDC>(entry.first));
        std::erase_if(c.windows, [window](const auto& entry) { return entry.second == window; });
    }
    for (HDC dc : dropped) ForgetDeviceContext(dc);
}

// Writes to window only on success; a screen context answers true with a null window.
bool LookUpWindowContext(HDC dc, HWND* window) {
    DeviceContexts& c = Contexts();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(reinterpret_cast<ULONG_PTR>(dc));
    if (it == c.windows.end()) return false;
    *window = it->second;
    return true;
}

} // namespace nimbrel::platform::detail

using namespace nimbrel::platform::detail;

// A null handle invalidates every top-level window and all its children; otherwise only the given
// window is marked.
BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    if (handle == nullptr) {
        for (HWND top : TopLevelWindows())
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
        return TRUE;
    }
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    AddToUpdate(*w, rect, erase != FALSE);
    return TRUE;
}

// Only a null rectangle or one that covers the whole update rectangle clears it, and clearing also
// drops any owed erase and internal paint.
BOOL ValidateRect(HWND handle, const RECT* rect) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    RECT& u = w->paint.update;
    if (rect == nullptr ||
        (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        u = {0, 0, 0, 0};
        w->paint.erase = false;
        w->paint.internalPaint = false;
    }
    // A rectangle that covers only part of the update region leaves the
    // bounding rectangle as it is: repainting a little more is always safe.
    return TRUE;
}

// The rectangle is copied even when empty; an erase is sent only when an update is pending.
BOOL GetUpdateRect(HWND handle, RECT* rect, BOOL erase) {
    WindowPtr w = Find(handle);
    if (!w) return FALSE;
    if (rect) *rect = w->paint.update;
    const bool pending = !IsEmpty(w->paint.update);
    if (erase && pending) EraseNow(handle);
    return pending ? TRUE : FALSE;
}

// Paints the whole subtree, whatever WS_CLIPCHILDREN says.
BOOL UpdateWindow(HWND handle) {
    if (!Find(handle)) return FALSE;
    PaintTree(handle, true);
    return TRUE;
}

// The region argument is ignored. A null or desktop handle targets every top-level window with its
// children forced in. RDW_UPDATENOW takes precedence over RDW_ERASENOW.
BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN, UINT flags) {
    std::vector<HWND> targets;
    if (handle == nullptr || handle == Desktop()) {
        targets = TopLevelWindows();
        flags |= RDW_ALLCHILDREN;
    } else {
        if (!Find(handle)) return FALSE;
        targets.push_back(handle);
    }
    for (HWND target : targets) {
        ApplyRedraw(target, rect, flags);
        WindowPtr w = FindQuiet(target);
        if (!w) continue;
        if (flags & RDW_UPDATENOW) {
            PaintTree(target, IncludesChildren(*w, flags));
        } else if (flags & RDW_ERASENOW) {
            EraseNow(target);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    WindowPtr w = Find(handle);
    if (!w || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    // The update rectangle and erase flag are taken before the reset, so rcPaint and the erase
    // report what was owed.
    const RECT update = w->paint.update;
    const bool erase = w->paint.erase;
    // Because the state is reset before WM_ERASEBKGND is sent, anything invalidated during erasing
    // or painting stays owed for the next paint.
    w->paint = PaintState{}; // painting validates the whole update region
    HDC dc = NewContext(handle);
    paint->hdc = dc;
    paint->rcPaint = IsEmpty(update) ? RECT{0, 0, 0, 0} : update;
    if (erase) {
        // fErase tells the painter that the background still needs erasing.
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

// The window argument is ignored; a null PAINTSTRUCT does nothing.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint) DropContext(paint->hdc);
    return TRUE;
}

// A null handle gives a screen context.
HDC GetDC(HWND handle) {
    if (handle != nullptr && !Find(handle)) return nullptr;
    return NewContext(handle);
}

// Answers 0 for a handle that is unknown or already released.
int ReleaseDC(HWND, HDC dc) {
    return DropContext(dc) ? 1 : 0;
}

// Answers null both for an unknown handle and for a screen context.
HWND WindowFromDC(HDC dc) {
    DeviceContexts& c = Contexts();
    std::lock_guard lock(c.mutex);
    auto it = c.windows.find(reinterpret_cast<ULONG_PTR>(dc));
    return it == c.windows.end() ? nullptr : it->second;
}

namespace nimbrel::platform {
// One pass over every top-level window and its descendants; 0 means no window visited needed
// painting.
int PaintPendingWindows() {
    int sent = 0;
    for (HWND top : TopLevelWindows()) sent += PaintTree(top, true);
    return sent;
}
} // namespace nimbrel::platform

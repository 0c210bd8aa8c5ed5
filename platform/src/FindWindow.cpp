// Finding windows by class and title, and enumerating them.
#include "WindowInternal.h"

#include <algorithm>
#include <strings.h>

using namespace nimbrel::platform::detail;

namespace {

// Matching needs a window record; a handle that does not resolve never matches. A null className
// or windowName leaves that part unchecked.
bool Matches(HWND handle, LPCSTR className, LPCSTR windowName) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return false;
    if (className != nullptr) {
        // An integer resource value in className is an atom and is compared with the class atom.
        // Any other value is a class name, compared without regard to case, as the title is below.
        if (IS_INTRESOURCE(className)) {
            if (ATOM(reinterpret_cast<ULONG_PTR>(className)) != w->windowClass->atom) return false;
        } else if (strcasecmp(className, w->windowClass->name.c_str()) != 0) {
            return false;
        }
    }
    return windowName == nullptr || strcasecmp(windowName, w->text.c_str()) == 0;
}

std::vector<HWND> ChildrenOf(HWND parent) {
    // A null parent and the desktop both stand for the list of top-level windows.
    if (parent == nullptr || parent == Desktop()) return TopLevelWindows();
    WindowPtr w = FindQuiet(parent);
    // The list is returned by value, so callers walk a snapshot even if a callback changes the
    // tree.
    return w ? w->children : std::vector<HWND>{};
}

// Calls `callback` for every descendant of `parent`, each window's children
// right after it; answers false once the callback stopped.
bool VisitDescendants(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
    for (HWND child : ChildrenOf(parent)) {
        // Windows destroyed by an earlier callback during the walk are skipped.
        if (!IsWindow(child)) continue;
        if (!callback(child, lParam)) return false;
        if (!VisitDescendants(child, callback, lParam)) return false;
    }
    return true;
}

} // namespace

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    // Only a parent that is given and is neither null nor the desktop must exist; otherwise the
    // top-level list is searched.
    if (parent != nullptr && parent != Desktop() && !Find(parent)) return nullptr;
    const std::vector<HWND> candidates = ChildrenOf(parent);
    auto it = candidates.begin();
    // A childAfter that is not among the candidates fails the search outright. Otherwise the
    // search resumes just past it.
    if (childAfter != nullptr) {
        it = std::find(candidates.begin(), candidates.end(), childAfter);
        if (it == candidates.end()) return nullptr;
        ++it;
    }
    for (; it != candidates.end(); ++it)
        if (Matches(*it, className, windowName)) return *it;
    return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
    if (callback == nullptr) return FALSE;
    for (HWND top : TopLevelWindows())
        if (IsWindow(top) && !callback(top, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
    if (callback == nullptr) return FALSE;
    // A null parent enumerates only the top-level windows, not their descendants.
    if (parent == nullptr) return EnumWindows(callback, lParam); // as the platform does
    if (!Find(parent)) return FALSE;
    return VisitDescendants(parent, callback, lParam) ? TRUE : FALSE;
}

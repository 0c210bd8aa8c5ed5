#pragma once
// A window finds the object that owns it through one of its user-data slots
// (the window's user data, or a dialog's DWLP_USER). An object going away
// clears the slot only while it still names that object: the window may have
// been bound to a successor already, and must never name one that is gone.
#include "platform/Window.h"

template <class T> T* BoundObject(HWND window, int slot = GWLP_USERDATA) {
    return reinterpret_cast<T*>(GetWindowLongPtr(window, slot));
}

template <class T> void BindWindow(HWND window, T* owner, int slot = GWLP_USERDATA) {
    SetWindowLongPtr(window, slot, reinterpret_cast<LONG_PTR>(owner));
}

template <class T> void UnbindWindow(HWND window, const T* owner, int slot = GWLP_USERDATA) {
    if (window && IsWindow(window) && GetWindowLongPtr(window, slot) == reinterpret_cast<LONG_PTR>(owner))
        SetWindowLongPtr(window, slot, 0);
}

#pragma once
// Shared by the custom controls, the colour picker and the track view (not installed).
#include "platform/Windows.h"

#include <string>

namespace nimbrel::host::detail {

// True when `window` is alive and of window class `className`.
bool HasClass(HWND window, const char* className);

// Each custom control keeps its state object in its first extra window slot,
// made at WM_NCCREATE and deleted at WM_NCDESTROY.
template <typename State> State* StateOf(HWND window, const char* className) {
    if (!HasClass(window, className)) return nullptr;
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, 0));
}

// Registers a class for every module (CS_GLOBALCLASS) once; later calls keep
// the first registration.
void RegisterGlobalClass(HINSTANCE instance, const char* className, WNDPROC procedure, UINT style,
                         HBRUSH background);

// Sends `message` to the control's parent with the control id in the low word
// of wParam, `high` in the high word and the control in lParam.
void NotifyParent(HWND control, UINT message, WORD high);

std::string WindowText(HWND window);

void RegisterCustEditClass(HINSTANCE instance);
void RegisterCustButtonClass(HINSTANCE instance);
void RegisterSpinnerClass(HINSTANCE instance);

// A spinner linked to a CustEdit: the edit hands it each confirmed text.
void SetEditSpinner(HWND edit, HWND spinner);
void SpinnerTakeText(HWND spinner, const std::string& text);

} // namespace nimbrel::host::detail

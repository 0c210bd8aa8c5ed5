// Start-up of the custom controls and what their window procedures share.
#include "CustomControlsInternal.h"
#include "host/Core.h"

#include <strings.h>

namespace {
// Set by InitCustomControls; buttons create their tooltips with it.
HINSTANCE customControlsInstance = nullptr;
}

namespace nimbrel::host::detail {

bool HasClass(HWND window, const char* className) {
    char name[64] = {};
    if (!IsWindow(window) || GetClassNameA(window, name, int(sizeof name)) == 0) return false;
    // The comparison ignores case.
    return strcasecmp(name, className) == 0;
}

void RegisterGlobalClass(HINSTANCE instance, const char* className, WNDPROC procedure, UINT style,
                         HBRUSH background) {
    WNDCLASSA existing;
    // A class already registered, by any module, is kept as it is.
    if (GetClassInfoA(nullptr, className, &existing)) return;
    WNDCLASSA c{};
    c.style = style | CS_GLOBALCLASS;
    c.lpfnWndProc = procedure;
    // One pointer-sized slot holds the state object that StateOf reads.
    c.cbWndExtra = int(sizeof(LONG_PTR));
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = background;
    c.lpszClassName = className;
    RegisterClassA(&c);
}

void NotifyParent(HWND control, UINT message, WORD high) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // The control id is cut to 16 bits to fit the low word.
    SendMessageA(parent, message, MAKEWPARAM(WORD(GetDlgCtrlID(control)), high),
                 reinterpret_cast<LPARAM>(control));
}

std::string WindowText(HWND window) {
    const int n = GetWindowTextLengthA(window);
    std::string s(std::size_t(n) + 1, '\0');
    // The buffer leaves room for the terminator; the string is then cut to the count actually
    // copied, or to empty on failure.
    const int got = GetWindowTextA(window, s.data(), n + 1);
    s.resize(std::size_t(got > 0 ? got : 0));
    return s;
}

} // namespace nimbrel::host::detail

void InitCustomControls(HINSTANCE hInst) {
    using namespace nimbrel::host::detail;
    customControlsInstance = hInst;
    // Run before any class is registered, so the tooltip class exists when a button asks for one.
    InitCommonControls(); // the buttons' tooltips
    RegisterCustEditClass(hInst);
    RegisterCustButtonClass(hInst);
    RegisterSpinnerClass(hInst);
}

HINSTANCE CustomControlsInstance() {
    return customControlsInstance;
}

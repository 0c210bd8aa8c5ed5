// "CustEdit": the platform's edit with the host's Enter handling. The class
// hands everything but Enter, focus and its own bookkeeping to the platform
// edit's procedure, so typing, selection, painting and the EN_ notifications
// are the platform's.
#include "CustomControlsInternal.h"
#include "host/CustomControls.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace nimbrel::host::detail;

namespace {

constexpr const char* kClass = "CustEdit";

struct EditState {
    // wantReturn decides whether Enter is reported to the parent; gotReturn is latched on every
    // Enter until GotReturn reads it.
    bool wantReturn = false;
    bool gotReturn = false;
    // Set by WM_KEYDOWN VK_RETURN, so that the WM_CHAR '\r' translated from
    // the same key press is not taken as a second Enter.
    bool returnCharPending = false;
    // Receives the text on each Enter.
    HWND spinner = nullptr;
};

// Taken from the system Edit class at registration; Forward falls back to DefWindowProcA while it
// is null.
WNDPROC platformEdit = nullptr;

EditState* State(HWND w) {
    return StateOf<EditState>(w, kClass);
}

LRESULT Forward(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    return platformEdit ? CallWindowProcA(platformEdit, w, message, wParam, lParam)
                        : DefWindowProcA(w, message, wParam, lParam);
}

// Parses the whole text as one number (blanks around it allowed).
bool ParseNumber(const std::string& text, double* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtod skips leading blanks; after it only spaces and tabs may follow. So " 3.5 " gives 3.5,
    // while "12abc", "inf" and out-of-range values fail.
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    *value = v;
    return true;
}

void OnEnter(HWND w) {
    EditState* s = State(w);
    if (!s) return;
    s->gotReturn = true;
    // Read before calling the spinner, and IsWindow is checked before notifying, so whatever the
    // spinner does with the text does not change this press's outcome.
    const bool report = s->wantReturn;
    HWND spinner = s->spinner;
    if (spinner && IsWindow(spinner)) SpinnerTakeText(spinner, WindowText(w));
    if (report && IsWindow(w)) NotifyParent(w, WM_CUSTEDIT_ENTER, 0);
}

LRESULT OnKeyDown(HWND w, WPARAM key, LPARAM lParam) {
    // Enter never reaches the platform edit, so it adds no new line.
    if (int(key) != VK_RETURN) return Forward(w, WM_KEYDOWN, key, lParam);
    if (EditState* s = State(w)) s->returnCharPending = true;
    OnEnter(w);
    return 0;
}

LRESULT OnChar(HWND w, WPARAM c, LPARAM lParam) {
    if (c != '\r') return Forward(w, WM_CHAR, c, lParam);
    EditState* s = State(w);
    // One key press gives WM_KEYDOWN and then WM_CHAR '\r'; the first sets the flag and the second
    // clears it and is swallowed, so Enter counts once. A '\r' without a preceding key down counts
    // on its own.
    if (s && s->returnCharPending) {
        s->returnCharPending = false;
        return 0;
    }
    OnEnter(w);
    return 0;
}

// Enter belongs to the field (it commits the typed value), never to the
// dialog's default button.
LRESULT OnGetDialogCode(HWND w, WPARAM key, LPARAM lParam) {
    const LRESULT code = Forward(w, WM_GETDLGCODE, key, lParam);
    // DLGC_WANTALLKEYS is added only when the query is about Enter; other keys get the platform's
    // answer.
    return int(key) == VK_RETURN ? code | DLGC_WANTALLKEYS : code;
}

LRESULT OnPaint(HWND w, WPARAM wParam, LPARAM lParam) {
    // The platform paints first; the sunken border is then drawn over the edges of the client
    // area.
    Forward(w, WM_PAINT, wParam, lParam);
    // The host draws its fields sunken into the panel.
    HDC dc = GetDC(w);
    RECT r;
    GetClientRect(w, &r);
    WhiteRect3D(dc, r, TRUE);
    ReleaseDC(w, dc);
    return 0;
}

LRESULT CALLBACK CustEditProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // The state exists before the platform edit sees its first message.
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new EditState));
        return Forward(w, message, wParam, lParam);
    case WM_NCDESTROY:
        delete State(w);
        SetWindowLongPtrA(w, 0, 0);
        // Forwarded after the delete so the platform edit still frees its own data.
        return Forward(w, message, wParam, lParam);
    case WM_KEYDOWN:
        return OnKeyDown(w, wParam, lParam);
    case WM_CHAR:
        return OnChar(w, wParam, lParam);
    case WM_GETDLGCODE:
        return OnGetDialogCode(w, wParam, lParam);
    case WM_PAINT:
        return OnPaint(w, wParam, lParam);
    default:
        return Forward(w, message, wParam, lParam);
    }
}

class CustEditHandle final : public ICustEdit {
public:
    explicit CustEditHandle(HWND w) : w_(w) {}
    HWND GetHwnd() override { return w_; }
    void GetText(char* text, int maxLength) override {
        if (!text || maxLength <= 0) return;
        // Emptied first, so the caller gets "" when the window is gone.
        text[0] = '\0';
        if (State(w_)) GetWindowTextA(w_, text, maxLength);
    }
    void SetText(const char* text) override {
        if (State(w_)) SetWindowTextA(w_, text ? text : "");
    }
    void SetText(int value) override { SetText(std::to_string(value).c_str()); }
    void SetText(float value, int precision) override {
        char buffer[64];
        // A negative precision is treated as 0: SetText(2.345f, -1) shows "2".
        std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 0 : precision, double(value));
        SetText(buffer);
    }
    int GetInt(BOOL* valid) override {
        const double v = Number(valid);
        // Rounds to nearest ("2.5" gives 3); a magnitude of 2147483647 or more gives 0, while
        // valid still reports TRUE.
        return std::abs(v) < 2147483647.0 ? int(std::lround(v)) : 0;
    }
    float GetFloat(BOOL* valid) override {
        const double limit = double(std::numeric_limits<float>::max());
        // Clamped to the float range: "1e39" gives the largest float instead of infinity.
        return float(std::clamp(Number(valid), -limit, limit));
    }
    void WantReturn(BOOL yes) override {
        if (EditState* s = State(w_)) s->wantReturn = yes != FALSE;
    }
    BOOL GotReturn() override {
        EditState* s = State(w_);
        if (!s || !s->gotReturn) return FALSE;
        // Reading resets the latch, so each Enter is reported once.
        s->gotReturn = false;
        return TRUE;
    }
    void Enable(BOOL enable) override {
        if (State(w_)) EnableWindow(w_, enable);
    }
    void Disable() override { Enable(FALSE); }
    BOOL IsEnabled() override { return State(w_) ? IsWindowEnabled(w_) : FALSE; }
    void GiveFocus() override {
        if (State(w_)) SetFocus(w_);
    }
    BOOL HasFocus() override { return State(w_) && GetFocus() == w_ ? TRUE : FALSE; }

private:
    double Number(BOOL* valid) {
        double v = 0;
        // Gives 0 with valid FALSE when the window is gone or its text is not exactly one number.
        const bool ok = State(w_) && ParseNumber(WindowText(w_), &v);
        if (valid) *valid = ok ? TRUE : FALSE;
        return ok ? v : 0.0;
    }
    HWND w_;
};

} // namespace

namespace nimbrel::host::detail {

void RegisterCustEditClass(HINSTANCE instance) {
    WNDCLASSA edit;
    // The system Edit procedure is looked up only once; CustEdit windows forward everything they
    // do not handle themselves to it.
    if (!platformEdit && GetClassInfoA(nullptr, "Edit", &edit)) platformEdit = edit.lpfnWndProc;
    RegisterGlobalClass(instance, kClass, CustEditProcedure, CS_DBLCLKS, nullptr);
}

void SetEditSpinner(HWND edit, HWND spinner) {
    // Does nothing when edit is not a CustEdit.
    if (EditState* s = State(edit)) s->spinner = spinner;
}

} // namespace nimbrel::host::detail

ICustEdit* GetICustEdit(HWND window) {
    return State(window) ? new CustEditHandle(window) : nullptr;
}

void ReleaseICustEdit(ICustEdit* edit) {
    delete edit;
}

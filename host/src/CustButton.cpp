// "CustButton": the host's image button, push or check type.
//
// The press: left down -> pressed (capture); moves in and out of the button
// show it sunk or raised; left up inside -> a click (a check button toggles
// first), then WM_COMMAND BN_CLICKED to the parent; left up outside or the
// capture taken away -> nothing.
#include "CustomControlsInternal.h"
#include "host/Core.h"
#include "host/CustomControls.h"

#include <string>

using namespace nimbrel::host::detail;

namespace {

// State checks a window against this name, so a handle to any other kind of window yields no
// state.
constexpr const char* kClass = "CustButton";

// One per button window, made at WM_NCCREATE and deleted at WM_NCDESTROY.
struct ButtonState {
    CustButType type = CBT_PUSH;
    bool checked = false;
    // Set from left-button down until release or lost capture; while set, the button holds the
    // mouse capture.
    bool tracking = false;
    bool pressed = false; // the mouse is down inside while tracking
    COLORREF highlight = CUSTBUTTON_DEFAULT_HIGHLIGHT;
    HIMAGELIST images = nullptr;
    // A negative index means no image for that look, and the face falls back to the window text.
    int image[4] = {-1, -1, -1, -1}; // out enabled, in enabled, out disabled, in disabled
    int imageWidth = 0, imageHeight = 0;
    HFONT font = nullptr;
    HWND tooltip = nullptr;
};

ButtonState* State(HWND w) {
    return StateOf<ButtonState>(w, kClass);
}

void Redraw(HWND w) {
    InvalidateRect(w, nullptr, FALSE);
}

bool Inside(HWND w, LPARAM lParam) {
    RECT r;
    GetClientRect(w, &r);
    return PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
}

void PaintFace(HWND w, HDC dc, const ButtonState& s) {
    RECT r;
    GetClientRect(w, &r);
    // A checked check button is drawn sunk; it gets the highlight colour only while not being
    // pressed, so pressing it shows the plain face.
    const bool in = s.pressed || (s.type == CBT_CHECK && s.checked);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    const bool highlighted = s.type == CBT_CHECK && s.checked && !s.pressed;
    HBRUSH face = CreateSolidBrush(highlighted ? s.highlight : GetCustSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, face);
    DeleteObject(face);
    RECT edge = r;
    DrawEdge(dc, &edge, in ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int shift = in ? 1 : 0;
    // The index is (enabled ? 0 : 2) + (in ? 1 : 0); for example, a disabled, checked check button
    // draws image[3].
    const int index = s.image[(enabled ? 0 : 2) + (in ? 1 : 0)];
    if (s.images && index >= 0) {
        // Centred, then moved one pixel down and right when sunk: in a 24-wide button, a 16-wide
        // image sits at x = (24 - 16) / 2 = 4, or 5 when in.
        const int x = (r.right - r.left - s.imageWidth) / 2 + shift;
        const int y = (r.bottom - r.top - s.imageHeight) / 2 + shift;
        ImageList_Draw(s.images, index, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    const std::string text = WindowText(w);
    // The stock GUI font is used until WM_SETFONT supplies one; the old font is put back before
    // returning.
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT label{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, oldFont);
}

LRESULT OnPaint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return 0;
    // BeginPaint and EndPaint still pair without state, so the update region is validated and
    // WM_PAINT does not repeat.
    if (const ButtonState* s = State(w)) PaintFace(w, dc, *s);
    EndPaint(w, &ps);
    return 0;
}

// The tooltip hears the mouse through the button, as a tool window relays.
void RelayToTooltip(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    const ButtonState* s = State(w);
    if (!s || !s->tooltip || !IsWindow(s->tooltip)) return;
    // The relayed MSG carries the button's own message, so the tooltip can show and hide as the
    // cursor enters, leaves and presses.
    MSG msg{w, message, wParam, lParam, DWORD(GetMessageTime()), {0, 0}};
    SendMessageA(s->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

LRESULT OnLButtonDown(HWND w) {
    ButtonState* s = State(w);
    if (!s) return 0;
    // Double clicks also arrive here (WM_LBUTTONDBLCLK), so a quick second press starts another
    // press.
    s->tracking = s->pressed = true;
    SetCapture(w);
    // Focus is only taken by buttons with WS_TABSTOP.
    if (GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP) SetFocus(w);
    Redraw(w);
    return 0;
}

LRESULT OnMouseMove(HWND w, LPARAM lParam) {
    ButtonState* s = State(w);
    if (!s || !s->tracking) return 0;
    const bool inside = Inside(w, lParam);
    // Redraws only when the cursor crosses the edge, not on every move.
    if (inside != s->pressed) {
        s->pressed = inside;
        Redraw(w);
    }
    return 0;
}

LRESULT OnLButtonUp(HWND w, LPARAM lParam) {
    ButtonState* s = State(w);
    if (!s || !s->tracking) return 0;
    // A click needs the cursor inside both by the pressed flag and at the release point.
    const bool click = s->pressed && Inside(w, lParam);
    // The flags are cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds tracking off
    // and does nothing.
    s->tracking = s->pressed = false;
    if (GetCapture() == w) ReleaseCapture();
    // Looked up again after ReleaseCapture sent its message; if the window no longer has state,
    // nothing more is done.
    s = State(w);
    if (!s) return 0;
    // The check flag toggles before the redraw and the notification, so a parent reading IsChecked
    // in its BN_CLICKED handler sees the new value.
    if (click && s->type == CBT_CHECK) s->checked = !s->checked;
    Redraw(w);
    if (click) NotifyParent(w, WM_COMMAND, BN_CLICKED);
    return 0;
}

LRESULT OnCaptureChanged(HWND w, HWND newCapture) {
    ButtonState* s = State(w);
    // Losing capture to another window mid-press cancels it without a click.
    if (s && s->tracking && newCapture != w) {
        s->tracking = s->pressed = false;
        Redraw(w);
    }
    return 0;
}

void DestroyTooltip(ButtonState& s) {
    if (s.tooltip && IsWindow(s.tooltip)) DestroyWindow(s.tooltip);
    s.tooltip = nullptr;
}

LRESULT CALLBACK CustButtonProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Relayed before the main switch, for right-button messages too, which the button
        // otherwise leaves to the default procedure.
        RelayToTooltip(w, message, wParam, lParam);
        break;
    default:
        break;
    }
    switch (message) {
    case WM_NCCREATE:
        // The state exists before DefWindowProcA, so later creation messages find it.
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new ButtonState));
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_DESTROY:
        // The tooltip is destroyed while the button still exists.
        if (ButtonState* s = State(w)) DestroyTooltip(*s);
        return 0;
    case WM_NCDESTROY:
        delete State(w);
        // The slot is cleared after delete, so State reads null from then on.
        SetWindowLongPtrA(w, 0, 0);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // the face covers the window
    case WM_PAINT:
        return OnPaint(w);
    case WM_SETTEXT:
    case WM_ENABLE: {
        const LRESULT r = DefWindowProcA(w, message, wParam, lParam);
        Redraw(w);
        return r;
    }
    case WM_SETFONT:
        // Only the handle is kept; the button never deletes the font.
        if (ButtonState* s = State(w)) s->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: {
        const ButtonState* s = State(w);
        return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return OnLButtonDown(w);
    case WM_MOUSEMOVE:
        return OnMouseMove(w, lParam);
    case WM_LBUTTONUP:
        return OnLButtonUp(w, lParam);
    case WM_CAPTURECHANGED:
        return OnCaptureChanged(w, reinterpret_cast<HWND>(lParam));
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// Holds only the window handle; each method looks up the state again and does nothing, or returns
// a default, once the window is gone or is not a CustButton.
class CustButtonHandle final : public ICustButton {
public:
    explicit CustButtonHandle(HWND w) : w_(w) {}
    HWND GetHwnd() override { return w_; }
    void SetImage(HIMAGELIST list, int outEnabled, int inEnabled, int outDisabled, int inDisabled, int width,
                  int height) override {
        ButtonState* s = State(w_);
        if (!s) return;
        // The image list is kept by handle and never destroyed by the button.
        s->images = list;
        s->image[0] = outEnabled;
        s->image[1] = inEnabled;
        s->image[2] = outDisabled;
        s->image[3] = inDisabled;
        s->imageWidth = width;
        s->imageHeight = height;
        Redraw(w_);
    }
    void SetType(CustButType type) override {
        if (ButtonState* s = State(w_)) {
            // Changing type keeps the checked flag; a push button just ignores it when painting.
            s->type = type;
            Redraw(w_);
        }
    }
    CustButType GetType() override {
        const ButtonState* s = State(w_);
        return s ? s->type : CBT_PUSH;
    }
    void SetCheck(BOOL checked) override {
        if (ButtonState* s = State(w_)) {
            s->checked = checked != FALSE;
            Redraw(w_);
        }
    }
    BOOL IsChecked() override {
        const ButtonState* s = State(w_);
        return s && s->checked ? TRUE : FALSE;
    }
    void SetHighlightColor(COLORREF color) override {
        if (ButtonState* s = State(w_)) {
            s->highlight = color;
            Redraw(w_);
        }
    }
    COLORREF GetHighlightColor() override {
        const ButtonState* s = State(w_);
        return s ? s->highlight : CUSTBUTTON_DEFAULT_HIGHLIGHT;
    }
    void SetTooltip(BOOL on, const char* text) override {
        ButtonState* s = State(w_);
        if (!s) return;
        if (!on) {
            DestroyTooltip(*s);
            return;
        }
        // One tooltip per button, made on first use and made again if its window has been
        // destroyed.
        if (!s->tooltip || !IsWindow(s->tooltip)) {
            s->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0,
                                         0, 0, 0, w_, nullptr, CustomControlsInstance(), nullptr);
            if (!s->tooltip) return;
        }
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        // With TTF_IDISHWND and uId set to the button, the tool covers the whole button and works
        // from the messages RelayToTooltip forwards.
        info.uFlags = TTF_IDISHWND;
        info.hwnd = w_;
        info.uId = reinterpret_cast<UINT_PTR>(w_);
        info.lpszText = const_cast<LPSTR>(text ? text : "");
        SendMessageA(s->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
    void SetText(const char* text) override {
        if (State(w_)) SetWindowTextA(w_, text ? text : "");
    }
    void Enable(BOOL enable) override {
        if (State(w_)) EnableWindow(w_, enable);
    }
    void Disable() override { Enable(FALSE); }
    BOOL IsEnabled() override { return State(w_) ? IsWindowEnabled(w_) : FALSE; }

private:
    HWND w_;
};

} // namespace

namespace nimbrel::host::detail {
void RegisterCustButtonClass(HINSTANCE instance) {
    // CS_DBLCLKS makes quick second presses arrive as WM_LBUTTONDBLCLK, which the procedure treats
    // as a press.
    RegisterGlobalClass(instance, kClass, CustButtonProcedure, CS_DBLCLKS, nullptr);
}
} // namespace nimbrel::host::detail

ICustButton* GetICustButton(HWND window) {
    // Each call makes a new handle, released with ReleaseICustButton; deleting one leaves the
    // window alone.
    return State(window) ? new CustButtonHandle(window) : nullptr;
}

void ReleaseICustButton(ICustButton* button) {
    delete button;
}

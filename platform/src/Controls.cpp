// The standard controls: static text and frames, buttons (push, default,
// check box, group box), edit, list box and drop-down list. Each keeps its
// state beside its window and reports to its parent with WM_COMMAND.
#include "ControlsInternal.h"
#include "GdiInternal.h"
#include "TextInternal.h"

#include "platform/CommonControls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace nimbrel::platform::detail {
// Declared here so the "#32770" dialog class can be registered with it below.
LRESULT DialogWindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

using namespace nimbrel::platform::detail;

namespace {

struct Item {
    std::string text;
    LPARAM data = 0;
};

// One state struct serves every control kind, and fields a kind does not use stay at their
// defaults. pressed draws a button sunken, and tracking means a mouse press holds capture. current
// is the selected item or -1, and in a dropped list it is the highlighted item. top is the first
// visible item. selStart and selEnd may be in either order. limit caps typed characters.
struct ControlState {
    HFONT font = nullptr;
    bool pressed = false;
    bool tracking = false;
    WPARAM check = BST_UNCHECKED;
    std::vector<Item> items;
    int current = -1;
    int top = 0;
    // A single tab stop, 32 dialog units wide, until LB_SETTABSTOPS.
    std::vector<int> tabStops{32}; // dialog units
    bool dropped = false;
    int listHeight = 0;
    DWORD selStart = 0, selEnd = 0;
    int limit = 30000;
    bool settingText = false;
};

// A state entry is created on the first StateOf for a window and erased on WM_NCDESTROY.
std::map<HWND, ControlState>& States() {
    static auto* states = new std::map<HWND, ControlState>;
    return *states;
}

ControlState& StateOf(HWND w) {
    return States()[w];
}

DWORD Style(HWND w) {
    return DWORD(GetWindowLongA(w, GWL_STYLE));
}

// Until WM_SETFONT gives a font, controls draw and measure with DEFAULT_GUI_FONT.
HFONT FontOfControl(HWND w) {
    HFONT f = StateOf(w).font;
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// One list row is the vertical base unit of the control's font.
int ItemHeight(HWND w) {
    int x = 0, y = 0;
    BaseUnitsOf(FontOfControl(w), &x, &y);
    return y;
}

// Asks the parent for the background brush (and text colours) of a control.
HBRUSH ColoursFromParent(HWND w, HDC dc, UINT message) {
    const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    HWND parent = GetParent(w);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(
                                parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)))
                          : nullptr;
    return brush ? brush : GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The control's font is selected before the painter runs and restored after. If BeginPaint gives
// no DC, neither painting nor EndPaint happens.
template <typename Painter> void Paint(HWND w, Painter&& painter) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, FontOfControl(w));
    RECT r;
    GetClientRect(w, &r);
    painter(dc, r);
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

std::string TextOf(HWND w) {
    const int n = GetWindowTextLengthA(w);
    // One extra byte leaves room for the terminator GetWindowTextA writes, and it is trimmed
    // afterwards.
    std::string s(std::size_t(n) + 1, '\0');
    GetWindowTextA(w, s.data(), n + 1);
    s.resize(std::size_t(n));
    return s;
}

void Redraw(HWND w) {
    InvalidateRect(w, nullptr, TRUE);
}

// Handles the font, enable and destroy messages every control shares. For any other message,
// handled comes back false and each procedure carries on with its own switch.
LRESULT CommonMessages(HWND w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    switch (message) {
    case WM_SETFONT:
        StateOf(w).font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam asks for a redraw.
        if (LOWORD(DWORD_PTR(lParam))) Redraw(w);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(StateOf(w).font);
    case WM_ENABLE:
        Redraw(w);
        return 0;
    case WM_NCDESTROY:
        States().erase(w);
        return DefWindowProcA(w, message, wParam, lParam);
    default:
        *handled = false;
        return 0;
    }
}

// ---- Static -------------------------------------------------------------

LRESULT StaticProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = CommonMessages(w, message, wParam, lParam, &handled);
    if (handled) return r;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT:
        r = DefWindowProcA(w, message, wParam, lParam);
        Redraw(w);
        return r;
    case WM_ERASEBKGND:
        return 1; // painted in full by WM_PAINT
    case WM_LBUTTONDOWN:
        // STN_CLICKED is sent only for statics with SS_NOTIFY.
        if (Style(w) & SS_NOTIFY) NotifyParent(w, STN_CLICKED);
        return 0;
    case WM_PAINT:
        Paint(w, [&](HDC dc, RECT rc) {
            const DWORD style = Style(w);
            const DWORD type = style & SS_TYPEMASK;
            HBRUSH brush = ColoursFromParent(w, dc, WM_CTLCOLORSTATIC);
            // Rectangle and frame types use fixed system colours, not the parent's brush.
            // SS_OWNERDRAW paints nothing here.
            switch (type) {
            case SS_BLACKRECT:
            case SS_GRAYRECT:
            case SS_WHITERECT:
                FillRect(dc, &rc,
                         GetSysColorBrush(type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                                          : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                                : COLOR_WINDOW));
                return;
            case SS_BLACKFRAME:
            case SS_GRAYFRAME:
            case SS_WHITEFRAME:
                FrameRect(dc, &rc,
                          GetSysColorBrush(type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                                           : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                                  : COLOR_WINDOW));
                return;
            case SS_ETCHEDFRAME:
                DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
                return;
            case SS_ETCHEDHORZ:
                DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
                return;
            case SS_ETCHEDVERT:
                DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT);
                return;
            case SS_OWNERDRAW:
                return;
            default:
                break;
            }
            FillRect(dc, &rc, brush);
            UINT format = DT_EXPANDTABS;
            if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
            // SS_LEFT, SS_CENTER and SS_RIGHT wrap words. Every other text type draws a single
            // line.
            if (type == SS_CENTER)
                format |= DT_CENTER | DT_WORDBREAK;
            else if (type == SS_RIGHT)
                format |= DT_RIGHT | DT_WORDBREAK;
            else if (type == SS_LEFT)
                format |= DT_WORDBREAK;
            else
                format |= DT_SINGLELINE;
            // SS_CENTERIMAGE forces one line, centred vertically.
            if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
            if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            SetBkMode(dc, TRANSPARENT);
            std::string text = TextOf(w);
            DrawTextA(dc, text.c_str(), int(text.size()), &rc, format);
        });
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// ---- Button -------------------------------------------------------------

void DrawCheckMark(HDC dc, int x, int y) {
    // A 7 x 7 tick inside the 13 x 13 box.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // Three polylines, one pixel apart, give a tick three pixels thick.
    for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, x + 3, y + 5 + k, nullptr);
        LineTo(dc, x + 5, y + 7 + k);
        LineTo(dc, x + 10, y + 2 + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws one of three layouts: group box, check or radio box, or push button.
void PaintButton(HWND w, HDC dc, RECT rc) {
    const DWORD style = Style(w);
    const DWORD type = style & BS_TYPEMASK;
    ControlState& s = StateOf(w);
    std::string text = TextOf(w);
    const bool disabled = (style & WS_DISABLED) != 0;
    if (type == BS_GROUPBOX) {
        HBRUSH brush = ColoursFromParent(w, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &rc, brush);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        // The frame starts half a text height down, so its top edge runs through the label.
        RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            // DT_CALCRECT only measures. The label's background is then filled 2 pixels wider on
            // each side, cutting the frame line behind the text.
            DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE | DT_CALCRECT);
            RECT back{label.left - 2, label.top, label.right + 2, label.bottom};
            FillRect(dc, &back, brush);
            if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE);
        }
        return;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
        HBRUSH brush = ColoursFromParent(w, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &rc, brush);
        // A 13×13 box is centred vertically. For example, a client 21 high gives boxTop = 4. The
        // label starts 17 pixels in, after the box and a 4-pixel gap. Only BST_CHECKED draws a
        // mark, so BST_INDETERMINATE shows an empty box.
        const int boxTop = rc.top + (rc.bottom - rc.top - 13) / 2;
        RECT box{rc.left, boxTop, rc.left + 13, boxTop + 13};
        FillRect(dc, &box, GetSysColorBrush(s.pressed ? COLOR_BTNFACE : COLOR_WINDOW));
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        if (s.check == BST_CHECKED) DrawCheckMark(dc, box.left, box.top);
        RECT label{rc.left + 17, rc.top, rc.right, rc.bottom};
        if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE | DT_VCENTER);
        return;
    }
    // The parent gets WM_CTLCOLORBTN, but the face is always filled with COLOR_BTNFACE.
    ColoursFromParent(w, dc, WM_CTLCOLORBTN);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rc;
    // A default button gets an extra 1-pixel frame, and its edge is drawn inside that frame.
    if (type == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&edge, -1, -1);
    }
    // A push button checked with BM_SETCHECK stays drawn sunken.
    DrawEdge(dc, &edge, (s.pressed || s.check == BST_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT label = rc;
    if (s.pressed) OffsetRect(&label, 1, 1);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), int(text.size()), &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// Auto styles change their check state before BN_CLICKED, so a parent reading BM_GETCHECK in the
// notification sees the new state. BS_AUTO3STATE cycles through 0, 1, 2 (unchecked, checked,
// indeterminate). An auto radio button only checks itself, and other buttons in its group are left
// alone here.
void Click(HWND w) {
    const DWORD type = Style(w) & BS_TYPEMASK;
    ControlState& s = StateOf(w);
    if (type == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
    if (type == BS_AUTORADIOBUTTON) s.check = BST_CHECKED;
    Redraw(w);
    NotifyParent(w, BN_CLICKED);
}

LRESULT ButtonDialogCode(HWND w) {
    switch (Style(w) & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

LRESULT ButtonProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = CommonMessages(w, message, wParam, lParam, &handled);
    if (handled) return r;
    ControlState& s = StateOf(w);
    switch (message) {
    case WM_GETDLGCODE:
        return ButtonDialogCode(w);
    case WM_KEYDOWN:
        // The space bar presses a focused button and its release clicks it.
        if (wParam == WPARAM(VK_SPACE) && (lParam & (LPARAM(1) << 30)) == 0 && !s.tracking) {
            s.pressed = true;
            Redraw(w);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == WPARAM(VK_SPACE) && s.pressed && !s.tracking) {
            s.pressed = false;
            Click(w);
        }
        return 0;
    case WM_SETTEXT:
        r = DefWindowProcA(w, message, wParam, lParam);
        Redraw(w);
        return r;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(w, [&](HDC dc, RECT rc) { PaintButton(w, dc, rc); });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Group boxes take no clicks. The press captures the mouse so the release arrives even
        // outside the button. Focus moves only to buttons with WS_TABSTOP.
        if ((Style(w) & BS_TYPEMASK) == BS_GROUPBOX) return 0;
        s.pressed = s.tracking = true;
        SetCapture(w);
        if (Style(w) & WS_TABSTOP) SetFocus(w);
        Redraw(w);
        return 0;
    case WM_LBUTTONUP: {
        if (!s.tracking) return 0;
        const bool wasPressed = s.pressed;
        s.pressed = s.tracking = false;
        if (GetCapture() == w) ReleaseCapture();
        RECT rc;
        GetClientRect(w, &rc);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Redraw(w);
        // The click fires only if the button still looked pressed and the release is inside the
        // client area. Releasing outside cancels it.
        if (wasPressed && PtInRect(&rc, p)) Click(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking) {
            RECT rc;
            GetClientRect(w, &rc);
            const bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
            // While tracking, leaving and re-entering the button flips its pressed look.
            if (inside != s.pressed) {
                s.pressed = inside;
                Redraw(w);
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining capture. Losing capture to another window cancels the press
        // without a click.
        if (s.tracking && reinterpret_cast<HWND>(lParam) != w) {
            s.tracking = s.pressed = false;
            Redraw(w);
        }
        return 0;
    case BM_CLICK:
        if (!IsWindowEnabled(w)) return 0;
        // The synthetic press and release are at (0,0), inside the client area, so Click runs.
        // Disabled buttons do nothing.
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(w, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETCHECK:
        return LRESULT(s.check);
    case BM_SETCHECK:
        s.check = wParam;
        Redraw(w);
        return 0;
    case BM_GETSTATE:
        return LRESULT(s.check | (s.pressed ? BST_PUSHED : 0) | (GetFocus() == w ? BST_FOCUS : 0));
    case BM_SETSTATE:
        s.pressed = wParam != 0;
        Redraw(w);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits (the button style) are replaced. The window style bits above them
        // are kept.
        SetWindowLongA(w, GWL_STYLE, LONG((Style(w) & ~0xFFFFu) | (wParam & 0xFFFF)));
        if (lParam) Redraw(w);
        return 0;
    case WM_SETFOCUS:
        if (Style(w) & BS_NOTIFY) NotifyParent(w, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (Style(w) & BS_NOTIFY) NotifyParent(w, BN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// ---- Edit ---------------------------------------------------------------

void EditChanged(HWND w) {
    // EN_UPDATE always comes before EN_CHANGE.
    Redraw(w);
    NotifyParent(w, EN_UPDATE);
    NotifyParent(w, EN_CHANGE);
}

// Replaces the selection with `insert` and puts the caret after it.
void ReplaceSelection(HWND w, ControlState& s, const std::string& insert) {
    // Both selection ends are ordered and clamped to the text length, so reversed or stale
    // selections work. For example, "abcdef" with a selection of 4..1 and insert "X" gives "aXef"
    // with the caret at 2. The text goes through DefWindowProcA, so this control's WM_SETTEXT
    // case, which resets the selection, is skipped. EditChanged notifies instead.
    std::string text = TextOf(w);
    const std::size_t a = std::min<std::size_t>(std::min(s.selStart, s.selEnd), text.size());
    const std::size_t b = std::min<std::size_t>(std::max(s.selStart, s.selEnd), text.size());
    text.replace(a, b - a, insert);
    DefWindowProcA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.selStart = s.selEnd = DWORD(a + insert.size());
    EditChanged(w);
}

// A typed character: it replaces the selection; Backspace removes the
// selection or the character before the caret (a line break as a whole);
// Enter breaks the line of a multi-line edit and does nothing in a
// single-line one (there the dialog has the key).
LRESULT EditCharacter(HWND w, ControlState& s, DWORD style, char c) {
    if (style & ES_READONLY) return 0;
    if (c == '\b') {
        if (s.selStart == s.selEnd) {
            const std::string text = TextOf(w);
            const DWORD caret = std::min<DWORD>(s.selEnd, DWORD(text.size()));
            if (caret == 0) return 0;
            // A "\r\n" before the caret is removed as one unit. For example, "ab\r\n" with the
            // caret at 4 selects 2..4.
            const bool lineBreak = caret >= 2 && text.compare(caret - 2, 2, "\r\n") == 0;
            s.selStart = caret - (lineBreak ? 2 : 1);
            s.selEnd = caret;
        }
        ReplaceSelection(w, s, "");
        return 0;
    }
    if (c == '\r') {
        if (style & ES_MULTILINE) ReplaceSelection(w, s, "\r\n");
        return 0;
    }
    // Other control characters except tab are dropped.
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return 0;
    // The length after removing the selection must stay under limit. For example, with limit 5 and
    // "abcde", typing with no selection sends EN_MAXTEXT. With two characters selected, 3 < 5, so
    // typing is accepted.
    if (GetWindowTextLengthA(w) - int(std::max(s.selStart, s.selEnd) - std::min(s.selStart, s.selEnd)) >=
        s.limit) {
        NotifyParent(w, EN_MAXTEXT);
        return 0;
    }
    if ((style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
    const char typed = (style & ES_UPPERCASE)   ? char(std::toupper(static_cast<unsigned char>(c)))
                       : (style & ES_LOWERCASE) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                : c;
    ReplaceSelection(w, s, std::string(1, typed));
    return 0;
}

// Keys that move the caret or delete without making a character.
LRESULT EditKey(HWND w, ControlState& s, WPARAM key) {
    // The caret is selEnd, clamped to the text. Arrows collapse any selection, and there is no
    // extending with Shift.
    const DWORD length = DWORD(GetWindowTextLengthA(w));
    const DWORD caret = std::min(s.selEnd, length);
    switch (key) {
    case VK_HOME:
        s.selStart = s.selEnd = 0;
        break;
    case VK_END:
        s.selStart = s.selEnd = length;
        break;
    case VK_LEFT:
        s.selStart = s.selEnd = caret > 0 ? caret - 1 : 0;
        break;
    case VK_RIGHT:
        s.selStart = s.selEnd = std::min(caret + 1, length);
        break;
    // Delete removes the selection, or the one character after the caret, so a "\r\n" takes two
    // presses.
    case VK_DELETE:
        if (Style(w) & ES_READONLY) return 0;
        if (s.selStart == s.selEnd) {
            if (caret >= length) return 0;
            s.selStart = caret;
            s.selEnd = caret + 1;
        }
        ReplaceSelection(w, s, "");
        break;
    default:
        break;
    }
    return 0;
}

LRESULT EditProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = CommonMessages(w, message, wParam, lParam, &handled);
    if (handled) return r;
    ControlState& s = StateOf(w);
    const DWORD style = Style(w);
    switch (message) {
    case WM_SETTEXT: {
        r = DefWindowProcA(w, message, wParam, lParam);
        const DWORD length = DWORD(GetWindowTextLengthA(w));
        // Setting the text resets the selection to the start.
        s.selStart = s.selEnd = 0;
        (void)length;
        Redraw(w);
        // A multi-line edit does not report text set by its program.
        if (!(style & ES_MULTILINE)) {
            NotifyParent(w, EN_UPDATE);
            NotifyParent(w, EN_CHANGE);
        }
        return r;
    }
    case WM_SETFOCUS:
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        // Enter stays in a multi-line edit that asks for it (ES_WANTRETURN);
        // any other edit leaves Enter to the dialog's default button.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && wParam == WPARAM(VK_RETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(w);
        // A click puts the caret at the end of the text, whatever the mouse position.
        s.selStart = s.selEnd = DWORD(GetWindowTextLengthA(w));
        return 0;
    case WM_KEYDOWN:
        return EditKey(w, s, wParam);
    case WM_CHAR:
        return EditCharacter(w, s, style, char(wParam));
    // Full positions are written through non-null pointers. The return value keeps only the low 16
    // bits of each.
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = s.selStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = s.selEnd;
        return MAKELRESULT(WORD(s.selStart), WORD(s.selEnd));
    case EM_SETSEL: {
        const DWORD length = DWORD(GetWindowTextLengthA(w));
        LONG a = LONG(wParam), b = LONG(lParam);
        // A start of -1 drops the selection and leaves the caret at the current end.
        if (a == -1) {
            s.selStart = s.selEnd = std::min(s.selEnd, length);
            return 0;
        }
        // An end of -1, or one past the text, means the end of the text. The start is clamped to
        // 0..length, and the two are stored in order. For example, with length 10, (7, 2) gives
        // 2..7 and (0, -1) gives 0..10.
        if (b == -1 || DWORD(b) > length) b = LONG(length);
        a = std::min<LONG>(std::max<LONG>(a, 0), LONG(length));
        s.selStart = DWORD(std::min(a, b));
        s.selEnd = DWORD(std::max(a, b));
        return 0;
    }
    case EM_REPLACESEL: {
        const char* insert = reinterpret_cast<const char*>(lParam);
        // A null string still deletes the selection and notifies.
        ReplaceSelection(w, s, insert ? insert : "");
        return 0;
    }
    case EM_GETLINECOUNT: {
        const std::string text = TextOf(w);
        // A multi-line edit counts '\n' characters plus one. A single-line edit is always 1.
        return (style & ES_MULTILINE) ? LRESULT(std::count(text.begin(), text.end(), '\n') + 1) : 1;
    }
    case EM_LIMITTEXT:
        // 0 means as large as allowed.
        s.limit = wParam ? int(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_SETREADONLY:
        SetWindowLongA(w, GWL_STYLE, LONG(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        Redraw(w);
        return TRUE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(w, [&](HDC dc, RECT rc) {
            const bool grey = (style & (ES_READONLY | WS_DISABLED)) != 0;
            // Read-only and disabled edits ask the parent with WM_CTLCOLORSTATIC, so they can take
            // a static's look.
            HBRUSH brush = ColoursFromParent(w, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
            FillRect(dc, &rc, brush);
            if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            SetBkMode(dc, TRANSPARENT);
            std::string text = TextOf(w);
            if (style & ES_PASSWORD) text.assign(text.size(), '*');
            RECT area{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom};
            UINT format = DT_NOPREFIX | DT_EXPANDTABS;
            format |= (style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
            // The low two style bits choose the alignment.
            if ((style & 3) == ES_CENTER) format |= DT_CENTER;
            if ((style & 3) == ES_RIGHT) format |= DT_RIGHT;
            DrawTextA(dc, text.c_str(), int(text.size()), &area, format);
        });
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// ---- List box and drop-down list ------------------------------------------

bool LessText(const std::string& a, const std::string& b) {
    // Ordering ignores case, via strcasecmp.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Null text becomes an empty item. Sorted insertion uses upper_bound, so an equal text goes after
// existing equals. An insert at or before the selection moves current up, so the same item stays
// selected.
int AddItem(ControlState& s, const char* text, bool sorted) {
    Item item{text ? text : "", 0};
    if (!sorted) {
        s.items.push_back(std::move(item));
        return int(s.items.size()) - 1;
    }
    auto at = std::upper_bound(s.items.begin(), s.items.end(), item,
                               [](const Item& a, const Item& b) { return LessText(a.text, b.text); });
    const int index = int(at - s.items.begin());
    s.items.insert(at, std::move(item));
    if (s.current >= index) ++s.current;
    return index;
}

// The search starts at the item after `after` and wraps around. For example, with n = 5 and after
// = 3, it tries 4, 0, 1, 2, 3. After = -1 starts at 0. Matching ignores case and is by prefix
// unless exact, so an empty prefix matches the first item tried. An empty list returns -1 without
// dividing.
int FindItem(const ControlState& s, int after, const char* text, bool exact) {
    if (!text) return -1;
    const int n = int(s.items.size());
    const std::size_t length = std::strlen(text);
    for (int k = 1; k <= n; ++k) {
        const int i = (after + k + n) % n;
        const std::string& t = s.items[std::size_t(i)].text;
        if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, length) == 0) return i;
    }
    return -1;
}

// The item messages shared by list boxes and drop-down lists, by their list
// box numbers; answers true when handled.
bool ItemMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam, bool sorted, LRESULT* result) {
    ControlState& s = StateOf(w);
    const int count = int(s.items.size());
    // wParam is read as a signed LONG, so -1 stays negative.
    const int index = int(LONG(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case LB_ADDSTRING:
        *result = AddItem(s, reinterpret_cast<const char*>(lParam), sorted);
        break;
    case LB_INSERTSTRING: {
        if (index > count) {
            *result = LB_ERR;
            break;
        }
        // A negative index appends, and an index past the count is an error.
        const int at = index < 0 ? count : index;
        s.items.insert(s.items.begin() + at, Item{lParam ? reinterpret_cast<const char*>(lParam) : "", 0});
        if (s.current >= at) ++s.current;
        *result = at;
        break;
    }
    case LB_DELETESTRING:
        if (!valid) {
            *result = LB_ERR;
            break;
        }
        s.items.erase(s.items.begin() + index);
        // Deleting the selected item leaves nothing selected. The result is the remaining count.
        if (s.current == index)
            s.current = -1;
        else if (s.current > index)
            --s.current;
        *result = LRESULT(s.items.size());
        break;
    case LB_RESETCONTENT:
        s.items.clear();
        s.current = -1;
        s.top = 0;
        *result = 0;
        break;
    case LB_GETCOUNT:
        *result = count;
        break;
    case LB_GETCURSEL:
        *result = s.current;
        break;
    case LB_SETCURSEL:
        // Any index out of range, -1 included, clears the selection and returns LB_ERR.
        s.current = valid ? index : -1;
        *result = valid ? index : LB_ERR;
        break;
    case LB_GETTEXT:
        if (!valid || !lParam) {
            *result = LB_ERR;
            break;
        }
        // The text is copied with its terminator, so the buffer needs LB_GETTEXTLEN + 1 bytes. The
        // result is the length without the terminator.
        std::memcpy(reinterpret_cast<char*>(lParam), s.items[std::size_t(index)].text.c_str(),
                    s.items[std::size_t(index)].text.size() + 1);
        *result = LRESULT(s.items[std::size_t(index)].text.size());
        break;
    case LB_GETTEXTLEN:
        *result = valid ? LRESULT(s.items[std::size_t(index)].text.size()) : LB_ERR;
        break;
    case LB_GETITEMDATA:
        *result = valid ? s.items[std::size_t(index)].data : LB_ERR;
        break;
    case LB_SETITEMDATA:
        if (!valid) {
            *result = LB_ERR;
            break;
        }
        s.items[std::size_t(index)].data = lParam;
        *result = TRUE;
        break;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        *result = FindItem(s, index, reinterpret_cast<const char*>(lParam), message == LB_FINDSTRINGEXACT);
        break;
    case LB_SELECTSTRING: {
        const int found = FindItem(s, index, reinterpret_cast<const char*>(lParam), false);
        // SELECTSTRING selects by prefix and sends no notification.
        if (found >= 0) s.current = found;
        *result = found;
        break;
    }
    default:
        return false;
    }
    // Messages that may change items or selection repaint. Pure queries do not.
    if (message != LB_GETCOUNT && message != LB_GETCURSEL && message != LB_GETTEXT &&
        message != LB_GETTEXTLEN && message != LB_GETITEMDATA && message != LB_FINDSTRING &&
        message != LB_FINDSTRINGEXACT)
        Redraw(w);
    return true;
}

// Converts dialog units to pixels at a quarter of the horizontal base unit each. For example, base
// 8 turns 32 units into 64 pixels.
std::vector<int> TabStopPixels(HWND w) {
    int baseX = 0, baseY = 0;
    BaseUnitsOf(FontOfControl(w), &baseX, &baseY);
    std::vector<int> out;
    for (int t : StateOf(w).tabStops) out.push_back(MulDiv(t, baseX, 4));
    return out;
}

void Choose(HWND w, int index, WORD notification, bool notify) {
    ControlState& s = StateOf(w);
    // An index out of range changes nothing and sends nothing.
    if (index < 0 || index >= int(s.items.size())) return;
    s.current = index;
    Redraw(w);
    if (notify) NotifyParent(w, notification);
}

LRESULT ListBoxProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = CommonMessages(w, message, wParam, lParam, &handled);
    if (handled) return r;
    const DWORD style = Style(w);
    // Item messages are answered here and never reach the switch below.
    if (ItemMessage(w, message, wParam, lParam, (style & LBS_SORT) != 0, &r)) return r;
    ControlState& s = StateOf(w);
    const bool notify = (style & LBS_NOTIFY) != 0;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_SETTABSTOPS:
        // With no stops given, a single stop of 2 units is used.
        if (wParam == 0 || lParam == 0) {
            s.tabStops = {2};
        } else {
            const int* stops = reinterpret_cast<const int*>(lParam);
            s.tabStops.assign(stops, stops + wParam);
        }
        Redraw(w);
        return TRUE;
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // The index must be below the item count, but 0 is accepted on an empty list.
        if (LONG(wParam) < 0 || int(wParam) >= std::max(1, int(s.items.size()))) return LB_ERR;
        s.top = int(wParam);
        Redraw(w);
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight(w);
    case LB_GETSEL:
        // Only one item can be selected, so only current reports as selected.
        return (int(LONG(wParam)) == s.current && s.current >= 0) ? 1 : 0;
    case LB_SETSEL:
        // lParam -1 means all items: wParam nonzero keeps the current selection, and zero clears
        // it.
        if (LONG(lParam) == -1)
            s.current = wParam ? s.current : -1;
        else if (wParam)
            s.current = int(lParam);
        else if (s.current == int(lParam))
            s.current = -1;
        Redraw(w);
        return 0;
    case WM_SETFOCUS:
        if (notify) NotifyParent(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (notify) NotifyParent(w, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(w);
        // The row is top plus y divided by the item height. For example, height 16, top 2 and y 40
        // give item 4. A double click only sends LBN_DBLCLK, because the press before it already
        // selected the item.
        const int index = s.top + GET_Y_LPARAM(lParam) / std::max(1, ItemHeight(w));
        if (index < 0 || index >= int(s.items.size()) || (style & LBS_NOSEL)) return 0;
        if (message == WM_LBUTTONDBLCLK) {
            if (notify) NotifyParent(w, LBN_DBLCLK);
            return 0;
        }
        if (index != s.current) Choose(w, index, LBN_SELCHANGE, notify);
        return 0;
    }
    case WM_KEYDOWN: {
        int next = s.current;
        // With nothing selected, both Down and Up select item 0. On an empty list, next stays -1
        // and nothing happens.
        if (wParam == WPARAM(VK_DOWN)) next = std::min(int(s.items.size()) - 1, s.current + 1);
        if (wParam == WPARAM(VK_UP)) next = std::max(0, s.current - 1);
        if (next != s.current && next >= 0) Choose(w, next, LBN_SELCHANGE, notify);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(w, [&](HDC dc, RECT rc) {
            HBRUSH brush = ColoursFromParent(w, dc, WM_CTLCOLORLISTBOX);
            FillRect(dc, &rc, brush);
            // The colour is read after the parent's WM_CTLCOLORLISTBOX, so unselected rows use the
            // parent's choice.
            const COLORREF text = GetTextColor(dc);
            const int height = ItemHeight(w);
            const std::vector<int> stops = TabStopPixels(w);
            SetBkMode(dc, TRANSPARENT);
            for (int i = s.top, y = 0; i < int(s.items.size()) && y < rc.bottom; ++i, y += height) {
                RECT line{rc.left, y, rc.right, y + height};
                if (i == s.current) {
                    FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
                    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                } else {
                    SetTextColor(dc, (style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : text);
                }
                const std::string& t = s.items[std::size_t(i)].text;
                if (style & LBS_USETABSTOPS) {
                    // The tab origin of 2 matches the text's x offset, so stops count from where
                    // the text starts.
                    TabbedTextOutA(dc, 2, y, t.c_str(), int(t.size()), int(stops.size()), stops.data(), 2);
                } else {
                    TextOutA(dc, 2, y, t.c_str(), int(t.size()));
                }
            }
        });
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// Returns 0 for anything that is not an item message. ComboBoxProcedure uses this 0 to fall
// through to its own cases.
UINT ListMessageOf(UINT comboMessage) {
    switch (comboMessage) {
    case CB_ADDSTRING:
        return LB_ADDSTRING;
    case CB_DELETESTRING:
        return LB_DELETESTRING;
    case CB_GETCOUNT:
        return LB_GETCOUNT;
    case CB_GETCURSEL:
        return LB_GETCURSEL;
    case CB_GETLBTEXT:
        return LB_GETTEXT;
    case CB_GETLBTEXTLEN:
        return LB_GETTEXTLEN;
    case CB_INSERTSTRING:
        return LB_INSERTSTRING;
    case CB_RESETCONTENT:
        return LB_RESETCONTENT;
    case CB_FINDSTRING:
        return LB_FINDSTRING;
    case CB_SELECTSTRING:
        return LB_SELECTSTRING;
    case CB_SETCURSEL:
        return LB_SETCURSEL;
    case CB_GETITEMDATA:
        return LB_GETITEMDATA;
    case CB_SETITEMDATA:
        return LB_SETITEMDATA;
    case CB_FINDSTRINGEXACT:
        return LB_FINDSTRINGEXACT;
    default:
        return 0;
    }
}

// The dropped list of a drop-down list box: a popup window below the box
// (class "ComboLBox") that holds the mouse while it is open, as the
// platform's does. Moving over it highlights an item, releasing the button on
// an item chooses it, pressing outside closes it.
constexpr const char* kDroppedListClass = "ComboLBox";

// The owning combo box is stored in GWLP_USERDATA when the list opens.
HWND ComboOfList(HWND list) {
    return reinterpret_cast<HWND>(GetWindowLongPtrA(list, GWLP_USERDATA));
}

// Uses the list's own top, but the combo's items and item height. Returns -1 outside the client
// area or past the last item.
int DroppedItemAt(HWND list, POINT client) {
    RECT r;
    GetClientRect(list, &r);
    if (!PtInRect(&r, client)) return -1;
    HWND combo = ComboOfList(list);
    const int index = StateOf(list).top + client.y / std::max(1, ItemHeight(combo));
    return index < int(StateOf(combo).items.size()) ? index : -1;
}

void SetDropped(HWND w, bool dropped);

// The list's own current is only a highlight. The combo's selection changes on release over an
// item, after the list closes, so CBN_CLOSEUP comes before CBN_SELCHANGE. Releasing on the already
// selected item sends no CBN_SELCHANGE. Presses outside arrive here because the list holds
// capture.
void OnDroppedListMouse(HWND list, UINT message, POINT client) {
    HWND combo = ComboOfList(list);
    const int index = DroppedItemAt(list, client);
    ControlState& hot = StateOf(list);
    if (message == WM_MOUSEMOVE) {
        if (index >= 0 && index != hot.current) {
            hot.current = index;
            Redraw(list);
        }
    } else if (message == WM_LBUTTONDOWN && index < 0) {
        SetDropped(combo, false); // a press outside the list closes it
    } else if (message == WM_LBUTTONUP && index >= 0) {
        SetDropped(combo, false);
        // Closing notifies the parent, which may destroy the combo, so it is checked again.
        if (IsWindow(combo) && index != StateOf(combo).current) Choose(combo, index, CBN_SELCHANGE, true);
    }
}

void PaintDroppedList(HWND list, HDC dc, RECT rc) {
    HWND combo = ComboOfList(list);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, FontOfControl(combo));
    SetBkMode(dc, TRANSPARENT);
    const ControlState& items = StateOf(combo);
    const int height = ItemHeight(combo);
    const int hot = StateOf(list).current;
    for (int i = StateOf(list).top, y = 0; i < int(items.items.size()) && y < rc.bottom; ++i, y += height) {
        RECT line{rc.left, y, rc.right, y + height};
        if (i == hot) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(i == hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& t = items.items[std::size_t(i)].text;
        TextOutA(dc, 2, y, t.c_str(), int(t.size()));
    }
}

LRESULT CALLBACK DroppedListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnDroppedListMouse(list, message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        // Losing capture to another window closes the list.
        if (reinterpret_cast<HWND>(lParam) != list && IsWindow(ComboOfList(list)))
            SetDropped(ComboOfList(list), false);
        return 0;
    case WM_MOUSEACTIVATE:
        // A click on the list does not activate it, so focus and activation stay with the dialog
        // and the combo.
        return 3; // MA_NOACTIVATE
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(list, &ps);
        RECT r;
        GetClientRect(list, &r);
        if (dc && IsWindow(ComboOfList(list))) PaintDroppedList(list, dc, r);
        EndPaint(list, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        States().erase(list);
        return DefWindowProcA(list, message, wParam, lParam);
    default:
        return DefWindowProcA(list, message, wParam, lParam);
    }
}

// The height is the smaller of all items plus a 2-pixel border, and the room left in the template
// height below the closed box, but never less than one item. For example, with 16-pixel items, 10
// items, a template 100 high and a box 22 high, it is min(162, 78) = 78. The list sits right under
// the box, as wide as it, and owned by the top-level window.
HWND OpenDroppedList(HWND combo) {
    ControlState& s = StateOf(combo);
    RECT box;
    GetWindowRect(combo, &box);
    const int itemHeight = std::max(1, ItemHeight(combo));
    const int wanted = std::max(1, int(s.items.size())) * itemHeight + 2;
    const int room = s.listHeight > 0 ? s.listHeight - (box.bottom - box.top) : wanted;
    const int height = std::min(wanted, std::max(itemHeight + 2, room));
    HWND list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kDroppedListClass, "", WS_POPUP | WS_BORDER,
                                box.left, box.bottom, box.right - box.left, height,
                                GetAncestor(combo, GA_ROOT), nullptr, nullptr, nullptr);
    if (!list) return nullptr;
    SetWindowLongPtrA(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(combo));
    ControlState& hot = StateOf(list);
    hot.current = s.current;
    const int visible = std::max(1, (height - 2) / itemHeight);
    // Scrolls so the selection is the last visible row. For example, 78 pixels shows 4 rows, so
    // current 7 gives top 4 and shows items 4..7. With no selection, top is 0.
    hot.top = std::clamp(s.current - visible + 1, 0, std::max(0, int(s.items.size()) - visible));
    SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Capture makes presses outside the list come to it, so it can close.
    SetCapture(list);
    return list;
}

std::map<HWND, HWND>& DroppedLists() { // combo -> its open list
    static auto* lists = new std::map<HWND, HWND>;
    return *lists;
}

void SetDropped(HWND w, bool dropped) {
    ControlState& s = StateOf(w);
    // Repeat calls with the same state do nothing. This also ends the nested call that arrives
    // through WM_CAPTURECHANGED while the list is closing.
    if (s.dropped == dropped) return;
    s.dropped = dropped;
    if (dropped) {
        if (HWND list = OpenDroppedList(w)) DroppedLists()[w] = list;
    } else {
        auto it = DroppedLists().find(w);
        if (it != DroppedLists().end()) {
            HWND list = it->second;
            // The entry is erased before capture is released, so the list's WM_CAPTURECHANGED
            // finds the combo already closed.
            DroppedLists().erase(it);
            if (GetCapture() == list) ReleaseCapture();
            if (IsWindow(list)) DestroyWindow(list);
        }
    }
    // The combo may already be destroyed, for example when closing from its WM_DESTROY.
    if (IsWindow(w)) Redraw(w);
    if (IsWindow(w)) NotifyParent(w, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT ComboBoxProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled;
    LRESULT r = CommonMessages(w, message, wParam, lParam, &handled);
    // After CommonMessages stores the font, the first WM_SETFONT records the template height as
    // the dropped list's height. It then shrinks the box to one item plus 6 pixels, so 13-pixel
    // items give a box 19 high.
    if (message == WM_SETFONT) {
        // The closed box is one item high; the template's height is the dropped list's.
        ControlState& s = StateOf(w);
        RECT rc;
        GetWindowRect(w, &rc);
        if (s.listHeight == 0) s.listHeight = rc.bottom - rc.top;
        SetWindowPos(w, nullptr, 0, 0, rc.right - rc.left, ItemHeight(w) + 6,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (handled) return r;
    const DWORD style = Style(w);
    if (UINT list = ListMessageOf(message)) {
        // Combo item messages run as their list box equivalents on the same state.
        ItemMessage(w, list, wParam, lParam, (style & CBS_SORT) != 0, &r);
        return r;
    }
    ControlState& s = StateOf(w);
    switch (message) {
    case WM_GETDLGCODE:
        // While dropped, Enter and Escape close the list instead of acting on the dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_DESTROY:
        // Closing here keeps the popup list and its capture from outliving the combo.
        SetDropped(w, false);
        return 0;
    case CB_SHOWDROPDOWN:
        SetDropped(w, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case WM_SETFOCUS:
        NotifyParent(w, CBN_SETFOCUS);
        Redraw(w);
        return 0;
    case WM_KILLFOCUS:
        SetDropped(w, false);
        NotifyParent(w, CBN_KILLFOCUS);
        Redraw(w);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        // A press toggles the list open or closed.
        SetDropped(w, !s.dropped);
        return 0;
    case WM_KEYDOWN: {
        if (s.dropped && (wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE))) {
            SetDropped(w, false);
            return 0;
        }
        // Arrows change the combo's selection directly and notify at once, even while the list is
        // dropped.
        int next = s.current;
        if (wParam == WPARAM(VK_DOWN)) next = std::min(int(s.items.size()) - 1, s.current + 1);
        if (wParam == WPARAM(VK_UP)) next = std::max(0, s.current - 1);
        if (next != s.current && next >= 0) Choose(w, next, CBN_SELCHANGE, true);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(w, [&](HDC dc, RECT rc) {
            HBRUSH brush = ColoursFromParent(w, dc, WM_CTLCOLOREDIT);
            FillRect(dc, &rc, brush);
            RECT frame = rc;
            // BF_ADJUST shrinks frame to the area inside the sunken edge. The arrow button inside
            // it is as wide as a vertical scroll bar.
            DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            const int arrowWidth = GetSystemMetrics(SM_CXVSCROLL);
            RECT button{frame.right - arrowWidth, frame.top, frame.right, frame.bottom};
            FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
            RECT buttonEdge = button;
            DrawEdge(dc, &buttonEdge, s.dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
            const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 3, cy - 2}, {cx, cy + 2}};
            // A disabled combo draws its arrow without an outline.
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject((style & WS_DISABLED) ? NULL_PEN : BLACK_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Polygon(dc, arrow, 3);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            RECT field{frame.left + 1, frame.top + 1, button.left - 1, frame.bottom - 1};
            // The field is highlighted only while focused and closed.
            if (GetFocus() == w && !s.dropped) {
                FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else if (style & WS_DISABLED) {
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            }
            SetBkMode(dc, TRANSPARENT);
            if (s.current >= 0 && s.current < int(s.items.size())) {
                RECT text{field.left + 2, field.top, field.right, field.bottom};
                const std::string& t = s.items[std::size_t(s.current)].text;
                DrawTextA(dc, t.c_str(), int(t.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
        });
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

// Every class is registered as global. A class that already exists is left as is, so repeated
// registration does nothing.
void Register(const char* name, WNDPROC procedure, HBRUSH background, int extra, UINT style) {
    WNDCLASSA c{};
    c.style = style | CS_GLOBALCLASS;
    c.lpfnWndProc = procedure;
    c.cbWndExtra = extra;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = background;
    c.lpszClassName = name;
    WNDCLASSA existing;
    if (!GetClassInfoA(nullptr, name, &existing)) RegisterClassA(&c);
}

} // namespace

namespace nimbrel::platform::detail {

void RegisterStandardClasses() {
    // The dialog class paints its background with the button-face system colour brush
    // (COLOR_BTNFACE + 1) and reserves DLGWINDOWEXTRA bytes.
    Register("#32770", DialogWindowProcedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), DLGWINDOWEXTRA,
             CS_DBLCLKS | CS_SAVEBITS);
    Register("Static", StaticProcedure, nullptr, 0, CS_DBLCLKS);
    Register("Button", ButtonProcedure, nullptr, 0, CS_DBLCLKS);
    Register("Edit", EditProcedure, nullptr, 0, CS_DBLCLKS);
    Register("ListBox", ListBoxProcedure, nullptr, 0, CS_DBLCLKS);
    Register("ComboBox", ComboBoxProcedure, nullptr, 0, CS_DBLCLKS);
    // Without CS_DBLCLKS, a quick second click on the dropped list arrives as an ordinary
    // WM_LBUTTONDOWN.
    Register(kDroppedListClass, DroppedListProcedure, nullptr, 0, CS_SAVEBITS);
}

} // namespace nimbrel::platform::detail

namespace {
// The standard classes exist from the start, as on the platform.
const bool kRegistered = (RegisterStandardClasses(), true);
} // namespace

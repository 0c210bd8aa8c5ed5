// Dialogs from resource templates: creation in dialog units, the dialog
// class's default processing, modal dialogs driven by the responder.
#include "ControlsInternal.h"
#include "GdiInternal.h"
#include "ResourcesInternal.h"
#include "TextInternal.h"

#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace nimbrel::platform;
using namespace nimbrel::platform::detail;

namespace {

// One per dialog window. baseX and baseY are pixels per 4 horizontal and per 8 vertical dialog
// units; the initial 4 and 8 map one unit to one pixel until the font is measured. The font
// belongs to the dialog and is deleted at WM_NCDESTROY. ended and result are set by EndDialog and
// read by DialogBoxParamA.
struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;
    int baseX = 4, baseY = 8;
    int templateId = 0;
};

std::map<HWND, std::shared_ptr<DialogState>>& Dialogs() {
    // The map is allocated once and never deleted, so it stays usable while static objects are
    // being destroyed.
    static auto* dialogs = new std::map<HWND, std::shared_ptr<DialogState>>;
    return *dialogs;
}

// Hands out shared ownership, so a caller's state survives when WM_NCDESTROY erases the map entry.
std::shared_ptr<DialogState> StateOf(HWND dialog) {
    auto it = Dialogs().find(dialog);
    return it == Dialogs().end() ? nullptr : it->second;
}

// Messages whose answer the dialog procedure returns itself instead of
// through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == 0x0037 /* WM_QUERYDRAGICON */ || message == 0x0039 /* WM_COMPAREITEM */ ||
           message == 0x002E /* WM_VKEYTOITEM */ || message == 0x002F /* WM_CHARTOITEM */;
}

// Edit and list box colour requests get the window colours. Every other control colour request,
// and the dialog itself, gets the button-face colours and brush.
LRESULT DefaultColours(HWND, UINT message, WPARAM wParam) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// Scans the direct children in order and returns the first Button-class child with the
// default-push style. The class name is compared case-insensitively, and a name longer than the
// 16-byte buffer is cut off and so does not match.
HWND DefaultButton(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[16] = {};
        GetClassNameA(c, name, sizeof name);
        if (strcasecmp(name, "Button") == 0 &&
            (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return c;
    }
    return nullptr;
}

LRESULT DefaultProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The close box acts as the cancel button.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        SetLastError(ERROR_SUCCESS);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        // The dialog procedure may answer WM_CTLCOLORDLG with its own brush. A null answer falls
        // back to the button face.
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, LPARAM(dialog)));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefaultColours(dialog, message, wParam);
    case WM_GETFONT: {
        auto state = StateOf(dialog);
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    }
    case DM_GETDEFID: {
        HWND button = DefaultButton(dialog);
        // Packs the default button's id in the low word and DC_HASDEFID in the high word, or
        // answers 0 when there is no such button.
        return button ? MAKELRESULT(WORD(GetDlgCtrlID(button)), DC_HASDEFID) : 0;
    }
    case WM_NCDESTROY: {
        // Deletes the font and drops the entry, so StateOf answers null from here on. A holder of
        // the shared state, such as DialogBoxParamA, still keeps its copy.
        auto it = Dialogs().find(dialog);
        if (it != Dialogs().end()) {
            if (it->second->font) DeleteObject(it->second->font);
            it->second->font = nullptr;
            Dialogs().erase(it);
        }
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Converts dialog units to pixels. For example, with baseX 6, 40 units become MulDiv(40, 6, 4) =
// 60 pixels; with baseY 13, 16 vertical units become 26.
int DialogUnitsX(const DialogState& s, int units) {
    return MulDiv(units, s.baseX, 4);
}
int DialogUnitsY(const DialogState& s, int units) {
    return MulDiv(units, s.baseY, 8);
}

// Looks only at direct children, unlike CollectTabStops. The control returned is the wParam of
// WM_INITDIALOG.
HWND FirstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
    }
    return nullptr;
}

HWND CreateFromTemplate(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param,
                        bool modal) {
    RegisterStandardClasses();
    auto t = FindDialogTemplate(instance, name);
    // An integer resource name is printed as its number.
    if (!t) {
        std::fprintf(stderr, "[dialog] no template %s for instance %p\n",
                     IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)).c_str() : name,
                     static_cast<void*>(instance));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (parent && !IsWindow(parent)) return nullptr;
    auto state = std::make_shared<DialogState>();
    state->modal = modal;
    state->templateId = t->id;
    LOGFONTA lf{};
    // Converts the template's point size to a pixel height at 96 pixels per inch. For example, 9
    // points gives -12; the negative value asks for the character height.
    lf.lfHeight = -MulDiv(t->pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, t->face.c_str(), LF_FACESIZE - 1);
    state->font = CreateFontIndirectA(&lf);
    // The base units come from the font actually created, so every later conversion in this dialog
    // uses its metrics.
    BaseUnitsOf(state->font, &state->baseX, &state->baseY);

    DWORD style = t->style;
    const bool child = (style & WS_CHILD) != 0;
    // Until the state is registered in Dialogs(), each failure path must delete the font itself.
    if (child && !parent) {
        DeleteObject(state->font);
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // The template gives the client size. AdjustWindowRectEx grows it by the frame and caption
    // that the style adds.
    RECT frame{0, 0, DialogUnitsX(*state, t->cx), DialogUnitsY(*state, t->cy)};
    AdjustWindowRectEx(&frame, style, FALSE, t->exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = DialogUnitsX(*state, t->x), y = DialogUnitsY(*state, t->y);
    // A child's position stays relative to its parent's client area. A top-level DS_CENTER dialog
    // is centred on the screen; for example, a 300-pixel width on a 1024-pixel screen gives x =
    // 362. Otherwise the parent's client origin is added unless DS_ABSALIGN is set.
    if (!child) {
        if (style & DS_CENTER) {
            x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
            y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        } else if (parent && !(style & DS_ABSALIGN)) {
            POINT origin{0, 0};
            ClientToScreen(parent, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    // The dialog is created hidden, so its controls and WM_INITDIALOG are in place before it first
    // shows.
    HWND dialog = CreateWindowExA(t->exStyle, "#32770", t->title.c_str(), style & ~WS_VISIBLE, x, y, width,
                                  height, parent, nullptr, instance, nullptr);
    if (!dialog) {
        DeleteObject(state->font);
        return nullptr;
    }
    // Registered before any control exists. From here WM_GETFONT answers and WM_NCDESTROY deletes
    // the font, including when DestroyWindow runs on a failed control below.
    Dialogs()[dialog] = state;
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    for (const ControlTemplate& c : t->controls) {
        // Every control is forced to WS_CHILD, and its id travels in the menu argument.
        HWND control = CreateWindowExA(
            c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, DialogUnitsX(*state, c.x),
            DialogUnitsY(*state, c.y), DialogUnitsX(*state, c.cx), DialogUnitsY(*state, c.cy), dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (!control) {
            std::fprintf(stderr, "[dialog] control %d of class \"%s\" could not be created\n", c.id,
                         c.className.c_str());
            // Without DS_NOFAILCREATE, one failed control destroys the whole dialog and creation
            // returns null.
            if (!(style & DS_NOFAILCREATE)) {
                DestroyWindow(dialog);
                return nullptr;
            }
            continue;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    }
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    HWND first = FirstTabStop(dialog);
    // The procedure may end or destroy the dialog here. A nonzero answer asks for focus on the
    // first tab stop.
    const LRESULT focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog)) return nullptr;
    if (focus && first && IsWindow(first)) SetFocus(first);
    // A dialog ended during WM_INITDIALOG is never shown. Modal dialogs are shown even when the
    // template lacks WS_VISIBLE.
    if (!state->ended && ((t->style & WS_VISIBLE) || modal)) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

} // namespace

namespace nimbrel::platform::detail {

// A nonzero return from the dialog procedure means the message was handled. For most messages the
// answer is then read from DWLP_MSGRESULT. The messages in AnswersDirectly return the procedure's
// value itself, and WM_INITDIALOG always does, even when it is 0. Unhandled messages get
// DefaultProcessing.
LRESULT DialogWindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (procedure) {
        const INT_PTR handled = procedure(dialog, message, wParam, lParam);
        if (AnswersDirectly(message)) {
            if (handled || message == WM_INITDIALOG) return handled;
        } else if (handled) {
            return IsWindow(dialog) ? GetWindowLongPtrA(dialog, DWLP_MSGRESULT) : 0;
        }
        // A dialog destroyed inside its procedure skips default processing, except for
        // WM_NCDESTROY, which must still reach it so the state and font are released.
        if (!IsWindow(dialog) && message != WM_NCDESTROY) return 0;
    }
    return DefaultProcessing(dialog, message, wParam, lParam);
}

// A null font, or one GetObjectA cannot read, is measured as an 11-pixel normal font. Both values
// are at least 1, so dialog units never collapse to zero pixels.
void BaseUnitsOf(HFONT font, int* baseX, int* baseY) {
    LOGFONTA lf{};
    if (!font || GetObjectA(font, sizeof lf, &lf) == 0) {
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
    }
    FontMetrics m = MetricsOf(lf);
    *baseX = std::max(1, m.averageWidth);
    *baseY = std::max(1, m.ascent + m.descent);
}

void NotifyParent(HWND control, WORD code) {
    // A control without a parent notifies no one.
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(control)), code),
                     reinterpret_cast<LPARAM>(control));
}

} // namespace nimbrel::platform::detail

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogWindowProcedure(dialog, message, wParam, lParam);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param) {
    return CreateFromTemplate(instance, name, parent, procedure, param, false);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
    // An invalid owner gives 0, while a failed creation gives -1.
    if (owner && !IsWindow(owner)) return 0;
    // The owner's root window is disabled for the dialog's lifetime. It is re-enabled only if this
    // call disabled it, so an owner that was already disabled stays that way.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    const bool disableOwner = top && IsWindowEnabled(top);
    if (disableOwner) EnableWindow(top, FALSE);
    HWND dialog = CreateFromTemplate(instance, name, owner, procedure, param, true);
    if (!dialog) {
        if (disableOwner && IsWindow(top)) EnableWindow(top, TRUE);
        return -1;
    }
    // This shared copy keeps ended and result readable after the dialog is destroyed and its map
    // entry is gone.
    std::shared_ptr<DialogState> state = StateOf(dialog);
    auto open = [&] { return IsWindow(dialog) && !state->ended; };
    if (open()) {
        // Posted messages and pending paints are handled first, so the dialog is settled before
        // the responder sees it.
        DispatchPostedMessages();
        PaintPendingWindows();
    }
    if (open()) {
        DialogQuestion q;
        q.dialog = dialog;
        q.owner = owner;
        char title[256] = {};
        GetWindowTextA(dialog, title, sizeof title);
        q.title = title;
        q.templateId = state->templateId;
        Responder base;
        // Without an installed responder, a default Responder drives the dialog.
        Responder* responder = GetResponder();
        (responder ? responder : &base)->DriveModalDialog(q);
        if (open()) DispatchPostedMessages();
    }
    if (open()) {
        // Left open by the user: the dialog hears the cancel key.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        if (open()) {
            // The procedure ignored the cancel command, so the dialog is ended here with IDCANCEL.
            std::fprintf(stderr, "[dialog] still open after cancel; ended with IDCANCEL\n");
            state->ended = true;
            state->result = IDCANCEL;
        }
    }
    // A dialog destroyed without EndDialog reports IDCANCEL.
    const INT_PTR result = state->ended ? state->result : IDCANCEL;
    if (disableOwner && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

// Only records the result and hides the window; destruction is left to DialogBoxParamA. A modeless
// dialog is therefore only hidden. A window without dialog state fails with
// ERROR_INVALID_WINDOW_HANDLE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto state = StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// Converts all four edges in place with this dialog's own font units. It fails for a window that
// has no dialog state or for a null rectangle.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    auto state = StateOf(dialog);
    if (!state || !rect) return FALSE;
    rect->left = DialogUnitsX(*state, rect->left);
    rect->right = DialogUnitsX(*state, rect->right);
    rect->top = DialogUnitsY(*state, rect->top);
    rect->bottom = DialogUnitsY(*state, rect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    int x = 0, y = 0;
    BaseUnitsOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &x, &y);
    // The horizontal unit goes in the low word and the vertical unit in the high word.
    return MAKELONG(WORD(x), WORD(y));
}

// Leading spaces are skipped. The character right after the digits must be the end of the text or
// a space. For example, "  42" gives 42 and TRUE, while "4x" gives 0 and FALSE. At most 63
// characters are read.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char text[64] = {};
    if (translated) *translated = FALSE;
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemTextA(dialog, id, text, sizeof text);
    char* p = text;
    while (*p == ' ') ++p;
    char* end = nullptr;
    long long v = isSigned ? std::strtoll(p, &end, 10) : (long long)std::strtoull(p, &end, 10);
    if (end == p || (*end != '\0' && *end != ' ')) return 0;
    // strtoull accepts a leading minus and wraps the value, so an unsigned read rejects text that
    // starts with '-'.
    if (!isSigned && *p == '-') return 0;
    if (translated) *translated = TRUE;
    return UINT(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // A signed write reads the bits as int, so 0xFFFFFFFF is written as "-1".
    const std::string text = isSigned ? std::to_string(int(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    // The check state is passed to the button unchanged.
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A missing control reads as 0, the same as unchecked.
    return button ? UINT(SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}

namespace {

bool CanTakeFocus(HWND control) {
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls Tab visits, in the order of the dialog's children; a child
// that holds controls of its own (WS_EX_CONTROLPARENT) is entered.
void CollectTabStops(HWND parent, std::vector<HWND>* stops) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A hidden or disabled child is skipped together with everything inside it. A control
        // parent is not a stop itself, but its children are.
        if (!CanTakeFocus(c)) continue;
        if (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            CollectTabStops(c, stops);
        } else if (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) {
            stops->push_back(c);
        }
    }
}

// The control holding the focus among the dialog's, or the one it sits in.
HWND FocusedControl(HWND dialog) {
    HWND focus = GetFocus();
    while (focus && GetParent(focus) != dialog && IsChild(dialog, focus)) focus = GetParent(focus);
    return focus && IsChild(dialog, focus) ? focus : nullptr;
}

void FocusControl(HWND control) {
    SetFocus(control);
    // An edit entered from the keyboard shows its whole text selected, so typing replaces it.
    if (IsWindow(control) && (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageA(control, EM_SETSEL, 0, -1);
}

void MoveFocus(HWND dialog, bool backwards) {
    std::vector<HWND> stops;
    CollectTabStops(dialog, &stops);
    if (stops.empty()) return;
    const HWND focus = GetFocus();
    auto at =
        std::find_if(stops.begin(), stops.end(), [&](HWND c) { return c == focus || IsChild(c, focus); });
    std::size_t next = 0;
    if (at == stops.end()) {
        next = backwards ? stops.size() - 1 : 0;
    } else {
        const std::size_t here = std::size_t(at - stops.begin());
        // Moves with wrap-around. For example, with 3 stops and focus at 0, backwards gives (0 + 3
        // - 1) % 3 = 2. Focus outside every stop goes to the last stop when moving backwards and
        // to the first otherwise.
        next = backwards ? (here + stops.size() - 1) % stops.size() : (here + 1) % stops.size();
    }
    FocusControl(stops[next]);
}

// Enter: the focused push button, else the dialog's default button, else IDOK.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode) {
    int id = IDOK;
    // The focused control's own id is used only when its dialog code says it is a push button.
    if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        id = GetDlgCtrlID(focus);
    } else {
        const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        // DM_GETDEFID goes through the dialog procedure, so the procedure can name another
        // default.
        if (HIWORD(DWORD_PTR(def)) == DC_HASDEFID) id = LOWORD(DWORD_PTR(def));
    }
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return; // a greyed default button does nothing
    // If no control has the id, the command is still sent, with a null control handle.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The key whose character this is, for the characters the dialog acts on.
WPARAM KeyOfCharacter(WPARAM c) {
    // Maps the Escape, carriage-return and tab characters to their keys. Any other character gives
    // 0, which is not a navigation key.
    return c == 0x1B ? WPARAM(VK_ESCAPE) : c == '\r' ? WPARAM(VK_RETURN) : c == '\t' ? WPARAM(VK_TAB) : 0;
}

bool IsNavigationKey(WPARAM key) {
    return key == WPARAM(VK_TAB) || key == WPARAM(VK_RETURN) || key == WPARAM(VK_ESCAPE);
}

// Whether the control keeps this key (or its character) from the dialog.
bool ControlKeeps(WPARAM key, LRESULT code) {
    // DLGC_WANTALLKEYS keeps Tab, Enter and Escape, while DLGC_WANTTAB keeps only Tab.
    if (code & DLGC_WANTALLKEYS) return true;
    return key == WPARAM(VK_TAB) && (code & DLGC_WANTTAB);
}

} // namespace

// Messages for windows outside the dialog return FALSE. Every other message is consumed and
// returns TRUE, whether the dialog acts on it or it is dispatched.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    const bool keyDown = msg->message == WM_KEYDOWN;
    // Only WM_KEYDOWN and WM_CHAR can carry a navigation key; key-up messages are dispatched
    // normally.
    const WPARAM key = keyDown ? msg->wParam : msg->message == WM_CHAR ? KeyOfCharacter(msg->wParam) : 0;
    if (IsNavigationKey(key)) {
        // The window the message is for decides, with the key and the message itself, whether it
        // keeps the key.
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
        if (!ControlKeeps(key, code)) {
            // The dialog acts on the key; the character it makes is swallowed.
            if (keyDown) {
                if (key == WPARAM(VK_TAB)) {
                    MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0);
                } else if (key == WPARAM(VK_RETURN)) {
                    // The message's window is passed as focus only when it is the dialog's direct
                    // child holding the focus.
                    PressDefault(dialog, FocusedControl(dialog) == msg->hwnd ? msg->hwnd : nullptr, code);
                } else {
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                }
            }
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

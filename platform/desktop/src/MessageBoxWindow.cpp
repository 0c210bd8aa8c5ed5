// A message box as a small dialog window: the text above a row of the box's
// buttons, the default one focused. Enter presses the default button; Escape
// and the close box answer Cancel (or OK in a box with OK alone); a box
// without either, such as Yes / No, waits for a button.
#include "DesktopInternal.h"

#include "platform/CommonControls.h"
#include "platform/Dialogs.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <algorithm>
#include <vector>

namespace nimbrel::platform::desktop {
namespace {

// Sizes are in window pixels; three buttons make a row of 3 * 75 + 2 * 6 = 237.
constexpr int kMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;
constexpr int kTextWidth = 360; // longer lines wrap

// Shared with BoxProcedure through the dialog's DWLP_USER slot; an answer of 0 means no button has
// ended the box yet.
struct BoxState {
    std::vector<int> buttons;
    int answer = 0;
    bool Has(int id) const { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); }
};

// An id not listed here, IDHELP included, is labelled "Help"; the '&' marks the underlined access
// key.
const char* ButtonText(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "&Abort";
    case IDRETRY:
        return "&Retry";
    case IDIGNORE:
        return "&Ignore";
    case IDYES:
        return "&Yes";
    case IDNO:
        return "&No";
    case IDTRYAGAIN:
        return "&Try Again";
    case IDCONTINUE:
        return "&Continue";
    default:
        return "Help";
    }
}

constexpr int kIconSide = 32;
constexpr const char* kIconClass = "NimbrelMessageBoxIcon";

// The box's icon, drawn here (the layer's system icons have no picture): a
// red disc with a cross, a yellow triangle with "!", a blue disc with "i" or "?".
void PaintIcon(HDC dc, UINT icon) {
    // The whole square is filled first because IconProcedure skips background erasing.
    RECT all{0, 0, kIconSide, kIconSide};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const bool warning = icon == MB_ICONWARNING;
    HBRUSH fill = CreateSolidBrush(icon == MB_ICONERROR ? RGB(200, 32, 32)
                                   : warning            ? RGB(240, 200, 40)
                                                        : RGB(40, 90, 200));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (warning) {
        const POINT triangle[3] = {{kIconSide / 2, 1}, {kIconSide - 1, kIconSide - 2}, {0, kIconSide - 2}};
        Polygon(dc, triangle, 3);
    } else {
        Ellipse(dc, 0, 0, kIconSide, kIconSide);
    }
    // The previous pen and brush go back into the DC before the brush is deleted, so no deleted
    // object stays selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fill);
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
    // Any icon other than error, warning or question is drawn with "i".
    const char* mark = icon == MB_ICONERROR ? "X" : warning ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
    // The warning's mark moves 4 pixels down so that "!" sits in the wider lower part of the
    // triangle.
    RECT text{0, warning ? 4 : 0, kIconSide, kIconSide};
    DrawTextA(dc, mark, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

LRESULT CALLBACK IconProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Reporting the background as erased leaves all drawing to PaintIcon, which covers every
    // pixel.
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // CreateBox stores the MB_ICON value in the picture's user data.
    if (dc) PaintIcon(dc, UINT(GetWindowLongPtrA(window, GWLP_USERDATA)));
    EndPaint(window, &ps);
    return 0;
}

void RegisterIconClass() {
    WNDCLASSA known{};
    // Each box calls this; after the first registration the class is found and nothing is
    // registered again.
    if (GetClassInfoA(nullptr, kIconClass, &known)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = IconProcedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kIconClass;
    RegisterClassA(&wc);
}

INT_PTR CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM) {
    // Only button clicks are handled; returning FALSE leaves every other message to the dialog's
    // default handling.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(box, DWLP_USER));
    if (!state) return FALSE;
    int id = LOWORD(wParam);
    // Escape and the close box arrive as IDCANCEL. In an OK-only box this becomes IDOK; in a
    // Yes/No box IDCANCEL is not among the buttons and is ignored.
    if (id == IDCANCEL && !state->Has(IDCANCEL) && state->buttons == std::vector<int>{IDOK}) id = IDOK;
    // A click on Help, or on an id the box does not have, leaves the answer at 0 and the box open.
    if (state->Has(id) && id != IDHELP) state->answer = id;
    return TRUE;
}

SIZE MeasureText(const std::string& text, HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // The width is fixed at kTextWidth so that DT_WORDBREAK wraps longer lines; DT_CALCRECT only
    // measures, setting right and bottom.
    RECT r{0, 0, kTextWidth, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The result is at least 1 by 1, so empty text still gives a label with a size.
    return {std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1)};
}

// Centred on the owner's window, else on the screen.
POINT Centre(HWND owner, int width, int height) {
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &around);
    // Clamped at 0, so a box larger than the area starts at its top left and not off the screen.
    return {std::max<LONG>(0, (around.left + around.right - width) / 2),
            std::max<LONG>(0, (around.top + around.bottom - height) / 2)};
}

HWND CreateBox(const MessageBoxQuestion& question, BoxState* state) {
    InitCommonControls(); // the dialog class
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const SIZE text = MeasureText(question.text, font);
    const int count = int(state->buttons.size());
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const UINT icon = question.Icon();
    const bool hasIcon = icon == MB_ICONERROR || icon == MB_ICONWARNING || icon == MB_ICONINFORMATION ||
                         icon == MB_ICONQUESTION;
    // With an icon the text starts at 12 + 32 + 12 = 56.
    const int textLeft = kMargin + (hasIcon ? kIconSide + kMargin : 0);
    const int upper = std::max<int>(text.cy, hasIcon ? kIconSide : 0);
    // For text 200 wide with an icon and two buttons (row 156), the width is max(56 + 200, 156 +
    // 12) + 12 = 268.
    const int clientWidth = std::max<int>(textLeft + text.cx, rowWidth + kMargin) + kMargin;
    const int clientHeight = kMargin + upper + kMargin + kButtonHeight + kMargin;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, clientWidth, clientHeight};
    // This grows the client size to the outer size, adding the caption and the modal frame.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const POINT at = Centre(question.owner, width, height);
    HWND box = CreateWindowExA(exStyle, WC_DIALOG, question.caption.c_str(), style, at.x, at.y, width, height,
                               question.owner, nullptr, nullptr, nullptr);
    if (!box) return nullptr;
    // The state is attached before the procedure, so BoxProcedure finds it on the first button
    // click.
    SetWindowLongPtrA(box, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    SetWindowLongPtrA(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&BoxProcedure));
    if (hasIcon) {
        RegisterIconClass();
        HWND picture = CreateWindowExA(0, kIconClass, "", WS_CHILD | WS_VISIBLE, kMargin, kMargin, kIconSide,
                                       kIconSide, box, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(picture, GWLP_USERDATA, LONG_PTR(icon));
    }
    // When the icon is taller than the text, the text is centred beside it.
    const int textTop = kMargin + (upper - text.cy) / 2;
    HWND label =
        CreateWindowExA(0, "Static", question.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                        textLeft, textTop, text.cx, text.cy, box, nullptr, nullptr, nullptr);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const int defaultId = MessageBoxDefaultButton(question.type);
    // The button row is centred in the client width and sits one margin above the bottom.
    int x = (clientWidth - rowWidth) / 2;
    const int y = clientHeight - kMargin - kButtonHeight;
    HWND focus = nullptr;
    for (int id : state->buttons) {
        const DWORD kind = id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        HWND button = CreateWindowExA(0, "Button", ButtonText(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind,
                                      x, y, kButtonWidth, kButtonHeight, box,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (id == defaultId) focus = button;
        x += kButtonWidth + kButtonGap;
    }
    // ActivateWindow raises the box, together with any windows it owns, and gives it the keyboard;
    // focus then moves to the default button.
    ShowWindow(box, SW_SHOW);
    ActivateWindow(box);
    if (focus) SetFocus(focus);
    return box;
}

// What a box answers when the desktop closes under it: the cautious button.
int AnswerOnQuit(const BoxState& state, UINT type) {
    // Cancel is preferred, then No; otherwise the type's default button is used.
    if (state.Has(IDCANCEL)) return IDCANCEL;
    if (state.Has(IDNO)) return IDNO;
    return MessageBoxDefaultButton(type);
}

} // namespace

int InteractiveResponder::AnswerMessageBox(const MessageBoxQuestion& question) {
    BoxState state;
    state.buttons = MessageBoxButtons(question.type);
    const HWND previousFocus = GetFocus();
    HWND top = question.owner ? GetAncestor(question.owner, GA_ROOT) : nullptr;
    // The owner is disabled only if it was enabled, so that closing this box does not enable an
    // owner that an outer box still holds.
    const bool disableOwner = top && IsWindowEnabled(top);
    if (disableOwner) EnableWindow(top, FALSE);
    HWND box = CreateBox(question, &state);
    // The loop ends on a click, when the box is destroyed, or when RunWhile returns because the
    // desktop quit.
    if (box) RunWhile([&] { return state.answer == 0 && IsWindow(box); });
    if (IsWindow(box)) DestroyWindow(box);
    if (disableOwner && IsWindow(top)) EnableWindow(top, TRUE);
    if (IsWindow(previousFocus)) SetFocus(previousFocus);
    // If no window could be made, the base responder answers.
    if (!box) return Responder::AnswerMessageBox(question); // no window: the default, reported
    // An answer of 0 means no button ended the box: the desktop quit or the box went away, so the
    // cautious answer is given.
    return state.answer != 0 ? state.answer : AnswerOnQuit(state, question.type);
}

} // namespace nimbrel::platform::desktop

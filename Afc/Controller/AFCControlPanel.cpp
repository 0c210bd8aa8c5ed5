// The controller's strip window in the client's panel: its icons, its window
// procedure, the mode menu, and the four modeless input dialogs (three ranges
// and the expression) with the modal function list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Common/Bevel.h"
#include "Common/SwatchPress.h"
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "Widgets/NBButton.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "host/INode.h"
#include "platform/Windows.h"

namespace {
constexpr int kIconSize = 12;
constexpr int kIconFrames = 3;

// Per mode (1..5): the enabled strip, the disabled strip and their mask.
struct ModeBitmaps {
    int enabled, disabled, mask;
};
constexpr ModeBitmaps kModeBitmaps[5] = {
    {135, 136, 137}, {121, 123, 122}, {126, 125, 124}, {134, 133, 132}, {140, 138, 139}};

// Mode menu ids: 1..5 are the modes themselves.
enum MenuCommand { kMenuCopy = 7, kMenuPaste = 8, kMenuCancel = 9 };
constexpr const char* kModeTexts[5] = {"Particle Age", "Particle Velocity", "Emitter Distance",
                                       "Object Distance", "Expression"};

// Dialog templates and controls.
constexpr int kVelocityDialog = 118, kEmitterDialog = 119, kObjectDialog = 120, kExpressionDialog = 121;
constexpr int kFunctionListDialog = 104;
constexpr int kOk = 1039;
constexpr int kPickButton = 1459, kRemoveButton = 1460, kObjectNameLabel = 1042;
constexpr int kExpressionEdit = 1043, kFunctionListButton = 1040, kEvaluateButton = 1041;
constexpr int kFunctionList = 1064;
constexpr int kExpressionLength = 4095;
constexpr int kFunctionListTabStop = 57;
constexpr float kSpinnerMin = 0.0f, kSpinnerMax = 99999.0f, kSpinnerScale = 0.05f;
constexpr int kPickImageWidth = 25, kPickImageHeight = 22;

// The function list, in the order the user reads it.
constexpr int kFunctionEntries[] = {
    IDS_FN_SIN,   IDS_FN_NOISE, IDS_FN_IF,       IDS_FN_VIF,      IDS_FN_MIN,    IDS_FN_MAX,
    IDS_FN_POW,   IDS_FN_MOD,   IDS_FN_DEGTORAD, IDS_FN_RADTODEG, IDS_FN_COS,    IDS_FN_TAN,
    IDS_FN_ASIN,  IDS_FN_ACOS,  IDS_FN_ATAN,     IDS_FN_SINH,     IDS_FN_COSH,   IDS_FN_TANH,
    IDS_FN_LN,    IDS_FN_LOG,   IDS_FN_EXP,      IDS_FN_SQRT,     IDS_FN_ABS,    IDS_FN_CEIL,
    IDS_FN_FLOOR, IDS_FN_COMP,  IDS_FN_UNIT,     IDS_FN_LENGTH,   IDS_FN_PI,     IDS_FN_E,
    IDS_FN_TPS,   IDS_VAR_PAGE, IDS_VAR_PVEL,    IDS_VAR_PEDIST,  IDS_VAR_PPOSW, IDS_VAR_PPOSL};

AFCControl* StripOwner(HWND w) {
    return reinterpret_cast<AFCControl*>(GetWindowLongPtr(w, GWLP_USERDATA));
}

AFCControl* DialogOwner(HWND dialog) {
    return reinterpret_cast<AFCControl*>(GetWindowLongPtr(dialog, DWLP_USER));
}

void NotifyStripParent(AFCControl* c, WPARAM wp, LPARAM lp) {
    if (c->strip) SendMessage(GetParent(c->strip), AFCCONTROL_CHANGED_MSG, wp, lp);
}

// The dialog's own destruction reads its fields back and clears the handle.
void Destroy(HWND& dialog) {
    if (dialog) DestroyWindow(dialog);
    dialog = nullptr;
}

// --- Icons ------------------------------------------------------------------

HIMAGELIST BuildModeStrip(int image, int mask) {
    HIMAGELIST list = ImageList_Create(kIconSize, kIconSize, ILC_MASK | ILC_COLOR24, kIconFrames, 0);
    HBITMAP bitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(image));
    HBITMAP maskBitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(mask));
    ImageList_Add(list, bitmap, maskBitmap);
    if (bitmap) DeleteObject(bitmap);
    if (maskBitmap) DeleteObject(maskBitmap);
    return list;
}

void DestroyModeStrips(AFCControl* c) {
    for (auto& pair : c->modeImages)
        for (HIMAGELIST& list : pair) {
            if (list) ImageList_Destroy(list);
            list = nullptr;
        }
}

// --- Strip ------------------------------------------------------------------

void ChooseFrame(AFCControl* c) {
    const SwatchImages frames{c->normalFrame, c->pressedFrame, c->disabledFrame, c->disabledPressedFrame};
    c->currentFrame = frames.Current(c->enabled != 0, c->pressed != 0);
}

void PaintStrip(HWND w, AFCControl* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    if (IsRectEmpty(&ps.rcPaint)) {
        EndPaint(w, &ps);
        return;
    }
    SetBkColor(dc, GetCustSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    DrawBevel(dc, client, c->pressed ? BevelStyle::Sunken : BevelStyle::Raised);
    // A mode outside 1..5 (a damaged file) shows no icon.
    if (c->mode >= AFCMODE_AGE && c->mode <= AFCMODE_EXPRESSION) {
        HIMAGELIST list = c->modeImages[c->mode - 1][c->enabled ? 0 : 1];
        const int x = (std::abs(client.right - client.left) + 1) / 2 - 7;
        const int y = (std::abs(client.bottom - client.top) + 1) / 2 - 6;
        if (list) ImageList_Draw(list, c->currentFrame, dc, x, y, ILD_NORMAL);
    }
    EndPaint(w, &ps);
}

void OnLButtonDown(HWND w, AFCControl* c) {
    if (!c->enabled) return;
    c->currentFrame = c->pressedFrame;
    c->pressed = 1;
    InvalidateRect(w, nullptr, TRUE);
}

void OpenModeDialog(AFCControl* c);

void OnLButtonUp(HWND w, AFCControl* c) {
    if (!c->enabled) return;
    c->pressed = 0;
    InvalidateRect(w, nullptr, TRUE);
    OpenModeDialog(c);
}

UINT ShowModeMenu(HWND w, AFCControl* c, POINT p) {
    HMENU menu = CreatePopupMenu();
    for (int m = AFCMODE_AGE; m <= AFCMODE_EXPRESSION; ++m)
        AppendMenu(menu, MF_STRING | (c->mode == m ? MF_CHECKED : MF_UNCHECKED), UINT_PTR(m),
                   kModeTexts[m - 1]);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kMenuCopy, "Copy");
    AppendMenu(menu, MF_STRING | (AFCControl::GetClipboard() ? MF_ENABLED : MF_GRAYED), kMenuPaste, "Paste");
    AppendMenu(menu, MF_STRING, kMenuCancel, "Cancel");
    ClientToScreen(w, &p);
    const UINT command =
        UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, w, nullptr));
    DestroyMenu(menu);
    return command;
}

void OnRButtonUp(HWND w, AFCControl* c, WPARAM wp, LPARAM lp) {
    const UINT command = ShowModeMenu(w, c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    if (command >= AFCMODE_AGE && command <= AFCMODE_EXPRESSION) {
        c->mode = int(command);
        c->Redraw();
    } else if (command == kMenuCopy) {
        c->Copy();
    } else if (command == kMenuPaste) {
        c->Paste();
    }
    // Every use of the menu, a dismissed one included.
    SendMessage(GetParent(w), AFCCONTROL_CHANGED_MSG, wp, lp);
}

void OnEnable(HWND w, AFCControl* c) {
    // The window itself stays enabled: a disabled window hears no mouse, and
    // the mode menu must still open on a disabled strip. The disabled look
    // and the ignored left button come from `enabled`.
    ChooseFrame(c);
    InvalidateRect(w, nullptr, TRUE);
}

LRESULT CALLBACK StripProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    AFCControl* c = StripOwner(w);
    if (!c) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, c);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, c);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, c, wp, lp);
        return 0;
    case WM_ENABLE:
        OnEnable(w, c);
        return 0;
    case WM_PAINT:
        ChooseFrame(c);
        PaintStrip(w, c);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}

// --- Range dialogs ------------------------------------------------------------

// One range dialog: its template, its controls and the fields it edits.
struct RangeDialog {
    int templateId;
    int minEdit, minSpinner, maxEdit, maxSpinner;
    float AFCControl::*minField;
    float AFCControl::*maxField;
    ISpinnerControl* AFCControl::*minSpin;
    ISpinnerControl* AFCControl::*maxSpin;
    HWND AFCControl::*window;
};
constexpr RangeDialog kRangeDialogs[3] = {
    {kVelocityDialog, 1033, 1034, 3021, 3022, &AFCControl::velMin, &AFCControl::velMax,
     &AFCControl::velMinSpin, &AFCControl::velMaxSpin, &AFCControl::velocityDialog},
    {kEmitterDialog, 1035, 1036, 1037, 1038, &AFCControl::emMin, &AFCControl::emMax, &AFCControl::emMinSpin,
     &AFCControl::emMaxSpin, &AFCControl::emitterDialog},
    {kObjectDialog, 1035, 1036, 1037, 1038, &AFCControl::objMin, &AFCControl::objMax, &AFCControl::objMinSpin,
     &AFCControl::objMaxSpin, &AFCControl::objectDialog},
};

const RangeDialog* RangeOf(HWND dialog, AFCControl* c) {
    for (const RangeDialog& r : kRangeDialogs)
        if (c->*r.window == dialog) return &r;
    return nullptr;
}

ISpinnerControl* BindSpinner(HWND dialog, int spinnerId, int editId, float value) {
    ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, spinnerId));
    if (!s) return nullptr;
    s->LinkToEdit(GetDlgItem(dialog, editId), EDITTYPE_FLOAT);
    s->SetLimits(kSpinnerMin, kSpinnerMax, FALSE);
    s->SetScale(kSpinnerScale);
    s->SetValue(value, FALSE);
    return s;
}

NBButton* MakeImageButton(HWND dialog, int id, int image, int blend, int hover, int type, int wash,
                          const char* tooltip) {
    NBButton* b = new NBButton();
    b->SetPaintUI(GetDlgItem(dialog, id), LoadBitmap(hInstance, MAKEINTRESOURCE(image)),
                  LoadBitmap(hInstance, MAKEINTRESOURCE(blend)),
                  LoadBitmap(hInstance, MAKEINTRESOURCE(hover)), kPickImageWidth, kPickImageHeight);
    b->SetType(type);
    b->SetWash(wash);
    std::string text = tooltip;
    b->SetTooltip(1, text.data());
    return b;
}

void OnRangeInit(HWND dialog, AFCControl* c, const RangeDialog& r) {
    c->*r.window = dialog;
    c->*r.minSpin = BindSpinner(dialog, r.minSpinner, r.minEdit, c->*r.minField);
    c->*r.maxSpin = BindSpinner(dialog, r.maxSpinner, r.maxEdit, c->*r.maxField);
    if (r.templateId != kObjectDialog) return;
    c->pickButton = MakeImageButton(dialog, kPickButton, 293, 294, 297, 1, 1, "Pick Object");
    c->removeButton = MakeImageButton(dialog, kRemoveButton, 295, 296, 298, 0, 0, "Remove Object");
    c->UpdateObjectName();
}

void OnRangeSpinner(AFCControl* c, const RangeDialog& r, int id) {
    if (id == r.minSpinner && c->*r.minSpin) c->*r.minField = (c->*r.minSpin)->GetFVal();
    if (id == r.maxSpinner && c->*r.maxSpin) c->*r.maxField = (c->*r.maxSpin)->GetFVal();
}

void OnRangeDestroy(HWND dialog, AFCControl* c, const RangeDialog& r) {
    if (r.templateId == kObjectDialog) {
        Interface* ip = GetCOREInterface();
        // A pick in progress must not end in a dialog that is gone.
        if (ip && ip->GetCurPickMode() == c) ip->ClearPickMode();
        delete c->pickButton;
        delete c->removeButton;
        c->pickButton = c->removeButton = nullptr;
    }
    for (ISpinnerControl* AFCControl::*spin : {r.minSpin, r.maxSpin}) {
        ISpinnerControl*& s = c->*spin;
        if (!s) continue;
        c->*(spin == r.minSpin ? r.minField : r.maxField) = s->GetFVal();
        ReleaseISpinner(s);
        s = nullptr;
    }
    if (c->*r.window == dialog) c->*r.window = nullptr;
}

void OnRangeCommand(HWND dialog, AFCControl* c, WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) != kOk) return;
    NotifyStripParent(c, wp, lp);
    DestroyWindow(dialog);
}

INT_PTR CALLBACK RangeDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, DWLP_USER, lp);
        return TRUE;
    }
    AFCControl* c = DialogOwner(dialog);
    if (!c) return FALSE;
    const RangeDialog* r = RangeOf(dialog, c);
    if (!r) return FALSE;
    switch (message) {
    case CC_SPINNER_CHANGE:
        OnRangeSpinner(c, *r, LOWORD(wp));
        return TRUE;
    case NBButton::kLeftClickMessage:
        if (LOWORD(wp) == kPickButton) GetCOREInterface()->SetPickMode(c);
        if (LOWORD(wp) == kRemoveButton) c->RemoveObject();
        return TRUE;
    case WM_COMMAND:
        OnRangeCommand(dialog, c, wp, lp);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        OnRangeDestroy(dialog, c, *r);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- Expression dialog ----------------------------------------------------------

// Tests the edit's text on zero inputs and commits it when it evaluates.
// False after an error (reported to the user); an empty text commits nothing.
bool TestAndCommit(HWND dialog, AFCControl* c) {
    char text[kExpressionLength + 1] = {};
    GetDlgItemText(dialog, kExpressionEdit, text, sizeof text);
    Expr scratch;
    scratch.defVar(SCALAR_VAR, "Page");
    scratch.defVar(SCALAR_VAR, "Pvel");
    scratch.defVar(SCALAR_VAR, "PEdist");
    scratch.defVar(VECTOR_VAR, "PposW");
    scratch.defVar(VECTOR_VAR, "PposL");
    scratch.load(text);
    for (float& s : c->scalarRegs) s = 0.0f;
    for (Point3& v : c->vectorRegs) v = Point3(0.0f, 0.0f, 0.0f);
    if (!*scratch.getExprStr()) return true;
    float answer[3] = {0.0f, 0.0f, 0.0f};
    if (scratch.eval(answer, 3, c->scalarRegs, 3, c->vectorRegs) != EXPR_NORMAL) {
        const std::string format = "Can't parse expression \"%s\"";
        std::string message(format.size() + std::strlen(scratch.getExprStr()), '\0');
        std::snprintf(message.data(), message.size() + 1, format.c_str(), scratch.getExprStr());
        message.resize(std::strlen(message.c_str()));
        MessageBox(dialog, message.c_str(), "Error", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    c->expr.load(scratch.getExprStr());
    return true;
}

void CentreOnOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner) owner = GetParent(dialog);
    if (!owner) return;
    RECT o, d;
    GetWindowRect(owner, &o);
    GetWindowRect(dialog, &d);
    const int w = d.right - d.left, h = d.bottom - d.top;
    MoveWindow(dialog, (o.left + o.right - w) / 2, (o.top + o.bottom - h) / 2, w, h, FALSE);
}

INT_PTR CALLBACK FunctionListProc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        CentreOnOwner(dialog);
        HWND list = GetDlgItem(dialog, kFunctionList);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        int tabStop = kFunctionListTabStop;
        SendMessage(list, LB_SETTABSTOPS, 1, LPARAM(&tabStop));
        for (int id : kFunctionEntries)
            if (const char* entry = GetString(id)) SendMessage(list, LB_ADDSTRING, 0, LPARAM(entry));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dialog, LOWORD(wp));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

void OnExpressionCommand(HWND dialog, AFCControl* c, WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
    case kExpressionEdit:
        // Typed keys reach the text rather than the host's shortcuts.
        if (HIWORD(wp) == EN_SETFOCUS) GetCOREInterface()->DisableAccelerators();
        if (HIWORD(wp) == EN_KILLFOCUS) GetCOREInterface()->EnableAccelerators();
        break;
    case kFunctionListButton:
        DialogBoxParam(hInstance, MAKEINTRESOURCE(kFunctionListDialog), dialog, FunctionListProc, 0);
        break;
    case kEvaluateButton:
        TestAndCommit(dialog, c);
        NotifyStripParent(c, wp, lp);
        break;
    case kOk:
        NotifyStripParent(c, wp, lp);
        NotifyStripParent(c, wp, lp);
        if (TestAndCommit(dialog, c)) DestroyWindow(dialog);
        break;
    default:
        break;
    }
}

INT_PTR CALLBACK ExpressionDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, DWLP_USER, lp);
        AFCControl* c = reinterpret_cast<AFCControl*>(lp);
        c->expressionDialog = dialog;
        SetDlgItemText(dialog, kExpressionEdit, c->expr.getExprStr());
        return TRUE;
    }
    AFCControl* c = DialogOwner(dialog);
    if (!c) return FALSE;
    switch (message) {
    case WM_COMMAND:
        OnExpressionCommand(dialog, c, wp, lp);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        if (c->expressionDialog == dialog) c->expressionDialog = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

// --- Opening ------------------------------------------------------------------

// Just below the strip, so that the strip stays free to click.
void PlaceBelowStrip(HWND dialog, HWND strip) {
    RECT s, d;
    GetWindowRect(strip, &s);
    GetWindowRect(dialog, &d);
    MoveWindow(dialog, s.left, s.bottom + 2, d.right - d.left, d.bottom - d.top, FALSE);
}

HWND OpenRangeDialog(AFCControl* c, const RangeDialog& r) {
    HWND dialog =
        CreateDialogParam(hInstance, MAKEINTRESOURCE(r.templateId), c->strip, RangeDialogProc, LPARAM(c));
    if (!dialog) return nullptr;
    // Bound here rather than at WM_INITDIALOG: the procedure finds its row of
    // the table through the window the controller holds, stored by this call.
    OnRangeInit(dialog, c, r);
    PlaceBelowStrip(dialog, c->strip);
    ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void OpenModeDialog(AFCControl* c) {
    if (c->mode < AFCMODE_VELOCITY || c->mode > AFCMODE_EXPRESSION) return;
    HWND* open[4] = {&c->velocityDialog, &c->emitterDialog, &c->objectDialog, &c->expressionDialog};
    HWND& mine = *open[c->mode - AFCMODE_VELOCITY];
    if (mine) {
        SetForegroundWindow(mine);
        return;
    }
    c->CloseDialogs();
    if (c->mode == AFCMODE_EXPRESSION) {
        HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(kExpressionDialog), c->strip,
                                        ExpressionDialogProc, LPARAM(c));
        if (!dialog) return;
        PlaceBelowStrip(dialog, c->strip);
        ShowWindow(dialog, SW_SHOW);
        return;
    }
    OpenRangeDialog(c, kRangeDialogs[c->mode - AFCMODE_VELOCITY]);
}
} // namespace

void AFCControl::SetPaintUI(HWND hwnd) {
    // Binding again moves the strip: the old window no longer names us.
    if (strip && strip != hwnd) UnbindStrip();
    strip = hwnd;
    if (strip && IsWindow(strip)) {
        // The strip finds its controller through the window's user data.
        SetWindowLongPtr(strip, GWLP_USERDATA, LONG_PTR(this));
        SetWindowLongPtr(strip, GWLP_WNDPROC, LONG_PTR(StripProc));
    }
    // A second binding replaces the first one's icons rather than leaking them.
    DestroyModeStrips(this);
    for (int m = 0; m < 5; ++m) {
        modeImages[m][0] = BuildModeStrip(kModeBitmaps[m].enabled, kModeBitmaps[m].mask);
        modeImages[m][1] = BuildModeStrip(kModeBitmaps[m].disabled, kModeBitmaps[m].mask);
    }
    Redraw();
}

void AFCControl::ReleasePaintUI() {
    DestroyModeStrips(this);
}

void AFCControl::UnbindStrip() {
    // A window must never name a controller that is gone: the user data is
    // cleared only while it still names this one (the strip may have been
    // bound to a successor already).
    if (strip && IsWindow(strip) && GetWindowLongPtr(strip, GWLP_USERDATA) == LONG_PTR(this))
        SetWindowLongPtr(strip, GWLP_USERDATA, 0);
    strip = nullptr;
}

void AFCControl::CloseDialogs() {
    Destroy(velocityDialog);
    Destroy(emitterDialog);
    Destroy(objectDialog);
    Destroy(expressionDialog);
}

void AFCControl::UpdateObjectName() {
    if (!objectDialog) return;
    SetDlgItemText(objectDialog, kObjectNameLabel, objectPicked && object ? object->GetName() : "none");
}

void AFCControl::Redraw() {
    if (strip) InvalidateRect(strip, nullptr, TRUE);
}

void AFCControl::EnterMode(Interface*) {
    // The click has already switched the check button on; show it.
    if (pickButton && pickButton->hwnd) InvalidateRect(pickButton->hwnd, nullptr, TRUE);
}

void AFCControl::ExitMode(Interface*) {
    if (pickButton) pickButton->SetCheck(0);
}

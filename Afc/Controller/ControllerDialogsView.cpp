// The controller's input dialogs: the three range dialogs, the Expression
// dialog with its test before commit, and the modal Function List.
#include "Controller/ControllerDialogsView.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "Common/WindowBinding.h"
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "Widgets/NBButton.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "host/INode.h"
#include "platform/Windows.h"

namespace {
// Dialog templates and controls.
constexpr int kVelocityDialog = 118, kEmitterDialog = 119, kObjectDialog = 120, kExpressionDialog = 121;
constexpr int kFunctionListDialog = 104;
constexpr int kOk = 1039;
constexpr int kPickButton = 1459, kRemoveButton = 1460, kObjectNameLabel = 1042;
constexpr int kExpressionEdit = 1043, kFunctionListButton = 1040, kEvaluateButton = 1041;
constexpr int kFunctionList = 1064;
// The edit's text is read into a buffer of this many characters plus the terminator, so a longer
// text is cut to 4095 characters before it is tested.
constexpr int kExpressionLength = 4095;
constexpr int kFunctionListTabStop = 57;
// Every range spinner is limited to 0..99999, so a minimum or maximum read back from a spinner
// stays in that range.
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

// Nothing is sent while no strip is bound. The command's own wParam and lParam are forwarded
// unchanged with the notice.
void NotifyStripParent(const AFCControl* c, WPARAM wp, LPARAM lp) {
    if (HWND strip = c->StripWindow()) SendMessage(GetParent(strip), AFCCONTROL_CHANGED_MSG, wp, lp);
}

// The dialog's own destruction reads its fields back and clears the handle.
void Destroy(HWND& dialog) {
    if (dialog) DestroyWindow(dialog);
    dialog = nullptr;
}

// --- Range dialogs ------------------------------------------------------------

// One range dialog: its template, its controls, the fields it edits and the
// view's slots for its window and spinners.
struct RangeDialog {
    // One set of handlers serves all three range dialogs. The member pointers below reach the
    // model's two fields, the view's two spinner slots and the view's window slot for this row.
    int templateId;
    int minEdit, minSpinner, maxEdit, maxSpinner;
    float AFCControl::*minField;
    float AFCControl::*maxField;
    ISpinnerControl* ControllerDialogsView::*minSpin;
    ISpinnerControl* ControllerDialogsView::*maxSpin;
    HWND ControllerDialogsView::*window;
};
// Rows follow modes 2..4 (velocity, emitter, object), because OpenForMode indexes this table by
// mode - AFCMODE_VELOCITY. The emitter and object templates share their control ids.
constexpr RangeDialog kRangeDialogs[3] = {
    {kVelocityDialog, 1033, 1034, 3021, 3022, &AFCControl::velMin, &AFCControl::velMax,
     &ControllerDialogsView::velMinSpin, &ControllerDialogsView::velMaxSpin,
     &ControllerDialogsView::velocityDialog},
    {kEmitterDialog, 1035, 1036, 1037, 1038, &AFCControl::emMin, &AFCControl::emMax,
     &ControllerDialogsView::emMinSpin, &ControllerDialogsView::emMaxSpin,
     &ControllerDialogsView::emitterDialog},
    {kObjectDialog, 1035, 1036, 1037, 1038, &AFCControl::objMin, &AFCControl::objMax,
     &ControllerDialogsView::objMinSpin, &ControllerDialogsView::objMaxSpin,
     &ControllerDialogsView::objectDialog},
};

// Finds the row by comparing the window with each row's slot in the view. Until OnRangeInit stores
// the window, no row matches and the procedure ignores the message.
const RangeDialog* RangeOf(HWND dialog, const ControllerDialogsView& v) {
    for (const RangeDialog& r : kRangeDialogs)
        if (v.*r.window == dialog) return &r;
    return nullptr;
}

// Returns null when the dialog has no spinner with that id. Otherwise the spinner edits a float in
// its linked edit and starts at `value`.
ISpinnerControl* BindSpinner(HWND dialog, int spinnerId, int editId, float value) {
    ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, spinnerId));
    if (!s) return nullptr;
    s->LinkToEdit(GetDlgItem(dialog, editId), EDITTYPE_FLOAT);
    s->SetLimits(kSpinnerMin, kSpinnerMax, FALSE);
    s->SetScale(kSpinnerScale);
    s->SetValue(value, FALSE);
    return s;
}

// All three bitmaps are loaded from this module's resources at kPickImageWidth by
// kPickImageHeight. The tooltip is copied into a std::string so that SetTooltip gets a writable
// buffer.
std::unique_ptr<NBButton> MakeImageButton(HWND dialog, int id, int image, int blend, int hover, int type,
                                          int wash, const char* tooltip) {
    auto b = std::make_unique<NBButton>();
    b->SetPaintUI(GetDlgItem(dialog, id), LoadBitmap(hInstance, MAKEINTRESOURCE(image)),
                  LoadBitmap(hInstance, MAKEINTRESOURCE(blend)),
                  LoadBitmap(hInstance, MAKEINTRESOURCE(hover)), kPickImageWidth, kPickImageHeight);
    b->SetType(type);
    b->SetWash(wash);
    std::string text = tooltip;
    b->SetTooltip(1, text.data());
    return b;
}

// The window is stored first, because RangeOf finds the row through it. Only the Object Distance
// dialog gets the pick and remove buttons and the object's name.
void OnRangeInit(HWND dialog, AFCControl* c, ControllerDialogsView& v, const RangeDialog& r) {
    v.*r.window = dialog;
    v.*r.minSpin = BindSpinner(dialog, r.minSpinner, r.minEdit, c->*r.minField);
    v.*r.maxSpin = BindSpinner(dialog, r.maxSpinner, r.maxEdit, c->*r.maxField);
    if (r.templateId != kObjectDialog) return;
    v.pickButton = MakeImageButton(dialog, kPickButton, 293, 294, 297, 1, 1, "Pick Object");
    v.removeButton = MakeImageButton(dialog, kRemoveButton, 295, 296, 298, 0, 0, "Remove Object");
    v.ShowObjectName();
}

// Each spinner change is written into the model at once; the strip's parent hears of it only on
// OK.
void OnRangeSpinner(AFCControl* c, const ControllerDialogsView& v, const RangeDialog& r, int id) {
    if (id == r.minSpinner && v.*r.minSpin) c->*r.minField = (v.*r.minSpin)->GetFVal();
    if (id == r.maxSpinner && v.*r.maxSpin) c->*r.maxField = (v.*r.maxSpin)->GetFVal();
}

// Runs on every way a range dialog ends: OK, the close box, or CloseAll. Each path writes the
// spinners' final values into the model, then releases them.
void OnRangeDestroy(HWND dialog, AFCControl* c, ControllerDialogsView& v, const RangeDialog& r) {
    if (r.templateId == kObjectDialog) {
        Interface* ip = GetCOREInterface();
        // A pick in progress must not end in a dialog that is gone.
        if (ip && ip->GetCurPickMode() == c) ip->ClearPickMode();
        v.pickButton.reset();
        v.removeButton.reset();
    }
    // Each spinner slot is paired with its field: the min slot writes minField, and the max slot
    // writes maxField.
    for (ISpinnerControl* ControllerDialogsView::*spin : {r.minSpin, r.maxSpin}) {
        ISpinnerControl*& s = v.*spin;
        if (!s) continue;
        c->*(spin == r.minSpin ? r.minField : r.maxField) = s->GetFVal();
        ReleaseISpinner(s);
        s = nullptr;
    }
    // The slot is cleared only while it still names this window.
    if (v.*r.window == dialog) v.*r.window = nullptr;
}

// Only OK acts. The parent is told before the window is destroyed, and WM_DESTROY then reads the
// spinners back.
void OnRangeCommand(HWND dialog, AFCControl* c, WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) != kOk) return;
    NotifyStripParent(c, wp, lp);
    DestroyWindow(dialog);
}

// WM_INITDIALOG only binds the controller to the window. Any message that arrives before
// OnRangeInit has stored the window finds no row and returns FALSE.
INT_PTR CALLBACK RangeDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, DWLP_USER, lp);
        return TRUE;
    }
    AFCControl* c = BoundObject<AFCControl>(dialog, DWLP_USER);
    ControllerDialogsView* v = c ? c->Dialogs() : nullptr;
    if (!v) return FALSE;
    const RangeDialog* r = RangeOf(dialog, *v);
    if (!r) return FALSE;
    switch (message) {
    case CC_SPINNER_CHANGE:
        OnRangeSpinner(c, *v, *r, LOWORD(wp));
        return TRUE;
    case NBButton::kLeftClickMessage:
        // Hands the controller to the host as pick callback; a click on a node then reaches Pick
        // and PickObject.
        if (LOWORD(wp) == kPickButton) GetCOREInterface()->SetPickMode(c);
        if (LOWORD(wp) == kRemoveButton) c->RemoveObject();
        return TRUE;
    case WM_COMMAND:
        OnRangeCommand(dialog, c, wp, lp);
        return TRUE;
    // Closing by the box sends no notice to the strip's parent, though WM_DESTROY still writes the
    // spinner values into the model.
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        OnRangeDestroy(dialog, c, *v, *r);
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
    // A scratch expression carries the test, so a text that fails leaves c->expr as it was.
    Expr scratch;
    scratch.defVar(SCALAR_VAR, "Page");
    scratch.defVar(SCALAR_VAR, "Pvel");
    scratch.defVar(SCALAR_VAR, "PEdist");
    scratch.defVar(VECTOR_VAR, "PposW");
    scratch.defVar(VECTOR_VAR, "PposL");
    scratch.load(text);
    // The test's zero inputs are written into the controller's own scalarRegs and vectorRegs, the
    // same registers GetValue writes on the home thread.
    for (float& s : c->scalarRegs) s = 0.0f;
    for (Point3& v : c->vectorRegs) v = Point3(0.0f, 0.0f, 0.0f);
    if (!*scratch.getExprStr()) return true;
    // Three floats leave room for a vector result.
    float answer[3] = {0.0f, 0.0f, 0.0f};
    if (scratch.eval(answer, 3, c->scalarRegs, 3, c->vectorRegs) != EXPR_NORMAL) {
        const std::string format = "Can't parse expression \"%s\"";
        // The buffer holds the format plus the text. Since "%s" itself is not printed, that is at
        // least as long as the message, and resize then trims the string to the characters
        // actually written.
        std::string message(format.size() + std::strlen(scratch.getExprStr()), '\0');
        std::snprintf(message.data(), message.size() + 1, format.c_str(), scratch.getExprStr());
        message.resize(std::strlen(message.c_str()));
        MessageBox(dialog, message.c_str(), "Error", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The text is loaded again into the controller's own expression, which keeps the variables it
    // declared.
    c->expr.load(scratch.getExprStr());
    return true;
}

// Centres on the owner, falling back to the parent, and keeps the dialog's size. For example, an
// owner spanning 100..500 and a dialog 200 wide give a left edge of (100 + 500 - 200) / 2 = 200.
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

// Modal. The entries come from the string table in kFunctionEntries order, an id without a string
// is skipped, and one tab stop of 57 dialog units lines up the columns.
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
    // Tests and commits but leaves the dialog open; the strip's parent is told whether or not the
    // test passed.
    case kEvaluateButton:
        TestAndCommit(dialog, c);
        NotifyStripParent(c, wp, lp);
        break;
    // The dialog closes only when the test passes; after an error it stays open with the text for
    // correction.
    case kOk:
        NotifyStripParent(c, wp, lp);
        NotifyStripParent(c, wp, lp);
        if (TestAndCommit(dialog, c)) DestroyWindow(dialog);
        break;
    default:
        break;
    }
}

// Unlike the range dialogs, the view's slot is stored at WM_INITDIALOG, with DialogsView making
// the view if there is none yet. The edit starts with the committed text.
INT_PTR CALLBACK ExpressionDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, DWLP_USER, lp);
        AFCControl* c = reinterpret_cast<AFCControl*>(lp);
        c->DialogsView().expressionDialog = dialog;
        SetDlgItemText(dialog, kExpressionEdit, c->expr.getExprStr());
        return TRUE;
    }
    AFCControl* c = BoundObject<AFCControl>(dialog, DWLP_USER);
    ControllerDialogsView* v = c ? c->Dialogs() : nullptr;
    if (!v) return FALSE;
    switch (message) {
    case WM_COMMAND:
        OnExpressionCommand(dialog, c, wp, lp);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        // Nothing is read back from the edit, so text typed but not evaluated or confirmed with OK
        // is lost when the dialog closes.
        if (v->expressionDialog == dialog) v->expressionDialog = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

// --- Opening ------------------------------------------------------------------

// Just below the strip, so that the strip stays free to click.
void PlaceBelowStrip(HWND dialog, HWND strip) {
    // Left-aligned with the strip and 2 pixels below its bottom edge, keeping the dialog's own
    // size.
    RECT s, d;
    GetWindowRect(strip, &s);
    GetWindowRect(dialog, &d);
    MoveWindow(dialog, s.left, s.bottom + 2, d.right - d.left, d.bottom - d.top, FALSE);
}

void OpenRangeDialog(AFCControl* c, ControllerDialogsView& v, const RangeDialog& r) {
    HWND strip = c->StripWindow();
    HWND dialog =
        CreateDialogParam(hInstance, MAKEINTRESOURCE(r.templateId), strip, RangeDialogProc, LPARAM(c));
    if (!dialog) return;
    // Bound here rather than at WM_INITDIALOG: the procedure finds its row of
    // the table through the window the view holds, stored by this call.
    OnRangeInit(dialog, c, v, r);
    PlaceBelowStrip(dialog, strip);
    ShowWindow(dialog, SW_SHOW);
}

void OpenExpressionDialog(AFCControl* c) {
    HWND strip = c->StripWindow();
    HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(kExpressionDialog), strip,
                                    ExpressionDialogProc, LPARAM(c));
    if (!dialog) return;
    PlaceBelowStrip(dialog, strip);
    ShowWindow(dialog, SW_SHOW);
}
} // namespace

ControllerDialogsView::ControllerDialogsView(AFCControl& model) : model_(model) {}

ControllerDialogsView::~ControllerDialogsView() = default;

// Particle Age and any mode outside 2..5 open nothing. For example, mode 4 selects slot 2,
// objectDialog, and row kRangeDialogs[2].
void ControllerDialogsView::OpenForMode() {
    const int mode = model_.mode;
    if (mode < AFCMODE_VELOCITY || mode > AFCMODE_EXPRESSION) return;
    HWND* open[4] = {&velocityDialog, &emitterDialog, &objectDialog, &expressionDialog};
    // A dialog of the current mode that is already open is only brought forward.
    if (HWND mine = *open[mode - AFCMODE_VELOCITY]) {
        SetForegroundWindow(mine);
        return;
    }
    // Every other dialog closes first, so at most one is open at a time.
    CloseAll();
    if (mode == AFCMODE_EXPRESSION)
        OpenExpressionDialog(&model_);
    else
        OpenRangeDialog(&model_, *this, kRangeDialogs[mode - AFCMODE_VELOCITY]);
}

// Each Destroy runs the dialog's WM_DESTROY before returning, so range dialogs write their spinner
// values into the model here.
void ControllerDialogsView::CloseAll() {
    Destroy(velocityDialog);
    Destroy(emitterDialog);
    Destroy(objectDialog);
    Destroy(expressionDialog);
}

void ControllerDialogsView::ShowObjectName() const {
    if (!objectDialog) return;
    const AFCControl& c = model_;
    // Shows "none" unless a node is both flagged as picked and present.
    SetDlgItemText(objectDialog, kObjectNameLabel, c.objectPicked && c.object ? c.object->GetName() : "none");
}

void ControllerDialogsView::PickModeEntered() const {
    // Repaints the pick button when the host enters the pick mode.
    if (pickButton && pickButton->hwnd) InvalidateRect(pickButton->hwnd, nullptr, TRUE);
}

void ControllerDialogsView::PickModeExited() const {
    // Unchecks the pick button when the host leaves the pick mode.
    if (pickButton) pickButton->SetCheck(0);
}

// The gradient's edit dialog (dialog 105): opening and closing, layout, the
// two status lines, the interpolation list and the five shaping spinners.
#include <algorithm>
#include "Common/WindowBinding.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
// The list's entries in their written order, each carrying its mode.
struct ModeItem {
    // String resource of the entry's label, read with GetString when the list is filled.
    int text;
    // Stored as the entry's item data, so a selection reads back its mode whatever index the combo
    // box gave the string.
    GradMode mode;
};
// There is no keyless entry, so ModeListItem answers -1 for a keyless gradient and the list shows
// no selection.
constexpr ModeItem kModeItems[] = {
    {IDS_LINEAR, GRAD_LINEAR}, {IDS_TCB, GRAD_TCB}, {IDS_OKLAB, GRAD_OKLAB}, {IDS_OKLCH, GRAD_OKLCH}};

// GetWindowRect gives screen coordinates, but only the width and height are kept; if the control
// is absent the rectangle stays zero and the size is 0 by 0.
SIZE ChildSize(HWND dialog, int id) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void Place(HWND dialog, int id, int x, int y, int width, int height) {
    MoveWindow(GetDlgItem(dialog, id), x, y, width, height, TRUE);
}

void PlaceKeepingSize(HWND dialog, int id, int x, int y) {
    const SIZE s = ChildSize(dialog, id);
    Place(dialog, id, x, y, s.cx, s.cy);
}

// The bar fills the client area between a 25-pixel strip on top for the two status lines and one
// at the bottom for the mode list and spinners: a 600 by 300 client puts it at (5, 25), 585 wide
// and 250 high.
void LayOut(HWND dialog) {
    RECT c;
    GetClientRect(dialog, &c);
    const int l = c.left, t = c.top, r = c.right, b = c.bottom;
    Place(dialog, IDC_GRAD_BAR, 5, t + 25, r - l - 15, b - t - 50);
    PlaceKeepingSize(dialog, IDC_GRAD_MODE, l + 5, b - 22);
    // Label, edit and spinner of each shaping row, left to right.
    constexpr int offsets[5][3] = {
        {125, 140, 175}, {195, 210, 245}, {265, 280, 315}, {360, 380, 415}, {435, 455, 490}};
    for (int i = 0; i < 5; ++i) {
        PlaceKeepingSize(dialog, kGradSpinners[i].label, l + offsets[i][0], b - 20);
        PlaceKeepingSize(dialog, kGradSpinners[i].edit, l + offsets[i][1], b - 20);
        PlaceKeepingSize(dialog, kGradSpinners[i].spinner, l + offsets[i][2], b - 20);
    }
    // The key number line narrows with the dialog but never below zero width (client 500 wide
    // gives 230), while the key info line keeps 190 pixels anchored 200 from the right edge.
    Place(dialog, IDC_GRAD_KEYNUM, 5, t + 5, std::max(0, r - l - 270), ChildSize(dialog, IDC_GRAD_KEYNUM).cy);
    Place(dialog, IDC_GRAD_KEYINFO, r - 200, t + 5, 190, ChildSize(dialog, IDC_GRAD_KEYINFO).cy);
}

// CB_ADDSTRING answers the index the string landed at, and the mode is attached to that index
// rather than to the array position.
void FillModeList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_GRAD_MODE);
    for (const ModeItem& m : kModeItems) {
        const int item = int(SendMessage(list, CB_ADDSTRING, 0, LPARAM(GetString(m.text))));
        SendMessage(list, CB_SETITEMDATA, WPARAM(item), LPARAM(m.mode));
    }
}

// The list's item showing `mode`; -1 (no selection) for a mode it lacks.
int ModeListItem(HWND list, GradMode mode) {
    // A linear search over item data, so it finds the mode however the entries were ordered.
    const int items = int(SendMessage(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < items; ++i)
        if (SendMessage(list, CB_GETITEMDATA, WPARAM(i), 0) == LRESULT(mode)) return i;
    return -1;
}

// Index of the first key whose selection flag is set, or -1 when none is; the key pointer itself
// is not checked here.
int FirstSelected(GradCtl* g) {
    for (int i = 0; i < g->count; ++i)
        if (g->sel[i]) return i;
    return -1;
}

// The row order here, tension, continuity, bias, ease to, ease from, must match SetShapingValue
// and kGradSpinners; any row past 3 reads ease from.
float ShapingValue(const GradKey* k, int row) {
    switch (row) {
    case 0:
        return k->tens;
    case 1:
        return k->cont;
    case 2:
        return k->bias;
    case 3:
        return k->easeTo;
    default:
        return k->easeFrom;
    }
}

// Writes through the key's setters at time t; like ShapingValue, rows past 3 go to ease from.
void SetShapingValue(GradKey* k, int row, int t, float v) {
    switch (row) {
    case 0:
        k->SetTens(t, v);
        break;
    case 1:
        k->SetCont(t, v);
        break;
    case 2:
        k->SetBias(t, v);
        break;
    case 3:
        k->SetEaseTo(t, v);
        break;
    default:
        k->SetEaseFrom(t, v);
        break;
    }
}

// lp is the model passed to CreateDialogParam; without one, both windows are bound to null so
// later messages find no model and are ignored.
BOOL OnInitDialog(HWND dialog, GradCtl* g) {
    if (!g) {
        BindWindow<GradCtl>(dialog, nullptr);
        BindWindow<GradCtl>(GetDlgItem(dialog, IDC_GRAD_BAR), nullptr);
        return TRUE;
    }
    g->EditorView().Attach(dialog);
    return TRUE;
}

// The children are placed before the bar lays itself out, and the whole client is repainted
// afterwards.
void OnSize(HWND dialog, GradEditorView& view) {
    LayOut(dialog);
    view.LayOutBar();
    InvalidateRect(dialog, nullptr, TRUE);
}

// CB_GETCURSEL answers a negative index when nothing is selected, and then the mode is left alone.
void OnModeChosen(HWND dialog, GradCtl* g) {
    HWND list = GetDlgItem(dialog, IDC_GRAD_MODE);
    const int item = int(SendMessage(list, CB_GETCURSEL, 0, 0));
    if (item < 0) return;
    g->SetMode(GradMode(SendMessage(list, CB_GETITEMDATA, WPARAM(item), 0)));
    // The mode may have closed the dialog (a future keyless entry).
    GradEditorView* view = g->Editor();
    // Only when the editor still shows this dialog are its bar and controls touched again.
    if (!view || view->Dialog() != dialog) return;
    view->LayOutBar();
    InvalidateRect(dialog, nullptr, TRUE);
    view->Refresh();
}

// The spinner's row is found by its control id, and its value goes to every selected key that
// exists, at the current time, before the gradient is updated at its last time.
void OnSpinnerChange(GradCtl* g, const GradEditorView& view, int id) {
    int row = 0;
    while (row < 5 && kGradSpinners[row].spinner != id) ++row;
    ISpinnerControl* spinner = view.Spinner(row);
    if (!spinner) return;
    const float v = spinner->GetFVal();
    const int t = GetCOREInterface()->GetTime();
    for (int i = 0; i < g->count; ++i)
        if (g->sel[i] && g->keys[i]) SetShapingValue(g->keys[i], row, t, v);
    g->Update(g->lastTime);
}

// Initialisation and the minimum track size are handled before looking up the bound model, since
// they are answered without one; any other message with no model or no editor returns FALSE.
INT_PTR CALLBACK GradEditorProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<GradCtl*>(lp));
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = kGradEditorMinWidth;
        info->ptMinTrackSize.y = kGradEditorMinHeight;
        return TRUE;
    }
    GradCtl* g = BoundObject<GradCtl>(dialog);
    if (!g || !g->Editor()) return FALSE;
    GradEditorView& view = *g->Editor();
    switch (message) {
    case WM_SIZE:
        OnSize(dialog, view);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_GRAD_MODE && HIWORD(wp) == CBN_SELCHANGE) OnModeChosen(dialog, g);
        // Cancel, like closing the window, ends the edit instead of destroying the dialog here.
        if (LOWORD(wp) == IDCANCEL) g->EndEdit();
        return TRUE;
    case CC_SPINNER_CHANGE:
        OnSpinnerChange(g, view, LOWORD(wp));
        return TRUE;
    case CC_SPINNER_BUTTONUP:
        NotifySwatchParent(g, GRAD_CHANGED_MSG, wp, lp);
        return TRUE;
    case WM_CLOSE:
        g->EndEdit();
        return TRUE;
    case WM_DESTROY:
        // Destroying the dialog releases the spinners and drops the view's handles.
        view.Detach(dialog);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

// --- The view ---------------------------------------------------------------------

GradEditorView::~GradEditorView() {
    Close();
}

// Does nothing when already open; the bar's window class is registered before the template that
// contains the bar is created, and the model goes along as lp so OnInitDialog can attach the view.
void GradEditorView::Open() {
    if (IsOpen()) return;
    RegisterGradientBarClass();
    HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(IDD_GRAD_EDITOR),
                                    GetCOREInterface()->GetMainWindow(), GradEditorProc, LPARAM(&model_));
    if (dialog) ShowWindow(dialog, SW_SHOW);
}

// The window rectangle is saved so the next Attach reopens the dialog where it was; the handles
// are cleared even if the window is already gone.
void GradEditorView::Close() {
    if (dialog_ && IsWindow(dialog_)) {
        GetWindowRect(dialog_, &savedRect_);
        // A gesture running on the bar ends with it, keeping what it did; the
        // cursor is freed with the capture.
        if (bar_ && GetCapture() == bar_) {
            TheGradGesture().Forget();
            ClipCursor(nullptr);
        }
        DestroyWindow(dialog_);
    }
    dialog_ = nullptr;
    bar_ = nullptr;
}

// The handles come first because SetUpSpinners and Refresh use dialog_; a saved rectangle with
// zero bottom means none was saved yet, so the current one is recorded.
void GradEditorView::Attach(HWND dialog) {
    dialog_ = dialog;
    bar_ = GetDlgItem(dialog, IDC_GRAD_BAR);
    SetUpSpinners();
    BindWindow(dialog, &model_);
    BindWindow(bar_, &model_);
    FillModeList(dialog);
    Refresh();
    if (savedRect_.bottom != 0)
        MoveWindow(dialog, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                   savedRect_.bottom - savedRect_.top, TRUE);
    else
        GetWindowRect(dialog, &savedRect_);
    LayOut(dialog);
    LayOutBar();
    ShowStatus();
    SetWindowText(dialog, model_.name.data());
}

// Handles are cleared only for the dialog they belong to, so the destroy message of an older
// dialog leaves a newer one attached.
void GradEditorView::Detach(HWND dialog) {
    ReleaseSpinners();
    if (dialog_ == dialog) {
        dialog_ = nullptr;
        bar_ = nullptr;
    }
}

// A slot whose control yields no spinner stays null, and the other methods skip null slots.
void GradEditorView::SetUpSpinners() {
    for (int i = 0; i < 5; ++i) {
        const GradSpinnerSpec& s = kGradSpinners[i];
        ISpinnerControl* spin = GetISpinner(GetDlgItem(dialog_, s.spinner));
        spinners_[i] = spin;
        if (!spin) continue;
        spin->LinkToEdit(GetDlgItem(dialog_, s.edit), EDITTYPE_FLOAT);
        spin->SetScale(0.05f);
        spin->SetLimits(s.lo, s.hi, TRUE);
    }
}

void GradEditorView::ReleaseSpinners() {
    for (ISpinnerControl*& s : spinners_) {
        if (s) ReleaseISpinner(s);
        s = nullptr;
    }
}

// Details show only when exactly one key is selected: its position is mapped onto the limits
// (minimum 0, maximum 100, x 0.25 gives Pos=25.00) and its channels scaled by 255 (0.5 shows as
// 127.5).
void GradEditorView::ShowStatus() {
    if (!IsOpen()) return;
    GradCtl* g = &model_;
    int one = -1;
    if (g->sel.NumberSet() == 1) one = FirstSelected(g);
    CStr number("- "), info("- -");
    if (one >= 0 && g->keys[one]) {
        const GradKey* k = g->keys[one];
        number.printf("Key # %d  ", one);
        const float pos = float(g->minLimit) + k->x * float(g->maxLimit - g->minLimit);
        info.printf("Color=(%.1f,%.1f,%.1f)  Pos=%.2f", k->color.r * 255.0f, k->color.g * 255.0f,
                    k->color.b * 255.0f, pos);
    }
    SetDlgItemText(dialog_, IDC_GRAD_KEYNUM, number.data());
    SetDlgItemText(dialog_, IDC_GRAD_KEYINFO, info.data());
}

// The shaping controls are shown only in TCB mode, and their spinners take the values of the first
// selected key.
void GradEditorView::Refresh() {
    if (!IsOpen()) return;
    GradCtl* g = &model_;
    HWND list = GetDlgItem(dialog_, IDC_GRAD_MODE);
    SendMessage(list, CB_SETCURSEL, WPARAM(ModeListItem(list, g->mode)), 0);
    const bool tcb = g->mode == GRAD_TCB;
    for (const GradSpinnerSpec& s : kGradSpinners)
        for (int id : {s.label, s.edit, s.spinner})
            ShowWindow(GetDlgItem(dialog_, id), tcb ? SW_SHOW : SW_HIDE);
    const int first = FirstSelected(g);
    if (tcb && first >= 0 && g->keys[first])
        for (int row = 0; row < 5; ++row)
            if (spinners_[row]) spinners_[row]->SetValue(ShapingValue(g->keys[first], row), FALSE);
    ShowStatus();
}

// A keyless gradient has no keys to edit, so the dialog closes.
void GradEditorView::ModeChanged() {
    // Another blend repaints the bar's colours.
    if (model_.mode == GRAD_KEYLESS)
        Close();
    else
        InvalidateBar();
}

// Does nothing when the gradient has no editor.
void SetGradStatus(GradCtl* g) {
    if (GradEditorView* view = g->Editor()) view->ShowStatus();
}

void RefreshGradDialog(GradCtl* g) {
    if (GradEditorView* view = g->Editor()) view->Refresh();
}

// Does nothing while the editor is open; null strings keep the earlier title and formats, and the
// update at the current time runs before the dialog opens.
void GradCtl::BeginEdit(char* title, char* labelFormat1, char* labelFormat2) {
    if (editor_ && editor_->IsOpen()) return;
    if (title) name = title;
    if (labelFormat1) format1 = labelFormat1;
    if (labelFormat2) format2 = labelFormat2;
    Update(GetCOREInterface()->GetTime());
    EditorView().Open();
}

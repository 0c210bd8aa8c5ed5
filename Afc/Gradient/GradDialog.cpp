// The gradient's edit dialog (dialog 105): opening and closing, layout, the
// two status lines, the interpolation list and the five shaping spinners.
#include <algorithm>
#include "Gradient/GradEditor.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
GradCtl* GradientOf(HWND dialog) {
    return reinterpret_cast<GradCtl*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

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
    Place(dialog, IDC_GRAD_KEYNUM, 5, t + 5, std::max(0, r - l - 270), ChildSize(dialog, IDC_GRAD_KEYNUM).cy);
    Place(dialog, IDC_GRAD_KEYINFO, r - 200, t + 5, 190, ChildSize(dialog, IDC_GRAD_KEYINFO).cy);
}

void SetUpSpinners(HWND dialog, GradCtl* g) {
    for (int i = 0; i < 5; ++i) {
        const GradSpinnerSpec& s = kGradSpinners[i];
        ISpinnerControl* spin = GetISpinner(GetDlgItem(dialog, s.spinner));
        g->spinners[i] = spin;
        if (!spin) continue;
        spin->LinkToEdit(GetDlgItem(dialog, s.edit), EDITTYPE_FLOAT);
        spin->SetScale(0.05f);
        spin->SetLimits(s.lo, s.hi, TRUE);
    }
}

void ReleaseSpinners(GradCtl* g) {
    for (ISpinnerControl*& s : g->spinners) {
        if (s) ReleaseISpinner(s);
        s = nullptr;
    }
}

void FillModeList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_GRAD_MODE);
    const int linear = int(SendMessage(list, CB_ADDSTRING, 0, LPARAM(GetString(IDS_LINEAR))));
    SendMessage(list, CB_SETITEMDATA, WPARAM(linear), 0);
    const int tcb = int(SendMessage(list, CB_ADDSTRING, 0, LPARAM(GetString(IDS_TCB))));
    SendMessage(list, CB_SETITEMDATA, WPARAM(tcb), 1);
}

int FirstSelected(GradCtl* g) {
    for (int i = 0; i < g->count; ++i)
        if (g->sel[i]) return i;
    return -1;
}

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

BOOL OnInitDialog(HWND dialog, GradCtl* g) {
    if (!g) {
        SetWindowLongPtr(dialog, GWLP_USERDATA, 0);
        SetWindowLongPtr(GetDlgItem(dialog, IDC_GRAD_BAR), GWLP_USERDATA, 0);
        return TRUE;
    }
    SetUpSpinners(dialog, g);
    SetWindowLongPtr(dialog, GWLP_USERDATA, LONG_PTR(g));
    SetWindowLongPtr(GetDlgItem(dialog, IDC_GRAD_BAR), GWLP_USERDATA, LONG_PTR(g));
    g->hDlg = dialog;
    g->hBar = GetDlgItem(dialog, IDC_GRAD_BAR);
    FillModeList(dialog);
    RefreshGradDialog(g);
    if (g->savedRect.bottom != 0)
        MoveWindow(dialog, g->savedRect.left, g->savedRect.top, g->savedRect.right - g->savedRect.left,
                   g->savedRect.bottom - g->savedRect.top, TRUE);
    else
        GetWindowRect(dialog, &g->savedRect);
    LayOut(dialog);
    ComputeBarRect(g);
    SetGradStatus(g);
    SetWindowText(dialog, g->name.data());
    return TRUE;
}

void OnSize(HWND dialog, GradCtl* g) {
    LayOut(dialog);
    ComputeBarRect(g);
    InvalidateRect(dialog, nullptr, TRUE);
}

void OnModeChosen(HWND dialog, GradCtl* g) {
    const int item = int(SendMessage(GetDlgItem(dialog, IDC_GRAD_MODE), CB_GETCURSEL, 0, 0));
    if (item < 0) return;
    g->SetMode(item + 1);
    ComputeBarRect(g);
    InvalidateRect(dialog, nullptr, TRUE);
    RefreshGradDialog(g);
}

void OnSpinnerChange(HWND dialog, GradCtl* g, int id) {
    int row = 0;
    while (row < 5 && kGradSpinners[row].spinner != id) ++row;
    if (row == 5 || !g->spinners[row]) return;
    const float v = g->spinners[row]->GetFVal();
    const int t = GetCOREInterface()->GetTime();
    for (int i = 0; i < g->count; ++i)
        if (g->sel[i] && g->keys[i]) SetShapingValue(g->keys[i], row, t, v);
    g->Update(g->lastTime);
    (void)dialog;
}

INT_PTR CALLBACK GradEditorProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<GradCtl*>(lp));
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = kGradEditorMinWidth;
        info->ptMinTrackSize.y = kGradEditorMinHeight;
        return TRUE;
    }
    GradCtl* g = GradientOf(dialog);
    if (!g) return FALSE;
    switch (message) {
    case WM_SIZE:
        OnSize(dialog, g);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_GRAD_MODE && HIWORD(wp) == CBN_SELCHANGE) OnModeChosen(dialog, g);
        if (LOWORD(wp) == IDCANCEL) g->EndEdit();
        return TRUE;
    case CC_SPINNER_CHANGE:
        OnSpinnerChange(dialog, g, LOWORD(wp));
        return TRUE;
    case CC_SPINNER_BUTTONUP:
        NotifySwatchParent(g, GRAD_CHANGED_MSG, wp, lp);
        return TRUE;
    case WM_CLOSE:
        g->EndEdit();
        return TRUE;
    case WM_DESTROY:
        ReleaseSpinners(g);
        if (g->hDlg == dialog) {
            g->hDlg = nullptr;
            g->hBar = nullptr;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void ComputeBarRect(GradCtl* g) {
    if (!g->hBar) return;
    RECT r;
    GetClientRect(g->hBar, &r);
    InflateRect(&r, -3, -3);
    g->barRect = r;
}

void SetGradStatus(GradCtl* g) {
    if (!g->hDlg || !IsWindow(g->hDlg)) return;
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
    SetDlgItemText(g->hDlg, IDC_GRAD_KEYNUM, number.data());
    SetDlgItemText(g->hDlg, IDC_GRAD_KEYINFO, info.data());
}

void RefreshGradDialog(GradCtl* g) {
    HWND dialog = g->hDlg;
    if (!dialog || !IsWindow(dialog)) return;
    SendMessage(GetDlgItem(dialog, IDC_GRAD_MODE), CB_SETCURSEL, WPARAM(g->mode - 1), 0);
    const bool tcb = g->mode == GRAD_TCB;
    for (const GradSpinnerSpec& s : kGradSpinners)
        for (int id : {s.label, s.edit, s.spinner})
            ShowWindow(GetDlgItem(dialog, id), tcb ? SW_SHOW : SW_HIDE);
    const int first = FirstSelected(g);
    if (tcb && first >= 0 && g->keys[first])
        for (int row = 0; row < 5; ++row)
            if (g->spinners[row]) g->spinners[row]->SetValue(ShapingValue(g->keys[first], row), FALSE);
    SetGradStatus(g);
}

void GradCtl::BeginEdit(char* title, char* labelFormat1, char* labelFormat2) {
    if (hDlg && IsWindow(hDlg)) return;
    if (title) name = title;
    if (labelFormat1) format1 = labelFormat1;
    if (labelFormat2) format2 = labelFormat2;
    Update(GetCOREInterface()->GetTime());
    RegisterGradientBarClass();
    HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(IDD_GRAD_EDITOR),
                                    GetCOREInterface()->GetMainWindow(), GradEditorProc, LPARAM(this));
    if (dialog) ShowWindow(dialog, SW_SHOW);
}

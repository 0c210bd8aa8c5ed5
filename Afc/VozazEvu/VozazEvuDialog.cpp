// The "VozazEvu Parameters" dialog: three integer spinners over the build
// parameters. A change goes straight into the parameter block at time 0; the
// tree built for the current render stays, and the next capture reads the new
// values.
#include "ModuleServices.h"
#include "VozazEvu/VozazEvu.h"

#include "host/CustomControls.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

constexpr int kDialogId = 116;
constexpr int kCloseId = 1031;

// One row of the dialog per parameter, in parameter order.
struct Row {
    int editId;
    int spinnerId;
    int minimum;
    int maximum;
};
constexpr Row kRows[3] = {{1475, 1476, 0, 6}, {1477, 1478, 1, 100}, {1479, 1480, 1, 60}};

} // namespace

// The dialog's handlers; a friend of the accelerator for its spinner handles.
struct ParamsDialog {
    static VozazEvu* Owner(HWND dialog) {
        return reinterpret_cast<VozazEvu*>(GetWindowLongPtrA(dialog, DWLP_USER));
    }

    static void OnInit(HWND dialog, VozazEvu& acc) {
        for (int id = 0; id < 3; ++id) {
            const Row& row = kRows[id];
            ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, row.spinnerId));
            acc.spinners[id] = s;
            if (!s) continue;
            s->LinkToEdit(GetDlgItem(dialog, row.editId), EDITTYPE_INT);
            // A value outside the limits stays in the block until the user changes it.
            s->SetLimits(row.minimum, row.maximum, FALSE);
            s->SetValue(acc.ReadParam(id), FALSE);
        }
    }

    static void OnSpinnerChange(VozazEvu& acc, int controlId) {
        for (int id = 0; id < 3; ++id)
            if (kRows[id].spinnerId == controlId && acc.spinners[id] && acc.pblock)
                acc.pblock->SetValue(id, 0, acc.spinners[id]->GetIVal());
    }

    static void OnDestroy(VozazEvu& acc) {
        for (ISpinnerControl*& s : acc.spinners) {
            if (s) ReleaseISpinner(s);
            s = nullptr;
        }
    }

    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            if (VozazEvu* acc = Owner(dialog)) OnInit(dialog, *acc);
            return FALSE;
        }
        VozazEvu* acc = Owner(dialog);
        if (!acc) return FALSE;
        switch (message) {
        case CC_SPINNER_CHANGE:
            OnSpinnerChange(*acc, LOWORD(wParam));
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCloseId || LOWORD(wParam) == IDCANCEL) DestroyWindow(dialog);
            break;
        case WM_CLOSE:
            DestroyWindow(dialog);
            break;
        case WM_DESTROY:
            OnDestroy(*acc);
            break;
        default:
            break;
        }
        return FALSE;
    }
};

void VozazEvu::OpenDialog(HWND parent) {
    // One dialog at a time: the spinner handles belong to the open one.
    if (spinners[0]) {
        HWND open = GetParent(spinners[0]->GetHwnd());
        if (IsWindow(open)) {
            SetForegroundWindow(open);
            return;
        }
    }
    HWND dialog = CreateDialogParamA(hInstance, MAKEINTRESOURCEA(kDialogId), parent, &ParamsDialog::Procedure,
                                     reinterpret_cast<LPARAM>(this));
    // The template leaves the dialog hidden; it opens to be used.
    if (dialog) ShowWindow(dialog, SW_SHOW);
}

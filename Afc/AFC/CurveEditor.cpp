// The curve editor view: opening and closing (BeginEdit / EndEdit), the
// time-change list membership, dialog 103 (layout, number fields, image
// buttons), AddKnot at a graph pixel and the knots' screen points.
#include "AFC/CurveEditor.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "AFC/CurveGesture.h"
#include "AFC/CurveSwatchView.h"
#include "Common/ImageStrip.h"
#include "Common/WindowBinding.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"

namespace {
// A control id, the image and mask indices in the image strip, and the tooltip text.
struct ButtonSpec {
    int id;
    int image;
    int mask;
    const char* tooltip;
};
// The order matters: buttons[] and buttonImages[] follow it, and index 1 is the Paste button that
// EnablePaste looks up.
constexpr ButtonSpec kButtons[4] = {
    {IDC_AFC_COPY, 187, 186, "Copy"},
    {IDC_AFC_PASTE, 189, 188, "Paste"},
    {IDC_AFC_DELETE, 158, 159, "Delete Knot"},
    {IDC_AFC_RESET, 160, 161, "Reset Curve"},
};
// Pixel size of each button image.
constexpr int kButtonImageWidth = 23, kButtonImageHeight = 22;

RECT ChildRect(HWND dialog, int id) {
    RECT r{0, 0, 0, 0};
    HWND child = GetDlgItem(dialog, id);
    GetWindowRect(child, &r);
    // Treats the RECT as two POINTs and maps them from screen coordinates (null source) into the
    // dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Place(HWND dialog, int id, int x, int y, int width, int height) {
    MoveWindow(GetDlgItem(dialog, id), x, y, width, height, TRUE);
}

// Every control keeps its height; the fields and buttons their width too.
void LayOut(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    const int W = client.right, H = client.bottom;
    auto height = [&](int id) {
        const RECT r = ChildRect(dialog, id);
        return r.bottom - r.top;
    };
    auto width = [&](int id) {
        const RECT r = ChildRect(dialog, id);
        return r.right - r.left;
    };
    // The graph fills the width less 5-pixel margins and leaves 40 pixels at the bottom for the
    // row of hint, fields and buttons.
    Place(dialog, IDC_AFC_GRAPH, 5, 5, W - 10, H - 40);
    // 270 pixels are kept for the fields and buttons and the hint takes the rest, clamped at 0.
    // Example: W 600 gives a hint 330 wide and the X field at 345.
    const int hintWidth = std::max(W - 270, 0);
    Place(dialog, IDC_AFC_HINT, 5, H - 20, hintWidth, height(IDC_AFC_HINT));
    const int xField = hintWidth + 15;
    Place(dialog, IDC_AFC_XFIELD, xField, H - 20, width(IDC_AFC_XFIELD), height(IDC_AFC_XFIELD));
    const int yField = xField + width(IDC_AFC_XFIELD) + 5;
    Place(dialog, IDC_AFC_YFIELD, yField, H - 20, width(IDC_AFC_YFIELD), height(IDC_AFC_YFIELD));
    int x = yField + width(IDC_AFC_YFIELD) + 15;
    for (const ButtonSpec& b : kButtons) {
        const int w = width(b.id);
        // Buttons sit 3 pixels higher than the fields, at H - 23.
        Place(dialog, b.id, x, H - 23, w, height(b.id));
        x += w + 5;
    }
}

// Paste is available only while the class clipboard holds a curve.
void EnablePaste(CurveEditorView& e) {
    ICustButton* paste = e.buttons[1];
    if (!paste) return;
    if (AFCCtl::GetClipboard())
        paste->Enable();
    else
        paste->Disable();
}

void BuildButtons(HWND dialog, CurveEditorView& e) {
    for (int i = 0; i < 4; ++i) {
        const ButtonSpec& b = kButtons[i];
        HIMAGELIST list = LoadImageStrip(kButtonImageWidth, kButtonImageHeight, 1, b.image, b.mask);
        // The image list is stored even when the button wrapper is missing, so that
        // ReleaseControls still destroys it.
        e.buttonImages[i] = list;
        ICustButton* button = GetICustButton(GetDlgItem(dialog, b.id));
        e.buttons[i] = button;
        if (!button) continue;
        button->SetImage(list, 0, 0, 0, 0, kButtonImageWidth, kButtonImageHeight);
        button->SetTooltip(TRUE, b.tooltip);
    }
}

void ReleaseControls(CurveEditorView& e) {
    for (int i = 0; i < 4; ++i) {
        if (e.buttons[i]) ReleaseICustButton(e.buttons[i]);
        // Nulling each pointer after release keeps a second call from releasing it again.
        e.buttons[i] = nullptr;
        DestroyImageStrip(e.buttonImages[i]);
    }
    if (e.xEdit) ReleaseICustEdit(e.xEdit);
    if (e.yEdit) ReleaseICustEdit(e.yEdit);
    e.xEdit = e.yEdit = nullptr;
}

// lParam is the curve that Open passed to CreateDialogParam. Both the dialog and the graph are
// bound to it so their procedures can find the curve.
BOOL OnInitDialog(HWND dialog, AFCCtl* c) {
    CurveEditorView& e = c->EditorView();
    BindWindow(dialog, c);
    e.hEditor = dialog;
    e.hGraph = GetDlgItem(dialog, IDC_AFC_GRAPH);
    BindWindow(e.hGraph, c);
    SetWindowText(dialog, c->name.data());
    BuildButtons(dialog, e);
    e.xEdit = GetICustEdit(GetDlgItem(dialog, IDC_AFC_XFIELD));
    e.yEdit = GetICustEdit(GetDlgItem(dialog, IDC_AFC_YFIELD));
    if (e.xEdit) e.xEdit->WantReturn(TRUE);
    if (e.yEdit) e.yEdit->WantReturn(TRUE);
    // The hint line starts empty: the first hover writes it.
    e.hint = kHintNone;
    // On the first opening editorRect is empty and takes the dialog's own size; later openings
    // restore the rectangle that Close saved.
    if (IsRectEmpty(&e.editorRect))
        GetWindowRect(dialog, &e.editorRect);
    else
        MoveWindow(dialog, e.editorRect.left, e.editorRect.top, e.editorRect.right - e.editorRect.left,
                   e.editorRect.bottom - e.editorRect.top, TRUE);
    LayOut(dialog);
    // Runs after LayOut so that the graph window already has its new size when the plotting area
    // is placed.
    SizeGraph(e);
    FillNumberFields(e);
    EnablePaste(e);
    return TRUE;
}

void OnSize(HWND dialog, CurveEditorView& e) {
    LayOut(dialog);
    SizeGraph(e);
    // RDW_ALLCHILDREN repaints the moved children as well as the dialog.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Answered before the bound-object check, since Windows sends this message while the dialog is
// being created, before WM_INITDIALOG binds the curve.
void OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kEditorMinWidth;
    info->ptMinTrackSize.y = kEditorMinHeight;
}

// Re-evaluates the curve at the host's current time, repaints the graph without erasing, refills
// the fields and forwards the original wParam and lParam to the swatch's panel.
void ShapeChanged(CurveEditorView& e, WPARAM wParam, LPARAM lParam) {
    AFCCtl* c = &e.Curve();
    Interval valid;
    c->Update(GetCOREInterface()->GetTime(), valid);
    if (e.hGraph) InvalidateRect(e.hGraph, nullptr, FALSE);
    FillNumberFields(e);
    NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
}

void OnButton(CurveEditorView& e, int id, WPARAM wParam, LPARAM lParam) {
    AFCCtl* c = &e.Curve();
    switch (id) {
    case IDC_AFC_COPY:
        // Copy leaves the shape alone, so only the Paste button's state is refreshed.
        c->Copy();
        EnablePaste(e);
        break;
    case IDC_AFC_PASTE:
        if (!AFCCtl::GetClipboard()) break;
        c->Paste();
        ShapeChanged(e, wParam, lParam);
        break;
    case IDC_AFC_DELETE:
        c->DeleteSelected();
        ShapeChanged(e, wParam, lParam);
        break;
    case IDC_AFC_RESET:
        c->Reset();
        ShapeChanged(e, wParam, lParam);
        break;
    default:
        break;
    }
}

// A number typed into a field and confirmed with Enter moves the selection.
void OnFieldEnter(CurveEditorView& e, int id, WPARAM wParam, LPARAM lParam) {
    AFCCtl* c = &e.Curve();
    ICustEdit* field = id == IDC_AFC_XFIELD ? e.xEdit : e.yEdit;
    if (!field) return;
    char text[64] = {};
    field->GetText(text, int(sizeof text));
    // An empty field, or text that starts with a tab, changes nothing.
    if (text[0] == '\0' || text[0] == '\t') return;
    // Text that is not a number reads as 0.
    float v = std::strtof(text, nullptr);
    // Values below 0.01 are nudged up by 0.001; 0 becomes 0.001 and -5 becomes -4.999.
    if (v < 0.01f) v += 0.001f;
    const int t = c->curTime;
    bool moved = false;
    for (int i = 0; i < c->numKnots; ++i) {
        if (!c->selection[i]) continue;
        const Point3 k = c->GetKnotPoint(i);
        if (id == IDC_AFC_XFIELD) {
            // An empty range returns before dividing by zero.
            if (c->xRangeHi == c->xRangeLo) return;
            // Turns the displayed value into the unit range. Example: range 0 to 100 and 25 typed
            // gives 0.25; the X range is integer and is cast, the Y range is float.
            const float x = (v - float(c->xRangeLo)) / float(c->xRangeHi - c->xRangeLo);
            if (x == k.x) continue;
            // MoveSelectedKnots moves every selected knot by this difference, which it may shrink
            // to keep Bezier handles clear.
            MoveSelectedKnots(*c, t, x - k.x, 0.0f, Restriction::None);
        } else {
            if (c->yRangeHi == c->yRangeLo) return;
            const float y = (v - c->yRangeLo) / (c->yRangeHi - c->yRangeLo);
            if (y == k.y) continue;
            MoveSelectedKnots(*c, t, 0.0f, y - k.y, Restriction::None);
        }
        moved = true;
    }
    // The curve is re-evaluated and the panel notified only when some knot was actually moved.
    if (moved) ShapeChanged(e, wParam, lParam);
}

INT_PTR CALLBACK CurveEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled first because the curve is bound to the window only here; before that, and whenever
    // the curve has no editor, messages get default handling.
    if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<AFCCtl*>(lParam));
    AFCCtl* c = BoundObject<AFCCtl>(dialog);
    if (message == WM_GETMINMAXINFO) {
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    }
    if (!c || !c->Editor()) return FALSE;
    CurveEditorView& e = *c->Editor();
    switch (message) {
    case WM_SIZE:
        OnSize(dialog, e);
        return TRUE;
    case WM_CLOSE:
        c->EndEdit();
        return TRUE;
    case WM_DESTROY:
        ReleaseControls(e);
        // Forget runs only when the view still refers to this dialog; Close has already done it
        // otherwise.
        if (e.hEditor == dialog) e.Forget();
        return TRUE;
    case WM_COMMAND:
        // IDCANCEL (Escape) closes the editor the same way as the close box.
        if (LOWORD(wParam) == IDCANCEL) {
            c->EndEdit();
            return TRUE;
        }
        // Only button clicks act; other notifications from the fields are ignored.
        if (HIWORD(wParam) == BN_CLICKED) OnButton(e, LOWORD(wParam), wParam, lParam);
        return TRUE;
    case WM_CUSTEDIT_ENTER:
        // wParam carries the control id of the field that got Enter.
        OnFieldEnter(e, int(wParam), wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

// --- Shared with the graph and the swatch -----------------------------------

void NotifyPanel(AFCCtl* c, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing happens when the curve has no swatch.
    if (c->Swatch()) c->Swatch()->NotifyPanel(message, wParam, lParam);
}

void FillNumberFields(CurveEditorView& e) {
    if (!e.xEdit || !e.yEdit) return;
    const AFCCtl& c = e.Curve();
    const int n = c.selection.NumberSet();
    // No selection clears and disables both fields; several selected knots leave them enabled but
    // blank.
    if (n == 0) {
        e.xEdit->SetText("");
        e.yEdit->SetText("");
        e.xEdit->Disable();
        e.yEdit->Disable();
        return;
    }
    e.xEdit->Enable();
    e.yEdit->Enable();
    if (n > 1) {
        e.xEdit->SetText("");
        e.yEdit->SetText("");
        return;
    }
    int k = 0;
    while (!c.selection[k]) ++k;
    const Point3 p = e.Curve().GetKnotPoint(k);
    // Maps the unit point back to the displayed range with 3 decimals. Example: range 0 to 100 and
    // p.x 0.25 shows 25.000.
    e.xEdit->SetText(float(c.xRangeLo) + p.x * float(c.xRangeHi - c.xRangeLo), 3);
    e.yEdit->SetText(c.yRangeLo + p.y * (c.yRangeHi - c.yRangeLo), 3);
}

// --- The view ---------------------------------------------------------------

CurveEditorView::~CurveEditorView() {
    Close();
    // The list never keeps a view that is gone.
    TheEditorTimeList().Remove(&timeEntry_);
}

void CurveEditorView::Open(char* title, char* xFormatText, char* yFormatText, float xa, float xb, float ya,
                           float yb) {
    // An open editor is left as it is; null strings keep the current name and formats.
    if (hEditor) return;
    AFCCtl& c = curve_;
    if (title) c.name = title;
    if (xFormatText) c.xFormat = xFormatText;
    if (yFormatText) c.yFormat = yFormatText;
    labelXa = xa;
    labelXb = xb;
    labelYa = ya;
    labelYb = yb;
    // Joins the time list and updates the curve at the host's time before the dialog exists, so
    // the first paint shows the current time.
    TheEditorTimeList().Add(&timeEntry_);
    Interval valid;
    c.Update(GetCOREInterface()->GetTime(), valid);
    // The dialog contains the graph control, so its window class has to be registered before the
    // dialog is created.
    RegisterGraphClass();
    // A modeless dialog owned by the host's main window; the curve travels in lParam to
    // OnInitDialog.
    HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(IDD_AFC_EDITOR),
                                    GetCOREInterface()->GetMainWindow(), CurveEditorProc, LPARAM(&c));
    if (!dialog) {
        // No window: nothing stays open.
        Forget();
        return;
    }
    ShowWindow(dialog, SW_SHOW);
}

void CurveEditorView::Close() {
    if (!hEditor) return;
    HWND editor = hEditor;
    // Saves the rectangle for the next OnInitDialog. Forget runs before DestroyWindow, so
    // WM_DESTROY finds hEditor null and does not forget twice.
    GetWindowRect(editor, &editorRect);
    Forget();
    DestroyWindow(editor);
}

void CurveEditorView::Forget() {
    // Ends a gesture that is still in progress while the graph holds the mouse capture.
    if (hGraph && GetCapture() == hGraph) TheCurveGesture().Forget();
    hEditor = nullptr;
    hGraph = nullptr;
    TheEditorTimeList().Remove(&timeEntry_);
}

void CurveEditorView::FollowTime(TimeValue t) {
    Interval valid;
    // Only re-evaluates the curve; it does not repaint.
    curve_.Update(t, valid);
}

void CurveEditorView::ModelChanged(bool limits) {
    // The labels are drawn by the graph, a child the dialog's repaint leaves alone.
    if (limits && hEditor) InvalidateRect(hEditor, nullptr, TRUE);
    if (hGraph) InvalidateRect(hGraph, nullptr, FALSE);
}

// --- The curve's editor calls -------------------------------------------------

void AFCCtl::BeginEdit(char* title, char* xFormatText, char* yFormatText, float xa, float xb, float ya,
                       float yb) {
    EditorView().Open(title, xFormatText, yFormatText, xa, xb, ya, yb);
}

void AFCCtl::EndEdit() {
    if (editor_) editor_->Close();
}

int AFCCtl::AddKnot(int px, int py) {
    // The graph's mapping as the editor last laid it out.
    const ValueMapping m = CurveMapping(*this);
    // A zero-width or zero-height graph rectangle gives -1 instead of dividing by zero in the
    // mapping.
    if (m.right == m.left || m.bottom == m.top) return -1;
    return AddKnot(m.ValueX(px), m.ValueY(py));
}

BOOL AFCCtl::GetKnotScreenPoint(int i, POINT* p) {
    // FALSE when the editor is closed or has no graph, p is null or i is out of range; otherwise
    // the graph-client pixel is converted to screen coordinates.
    if (!editor_ || !editor_->Graph() || !p || i < 0 || i >= numKnots) return FALSE;
    POINT at = editor_->KnotPixel(i);
    ClientToScreen(editor_->Graph(), &at);
    *p = at;
    return TRUE;
}

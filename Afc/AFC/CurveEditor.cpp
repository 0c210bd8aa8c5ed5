// The curve editor: BeginEdit / EndEdit, the time-change list of open
// editors, and dialog 103 (layout, number fields, image buttons).
#include "AFC/CurveEditor.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "AFC/CurveGesture.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
struct ButtonSpec {
    int id;
    int image;
    int mask;
    const char* tooltip;
};
constexpr ButtonSpec kButtons[4] = {
    {IDC_AFC_COPY, 187, 186, "Copy"},
    {IDC_AFC_PASTE, 189, 188, "Paste"},
    {IDC_AFC_DELETE, 158, 159, "Delete Knot"},
    {IDC_AFC_RESET, 160, 161, "Reset Curve"},
};
constexpr int kButtonImageWidth = 23, kButtonImageHeight = 22;

AFCCtl* CurveOf(HWND dialog) {
    return reinterpret_cast<AFCCtl*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

RECT ChildRect(HWND dialog, int id) {
    RECT r{0, 0, 0, 0};
    HWND child = GetDlgItem(dialog, id);
    GetWindowRect(child, &r);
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
    Place(dialog, IDC_AFC_GRAPH, 5, 5, W - 10, H - 40);
    const int hintWidth = std::max(W - 270, 0);
    Place(dialog, IDC_AFC_HINT, 5, H - 20, hintWidth, height(IDC_AFC_HINT));
    const int xField = hintWidth + 15;
    Place(dialog, IDC_AFC_XFIELD, xField, H - 20, width(IDC_AFC_XFIELD), height(IDC_AFC_XFIELD));
    const int yField = xField + width(IDC_AFC_XFIELD) + 5;
    Place(dialog, IDC_AFC_YFIELD, yField, H - 20, width(IDC_AFC_YFIELD), height(IDC_AFC_YFIELD));
    int x = yField + width(IDC_AFC_YFIELD) + 15;
    for (const ButtonSpec& b : kButtons) {
        const int w = width(b.id);
        Place(dialog, b.id, x, H - 23, w, height(b.id));
        x += w + 5;
    }
}

void EnablePaste(AFCCtl* c) {
    ICustButton* paste = c->editorButtons[1];
    if (!paste) return;
    if (AFCCtl::GetClipboard())
        paste->Enable();
    else
        paste->Disable();
}

void BuildButtons(HWND dialog, AFCCtl* c) {
    for (int i = 0; i < 4; ++i) {
        const ButtonSpec& b = kButtons[i];
        HIMAGELIST list =
            ImageList_Create(kButtonImageWidth, kButtonImageHeight, ILC_MASK | ILC_COLOR24, 1, 0);
        HBITMAP image = LoadBitmap(hInstance, MAKEINTRESOURCE(b.image));
        HBITMAP mask = LoadBitmap(hInstance, MAKEINTRESOURCE(b.mask));
        ImageList_Add(list, image, mask);
        if (image) DeleteObject(image);
        if (mask) DeleteObject(mask);
        c->editorButtonImages[i] = list;
        ICustButton* button = GetICustButton(GetDlgItem(dialog, b.id));
        c->editorButtons[i] = button;
        if (!button) continue;
        button->SetImage(list, 0, 0, 0, 0, kButtonImageWidth, kButtonImageHeight);
        button->SetTooltip(TRUE, b.tooltip);
    }
}

void ReleaseControls(AFCCtl* c) {
    for (int i = 0; i < 4; ++i) {
        if (c->editorButtons[i]) ReleaseICustButton(c->editorButtons[i]);
        c->editorButtons[i] = nullptr;
        if (c->editorButtonImages[i]) ImageList_Destroy(c->editorButtonImages[i]);
        c->editorButtonImages[i] = nullptr;
    }
    if (c->xEdit) ReleaseICustEdit(c->xEdit);
    if (c->yEdit) ReleaseICustEdit(c->yEdit);
    c->xEdit = c->yEdit = nullptr;
}

// The part of closing that also applies when the editor goes with its
// parent window rather than through EndEdit.
void ForgetEditor(AFCCtl* c) {
    if (c->hGraph && GetCapture() == c->hGraph) TheCurveGesture().Forget();
    c->hEditor = nullptr;
    c->hGraph = nullptr;
    TheAFCTimeCallback().Remove(c);
    if (c->editCopy) c->editCopy->DeleteThis();
    c->editCopy = nullptr;
}

BOOL OnInitDialog(HWND dialog, AFCCtl* c) {
    SetWindowLongPtr(dialog, GWLP_USERDATA, LONG_PTR(c));
    c->hEditor = dialog;
    c->hGraph = GetDlgItem(dialog, IDC_AFC_GRAPH);
    SetWindowLongPtr(c->hGraph, GWLP_USERDATA, LONG_PTR(c));
    SetWindowText(dialog, c->name.data());
    BuildButtons(dialog, c);
    c->xEdit = GetICustEdit(GetDlgItem(dialog, IDC_AFC_XFIELD));
    c->yEdit = GetICustEdit(GetDlgItem(dialog, IDC_AFC_YFIELD));
    if (c->xEdit) c->xEdit->WantReturn(TRUE);
    if (c->yEdit) c->yEdit->WantReturn(TRUE);
    // The hint line starts empty: the first hover writes it.
    TheCurveGesture().hint = kHintNone;
    if (IsRectEmpty(&c->editorRect))
        GetWindowRect(dialog, &c->editorRect);
    else
        MoveWindow(dialog, c->editorRect.left, c->editorRect.top, c->editorRect.right - c->editorRect.left,
                   c->editorRect.bottom - c->editorRect.top, TRUE);
    LayOut(dialog);
    SizeGraph(c);
    FillNumberFields(c);
    EnablePaste(c);
    return TRUE;
}

void OnSize(HWND dialog, AFCCtl* c) {
    LayOut(dialog);
    SizeGraph(c);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kEditorMinWidth;
    info->ptMinTrackSize.y = kEditorMinHeight;
}

void ShapeChanged(HWND dialog, AFCCtl* c, WPARAM wParam, LPARAM lParam) {
    Interval valid;
    c->Update(GetCOREInterface()->GetTime(), valid);
    if (c->hGraph) InvalidateRect(c->hGraph, nullptr, FALSE);
    FillNumberFields(c);
    NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
    (void)dialog;
}

void OnButton(HWND dialog, AFCCtl* c, int id, WPARAM wParam, LPARAM lParam) {
    switch (id) {
    case IDC_AFC_COPY:
        c->Copy();
        EnablePaste(c);
        break;
    case IDC_AFC_PASTE:
        if (!AFCCtl::GetClipboard()) break;
        c->Paste();
        ShapeChanged(dialog, c, wParam, lParam);
        break;
    case IDC_AFC_DELETE:
        c->DeleteSelected();
        ShapeChanged(dialog, c, wParam, lParam);
        break;
    case IDC_AFC_RESET:
        c->Reset();
        ShapeChanged(dialog, c, wParam, lParam);
        break;
    default:
        break;
    }
}

// A number typed into a field and confirmed with Enter moves the selection.
void OnFieldEnter(HWND dialog, AFCCtl* c, int id, WPARAM wParam, LPARAM lParam) {
    ICustEdit* field = id == IDC_AFC_XFIELD ? c->xEdit : c->yEdit;
    if (!field) return;
    char text[64] = {};
    field->GetText(text, int(sizeof text));
    if (text[0] == '\0' || text[0] == '\t') return;
    float v = std::strtof(text, nullptr);
    if (v < 0.01f) v += 0.001f;
    const int t = c->curTime;
    bool moved = false;
    for (int i = 0; i < c->numKnots; ++i) {
        if (!c->selection[i]) continue;
        const Point3 k = c->GetKnotPoint(i);
        if (id == IDC_AFC_XFIELD) {
            if (c->xRangeHi == c->xRangeLo) return;
            const float x = (v - float(c->xRangeLo)) / float(c->xRangeHi - c->xRangeLo);
            if (x == k.x) continue;
            MoveSelectedKnots(*c, t, x - k.x, 0.0f, Restriction::None);
        } else {
            if (c->yRangeHi == c->yRangeLo) return;
            const float y = (v - c->yRangeLo) / (c->yRangeHi - c->yRangeLo);
            if (y == k.y) continue;
            MoveSelectedKnots(*c, t, 0.0f, y - k.y, Restriction::None);
        }
        moved = true;
    }
    if (moved) ShapeChanged(dialog, c, wParam, lParam);
}

INT_PTR CALLBACK CurveEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<AFCCtl*>(lParam));
    AFCCtl* c = CurveOf(dialog);
    if (message == WM_GETMINMAXINFO) {
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    }
    if (!c) return FALSE;
    switch (message) {
    case WM_SIZE:
        OnSize(dialog, c);
        return TRUE;
    case WM_CLOSE:
        c->EndEdit();
        return TRUE;
    case WM_DESTROY:
        ReleaseControls(c);
        if (c->hEditor == dialog) ForgetEditor(c);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            c->EndEdit();
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED) OnButton(dialog, c, LOWORD(wParam), wParam, lParam);
        return TRUE;
    case WM_CUSTEDIT_ENTER:
        OnFieldEnter(dialog, c, int(wParam), wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

// --- Shared with the graph and the swatch -----------------------------------

void AFCTimeCallback::Follow(void* member, TimeValue t) {
    Interval valid;
    static_cast<AFCCtl*>(member)->Update(t, valid);
}

AFCTimeCallback& TheAFCTimeCallback() {
    static AFCTimeCallback list;
    return list;
}

void NotifyPanel(AFCCtl* c, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!c->hSwatch) return;
    HWND parent = GetParent(c->hSwatch);
    if (parent) SendMessage(parent, message, wParam, lParam);
}

void FillNumberFields(AFCCtl* c) {
    if (!c->xEdit || !c->yEdit) return;
    const int n = c->selection.NumberSet();
    if (n == 0) {
        c->xEdit->SetText("");
        c->yEdit->SetText("");
        c->xEdit->Disable();
        c->yEdit->Disable();
        return;
    }
    c->xEdit->Enable();
    c->yEdit->Enable();
    if (n > 1) {
        c->xEdit->SetText("");
        c->yEdit->SetText("");
        return;
    }
    int k = 0;
    while (!c->selection[k]) ++k;
    const Point3 p = c->GetKnotPoint(k);
    c->xEdit->SetText(float(c->xRangeLo) + p.x * float(c->xRangeHi - c->xRangeLo), 3);
    c->yEdit->SetText(c->yRangeLo + p.y * (c->yRangeHi - c->yRangeLo), 3);
}

// --- Opening and closing ------------------------------------------------------

void AFCCtl::BeginEdit(char* title, char* xFormatText, char* yFormatText, float xa, float xb, float ya,
                       float yb) {
    if (hEditor) return;
    if (title) name = title;
    if (xFormatText) xFormat = xFormatText;
    if (yFormatText) yFormat = yFormatText;
    labelXa = xa;
    labelXb = xb;
    labelYa = ya;
    labelYb = yb;
    TheAFCTimeCallback().Add(this);
    Interval valid;
    Update(GetCOREInterface()->GetTime(), valid);
    if (editCopy) editCopy->DeleteThis();
    editCopy = new AFCCtl(this);
    RegisterGraphClass();
    HWND dialog = CreateDialogParam(hInstance, MAKEINTRESOURCE(IDD_AFC_EDITOR),
                                    GetCOREInterface()->GetMainWindow(), CurveEditorProc, LPARAM(this));
    if (!dialog) {
        // No window: nothing stays open.
        ForgetEditor(this);
        return;
    }
    ShowWindow(dialog, SW_SHOW);
}

void AFCCtl::EndEdit() {
    if (!hEditor) return;
    HWND editor = hEditor;
    GetWindowRect(editor, &editorRect);
    ForgetEditor(this);
    DestroyWindow(editor);
}

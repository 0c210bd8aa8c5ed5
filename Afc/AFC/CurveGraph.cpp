// The "AFCGraph" window: mouse input goes to the gesture, whose answer the
// window carries out (repaint, fields, panel messages, the region box, the
// cursor confinement, the knot menu); painting is CurveGraphPainter.cpp.
#include "AFC/CurveEditor.h"
#include "AFC/CurveGesture.h"
#include "Common/SelectionBox.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "platform/Windows.h"

namespace {
constexpr char kGraphClass[] = "AFCGraph";
constexpr int kCursorKnot = 104;
constexpr int kCursorCurve = 177;
constexpr int kHintStrings[] = {0, IDS_HINT_DRAG, IDS_HINT_INSERT, IDS_HINT_SELECT}; // 0: no hint

AFCCtl* CurveOf(HWND window) {
    return reinterpret_cast<AFCCtl*>(GetWindowLongPtr(window, GWLP_USERDATA));
}

POINT PointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

KeysHeld Keys() {
    KeysHeld keys;
    keys.ctrl = GetKeyState(VK_CONTROL) < 0;
    keys.shift = GetKeyState(VK_SHIFT) < 0;
    return keys;
}

HCURSOR CursorFor(int hint) {
    if (hint == kHintKnot) return LoadCursor(hInstance, MAKEINTRESOURCE(kCursorKnot));
    if (hint == kHintCurve) return LoadCursor(hInstance, MAKEINTRESOURCE(kCursorCurve));
    return LoadCursor(nullptr, IDC_ARROW);
}

void Confine(HWND window, AFCCtl* c) {
    RECT r = c->graphRect;
    InflateRect(&r, 3, 3);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
    SetCapture(window);
}

void Release(HWND window) {
    ClipCursor(nullptr);
    if (GetCapture() == window) ReleaseCapture();
}

void DrawBoxes(HWND window, const CurveGesture& g, unsigned effects) {
    HDC dc = GetDC(window);
    if (effects & kEffectEraseBox) XorSelectionBox(dc, g.shownBox);
    if (effects & kEffectDrawBox) XorSelectionBox(dc, g.box);
    ReleaseDC(window, dc);
}

void ShowKnotMenu(HWND window, AFCCtl* c, int k, POINT p, WPARAM wParam, LPARAM lParam) {
    const KnotMenu menu = KnotMenuFor(*c, k);
    if (!menu.shown) return;
    HMENU popup = CreatePopupMenu();
    const int names[3] = {IDS_SMOOTH, IDS_CORNER, IDS_BEZIER};
    for (int type = 0; type < 3; ++type)
        AppendMenu(popup, MF_STRING | (menu.checked[type] ? MF_CHECKED : MF_UNCHECKED),
                   UINT_PTR(kMenuSmooth + type), GetString(names[type]));
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, kMenuDelete, GetString(IDS_DELETE));
    ClientToScreen(window, &p);
    const UINT command = UINT(
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, window, nullptr));
    DestroyMenu(popup);
    if (!command || !ApplyKnotMenuCommand(*c, k, command)) return;
    Interval valid;
    c->Update(c->curTime, valid);
    InvalidateRect(window, nullptr, FALSE);
    FillNumberFields(c);
    NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
}

// Carries out what the gesture answered.
void Apply(HWND window, AFCCtl* c, unsigned effects, WPARAM wParam, LPARAM lParam) {
    CurveGesture& g = TheCurveGesture();
    if (effects & kEffectConfine) Confine(window, c);
    if (effects & (kEffectEraseBox | kEffectDrawBox)) DrawBoxes(window, g, effects);
    if (effects & kEffectHintChanged) {
        SetDlgItemText(GetParent(window), IDC_AFC_HINT, GetString(kHintStrings[g.hint]));
        SetCursor(CursorFor(g.hint));
    }
    if (effects & (kEffectRepaint | kEffectRepaintNow)) InvalidateRect(window, nullptr, FALSE);
    if (effects & kEffectRepaintNow) UpdateWindow(window);
    if (effects & kEffectRefillFields) FillNumberFields(c);
    if (effects & kEffectNotifySelection) NotifyPanel(c, WM_AFC_SELCHANGED, wParam, lParam);
    if (effects & kEffectNotifyChanged) NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
    if (effects & kEffectRelease) Release(window);
    if (effects & kEffectKnotMenu) ShowKnotMenu(window, c, g.menuKnot, g.menuPoint, wParam, lParam);
}

int Now(AFCCtl* c) {
    return c->curTime;
}

void OnLButtonDown(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    Apply(w, c, TheCurveGesture().Press(*c, Now(c), PointOf(lp), Keys()), wp, lp);
}

void OnMouseMove(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    Apply(w, c, TheCurveGesture().Move(*c, Now(c), PointOf(lp), Keys(), (wp & MK_LBUTTON) != 0), wp, lp);
}

void OnLButtonUp(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    Apply(w, c, TheCurveGesture().Release(*c, Now(c), PointOf(lp), Keys()), wp, lp);
}

void OnRButtonUp(HWND w, AFCCtl* c, WPARAM wp, LPARAM lp) {
    Apply(w, c, TheCurveGesture().RightRelease(*c, Now(c), PointOf(lp)), wp, lp);
}

void OnCaptureChanged(HWND w, AFCCtl* c) {
    Apply(w, c, TheCurveGesture().CaptureLost(*c, Now(c)), 0, 0);
}

BOOL OnSetCursor(HWND, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT) return FALSE;
    SetCursor(CursorFor(TheCurveGesture().hint));
    return TRUE;
}

void OnPaint(HWND w, AFCCtl* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    PaintGraph(dc, c, client);
    EndPaint(w, &ps);
}
} // namespace

void RegisterGraphClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(hInstance, kGraphClass, &wc)) return;
    wc.style = 0;
    wc.lpfnWndProc = CurveGraphProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kGraphClass;
    RegisterClassA(&wc);
}

LRESULT CALLBACK CurveGraphProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = kEditorMinWidth;
        info->ptMinTrackSize.y = kEditorMinHeight;
        return 0;
    }
    AFCCtl* c = CurveOf(w);
    if (!c) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, c, wp, lp);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(w, c, wp, lp);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, c, wp, lp);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, c, wp, lp);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(w, c);
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(w, lp)) return TRUE;
        break;
    case WM_PAINT:
        OnPaint(w, c);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painter covers everything
    default:
        break;
    }
    return DefWindowProc(w, message, wp, lp);
}

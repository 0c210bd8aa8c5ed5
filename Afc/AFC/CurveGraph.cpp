// The "AFCGraph" window: mouse input goes to the gesture, whose answer the
// window carries out (repaint, fields, panel messages, the region box, the
// cursor confinement, the knot menu); painting is CurveGraphPainter.cpp.
#include "AFC/CurveEditor.h"
#include "AFC/CurveGesture.h"
#include <string>
#include "Common/PopupMenu.h"
#include "Common/SelectionBox.h"
#include "Common/WindowBinding.h"
#include "ModuleServices.h"
#include "host/Core.h"

namespace {
constexpr char kGraphClass[] = "AFCGraph";
constexpr int kCursorKnot = 104;
constexpr int kCursorCurve = 177;
// Indexed by the hint value, so the order follows kHintNone, kHintKnot, kHintCurve, kHintSelect.
constexpr int kHintStrings[] = {0, IDS_HINT_DRAG, IDS_HINT_INSERT, IDS_HINT_SELECT}; // 0: no hint

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so while the mouse is captured a point left of or
// above the window stays negative instead of turning into a large positive word.
POINT PointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// A negative GetKeyState means the key was down when the current mouse message was generated, so
// the gesture sees the keys that belong to this event rather than the live keyboard.
KeysHeld Keys() {
    KeysHeld keys;
    keys.ctrl = GetKeyState(VK_CONTROL) < 0;
    keys.shift = GetKeyState(VK_SHIFT) < 0;
    return keys;
}

// Every other hint, kHintSelect and kHintNone included, gets the standard arrow.
HCURSOR CursorFor(int hint) {
    if (hint == kHintKnot) return LoadCursor(hInstance, MAKEINTRESOURCE(kCursorKnot));
    if (hint == kHintCurve) return LoadCursor(hInstance, MAKEINTRESOURCE(kCursorCurve));
    return LoadCursor(nullptr, IDC_ARROW);
}

// Clips the cursor to the plotting area grown by 3 pixels, the same margin beyond which a press is
// kHitOutside. ClipCursor takes screen coordinates, so the rectangle's two corners are mapped
// first. The capture keeps moves and the release coming to this window.
void Confine(HWND window, const CurveEditorView& e) {
    RECT r = e.PlottingArea();
    InflateRect(&r, 3, 3);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
    SetCapture(window);
}

// Capture is released only if this window holds it, so another window's capture is left alone.
// ReleaseCapture sends WM_CAPTURECHANGED, which comes back through OnCaptureChanged to the
// gesture.
void Release(HWND window) {
    ClipCursor(nullptr);
    if (GetCapture() == window) ReleaseCapture();
}

// XOR drawing is its own inverse: drawing the box last shown again restores its pixels. The erase
// runs before the draw so that overlapping outlines do not cancel each other.
void DrawBoxes(HWND window, const CurveGesture& g, unsigned effects) {
    HDC dc = GetDC(window);
    if (effects & kEffectEraseBox) XorSelectionBox(dc, g.shownBox);
    if (effects & kEffectDrawBox) XorSelectionBox(dc, g.box);
    ReleaseDC(window, dc);
}

void ShowKnotMenu(HWND window, CurveEditorView& e, int k, POINT p, WPARAM wParam, LPARAM lParam) {
    AFCCtl* c = &e.Curve();
    const KnotMenu menu = KnotMenuFor(*c, k);
    if (!menu.shown) return;
    // GetString answers one shared buffer: each text is copied before the next.
    const std::string smooth = GetString(IDS_SMOOTH), corner = GetString(IDS_CORNER),
                      bezier = GetString(IDS_BEZIER), remove = GetString(IDS_DELETE);
    const UINT command =
        ShowPopupMenu(window, p,
                      {MenuEntry{kMenuSmooth, smooth.c_str(), CheckedIf(menu.checked[Smooth])},
                       MenuEntry{kMenuCorner, corner.c_str(), CheckedIf(menu.checked[Corner])},
                       MenuEntry{kMenuBezier, bezier.c_str(), CheckedIf(menu.checked[Bezier])},
                       kMenuSeparator, MenuEntry{kMenuDelete, remove.c_str()}});
    // A zero command means the menu was dismissed. The curve is re-evaluated at its current time,
    // repainted, refilled and reported only when the command changed it.
    if (!command || !ApplyKnotMenuCommand(*c, k, command)) return;
    Interval valid;
    c->Update(c->curTime, valid);
    InvalidateRect(window, nullptr, FALSE);
    FillNumberFields(e);
    NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
}

// Carries out what the gesture answered.
void Apply(HWND window, CurveEditorView& e, unsigned effects, WPARAM wParam, LPARAM lParam) {
    // The effects run in a fixed order. Confinement comes before any drawing, and the repaint
    // (forced at once by UpdateWindow during drags) comes before the field refill and the panel
    // messages. The menu comes last, after any release, so the cursor is no longer clipped while
    // the menu is open.
    AFCCtl* c = &e.Curve();
    CurveGesture& g = TheCurveGesture();
    if (effects & kEffectConfine) Confine(window, e);
    if (effects & (kEffectEraseBox | kEffectDrawBox)) DrawBoxes(window, g, effects);
    if (effects & kEffectHintChanged) {
        SetDlgItemText(GetParent(window), IDC_AFC_HINT, GetString(kHintStrings[e.hint]));
        SetCursor(CursorFor(e.hint));
    }
    if (effects & (kEffectRepaint | kEffectRepaintNow)) InvalidateRect(window, nullptr, FALSE);
    if (effects & kEffectRepaintNow) UpdateWindow(window);
    if (effects & kEffectRefillFields) FillNumberFields(e);
    if (effects & kEffectNotifySelection) NotifyPanel(c, WM_AFC_SELCHANGED, wParam, lParam);
    if (effects & kEffectNotifyChanged) NotifyPanel(c, WM_AFC_CHANGED, wParam, lParam);
    if (effects & kEffectRelease) Release(window);
    if (effects & kEffectKnotMenu) ShowKnotMenu(window, e, g.menuKnot, g.menuPoint, wParam, lParam);
}

int Now(const CurveEditorView& e) {
    return e.Curve().curTime;
}

void OnLButtonDown(HWND w, CurveEditorView& e, WPARAM wp, LPARAM lp) {
    Apply(w, e, TheCurveGesture().Press(e.Curve(), Now(e), PointOf(lp), Keys()), wp, lp);
}

void OnMouseMove(HWND w, CurveEditorView& e, WPARAM wp, LPARAM lp) {
    Apply(w, e, TheCurveGesture().Move(e.Curve(), Now(e), PointOf(lp), Keys(), (wp & MK_LBUTTON) != 0), wp,
          lp);
}

void OnLButtonUp(HWND w, CurveEditorView& e, WPARAM wp, LPARAM lp) {
    Apply(w, e, TheCurveGesture().Release(e.Curve(), Now(e), PointOf(lp), Keys()), wp, lp);
}

void OnRButtonUp(HWND w, CurveEditorView& e, WPARAM wp, LPARAM lp) {
    Apply(w, e, TheCurveGesture().RightRelease(e.Curve(), Now(e), PointOf(lp)), wp, lp);
}

void OnCaptureChanged(HWND w, CurveEditorView& e) {
    Apply(w, e, TheCurveGesture().CaptureLost(e.Curve(), Now(e)), 0, 0);
}

BOOL OnSetCursor(const CurveEditorView& e, LPARAM lParam) {
    // Only the client area gets the hint cursor; other hit-test codes go to DefWindowProc, so the
    // border keeps its own cursors.
    if (LOWORD(lParam) != HTCLIENT) return FALSE;
    SetCursor(CursorFor(e.hint));
    return TRUE;
}

void OnPaint(HWND w, CurveEditorView& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    PaintGraph(dc, e, client);
    EndPaint(w, &ps);
}
} // namespace

void RegisterGraphClass() {
    WNDCLASSA wc{};
    // Registration happens once, because GetClassInfoA succeeds when the class already exists. No
    // background brush is set because WM_ERASEBKGND is answered without erasing.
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
    // Answered before the binding lookup, so the minimum tracking size applies even when no curve
    // or editor is bound.
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = kEditorMinWidth;
        info->ptMinTrackSize.y = kEditorMinHeight;
        return 0;
    }
    AFCCtl* c = BoundObject<AFCCtl>(w);
    if (!c || !c->Editor()) return DefWindowProc(w, message, wp, lp);
    CurveEditorView& e = *c->Editor();
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, e, wp, lp);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(w, e, wp, lp);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, e, wp, lp);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, e, wp, lp);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(w, e);
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(e, lp)) return TRUE;
        break;
    case WM_PAINT:
        OnPaint(w, e);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painter covers everything
    default:
        break;
    }
    return DefWindowProc(w, message, wp, lp);
}

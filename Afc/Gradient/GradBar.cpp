// The edit dialog's gradient bar (window class "Gradient"): painting, the
// window side of the gesture (GradGesture.cpp holds the state machine and the
// hit test), the two bar menus and the view's key point.
#include <algorithm>
#include <cmath>
#include "Common/PopupMenu.h"
#include "Common/SelectionBox.h"
#include "Common/WindowBinding.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradGesture.h"
#include "Gradient/GradSwatchView.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
// Window class name that RegisterGradientBarClass registers and GradientBarProc serves.
constexpr const char* kBarClass = "Gradient";
// Cursor resources loaded from the module instance by CursorFor; any other cursor value gets the
// standard arrow.
constexpr int kKeyCursor = 177, kAddedCursor = 104;
// Fill for the markers of selected keys; unselected markers take the colour manager's colour 15,
// which is also the bar's background.
constexpr COLORREF kSelectedFill = RGB(105, 255, 105);
// When a key is animated at the gradient's lastTime, its marker gets a full outline in this colour
// instead of a black shadow edge.
constexpr COLORREF kAnimatedOutline = RGB(204, 90, 120);
// The mark inside a key whose colour exceeds 1 in some channel (the bar shows
// such colours clipped).
constexpr COLORREF kAboveOneMark = RGB(255, 140, 0);
// These values are the ids ShowPopupMenu answers with; any other answer, a dismissed menu
// included, goes to the default case and changes nothing.
enum BarCommand { kBarReset = 1, kBarCopy = 3, kBarPaste = 4, kBarLoad = 6, kBarSave = 7 };
enum KeyCommand { kKeyColor = 1, kKeyCopy = 2, kKeyPaste = 3, kKeyDelete = 5 };

// The key colour clipboard: empty while its red is below 0.
Color& KeyClipboard() {
    // A function-local static, so every bar in the module shares one key clipboard; Paste is
    // greyed and refused while red is negative.
    static Color clip(-1.0f, -1.0f, -1.0f);
    return clip;
}

// --- Painting ------------------------------------------------------------------

void DrawMarker(HDC dc, GradCtl* g, int i, int column, int base, bool selected) {
    // The marker is an upward pentagon 8 pixels wide and 12 tall on row `base`; for column 50 and
    // base 29 the tip is at (50, 17) and the shoulders at rows 21.
    const int mx = column;
    const POINT p[5] = {
        {mx - 4, base}, {mx - 4, base - 8}, {mx, base - 12}, {mx + 4, base - 8}, {mx + 4, base}};
    HBRUSH fill = CreateSolidBrush(selected ? kSelectedFill : ColorMan()->GetColor(15));
    HPEN outline = CreatePen(PS_SOLID, 1, ColorMan()->GetColor(20));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Polygon(dc, p, 5);
    const bool animated = KeyAnimatedAt(g->keys[i], g->lastTime);
    HPEN edge = CreatePen(PS_SOLID, 1, animated ? kAnimatedOutline : RGB(0, 0, 0));
    SelectObject(dc, edge);
    if (animated) {
        const POINT closed[6] = {p[0], p[1], p[2], p[3], p[4], p[0]};
        Polyline(dc, closed, 6);
    } else {
        // Right edge and base: the marker's shadow side.
        const POINT shadow[3] = {p[3], p[4], p[0]};
        Polyline(dc, shadow, 3);
    }
    const Color c = g->keys[i]->color;
    // Draws a 5 by 5 square on columns mx-2..mx+2 and rows base-7..base-3, because FillRect leaves
    // out the right and bottom edges.
    if (c.r > 1.0f || c.g > 1.0f || c.b > 1.0f) {
        HBRUSH mark = CreateSolidBrush(kAboveOneMark);
        const RECT r{mx - 2, base - 7, mx + 3, base - 2};
        FillRect(dc, &r, mark);
        DeleteObject(mark);
    }
    // The old pen and brush go back before the new ones are deleted, so no object is deleted while
    // it is still selected into the DC.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(edge);
    DeleteObject(outline);
    DeleteObject(fill);
}

// Each column of the bar shows the colour at the position the bar's mapping
// gives it; each marker sits on its key's column.
void PaintBar(HDC dc, GradCtl* g, const ValueMapping& bar, const RECT& client) {
    // Everything is drawn into an off-screen bitmap and copied in one BitBlt; with WM_ERASEBKGND
    // answering 1, the bar does not flicker.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH background = CreateSolidBrush(ColorMan()->GetColor(15));
    FillRect(mem, &client, background);
    DeleteObject(background);
    // A mapping with right not past left draws no columns. Each column gets its own pen in the
    // colour at that column's value.
    for (int x = bar.left; x <= bar.right && bar.right > bar.left; ++x) {
        HPEN pen = CreatePen(PS_SOLID, 1, ColumnColor(g->GetValue(0, bar.ValueX(x))));
        HGDIOBJ old = SelectObject(mem, pen);
        MoveToEx(mem, x, bar.top, nullptr);
        // LineTo stops short of its end point, so bottom + 1 makes the line reach bar.bottom
        // itself.
        LineTo(mem, x, bar.bottom + 1);
        SelectObject(mem, old);
        DeleteObject(pen);
    }
    WhiteRect3D(mem, RECT{bar.left - 1, bar.top - 1, bar.right + 2, bar.bottom + 2}, TRUE);
    const int base = client.bottom - 1;
    // Unselected markers are drawn in the first pass and selected ones in the second, so a
    // selected marker stays on top of any marker it overlaps.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < g->count; ++i)
            if (g->keys[i] && (g->sel[i] != 0) == (pass == 1))
                DrawMarker(mem, g, i, KeyColumn(bar, *g->keys[i]), base, pass == 1);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void PaintDisabledBar(HDC dc, const RECT& client) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    const POINT outline[5] = {
        {0, 0}, {client.right - 1, 0}, {client.right - 1, client.bottom - 1}, {0, client.bottom - 1}, {0, 0}};
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polyline(dc, outline, 5);
    SelectObject(dc, old);
}

void OnPaint(HWND w, GradCtl* g, const ValueMapping& bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    // EndPaint still runs when nothing is drawn, so the update region is validated either way.
    if (!IsRectEmpty(&ps.rcPaint) && !IsRectEmpty(&client)) {
        if (IsWindowEnabled(w))
            PaintBar(dc, g, bar, client);
        else
            PaintDisabledBar(dc, client);
    }
    EndPaint(w, &ps);
}

// --- Menus -----------------------------------------------------------------------

// Answers whether the gradient changed.
bool RunBarMenu(HWND w, GradCtl* g, POINT p) {
    const UINT command =
        ShowPopupMenu(w, p,
                      {{kBarReset, "Reset Gradient"},
                       kMenuSeparator,
                       {kBarCopy, "Copy"},
                       {kBarPaste, "Paste", GreyedUnless(GradCtl::GetClipboard() != nullptr)},
                       kMenuSeparator,
                       {kBarLoad, "Load"},
                       {kBarSave, "Save"}});
    switch (command) {
    case kBarReset:
        // Reset only repaints the bar. Paste and Load refresh the whole dialog through
        // RefreshGradDialog.
        ResetGradientKeys(g);
        InvalidateRect(w, nullptr, FALSE);
        return true;
    case kBarCopy:
        g->Copy();
        return false;
    case kBarPaste:
        // An empty clipboard makes Paste fail, and the menu then reports no change.
        if (!g->Paste()) return false;
        g->Update(g->lastTime);
        RefreshGradDialog(g);
        return true;
    case kBarLoad:
        g->LoadGrad();
        RefreshGradDialog(g);
        return true;
    case kBarSave:
        g->SaveGrad(nullptr);
        return false;
    default:
        return false;
    }
}

bool RunKeyMenu(HWND w, GradCtl* g, int k, POINT p) {
    // The first and last keys can't be deleted. Their Delete item is greyed, and the kKeyDelete
    // case checks again.
    const bool endKey = k == 0 || k == g->count - 1;
    const UINT command = ShowPopupMenu(w, p,
                                       {{kKeyColor, "Key Color..."},
                                        kMenuSeparator,
                                        {kKeyCopy, "Copy"},
                                        {kKeyPaste, "Paste", GreyedUnless(KeyClipboard().r >= 0.0f)},
                                        kMenuSeparator,
                                        {kKeyDelete, "Delete", GreyedUnless(!endKey)}});
    switch (command) {
    case kKeyColor:
        // Only opens the picker, so at this point the menu reports no change.
        OpenGradPicker(g, k, w);
        return false;
    case kKeyCopy:
        KeyClipboard() = g->keys[k]->color;
        return false;
    case kKeyPaste:
        if (KeyClipboard().r < 0.0f) return false;
        // The pasted colour is set on key k at the gradient's lastTime.
        g->SetKeyY(g->lastTime, k, KeyClipboard());
        g->Update(g->lastTime);
        RefreshGradDialog(g);
        return true;
    case kKeyDelete:
        if (endKey) return false;
        g->DeleteKey(k);
        g->Update(g->lastTime);
        InvalidateRect(w, nullptr, FALSE);
        RefreshGradDialog(g);
        return true;
    default:
        return false;
    }
}

// --- The gesture's effects ---------------------------------------------------------

// The cursor stays over the bar (3 pixels in from its ends, 3 beyond its top
// and bottom) while the bar holds the mouse: the two always go together.
void CaptureAndConfine(HWND w, const ValueMapping& bar) {
    // Capture and confinement always go together. For a bar spanning 10..200 across and 5..20
    // down, the cursor is held to 13..197 and 2..23 in client coordinates.
    SetCapture(w);
    RECT r{bar.left, bar.top, bar.right, bar.bottom};
    InflateRect(&r, -3, 3);
    // ClipCursor takes screen coordinates, so both corners of the rectangle are mapped from client
    // to screen.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
}

void ReleaseAndFree(HWND w) {
    // The cursor is freed in every case, but capture is released only while this bar still holds
    // it, because it may already have moved elsewhere.
    ClipCursor(nullptr);
    if (GetCapture() == w) ReleaseCapture();
}

void DrawBands(HWND w, const GradGesture& d, unsigned effects) {
    HDC dc = GetDC(w);
    // Drawing the old box again with XOR removes it; the new box is drawn the same way, and the
    // pair keeps the screen in step with shownBox.
    if (effects & kGradEraseBand) XorSelectionBox(dc, d.shownBox);
    if (effects & kGradDrawBand) XorSelectionBox(dc, d.box);
    ReleaseDC(w, dc);
}

HCURSOR CursorFor(int cursor) {
    switch (cursor) {
    case kGradKeyCursor:
        return LoadCursor(hInstance, MAKEINTRESOURCE(kKeyCursor));
    case kGradAddedCursor:
        return LoadCursor(hInstance, MAKEINTRESOURCE(kAddedCursor));
    default:
        return LoadCursor(nullptr, IDC_ARROW);
    }
}

void PickerFollows(GradCtl* g, int k) {
    GradPickerCallback& cb = TheGradPicker();
    // Nothing happens unless a picker is open and k names an existing key. The picker's callback
    // then switches to this gradient and the picker shows the key's colour.
    if (!cb.picker || k < 0 || k >= g->count || !g->keys[k]) return;
    cb.gradient = g;
    cb.window = g->Swatch() ? g->Swatch()->Window() : nullptr;
    cb.picker->SetColor(PackPickerColor(g->keys[k]->color));
}

// Carries out what the gesture answered.
void Apply(HWND w, GradCtl* g, const ValueMapping& bar, unsigned effects, WPARAM wp, LPARAM lp) {
    // The effects run in a fixed order: capture first, the immediate repaint after the
    // invalidation it needs, and release before any menu, so a popup never opens while the cursor
    // is confined.
    GradGesture& d = TheGradGesture();
    if (effects & kGradCapture) CaptureAndConfine(w, bar);
    if (effects & kGradStatus) SetGradStatus(g);
    if (effects & (kGradEraseBand | kGradDrawBand)) DrawBands(w, d, effects);
    if (effects & kGradSetCursor) SetCursor(CursorFor(d.cursor));
    if (effects & kGradNotifyPicked) NotifySwatchParent(g, GRAD_KEYPICKED_MSG, wp, lp);
    if (effects & kGradPickerKey) TheGradPicker().key = d.pickerKey;
    if (effects & (kGradRepaint | kGradRepaintNow)) InvalidateRect(w, nullptr, FALSE);
    if (effects & kGradRepaintNow) UpdateWindow(w);
    if (effects & kGradRefreshDialog) RefreshGradDialog(g);
    if (effects & kGradPickerFollows) PickerFollows(g, d.pickerKey);
    if (effects & kGradNotifyDragging) NotifySwatchParent(g, GRAD_DRAGGING_MSG, wp, lp);
    if (effects & kGradNotifyChanged) NotifySwatchParent(g, GRAD_CHANGED_MSG, wp, lp);
    if (effects & kGradRelease) ReleaseAndFree(w);
    if (effects & (kGradKeyMenu | kGradBarMenu)) {
        const bool changed = (effects & kGradKeyMenu) ? RunKeyMenu(w, g, d.menuKey, d.menuPoint)
                                                      : RunBarMenu(w, g, d.menuPoint);
        // A menu that changed the gradient notifies the parent with zero parameters instead of the
        // mouse message's own.
        if (changed) NotifySwatchParent(g, GRAD_CHANGED_MSG, 0, 0);
    }
}

POINT PointOf(LPARAM lp) {
    return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

void OnDoubleClick(HWND w, GradCtl* g, const ValueMapping& bar, LPARAM lp) {
    // A double-click on a key opens the picker in the parent window, unless a picker is already
    // open.
    const int k = HitGradKey(*g, bar, GET_X_LPARAM(lp));
    if (k >= 0 && !TheGradPicker().picker) OpenGradPicker(g, k, GetParent(w));
}

LRESULT CALLBACK GradientBarProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    GradCtl* g = BoundObject<GradCtl>(w);
    GradEditorView* view = g ? g->Editor() : nullptr;
    if (!view) return DefWindowProc(w, message, wp, lp);
    // A copy: an effect may close the editor and so take the view away.
    const ValueMapping bar = view->BarMapping();
    GradGesture& d = TheGradGesture();
    // For the mouse messages, wParam carries the key and button state that the gesture's Press,
    // Move and Release receive.
    const unsigned flags = unsigned(wp);
    switch (message) {
    case WM_PAINT:
        OnPaint(w, g, bar);
        return 0;
    case WM_ERASEBKGND:
        // Answering 1 skips erasing, because painting covers the whole client area.
        return 1;
    case WM_LBUTTONDOWN:
        Apply(w, g, bar, d.Press(*g, bar, PointOf(lp), flags), wp, lp);
        return 0;
    case WM_MOUSEMOVE:
        Apply(w, g, bar, d.Move(*g, bar, PointOf(lp), flags), wp, lp);
        return 0;
    case WM_LBUTTONUP:
        Apply(w, g, bar, d.Release(*g, bar, PointOf(lp), flags), wp, lp);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(w, g, bar, lp);
        return 0;
    case WM_RBUTTONUP:
        Apply(w, g, bar, d.RightRelease(*g, bar, PointOf(lp)), wp, lp);
        return 0;
    case WM_CAPTURECHANGED:
        // WM_CAPTURECHANGED carries no mouse position, so any notifications it causes go out with
        // zero parameters.
        Apply(w, g, bar, d.CaptureLost(*g), 0, 0);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}
} // namespace

void RegisterGradientBarClass() {
    WNDCLASSA wc{};
    // Calling this again finds the class already registered and does nothing.
    if (GetClassInfoA(hInstance, kBarClass, &wc)) return;
    // CS_DBLCLKS is required for the bar to receive WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = GradientBarProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // There is no background brush, because painting fills every pixel of the client area.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kBarClass;
    RegisterClassA(&wc);
}

bool GradEditorView::KeyScreenPoint(int i, POINT* p) const {
    // Returns false without writing to p when the view is closed, there is no bar window, or i
    // does not name a key.
    if (!p || !IsOpen() || !bar_ || i < 0 || i >= model_.count || !model_.keys[i]) return false;
    // The point is the key's column, at the bar's vertical middle, converted to screen
    // coordinates.
    POINT q{KeyColumn(mapping_, *model_.keys[i]), (mapping_.top + mapping_.bottom) / 2};
    ClientToScreen(bar_, &q);
    *p = q;
    return true;
}

void GradEditorView::InvalidateBar() {
    // Only the bar's own rectangle is invalidated, and without erasing, because painting covers
    // it.
    if (!bar_ || !IsWindow(bar_)) return;
    const RECT r = BarRect();
    InvalidateRect(bar_, &r, FALSE);
}

// The edit dialog's gradient bar (window class "Gradient"): painting, the
// key hit test, the mouse gesture (key pick, key move with its backup copy,
// rubber band, key added by a click) and the two bar menus.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "Common/DragSession.h"
#include "Common/SelectionBox.h"
#include "Gradient/GradEditor.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
constexpr const char* kBarClass = "Gradient";
constexpr int kKeyCursor = 177, kAddedCursor = 104;
constexpr int kHitDistance = 5, kBandMargin = 5;
constexpr COLORREF kSelectedFill = RGB(105, 255, 105);
constexpr COLORREF kAnimatedOutline = RGB(204, 90, 120);
enum DragKind { kNoDrag = 0, kBand = 1, kKeyMove = 2 };
enum BarCommand { kBarReset = 1, kBarCopy = 3, kBarPaste = 4, kBarLoad = 6, kBarSave = 7 };
enum KeyCommand { kKeyColor = 1, kKeyCopy = 2, kKeyPaste = 3, kKeyDelete = 5 };

// One drag at a time for every gradient of the process.
struct BarDrag {
    int kind = kNoDrag;
    bool dragging = false;
    bool cancelled = false;
    POINT anchor{0, 0};
    bool banded = false; // a rubber band is drawn
    RECT band{0, 0, 0, 0};
    DragSession<GradCtl> backup;
};

// Never destroyed, like the picker: no gradient is deleted by a static
// destructor whose order nothing fixes.
BarDrag& TheDrag() {
    static BarDrag* drag = new BarDrag;
    return *drag;
}

// The key colour clipboard: empty while its red is below 0.
Color& KeyClipboard() {
    static Color clip(-1.0f, -1.0f, -1.0f);
    return clip;
}

GradCtl* GradientOf(HWND w) {
    return reinterpret_cast<GradCtl*>(GetWindowLongPtr(w, GWLP_USERDATA));
}

float BarWidth(const GradCtl* g) {
    return float(g->barRect.right - g->barRect.left);
}

int MarkerColumn(const GradCtl* g, const GradKey* k) {
    const float span = g->end - g->start;
    if (span == 0.0f) return g->barRect.left;
    return int(std::floor((k->x - g->start) * BarWidth(g) / span + float(g->barRect.left) + 0.5f));
}

int HitKey(const GradCtl* g, int x) {
    for (int i = 0; i < g->count; ++i)
        if (g->keys[i] && std::abs(MarkerColumn(g, g->keys[i]) - x) < kHitDistance) return i;
    return -1;
}

void SelectOnly(GradCtl* g, int k) {
    g->sel.ClearAll();
    if (k >= 0 && k < g->sel.GetSize()) g->sel.Set(k);
}

// --- Painting ------------------------------------------------------------------

void DrawMarker(HDC dc, GradCtl* g, int i, int base, bool selected) {
    const GradKey* k = g->keys[i];
    const int mx = int(k->x * BarWidth(g) + 4.0f);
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
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(edge);
    DeleteObject(outline);
    DeleteObject(fill);
}

void PaintBar(HDC dc, GradCtl* g, const RECT& client) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH background = CreateSolidBrush(ColorMan()->GetColor(15));
    FillRect(mem, &client, background);
    DeleteObject(background);
    const RECT& b = g->barRect;
    const float w = BarWidth(g);
    for (int x = b.left; x <= b.right && w > 0.0f; ++x) {
        HPEN pen = CreatePen(PS_SOLID, 1, ColumnColor(g->GetValue(0, float(x) / w)));
        HGDIOBJ old = SelectObject(mem, pen);
        MoveToEx(mem, x, b.top, nullptr);
        LineTo(mem, x, b.bottom + 1);
        SelectObject(mem, old);
        DeleteObject(pen);
    }
    WhiteRect3D(mem, RECT{b.left - 1, b.top - 1, b.right + 2, b.bottom + 2}, TRUE);
    const int base = client.bottom - 1;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < g->count; ++i)
            if (g->keys[i] && (g->sel[i] != 0) == (pass == 1)) DrawMarker(mem, g, i, base, pass == 1);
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

void OnPaint(HWND w, GradCtl* g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    if (!IsRectEmpty(&ps.rcPaint) && !IsRectEmpty(&client)) {
        if (IsWindowEnabled(w))
            PaintBar(dc, g, client);
        else
            PaintDisabledBar(dc, client);
    }
    EndPaint(w, &ps);
}

// --- Mouse -----------------------------------------------------------------------

void ConfineCursor(HWND w, const GradCtl* g) {
    RECT r = g->barRect;
    InflateRect(&r, -3, 3);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
}

void RepaintBar(HWND w, GradCtl* g) {
    (void)g;
    InvalidateRect(w, nullptr, FALSE);
}

void OnLButtonDown(HWND w, GradCtl* g, WPARAM wp, LPARAM lp) {
    BarDrag& d = TheDrag();
    d.dragging = false;
    d.cancelled = false;
    d.banded = false;
    d.anchor = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    const int k = HitKey(g, d.anchor.x);
    if (k < 0) {
        d.kind = kBand;
    } else {
        SetCapture(w);
        d.kind = kKeyMove;
        // A press with a modifier leaves the selection to the release, which
        // toggles the key; only a plain press picks the key alone.
        if (!g->sel[k] && (wp & ~WPARAM(MK_LBUTTON)) == 0) SelectOnly(g, k);
        NotifySwatchParent(g, GRAD_KEYPICKED_MSG, wp, lp);
        GradPickerCallback& cb = TheGradPicker();
        cb.key = k;
        g->Update(g->lastTime);
        RepaintBar(w, g);
        UpdateWindow(w);
        RefreshGradDialog(g);
        if (cb.picker) {
            cb.gradient = g;
            cb.window = g->hPaint;
            cb.picker->SetColor(PackPickerColor(g->keys[k]->color));
        }
        d.backup.End();
    }
    ConfineCursor(w, g);
}

void SetKeyCursor(const GradCtl* g, int x) {
    if (HitKey(g, x) >= 0)
        SetCursor(LoadCursor(hInstance, MAKEINTRESOURCE(kKeyCursor)));
    else
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void MoveKeys(HWND w, GradCtl* g, POINT p, WPARAM wp, LPARAM lp) {
    BarDrag& d = TheDrag();
    if (!d.dragging) {
        d.dragging = true;
        d.backup.Begin(g);
    }
    const float width = BarWidth(g);
    const float delta = width > 0.0f ? float(p.x - d.anchor.x) * (g->end - g->start) / width : 0.0f;
    for (int i = 0; i < g->count; ++i)
        if (g->sel[i] && g->keys[i]) g->SetKey(g->lastTime, i, delta, g->keys[i]->color, 1);
    d.anchor = p;
    g->Update(g->lastTime);
    RepaintBar(w, g);
    NotifySwatchParent(g, GRAD_DRAGGING_MSG, wp, lp);
}

void DrawBand(HWND w, POINT p) {
    BarDrag& d = TheDrag();
    HDC dc = GetDC(w);
    if (d.banded) XorSelectionBox(dc, d.band);
    d.band = OrderedBox(d.anchor, p);
    XorSelectionBox(dc, d.band);
    ReleaseDC(w, dc);
    d.banded = true;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void OnMouseMove(HWND w, GradCtl* g, WPARAM wp, LPARAM lp) {
    SetGradStatus(g);
    BarDrag& d = TheDrag();
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (!(wp & MK_LBUTTON) || d.cancelled) {
        if (d.dragging || d.backup.Active()) {
            d.backup.End();
            d.dragging = false;
            d.cancelled = false;
        }
        SetKeyCursor(g, p.x);
        return;
    }
    if (d.kind == kKeyMove)
        MoveKeys(w, g, p, wp, lp);
    else if (d.kind == kBand && (d.banded || p.x != d.anchor.x || p.y != d.anchor.y))
        DrawBand(w, p);
}

void SelectBand(HWND w, GradCtl* g, WPARAM wp) {
    BarDrag& d = TheDrag();
    HDC dc = GetDC(w);
    XorSelectionBox(dc, d.band);
    ReleaseDC(w, dc);
    d.banded = false;
    const bool toggle = (wp & MK_CONTROL) != 0;
    if (!toggle) g->sel.ClearAll();
    for (int i = 0; i < g->count; ++i) {
        if (!g->keys[i]) continue;
        const int x = MarkerColumn(g, g->keys[i]);
        if (x < d.band.left - kBandMargin || x > d.band.right + kBandMargin) continue;
        if (toggle && g->sel[i])
            g->sel.Clear(i);
        else
            g->sel.Set(i);
    }
}

void AddKeyAt(GradCtl* g, int x) {
    if (g->count >= GRAD_MAX_KEYS) return;
    const float width = BarWidth(g);
    const Color c = g->GetValue(0, width > 0.0f ? float(x - g->barRect.left) / width : 0.0f);
    const int k = g->AddKey(x, c);
    if (k < 0) return;
    SelectOnly(g, k);
    TheGradPicker().key = k;
    SetCursor(LoadCursor(hInstance, MAKEINTRESOURCE(kAddedCursor)));
}

void OnLButtonUp(HWND w, GradCtl* g, WPARAM wp, LPARAM lp) {
    BarDrag& d = TheDrag();
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (d.cancelled) {
        d.cancelled = false;
        ClipCursor(nullptr);
        return;
    }
    if (d.kind == kKeyMove && d.dragging) {
        d.backup.End();
    } else if (d.kind == kBand && d.banded) {
        SelectBand(w, g, wp);
        g->Update(g->lastTime);
        RepaintBar(w, g);
    } else {
        const int k = HitKey(g, p.x);
        if (k >= 0) {
            if (wp != 0)
                g->sel.Set(k, !g->sel[k]);
            else
                SelectOnly(g, k);
        } else if (d.kind == kBand) {
            AddKeyAt(g, p.x);
        }
        g->Update(g->lastTime);
        RepaintBar(w, g);
    }
    RefreshGradDialog(g);
    d.dragging = false;
    d.cancelled = false;
    if (d.kind != kBand) NotifySwatchParent(g, GRAD_CHANGED_MSG, wp, lp);
    ReleaseCapture();
    ClipCursor(nullptr);
}

void OnDoubleClick(HWND w, GradCtl* g, LPARAM lp) {
    const int k = HitKey(g, GET_X_LPARAM(lp));
    if (k >= 0 && !TheGradPicker().picker) OpenGradPicker(g, k, GetParent(w));
}

UINT TrackMenu(HWND w, HMENU menu, POINT p) {
    ClientToScreen(w, &p);
    const UINT command =
        UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, w, nullptr));
    DestroyMenu(menu);
    return command;
}

bool RunBarMenu(HWND w, GradCtl* g, POINT p) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kBarReset, "Reset Gradient");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kBarCopy, "Copy");
    AppendMenu(menu, MF_STRING | (GradCtl::GetClipboard() ? MF_ENABLED : MF_GRAYED), kBarPaste, "Paste");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kBarLoad, "Load");
    AppendMenu(menu, MF_STRING, kBarSave, "Save");
    switch (TrackMenu(w, menu, p)) {
    case kBarReset:
        ResetGradientKeys(g);
        RepaintBar(w, g);
        return true;
    case kBarCopy:
        g->Copy();
        return false;
    case kBarPaste:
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
    const bool endKey = k == 0 || k == g->count - 1;
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kKeyColor, "Key Color...");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kKeyCopy, "Copy");
    AppendMenu(menu, MF_STRING | (KeyClipboard().r < 0.0f ? MF_GRAYED : MF_ENABLED), kKeyPaste, "Paste");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | (endKey ? MF_GRAYED : MF_ENABLED), kKeyDelete, "Delete");
    switch (TrackMenu(w, menu, p)) {
    case kKeyColor:
        OpenGradPicker(g, k, w);
        return false;
    case kKeyCopy:
        KeyClipboard() = g->keys[k]->color;
        return false;
    case kKeyPaste:
        if (KeyClipboard().r < 0.0f) return false;
        g->SetKeyY(g->lastTime, k, KeyClipboard());
        g->Update(g->lastTime);
        RefreshGradDialog(g);
        return true;
    case kKeyDelete:
        if (endKey) return false;
        g->DeleteKey(k);
        g->Update(g->lastTime);
        RepaintBar(w, g);
        RefreshGradDialog(g);
        return true;
    default:
        return false;
    }
}

void OnRButtonUp(HWND w, GradCtl* g, LPARAM lp) {
    BarDrag& d = TheDrag();
    if (d.kind == kKeyMove && d.dragging) {
        d.cancelled = true;
        d.dragging = false;
        ReleaseCapture();
        d.backup.Cancel(g);
        g->Update(g->lastTime);
        RepaintBar(w, g);
        RefreshGradDialog(g);
        return;
    }
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    const int k = HitKey(g, p.x);
    const bool changed = k >= 0 ? RunKeyMenu(w, g, k, p) : RunBarMenu(w, g, p);
    if (changed) NotifySwatchParent(g, GRAD_CHANGED_MSG, 0, 0);
}

LRESULT CALLBACK GradientBarProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    GradCtl* g = GradientOf(w);
    if (!g) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_PAINT:
        OnPaint(w, g);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, g, wp, lp);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(w, g, wp, lp);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, g, wp, lp);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(w, g, lp);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, g, lp);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}
} // namespace

void RegisterGradientBarClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(hInstance, kBarClass, &wc)) return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = GradientBarProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kBarClass;
    RegisterClassA(&wc);
}

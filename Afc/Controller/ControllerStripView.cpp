// The controller's strip: its icons, its window procedure and the mode menu.
#include "Controller/ControllerStripView.h"
#include <array>
#include <cstdlib>
#include "Common/Bevel.h"
#include "Common/ImageStrip.h"
#include "Common/PopupMenu.h"
#include "Common/WindowBinding.h"
#include "Controller/AFCControl.h"
#include "Controller/ControllerDialogsView.h"
#include "host/CustomControls.h"
#include "platform/Windows.h"

namespace {
constexpr int kIconSize = 12;
constexpr int kIconFrames = 3;

// Per mode (1..5): the enabled strip, the disabled strip and their mask.
struct ModeBitmaps {
    int enabled, disabled, mask;
};
constexpr ModeBitmaps kModeBitmaps[5] = {
    {135, 136, 137}, {121, 123, 122}, {126, 125, 124}, {134, 133, 132}, {140, 138, 139}};

// Mode menu ids: 1..5 are the modes themselves.
enum MenuCommand { kMenuCopy = 7, kMenuPaste = 8, kMenuCancel = 9 };
constexpr const char* kModeTexts[5] = {"Particle Age", "Particle Velocity", "Emitter Distance",
                                       "Object Distance", "Expression"};

void ChooseFrame(ControllerStripView& s, const AFCControl& c) {
    s.currentFrame = s.frames.Current(c.enabled != 0, c.pressed != 0);
}

void PaintStrip(HWND w, const ControllerStripView& s, const AFCControl& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    if (IsRectEmpty(&ps.rcPaint)) {
        EndPaint(w, &ps);
        return;
    }
    SetBkColor(dc, GetCustSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    DrawBevel(dc, client, c.pressed ? BevelStyle::Sunken : BevelStyle::Raised);
    // A mode outside 1..5 (a damaged file) shows no icon.
    if (c.mode >= AFCMODE_AGE && c.mode <= AFCMODE_EXPRESSION) {
        HIMAGELIST list = s.modeImages[c.mode - 1][c.enabled ? 0 : 1];
        const int x = (std::abs(client.right - client.left) + 1) / 2 - 7;
        const int y = (std::abs(client.bottom - client.top) + 1) / 2 - 6;
        if (list) ImageList_Draw(list, s.currentFrame, dc, x, y, ILD_NORMAL);
    }
    EndPaint(w, &ps);
}

void OnLButtonDown(HWND w, ControllerStripView& s, AFCControl& c) {
    if (!c.enabled) return;
    s.currentFrame = s.frames.pressed;
    c.pressed = 1;
    InvalidateRect(w, nullptr, TRUE);
}

void OnLButtonUp(HWND w, AFCControl& c) {
    if (!c.enabled) return;
    c.pressed = 0;
    InvalidateRect(w, nullptr, TRUE);
    c.DialogsView().OpenForMode();
}

UINT ShowModeMenu(HWND w, const AFCControl& c, POINT p) {
    std::array<MenuEntry, 9> entries;
    for (int m = AFCMODE_AGE; m <= AFCMODE_EXPRESSION; ++m)
        entries[std::size_t(m - 1)] = MenuEntry{UINT(m), kModeTexts[m - 1], CheckedIf(c.mode == m)};
    entries[5] = kMenuSeparator;
    entries[6] = MenuEntry{kMenuCopy, "Copy"};
    entries[7] = MenuEntry{kMenuPaste, "Paste", GreyedUnless(AFCControl::GetClipboard() != nullptr)};
    entries[8] = MenuEntry{kMenuCancel, "Cancel"};
    return ShowPopupMenu(w, p, entries);
}

void OnRButtonUp(HWND w, AFCControl& c, WPARAM wp, LPARAM lp) {
    const UINT command = ShowModeMenu(w, c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    if (command >= AFCMODE_AGE && command <= AFCMODE_EXPRESSION) {
        c.mode = int(command);
        c.Redraw();
    } else if (command == kMenuCopy) {
        c.Copy();
    } else if (command == kMenuPaste) {
        c.Paste();
    }
    // Every use of the menu, a dismissed one included.
    SendMessage(GetParent(w), AFCCONTROL_CHANGED_MSG, wp, lp);
}

void OnEnable(HWND w, ControllerStripView& s, const AFCControl& c) {
    // The window itself stays enabled: a disabled window hears no mouse, and
    // the mode menu must still open on a disabled strip. The disabled look
    // and the ignored left button come from `enabled`.
    ChooseFrame(s, c);
    InvalidateRect(w, nullptr, TRUE);
}

LRESULT CALLBACK StripProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    AFCControl* c = BoundObject<AFCControl>(w);
    ControllerStripView* s = c ? c->Strip() : nullptr;
    if (!s) return DefWindowProc(w, message, wp, lp);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(w, *s, *c);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(w, *c);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(w, *c, wp, lp);
        return 0;
    case WM_ENABLE:
        OnEnable(w, *s, *c);
        return 0;
    case WM_PAINT:
        ChooseFrame(*s, *c);
        PaintStrip(w, *s, *c);
        return 0;
    default:
        return DefWindowProc(w, message, wp, lp);
    }
}
} // namespace

ControllerStripView::ControllerStripView(AFCControl& model) : model_(model) {}

ControllerStripView::~ControllerStripView() {
    Unbind();
    ReleaseImages();
}

void ControllerStripView::Bind(HWND strip) {
    // Binding again moves the strip: the old window no longer names us.
    if (window && window != strip) Unbind();
    window = strip;
    if (window && IsWindow(window)) {
        BindWindow(window, &model_);
        SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(StripProc));
    }
    LoadImages();
    Redraw();
}

void ControllerStripView::Unbind() {
    // A window must never name a controller that is gone; it may have been
    // bound to a successor already.
    UnbindWindow(window, &model_);
    window = nullptr;
}

void ControllerStripView::LoadImages() {
    // A second binding replaces the first one's icons rather than leaking them.
    ReleaseImages();
    for (int m = 0; m < 5; ++m) {
        modeImages[m][0] =
            LoadImageStrip(kIconSize, kIconSize, kIconFrames, kModeBitmaps[m].enabled, kModeBitmaps[m].mask);
        modeImages[m][1] =
            LoadImageStrip(kIconSize, kIconSize, kIconFrames, kModeBitmaps[m].disabled, kModeBitmaps[m].mask);
    }
}

void ControllerStripView::ReleaseImages() {
    for (auto& pair : modeImages)
        for (HIMAGELIST& list : pair) DestroyImageStrip(list);
}

void ControllerStripView::Redraw() const {
    if (window) InvalidateRect(window, nullptr, TRUE);
}

void ControllerStripView::EnabledChanged(int on) const {
    if (window) SendMessage(window, WM_ENABLE, WPARAM(on), 0);
}

void ControllerStripView::ResetFrames() {
    frames = SwatchImages{};
    currentFrame = 0;
}

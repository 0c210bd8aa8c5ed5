// The modeless colour picker.
#include "CustomControlsInternal.h"
#include "host/ColorPicker.h"
#include "host/Core.h"
#include "host/CustomControls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace nimbrel::host::detail;

namespace {

constexpr const char* kClass = "HostColorPicker";
// The client size; AdjustWindowRectEx in CreateColorPicker turns it into the frame size.
constexpr int kClientWidth = 362;
constexpr int kClientHeight = 128;
// Hue across (two hue steps per pixel), saturation down from full at the
// top (four steps per pixel), shown at full value.
constexpr RECT kHueSatField{10, 10, 138, 74};
// 128 pixels across at 2 steps per pixel give hue 0..254. 64 rows at 4 steps per pixel take
// saturation from 255 at the top row to 255 - 63 * 4 = 3 at the bottom.
constexpr int kHuePerPixel = 2, kSatPerPixel = 4;
// The current colour beside the colour the picker started from.
constexpr RECT kColorField{10, 84, 138, 118};

// The six channel rows: hue, saturation, value, red, green, blue.
enum Channel { Hue, Sat, Val, Red, Green, Blue, ChannelCount };
constexpr const char* kLabels[ChannelCount] = {"Hue:", "Sat:", "Value:", "Red:", "Green:", "Blue:"};
// Edit ids are odd and spinner ids even, one pair per channel: Red (3) has edit 107 and spinner
// 108.
constexpr int EditId(int c) {
    return 101 + 2 * c;
}
constexpr int SpinnerId(int c) {
    return 102 + 2 * c;
}

class Picker final : public ColorPicker {
public:
    // The starting colour also becomes the cancel target; CreateColorPicker has already masked it
    // to 24 bits.
    Picker(HSVCallback* callback, DWORD color) : callback_(callback), color_(color), original_(color) {
        RGBtoHSV(color, &hsv_[0], &hsv_[1], &hsv_[2]);
    }
    ~Picker() {
        for (ISpinnerControl* s : spinners_) ReleaseISpinner(s);
    }

    // Also moves the cancel target, so Cancel afterwards returns to this colour.
    void SetColor(DWORD color) override {
        original_ = color;
        ModifyColor(color);
    }
    void ModifyColor(DWORD color) override {
        // Keeps red, green and blue (low, middle and high byte). The hue is recomputed from RGB,
        // so a grey shows hue 0 here.
        color_ = color & 0x00FFFFFF;
        RGBtoHSV(color_, &hsv_[0], &hsv_[1], &hsv_[2]);
        ShowChannels();
    }
    DWORD GetColor() override { return color_; }
    HWND GetHWnd() override { return window_; }
    // Destroying the window runs WM_DESTROY, which reports BeingDestroyed, and then WM_NCDESTROY,
    // which deletes this picker; do not use it after this call.
    void Destroy() override { DestroyWindow(window_); }

    void Attach(HWND w) { window_ = w; }
    void CreateControls();
    void OnSpinnerChange(int id, bool dragging);
    void OnSpinnerButtonUp(bool cancelled);
    // The mouse in the hue-saturation field: press, move while pressed, release.
    void OnFieldMouse(UINT message, POINT p);
    void OnCaptureLost();
    void OnCommand(int id);
    void Paint(HDC dc);
    void TellDestroyed();

private:
    int ChannelValue(int c) const;
    void ShowChannels();
    void Close(bool accept);

    HWND window_ = nullptr;
    HSVCallback* callback_;
    DWORD color_;
    DWORD original_;
    // Hue, saturation and value, each 0..255. It is kept alongside color_ so that a grey can keep
    // the hue that was shown.
    int hsv_[3] = {};
    // The last change came from a drag, so the drag's end is a change of its own.
    bool liveChange_ = false;
    // Set only by a press inside the hue-saturation field; moves and releases are ignored while it
    // is false.
    bool fieldPressed_ = false;
    // Null until CreateControls runs; a slot stays null if GetISpinner fails for its control.
    std::array<ISpinnerControl*, ChannelCount> spinners_{};
};

Picker* PickerOf(HWND w) {
    return StateOf<Picker>(w, kClass);
}

// Example: 0x00336699 with shift 8 gives 0x66.
int Channel8(DWORD color, int shift) {
    return int((color >> shift) & 0xFF);
}

// RGB rows read bytes of color_, while HSV rows read hsv_.
int Picker::ChannelValue(int c) const {
    switch (c) {
    case Red:
        return Channel8(color_, 0);
    case Green:
        return Channel8(color_, 8);
    case Blue:
        return Channel8(color_, 16);
    default:
        return hsv_[c];
    }
}

// Pushes every channel to its spinner, skipping missing ones, then invalidates both painted
// fields. Before a window is attached, nothing is invalidated.
void Picker::ShowChannels() {
    for (int c = 0; c < ChannelCount; ++c)
        if (spinners_[std::size_t(c)]) spinners_[std::size_t(c)]->SetValue(ChannelValue(c), FALSE);
    for (RECT field : {kColorField, kHueSatField})
        if (window_) InvalidateRect(window_, &field, FALSE);
}

void Picker::CreateControls() {
    HINSTANCE instance = CustomControlsInstance();
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
        if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    for (int c = 0; c < ChannelCount; ++c) {
        // HSV rows go in the left column and RGB rows in the right; c % 3 places rows at y 10, 36
        // and 62. Green (4): x 254, y 36, edit at 296, spinner at 340.
        const int x = c < Red ? 150 : 254;
        const int y = 10 + 26 * (c % 3);
        make("Static", kLabels[c], 0, x, y + 3, c < Red ? 38 : 40, 16, -1);
        const int editX = c < Red ? 190 : 296;
        HWND edit = make("CustEdit", "", WS_TABSTOP, editX, y, 44, 20, EditId(c));
        HWND spin = make("SpinnerControl", "", 0, editX + 44, y, 12, 20, SpinnerId(c));
        ISpinnerControl* s = GetISpinner(spin);
        // Without a spinner the edit stays unlinked and the slot stays null, so ShowChannels and
        // OnSpinnerChange skip that channel.
        if (!s) continue;
        s->LinkToEdit(edit, EDITTYPE_INT);
        // Every channel, hue included, runs 0 to 255.
        s->SetLimits(0, 255, FALSE);
        s->SetScale(1.0f);
        spinners_[std::size_t(c)] = s;
    }
    make("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 202, 94, 70, 24, IDOK);
    make("Button", "Cancel", WS_TABSTOP, 282, 94, 70, 24, IDCANCEL);
    // The values are shown only after all spinners exist.
    ShowChannels();
}

void Picker::OnSpinnerChange(int id, bool dragging) {
    // Inverts SpinnerId: 108 gives (108 - 102) / 2 = 3, Red. An odd edit id such as 107 gives 2,
    // but SpinnerId(2) = 106, so it is rejected.
    const int c = (id - 102) / 2;
    if (c < 0 || c >= ChannelCount || SpinnerId(c) != id || !spinners_[std::size_t(c)]) return;
    const int v = std::clamp(spinners_[std::size_t(c)]->GetIVal(), 0, 255);
    if (c < Red) {
        // An HSV row replaces one component, and RGB is rebuilt from all three.
        hsv_[c] = v;
        color_ = HSVtoRGB(hsv_[0], hsv_[1], hsv_[2]);
    } else {
        const int shift = 8 * (c - Red);
        // Replaces one byte. Green 0x80 into 0x00336699 clears 0xFF00 to give 0x00330099, then ORs
        // 0x8000 to give 0x00338099.
        color_ = (color_ & ~(DWORD(0xFF) << shift)) | (DWORD(v) << shift);
        const int hue = hsv_[0];
        RGBtoHSV(color_, &hsv_[0], &hsv_[1], &hsv_[2]);
        if (hsv_[1] == 0) hsv_[0] = hue; // a grey has no hue of its own: keep the one shown
    }
    ShowChannels();
    // Remembers a drag so that its button-up can report a final change.
    liveChange_ = dragging;
    // Last: the client may destroy the picker from its callback.
    if (callback_) callback_->ColorChanged(color_, dragging ? FALSE : TRUE);
}

void Picker::OnSpinnerButtonUp(bool cancelled) {
    // A cancelled drag already reported the colour it put back.
    const bool report = liveChange_ && !cancelled;
    liveChange_ = false;
    if (report && callback_) callback_->ColorChanged(color_, TRUE);
}

void Picker::OnFieldMouse(UINT message, POINT p) {
    if (message == WM_LBUTTONDOWN) {
        // A press outside the field is ignored entirely and does not take capture.
        if (!PtInRect(&kHueSatField, p)) return;
        fieldPressed_ = true;
        SetCapture(window_);
    }
    if (!fieldPressed_) return;
    const bool released = message == WM_LBUTTONUP;
    // A release ends the press and gives back capture before the final colour is set, so the
    // WM_CAPTURECHANGED it causes finds fieldPressed_ already false.
    if (released) {
        fieldPressed_ = false;
        if (GetCapture() == window_) ReleaseCapture();
    }
    // Points outside the field clamp to its last pixel: (200, 5) gives x 137, y 10, which is hue
    // 127 * 2 = 254 and saturation 255.
    const int x = std::clamp(int(p.x), int(kHueSatField.left), int(kHueSatField.right) - 1);
    const int y = std::clamp(int(p.y), int(kHueSatField.top), int(kHueSatField.bottom) - 1);
    hsv_[0] = (x - kHueSatField.left) * kHuePerPixel;
    hsv_[1] = std::max(0, 255 - (y - kHueSatField.top) * kSatPerPixel);
    // The value comes from hsv_[2]; the field changes only hue and saturation.
    color_ = HSVtoRGB(hsv_[0], hsv_[1], hsv_[2]);
    ShowChannels();
    liveChange_ = !released;
    if (callback_) callback_->ColorChanged(color_, released ? TRUE : FALSE);
}

void Picker::OnCaptureLost() {
    // Capture taken by another window mid-press ends the press with a final report if a live
    // change is pending.
    if (!fieldPressed_) return;
    // Taken away mid-press: the colour reached so far is where it ends.
    fieldPressed_ = false;
    const bool report = liveChange_;
    liveChange_ = false;
    if (report && callback_) callback_->ColorChanged(color_, TRUE);
}

void Picker::Close(bool accept) {
    // Copied first because the callback may destroy the window, and WM_NCDESTROY then deletes this
    // picker.
    HWND w = window_;
    HSVCallback* callback = callback_;
    if (!accept && color_ != original_) {
        // Cancel takes back what the live changes did.
        color_ = original_;
        RGBtoHSV(color_, &hsv_[0], &hsv_[1], &hsv_[2]);
        ShowChannels();
        if (callback) callback->ColorChanged(original_, TRUE);
        // If the callback destroyed the window, the picker is gone: no ButtonUp and no further
        // destruction.
        if (!IsWindow(w)) return;
    }
    // ButtonUp answers TRUE for OK and FALSE for Cancel or the close box.
    if (callback) callback->ButtonUp(accept ? TRUE : FALSE);
    if (IsWindow(w)) DestroyWindow(w);
}

void Picker::OnCommand(int id) {
    if (id == IDOK)
        Close(true);
    else if (id == IDCANCEL)
        Close(false);
}

void PaintHueSatField(HDC dc, int hue, int sat) {
    const int width = kHueSatField.right - kHueSatField.left;
    const int height = kHueSatField.bottom - kHueSatField.top;
    // Rebuilt on every paint: 128 * 64 = 8192 pixels, each at full value, packed 0x00RRGGBB as
    // 32-bit BI_RGB expects, with blue in the low byte, the reverse of COLORREF.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const DWORD c = HSVtoRGB(x * kHuePerPixel, std::max(0, 255 - y * kSatPerPixel), 255);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, kHueSatField.left, kHueSatField.top, DWORD(width), DWORD(height), 0, 0, 0,
                      UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    // A small open square around the current hue and saturation.
    const int mx = kHueSatField.left + std::min(width - 1, hue / kHuePerPixel);
    const int my = kHueSatField.top + std::min(height - 1, (255 - sat) / kSatPerPixel);
    RECT marker{mx - 3, my - 3, mx + 4, my + 4};
    FrameRect(dc, &marker, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The sunken edge is drawn one pixel outside the field.
    WhiteRect3D(
        dc,
        RECT{kHueSatField.left - 1, kHueSatField.top - 1, kHueSatField.right + 1, kHueSatField.bottom + 1},
        TRUE);
}

void Picker::Paint(HDC dc) {
    RECT client;
    GetClientRect(window_, &client);
    // The only background fill, since WM_ERASEBKGND is answered without erasing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    PaintHueSatField(dc, hsv_[0], hsv_[1]);
    // The middle is 74: the current colour on the left, the starting colour on the right.
    const int middle = (kColorField.left + kColorField.right) / 2;
    RECT now{kColorField.left, kColorField.top, middle, kColorField.bottom};
    RECT before{middle, kColorField.top, kColorField.right, kColorField.bottom};
    for (auto [rect, color] : {std::pair{now, color_}, std::pair{before, original_}}) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    WhiteRect3D(
        dc, RECT{kColorField.left - 1, kColorField.top - 1, kColorField.right + 1, kColorField.bottom + 1},
        TRUE);
}

void Picker::TellDestroyed() {
    RECT r{};
    GetWindowRect(window_, &r);
    HSVCallback* callback = callback_;
    // Cleared before the call, so no later message reaches the client once it has been told of the
    // destruction.
    callback_ = nullptr;
    if (callback) callback->BeingDestroyed(IPoint2{int(r.left), int(r.top)});
}

LRESULT OnPaint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return 0;
    if (Picker* p = PickerOf(w)) p->Paint(dc);
    EndPaint(w, &ps);
    return 0;
}

LRESULT CALLBACK PickerProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        // WM_NCCREATE is the first message to carry lpCreateParams, which is the picker passed to
        // CreateWindowExA; attaching it here lets WM_CREATE find it.
        auto* p = static_cast<Picker*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        p->Attach(w);
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(p));
        return DefWindowProcA(w, message, wParam, lParam);
    }
    case WM_CREATE:
        if (Picker* p = PickerOf(w)) p->CreateControls();
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted in full by WM_PAINT
    case WM_PAINT:
        return OnPaint(w);
    case CC_SPINNER_CHANGE:
        // The low word is the spinner id and the high word is non-zero while dragging.
        if (Picker* p = PickerOf(w)) p->OnSpinnerChange(LOWORD(wParam), HIWORD(wParam) != 0);
        return 0;
    case CC_SPINNER_BUTTONUP:
        if (Picker* p = PickerOf(w)) p->OnSpinnerButtonUp(HIWORD(wParam) != 0);
        return 0;
    case WM_COMMAND:
        if (Picker* p = PickerOf(w); p && HIWORD(wParam) == BN_CLICKED) p->OnCommand(LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (Picker* p = PickerOf(w))
            p->OnFieldMouse(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains capture; a change to the picker's own window is ignored.
        if (Picker* p = PickerOf(w); p && reinterpret_cast<HWND>(lParam) != w) p->OnCaptureLost();
        return 0;
    case WM_CLOSE:
        // The close box acts as Cancel, restoring the starting colour.
        if (Picker* p = PickerOf(w)) p->OnCommand(IDCANCEL);
        return 0;
    case WM_DESTROY:
        if (Picker* p = PickerOf(w)) p->TellDestroyed();
        return 0;
    case WM_NCDESTROY:
        // The last message: the picker is deleted and the pointer cleared, so later lookups find
        // null.
        delete PickerOf(w);
        SetWindowLongPtrA(w, 0, 0);
        return DefWindowProcA(w, message, wParam, lParam);
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

POINT DefaultPosition(HWND owner, int width, int height) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner && IsWindow(owner)) GetWindowRect(owner, &area);
    // Centres the frame on the owner's window, or on the screen when there is no valid owner.
    return POINT{(area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2};
}

} // namespace

// The picker lives until its window is destroyed. It answers null when the window cannot be
// created, and the last argument is ignored.
ColorPicker* CreateColorPicker(HWND owner, DWORD initialColor, IPoint2* pos, HSVCallback* callback,
                               const char* title, int) {
    RegisterGlobalClass(CustomControlsInstance(), kClass, PickerProcedure, 0, nullptr);
    // The picker's own fields need the custom controls even before a module asked for them.
    InitCustomControls(CustomControlsInstance());
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const POINT at = pos ? POINT{pos->x, pos->y} : DefaultPosition(owner, width, height);
    auto* picker = new Picker(callback, initialColor & 0x00FFFFFF);
    HWND w = CreateWindowExA(0, kClass, title ? title : "", style, at.x, at.y, width, height, owner, nullptr,
                             CustomControlsInstance(), picker);
    if (!w) {
        delete picker; // never attached to a window
        return nullptr;
    }
    ShowWindow(w, SW_SHOW);
    return picker;
}

void RGBtoHSV(DWORD rgb, int* h, int* s, int* v) {
    // Hue comes out in 256ths of the circle. Pure red (0x0000FF) gives 0, 255, 255; pure green
    // gives 2 / 6 * 256 = 85.3, rounded to 85; a grey has delta 0, so hue and saturation are 0.
    const double r = Channel8(rgb, 0), g = Channel8(rgb, 8), b = Channel8(rgb, 16);
    const double high = std::max({r, g, b}), low = std::min({r, g, b}), delta = high - low;
    double hue = 0.0; // sixths of the circle
    if (delta > 0.0) {
        if (high == r)
            hue = std::fmod((g - b) / delta + 6.0, 6.0);
        else if (high == g)
            hue = (b - r) / delta + 2.0;
        else
            hue = (r - g) / delta + 4.0;
    }
    // % 256 turns a hue that rounds up to 256 back into 0.
    if (h) *h = int(std::lround(hue / 6.0 * 256.0)) % 256;
    if (s) *s = high > 0.0 ? int(std::lround(delta / high * 255.0)) : 0;
    if (v) *v = int(high);
}

DWORD HSVtoRGB(int h, int s, int v) {
    // The clamp keeps the sector between 0 and 5: hue 255 gives 5.98, sector 5. Example:
    // HSVtoRGB(85, 255, 255) has sector 1, f 0.992 and q = 255 * 0.0078 = 2, so it returns red 2,
    // green 255, blue 0.
    const double hue = double(std::clamp(h, 0, 255)) / 256.0 * 6.0;
    const double sat = double(std::clamp(s, 0, 255)) / 255.0;
    const double val = double(std::clamp(v, 0, 255));
    const int sector = int(hue);
    const double f = hue - sector;
    const double p = val * (1.0 - sat), q = val * (1.0 - sat * f), t = val * (1.0 - sat * (1.0 - f));
    double r = val, g = t, b = p;
    switch (sector) {
    case 1:
        r = q, g = val, b = p;
        break;
    case 2:
        r = p, g = val, b = t;
        break;
    case 3:
        r = p, g = q, b = val;
        break;
    case 4:
        r = t, g = p, b = val;
        break;
    case 5:
        r = val, g = p, b = q;
        break;
    default:
        // Sector 0 uses the initial r = val, g = t, b = p.
        break;
    }
    return RGB(BYTE(std::lround(r)), BYTE(std::lround(g)), BYTE(std::lround(b)));
}

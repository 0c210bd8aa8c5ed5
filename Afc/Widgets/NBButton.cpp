// NBButton: the button procedure, its painting and the tooltip relay.
#include "Widgets/NBButton.h"
#include "Common/SwatchPress.h"
#include "Common/TooltipRelay.h"
#include "Common/WindowBinding.h"
#include "Widgets/NBButtonInternal.h"

#include "host/Core.h"
#include "platform/CommonControls.h"
#include "platform/Messages.h"

#include <cstdint>
#include <vector>

namespace {

// The procedure the first button to get a tooltip had at that moment; the
// relay hands every message on to it. Shared by all buttons: every button
// window runs the same button procedure.
WNDPROC savedProcedure = nullptr;

// Marks the whole client area invalid without erasing it. The repaint comes later as WM_PAINT,
// where Paint fills the background itself.
void Redraw(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
}

// Sends synchronously, so the parent has handled the click before the mouse handler returns. The
// control id lets one parent tell its buttons apart.
void NotifyParent(HWND window, UINT message) {
    SendMessageA(GetParent(window), message, WPARAM(GetDlgCtrlID(window)), 1);
}

// ---- Mouse ------------------------------------------------------------------
// State table (enabled button):
//   move        arm hover and leave tracking once (hover time 1 ms)
//   hover       hover = 1
//   leave       pressed = tracking = hover = 0
//   left down   pressed = 1
//   left up     pressed = 0, a check button toggles check, 1374 to the parent
//   right up    1375 to the parent

void OnMouseMove(NBButton& b) {
    // Tracking is armed once per visit. The flag stays set after the hover report and is cleared
    // only on leave, so hover is reported at most once per visit.
    if (b.tracking) return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, b.hwnd, 1};
    // A failed call leaves tracking at 0, so the next move tries again.
    b.tracking = TrackMouseEvent(&track);
}

void OnMouseHover(NBButton& b) {
    b.hover = 1;
    Redraw(b.hwnd);
}

void OnMouseLeave(NBButton& b) {
    // Leaving while held cancels the press, so the button no longer draws sunk.
    b.pressed = 0;
    b.tracking = 0;
    b.hover = 0;
    Redraw(b.hwnd);
}

void OnLButtonDown(NBButton& b) {
    if (!IsWindowEnabled(b.hwnd)) return;
    b.pressed = 1;
    Redraw(b.hwnd);
}

void OnLButtonUp(NBButton& b) {
    if (!IsWindowEnabled(b.hwnd)) return;
    b.pressed = 0;
    // The check flips before the redraw and the notice, so a parent calling IsChecked while
    // handling the message sees the new state.
    if (b.type == 1) b.check = !b.check;
    Redraw(b.hwnd);
    NotifyParent(b.hwnd, NBButton::kLeftClickMessage);
}

void OnRButtonUp(NBButton& b) {
    if (!IsWindowEnabled(b.hwnd)) return;
    NotifyParent(b.hwnd, NBButton::kRightClickMessage);
}

void OnEnable(NBButton& b) {
    Redraw(b.hwnd);
}

void OnRelay(NBButton& b, LPARAM record) {
    RelayedTooltip(b.tooltip).Relay(record);
}

// ---- Painting ---------------------------------------------------------------

struct Look {
    bool down;   // pressed or switched on
    bool lit;    // a check button switched on, else hovered
    bool lifted; // hovered and idle
};

// A push button held under the mouse is down and lit, so Paint sinks it. A check button switched
// on is down and lit even with the mouse away. Neither of these is lifted.
Look LookOf(const NBButton& b) {
    Look look;
    look.down = b.pressed || b.check;
    look.lit = (b.type == 1 && b.check) ? true : b.hover != 0;
    look.lifted = b.hover && !b.pressed && !b.check;
    return look;
}

COLORREF BackgroundOf(const NBButton& b, const Look& look) {
    if (b.wash && look.down) {
        if (b.wash == 1) return ColorMan()->GetColor(4);
        if (b.wash == 2) return RGB(255, 192, 192);
    }
    return GetCustSysColor(COLOR_BTNFACE);
}

void DrawSunkenFrame(HDC dc, const RECT& r) {
    // Draws the shadow on the top and left and the highlight on the bottom and right. The old pen
    // is selected back before both pens are deleted, since a selected pen is not to be deleted.
    HPEN shadow = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetCustSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, light);
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
}

// A width x height picture as 24-bit rows, top-down, each padded to 4 bytes.
struct Pixels {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;

    // Rows are padded to a multiple of 4 bytes, as device-independent bitmaps require: width 5
    // needs 15 bytes, rounded up to 16.
    Pixels(int w, int h) : width(w), height(h), stride((3 * w + 3) & ~3) {
        bytes.assign(std::size_t(stride) * std::size_t(h), 0);
    }
    std::uint8_t* At(int x, int y) {
        return bytes.data() + std::size_t(y) * std::size_t(stride) + 3 * std::size_t(x);
    }
    BITMAPINFO Info() const {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, so At(x, 0) is the top row.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        return info;
    }
};

// A bitmap's pixels; zero where it cannot be read (a missing hover map).
Pixels ReadPixels(HDC dc, HBITMAP bitmap, int width, int height) {
    Pixels p(width, height);
    if (bitmap) {
        BITMAPINFO info = p.Info();
        // GetDIBits converts the bitmap into the 24-bit layout that Info describes, whatever its
        // own format.
        GetDIBits(dc, bitmap, 0, UINT(height), p.bytes.data(), &info, DIB_RGB_COLORS);
    }
    return p;
}

// Background, tint and blend per pixel, in the channel order of the rows
// (blue, green, red).
Pixels Compose(const NBButton& b, const Look& look, COLORREF bg, Pixels& picture, Pixels& blend,
               Pixels& hoverMap) {
    const int bgChannels[3] = {GetBValue(bg), GetGValue(bg), GetRValue(bg)};
    const bool disabled = !IsWindowEnabled(b.hwnd);
    // Only a lit button that is not down and that has a hover map is tinted. A hover value of 255
    // leaves the background as it is.
    const bool tinting = !look.down && look.lit && b.highlight;
    Pixels out(b.width, b.height);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            int tint[3] = {bgChannels[0], bgChannels[1], bgChannels[2]};
            const int h = hoverMap.At(x, y)[0];
            if (tinting && h != 255) {
                // The low byte of h(255 - h) rounds the product, as the
                // buttons always drew it.
                const int k = (h * (255 - h)) & 0xFF;
                for (int& v : tint) v = (v * h + k) / 256;
            }
            // The blend map's first byte weighs the background against the picture. At 255 only
            // the tinted background shows and at 0 only the picture. With a = 128, a tint of 200
            // over a picture of 0 gives 200 * 128 / 256 = 100.
            int a = blend.At(x, y)[0];
            const std::uint8_t* pic = picture.At(x, y);
            std::uint8_t* o = out.At(x, y);
            if (a == 255) {
                for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(tint[c]);
                continue;
            }
            // A disabled button lets more background through.
            if (disabled) a = (a + 100) % 256;
            for (int c = 0; c < 3; ++c)
                o[c] = a == 0 ? pic[c] : std::uint8_t((tint[c] * a + pic[c] * (255 - a)) / 256);
        }
    }
    return out;
}

void BlitPixels(HDC dc, Pixels& out, int x, int y) {
    // The pixels go into a bitmap compatible with the target so BitBlt can copy them to (x, y).
    // The memory DC gets its old bitmap back before both are released.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, out.width, out.height);
    BITMAPINFO info = out.Info();
    SetDIBits(dc, bitmap, 0, UINT(out.height), out.bytes.data(), &info, DIB_RGB_COLORS);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, out.width, out.height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// Integer halving truncates, so an odd size loses its half pixel: Half(21) is 10.
int Half(int v) {
    return v / 2;
}

void Paint(NBButton& b, HDC dc, const RECT& r) {
    SetBkColor(dc, GetCustSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    const Look look = LookOf(b);
    const COLORREF bg = BackgroundOf(b, look);
    HBRUSH fill = CreateSolidBrush(bg);
    FillRect(dc, &r, fill);
    DeleteObject(fill);
    if (look.down && look.lit) DrawSunkenFrame(dc, r);

    // A button that is not lifted draws its picture one pixel further right and down.
    const int o = look.lifted ? 0 : 1;
    const int spanX = r.right > r.left ? r.right - r.left : r.left - r.right;
    const int spanY = r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom;
    // Centres the picture, then moves it 2 pixels up and left. A 20-wide client and a 16-wide
    // picture give 10 - 8 - 2 = 0, or 1 when the button is not lifted.
    const int x = Half(spanX + 1) - Half(b.width) - 2 + o;
    const int y = Half(spanY + 1) - Half(b.height) - 2 + o;
    // With no size there is nothing to compose, but the background and the frame are already
    // drawn.
    if (b.width <= 0 || b.height <= 0) return;

    // Each bitmap is read at the button's own size. A missing hover map comes back all zero, and
    // tinting never reads it because tinting needs b.highlight.
    Pixels picture = ReadPixels(dc, b.image, b.width, b.height);
    Pixels blend = ReadPixels(dc, b.alpha, b.width, b.height);
    Pixels hoverMap = ReadPixels(dc, b.highlight, b.width, b.height);
    Pixels out = Compose(b, look, bg, picture, blend, hoverMap);
    BlitPixels(dc, out, x, y);
}

void OnPaint(NBButton& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(b.hwnd, &ps);
    RECT r;
    GetClientRect(b.hwnd, &r);
    // The whole client rectangle is repainted, whatever rcPaint covers. Nothing is drawn until
    // picture and blend map are set. EndPaint runs in every case and validates the region, so
    // WM_PAINT is not sent again.
    if (dc && !IsRectEmpty(&ps.rcPaint) && b.image && b.alpha) Paint(b, dc, r);
    EndPaint(b.hwnd, &ps);
}

LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window with no bound button gets only default handling, whether before SetPaintUI binds it
    // or after the destructor unbinds it.
    NBButton* b = BoundObject<NBButton>(window);
    if (!b) return DefWindowProcA(window, message, wParam, lParam);
    // Each handled message returns 0 without reaching DefWindowProcA. The procedure that
    // SetPaintUI replaced is never called.
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(*b);
        return 0;
    case WM_MOUSEHOVER:
        OnMouseHover(*b);
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave(*b);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(*b);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(*b);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(*b);
        return 0;
    case WM_ENABLE:
        OnEnable(*b);
        return 0;
    case WM_PAINT:
        OnPaint(*b);
        return 0;
    case NBButton::kRelayMessage:
        OnRelay(*b, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Shows the tooltip the mouse messages of the button, then lets the saved
// procedure handle every message as before.
LRESULT CALLBACK RelayProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // savedProcedure is the one procedure that every button's relay hands messages on to.
    return RelayToTooltip(savedProcedure, window, message, wParam, lParam, NBButton::kRelayMessage);
}

} // namespace

NBButton::NBButton()
    : hwnd(nullptr), type(0), check(0), pressed(0), tracking(0), hover(0), wash(0), tooltip(nullptr),
      tooltipOn(0), frameNormal(0), framePressed(0), frameDisabled(0), frameDisabledPressed(0),
      image(nullptr), alpha(nullptr), highlight(nullptr), width(0), height(0) {}

NBButton::~NBButton() {
    // Destroys the tooltip first, then the three bitmaps the button owns. A null handle is
    // skipped.
    RelayedTooltip(tooltip).Destroy();
    if (image) DeleteObject(image);
    if (alpha) DeleteObject(alpha);
    if (highlight) DeleteObject(highlight);
    // The window outlives the button in its dialog: it must no longer find it.
    UnbindWindow(hwnd, this);
}

void NBButton::SetPaintUI(HWND window, HBITMAP picture, HBITMAP blend, HBITMAP hoverMap, int w, int h) {
    hwnd = window;
    image = picture;
    alpha = blend;
    highlight = hoverMap;
    width = w;
    height = h;
    // Binding comes before the procedure swap, so the first message ButtonProcedure gets already
    // finds the button.
    BindWindow(hwnd, this);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProcedure));
    tooltipOn = 0;
    tooltip = nullptr;
    check = 0;
    pressed = 0;
    tracking = 0;
    hover = 0;
    // Uses frame 0 for the normal state and frame 1 for pressed, disabled and disabled-pressed.
    NBSetImage(0, 1, 1, 1, w, h);
    Redraw(hwnd);
}

void NBButton::NBSetImage(int normal, int pressedFrame, int disabled, int disabledPressed, int, int) {
    frameNormal = normal;
    framePressed = pressedFrame;
    frameDisabled = disabled;
    frameDisabledPressed = disabledPressed;
}

void NBButton::SetType(int t) {
    // There is no redraw here: a new type, like a new wash, shows only at the next paint, unlike
    // SetCheck.
    type = t;
}

void NBButton::SetWash(int w) {
    wash = w;
}

void NBButton::SetCheck(int c) {
    check = c;
    Redraw(hwnd);
}

int NBButton::IsChecked() {
    return check;
}

void NBButton::Enable(int on) {
    // EnableWindow sends WM_ENABLE when the state changes, and OnEnable then repaints.
    EnableWindow(hwnd, on);
}

void NBButton::Disable() {
    EnableWindow(hwnd, FALSE);
}

void NBButton::SetTooltip(int on, char* text) {
    // The wrapper starts from the present tooltip window, and the button keeps whichever window
    // the wrapper ends with.
    RelayedTooltip tip(tooltip);
    tip.Set(hwnd, on != 0, text, &RelayProcedure, savedProcedure,
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)),
            RelayedTooltip::Repeat::Rebind);
    tooltip = tip.Window();
    tooltipOn = on;
}

int ShownFrame(const NBButton& b) {
    const SwatchImages frames{b.frameNormal, b.framePressed, b.frameDisabled, b.frameDisabledPressed};
    // A button with no window counts as disabled.
    return frames.Current(b.hwnd && IsWindowEnabled(b.hwnd), b.pressed != 0);
}

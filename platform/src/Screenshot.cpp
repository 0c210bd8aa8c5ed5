// Headless screenshots: a window and its visible children composed as the
// screen would show them, written to PNG with libpng; and the helpers that
// act as the user on controls.
#include "ControlsInternal.h"
#include "GdiInternal.h"

#include "platform/Embedding.h"
#include "platform/Headless.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace nimbrel::platform;
using namespace nimbrel::platform::detail;

namespace {

// Copies the part of `source` that falls inside `clip` into `image`, placing the source's top-left
// at (x, y) in image coordinates. Column and row ranges are clamped to both the picture and the
// clip, so a picture lying partly outside copies only its visible part; a 100-wide picture at x =
// -30 with clip.left 0 starts at column 30. The clip must already lie within the image, because
// rows are written with no further bounds checks.
void CopyInto(Image& image, const Pixels& source, int x, int y, const RECT& clip) {
    // The clipped span once per picture, then whole rows (the screen is composed on every change).
    const int firstColumn = std::max(0, int(clip.left) - x),
              endColumn = std::min(source.width, int(clip.right) - x);
    const int firstRow = std::max(0, int(clip.top) - y),
              endRow = std::min(source.height, int(clip.bottom) - y);
    // An empty or inverted column span means there is nothing to copy; rows need no such test
    // because the row loop does not run when firstRow >= endRow.
    if (firstColumn >= endColumn) return;
    for (int j = firstRow; j < endRow; ++j) {
        // Each row is one contiguous run of 32-bit pixels; the destination index is row (y + j)
        // times the image width, plus the first visible column.
        std::memcpy(
            &image.pixels[std::size_t(y + j) * std::size_t(image.width) + std::size_t(x + firstColumn)],
            source.Row(j) + firstColumn, std::size_t(endColumn - firstColumn) * sizeof(std::uint32_t));
    }
}

// The non-client frame: edges, caption with the title, client edge.
void DrawFrame(Image& image, const Window& w, int x, int y, const RECT& clip) {
    // The frame is painted into a scratch bitmap the size of the whole window. It is then copied
    // through the same clip as the client pixels, so frame and client share one coordinate system.
    const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    const RECT in = ClientRectInWindow(w);
    // A client area covering the whole window means there is no non-client area, so nothing is
    // drawn and only the window's own pixels show.
    if (in.left == 0 && in.top == 0 && in.right == width && in.bottom == height) return;
    if (width <= 0 || height <= 0) return;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = w.style;
    const bool clientEdge = (w.exStyle & WS_EX_CLIENTEDGE) != 0;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    // A caption, a dialog or thick frame style, or the modal-frame extended style gives a raised
    // 3D edge. A plain WS_BORDER gives a one-pixel frame instead, and any other window keeps the
    // button-face fill.
    if (caption || (style & (WS_DLGFRAME | WS_THICKFRAME)) || (w.exStyle & WS_EX_DLGMODALFRAME)) {
        RECT edge = all;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    } else if (style & WS_BORDER) {
        FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    if (caption) {
        // The caption band starts inside the frame. Its inset is the client rectangle's left
        // offset, less the two pixels the sunken client edge takes; a client left of 5 with a
        // client edge puts the band at 3 on each side.
        const int frame = in.left - (clientEdge ? 2 : 0);
        RECT band{frame, frame, width - frame, frame + GetSystemMetrics(SM_CYCAPTION) - 1};
        FillRect(dc, &band, GetSysColorBrush(COLOR_ACTIVECAPTION));
        // The previous font is kept so it can be selected back once the title is drawn, leaving
        // the scratch DC as it was.
        HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        RECT title{band.left + 4, band.top, band.right - 4, band.bottom};
        // The window's small icon (or its big one made small) leads the title.
        if (HICON icon = w.iconSmall ? w.iconSmall : w.iconBig) {
            // The icon is drawn at the small-icon size and centred vertically in the band; the
            // title then starts two pixels after it.
            const int side = GetSystemMetrics(SM_CXSMICON);
            DrawIconEx(dc, band.left + 2, band.top + (band.bottom - band.top - side) / 2, icon, side, side, 0,
                       nullptr, DI_NORMAL);
            title.left += side + 2;
        }
        // DT_NOPREFIX keeps ampersands in the title as literal characters instead of mnemonic
        // markers.
        DrawTextA(dc, w.text.c_str(), int(w.text.size()), &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, font);
    }
    if (clientEdge) {
        // The sunken edge fills the two pixels just outside the client rectangle, matching the two
        // pixels taken off the caption inset above.
        RECT edge{in.left - 2, in.top - 2, in.right + 2, in.bottom + 2};
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    // The bitmap's pixels are found through the GDI object table. If the lookup fails, the frame
    // is not copied and the cleanup below still runs.
    if (ObjectPtr o = FindObject(bitmap)) CopyInto(image, o->pixels, x, y, clip);
    // The original bitmap is selected back before ours is deleted, so the DC never holds a deleted
    // object.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Paints window `handle` with its top-left at (x, y), limited to `clip`, then recurses into its
// children. The root is drawn even when hidden, so a window can be captured before it is shown;
// descendants are skipped unless WS_VISIBLE. Each level narrows the clip to its own bounds, and
// children are further limited to the parent's client area.
void Compose(Image& image, HWND handle, int x, int y, RECT clip, bool root) {
    WindowPtr w = FindQuiet(handle);
    if (!w || (!root && !(w->style & WS_VISIBLE))) return;
    const RECT self{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
    // Once the clip is empty, this window and its whole subtree lie outside the visible region and
    // are skipped.
    clip = Intersect(clip, self);
    if (IsEmpty(clip)) return;
    DrawFrame(image, *w, x, y, clip);
    const RECT in = ClientRectInWindow(*w);
    // (cx, cy) is the client origin in image coordinates. Client pixels and each child's position
    // are taken from it, because child rects are relative to the parent's client area.
    const int cx = x + in.left, cy = y + in.top;
    if (Pixels* pixels = WindowPixels(handle)) CopyInto(image, *pixels, cx, cy, clip);
    RECT clientClip = Intersect(clip, RECT{cx, cy, cx + (in.right - in.left), cy + (in.bottom - in.top)});
    std::vector<HWND> children = w->children;
    // Children are walked from last to first, so earlier entries of `children` are painted later
    // and end up on top where siblings overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        WindowPtr c = FindQuiet(*it);
        // A handle that no longer resolves is skipped, and the walk goes on.
        if (!c) continue;
        Compose(image, *it, cx + c->rect.left, cy + c->rect.top, clientClip, false);
    }
}

// Whether `owner` owns `window`, directly or through other owned windows.
bool OwnedBy(const Window& window, HWND owner) {
    // Follows the owner chain one link at a time until it reaches `owner` or a window with no
    // owner. An owner handle that no longer resolves ends the chain as if it had none.
    for (HWND o = window.owner; o;) {
        if (o == owner) return true;
        WindowPtr next = FindQuiet(o);
        o = next ? next->owner : nullptr;
    }
    return false;
}

// The class name is compared case-insensitively. A name longer than the 63-character buffer is
// truncated and does not match.
bool IsClass(HWND w, const char* name) {
    char buffer[64] = {};
    GetClassNameA(w, buffer, sizeof buffer);
    return strcasecmp(buffer, name) == 0;
}

} // namespace

namespace nimbrel::platform {

// Renders one window and its visible descendants into an image of the window's own size.
// UpdateWindow runs first so pending paints have filled the window's pixels before they are
// copied. Areas nothing covers keep the button-face colour. An unknown handle yields an empty 0 by
// 0 image.
Image RenderWindow(HWND handle) {
    Image image;
    WindowPtr w = FindQuiet(handle);
    if (!w) return image;
    UpdateWindow(handle);
    image.width = std::max(0, int(w->rect.right - w->rect.left));
    image.height = std::max(0, int(w->rect.bottom - w->rect.top));
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height),
                        ToPixel(GetSysColor(COLOR_BTNFACE)));
    Compose(image, handle, 0, 0, RECT{0, 0, image.width, image.height}, true);
    return image;
}

// Renders `handle` and every visible top-level window its root owns, directly or indirectly, into
// one image sized to the union of their screen rectangles; uncovered space takes the desktop
// colour. A window at (100,100)-(400,300) with an owned dialog at (350,150)-(500,250) gives a 400
// by 200 image, with the window at (0,0) and the dialog at (250,50).
Image RenderWindowWithOwned(HWND handle) {
    Image image;
    WindowPtr w = FindQuiet(handle);
    if (!w) return image;
    // Ownership is tested against the root ancestor, so passing a child control still finds the
    // popups owned by its top-level window.
    const HWND root = GetAncestor(handle, GA_ROOT);
    std::vector<HWND> owned; // top of the z-order first
    for (HWND top : TopLevelWindows()) {
        WindowPtr t = FindQuiet(top);
        if (t && top != root && (t->style & WS_VISIBLE) && OwnedBy(*t, root)) owned.push_back(top);
    }
    RECT bounds;
    GetWindowRect(handle, &bounds);
    for (HWND o : owned) {
        // Each owned window is brought up to date before its rectangle is read, and the target is
        // updated last, so every picture is current when composing starts.
        UpdateWindow(o);
        RECT r;
        GetWindowRect(o, &r);
        bounds = Union(bounds, r);
    }
    UpdateWindow(handle);
    image.width = std::max(0, int(bounds.right - bounds.left));
    image.height = std::max(0, int(bounds.bottom - bounds.top));
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height),
                        ToPixel(GetSysColor(COLOR_BACKGROUND)));
    const RECT all{0, 0, image.width, image.height};
    RECT r;
    GetWindowRect(handle, &r);
    // Screen positions are shifted by the bounds' top-left, so the leftmost and topmost windows
    // land on the image edges.
    Compose(image, handle, r.left - bounds.left, r.top - bounds.top, all, true);
    // Owned windows are composed after the target, so they cover it where they overlap.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) { // bottom first, so the top one shows
        GetWindowRect(*it, &r);
        Compose(image, *it, r.left - bounds.left, r.top - bounds.top, all, true);
    }
    return image;
}

// Composes every visible top-level window onto a screen-sized image filled with the desktop
// colour, after flushing pending paints. Top-level rects are used directly as image positions, so
// windows partly off screen are clipped by `all`.
Image RenderScreen() {
    PaintPendingWindows();
    Image image;
    image.width = std::max(0, GetSystemMetrics(SM_CXSCREEN));
    image.height = std::max(0, GetSystemMetrics(SM_CYSCREEN));
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height),
                        ToPixel(GetSysColor(COLOR_BACKGROUND)));
    const RECT all{0, 0, image.width, image.height};
    std::vector<HWND> windows = TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) { // bottom first, so the top one shows
        WindowPtr w = FindQuiet(*it);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        Compose(image, *it, w->rect.left, w->rect.top, all, true);
    }
    return image;
}

bool SaveScreenshotWithOwned(HWND window, const char* path) {
    // A handle that is no longer a window fails here without rendering or writing anything.
    if (!IsWindow(window)) return false;
    return WritePng(RenderWindowWithOwned(window), path);
}

// Writes 8-bit RGB without alpha. Each pixel is read as 0x00RRGGBB and split into three bytes, so
// 0x00336699 becomes 0x33, 0x66, 0x99 and the top byte is dropped. A null path or an empty image
// fails without touching the file. A row stride of 0 lets libpng derive the stride from the width.
bool WritePng(const Image& image, const char* path) {
    if (!path || image.width <= 0 || image.height <= 0) return false;
    std::vector<png_byte> rows(std::size_t(image.width) * std::size_t(image.height) * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        rows[i * 3] = png_byte(image.pixels[i] >> 16);
        rows[i * 3 + 1] = png_byte(image.pixels[i] >> 8);
        rows[i * 3 + 2] = png_byte(image.pixels[i]);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&png, path, 0, rows.data(), 0, nullptr) != 0;
    // The libpng image structure is released whether or not the write succeeded.
    png_image_free(&png);
    return ok;
}

// Reads a PNG and has libpng convert it to 8-bit RGB: the format is set after the header is read
// and before the buffer is sized with PNG_IMAGE_SIZE. Pixels are packed back as 0x00RRGGBB, the
// inverse of WritePng. On failure it returns false and leaves `*image` untouched.
bool ReadPng(const char* path, Image* image) {
    if (!path || !image) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rows(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rows.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(std::size_t(png.width) * std::size_t(png.height));
    for (std::size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] =
            (std::uint32_t(rows[i * 3]) << 16) | (std::uint32_t(rows[i * 3 + 1]) << 8) | rows[i * 3 + 2];
    return true;
}

bool SaveWindowScreenshot(HWND window, const char* path) {
    if (!IsWindow(window)) return false;
    return WritePng(RenderWindow(window), path);
}

// Clicks as a user would, ignoring disabled or destroyed controls. Controls of class Button get
// BM_CLICK, which runs the button's own click handling; any other window gets a left-button press
// and release at client point (0,0).
void ClickButton(HWND button) {
    if (!IsWindow(button) || !IsWindowEnabled(button)) return;
    if (IsClass(button, "Button")) {
        SendMessageA(button, BM_CLICK, 0, 0);
        return;
    }
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(button, WM_LBUTTONUP, 0, 0);
}

// Focuses the edit control, selects all of its text and replaces it, so the control ends up
// holding exactly `text`. TRUE marks the replacement as undoable.
void TypeText(HWND edit, const std::string& text) {
    if (!IsWindow(edit) || !IsWindowEnabled(edit)) return;
    if (GetFocus() != edit) SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects item `index` as the user would. Out-of-range indexes, disabled controls and destroyed
// windows are ignored. CB_SETCURSEL and LB_SETCURSEL send no notification of their own, so the
// parent is notified explicitly.
void ChooseListItem(HWND control, int index) {
    if (!IsWindow(control) || !IsWindowEnabled(control)) return;
    if (GetFocus() != control) SetFocus(control);
    if (IsClass(control, "ComboBox")) {
        if (index < 0 || index >= int(SendMessageA(control, CB_GETCOUNT, 0, 0))) return;
        // The combo box is opened around the selection so the parent sees it dropped down while
        // handling CBN_SELCHANGE. The handle is checked again before closing because the handler
        // may destroy the control.
        SendMessageA(control, CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageA(control, CB_SETCURSEL, WPARAM(index), 0);
        NotifyParent(control, CBN_SELCHANGE);
        if (IsWindow(control)) SendMessageA(control, CB_SHOWDROPDOWN, FALSE, 0);
        return;
    }
    if (index < 0 || index >= int(SendMessageA(control, LB_GETCOUNT, 0, 0))) return;
    SendMessageA(control, LB_SETCURSEL, WPARAM(index), 0);
    // A list box notifies its parent only when it has LBS_NOTIFY, matching what a user's click
    // produces on a list box without that style.
    if (GetWindowLongA(control, GWL_STYLE) & LBS_NOTIFY) NotifyParent(control, LBN_SELCHANGE);
}

// Closing goes through WM_SYSCOMMAND with SC_CLOSE, the path of the caption's close button, so the
// window's own close handling decides whether it actually closes.
void CloseWindowAsUser(HWND window) {
    if (IsWindow(window)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Resizes as if by dragging the frame. The change is bracketed by WM_ENTERSIZEMOVE and
// WM_EXITSIZEMOVE, and the requested size is clamped to the track sizes the window reports through
// WM_GETMINMAXINFO, which starts from default limits. Position and z-order stay unchanged.
void ResizeWindowAsUser(HWND window, int width, int height) {
    if (!IsWindow(window)) return;
    MINMAXINFO info = DefaultMinMaxInfo();
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The upper bound is raised to at least the minimum so std::clamp never gets hi below lo; with
    // a minimum of 200 and a maximum of 100, a request of 150 becomes 200.
    width =
        std::clamp<int>(width, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    height = std::clamp<int>(height, info.ptMinTrackSize.y,
                             std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    // The window is checked again before each further step because handlers of the earlier
    // messages may destroy it.
    if (IsWindow(window))
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(window)) SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace nimbrel::platform

// The common controls: image lists, the tooltip window class and mouse
// tracking for hover and leave.
#include "ControlsInternal.h"
#include "GdiInternal.h"

#include "platform/CommonControls.h"
#include "platform/Headless.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace nimbrel::platform::detail;

// Each picture stores width × height pixels row by row, with a transparency flag for each pixel at
// the same index. Transparency is only filled in when the list was created with ILC_MASK.
struct IMAGELIST {
    int width = 0;
    int height = 0;
    bool masked = false;
    struct Picture {
        std::vector<std::uint32_t> pixels;
        std::vector<bool> transparent;
    };
    std::vector<Picture> pictures;
};

namespace {

// This is the registry of live image lists. Known() checks a handle against it, so a handle that
// was destroyed or never created is refused before it is dereferenced. The set is allocated once
// and never deleted, so it stays usable during program exit.
std::set<HIMAGELIST>& Lists() {
    static auto* lists = new std::set<HIMAGELIST>;
    return *lists;
}

bool Known(HIMAGELIST list) {
    return list && Lists().count(list) != 0;
}

// Cuts the source bitmap into side-by-side strips, each as wide as the list, and appends one
// picture per strip. It returns the index of the first new picture, or -1. When maskBits is given,
// it is indexed like the source bitmap (row width = bitmap width). Otherwise, a nonzero pixel in
// the mask bitmap marks that pixel transparent.
int AddPictures(HIMAGELIST list, HBITMAP image, const std::vector<bool>* maskBits, const ObjectPtr& mask) {
    ObjectPtr bitmap = FindObject(image);
    if (!Known(list) || !bitmap || bitmap->kind != ObjectKind::Bitmap) return -1;
    ReadSection(*bitmap);
    if (mask) ReadSection(*mask);
    // The number of pictures is the bitmap width divided by the list width, and at least 1. For
    // example, a 48-pixel bitmap in a 16-pixel list gives 3 pictures. A 10-pixel bitmap gives 1
    // picture whose columns 10–15 stay 0.
    const int count = std::max(1, bitmap->pixels.width / std::max(1, list->width));
    const int first = int(list->pictures.size());
    for (int k = 0; k < count; ++k) {
        IMAGELIST::Picture p;
        // Pixels start at 0 and opaque, so any part of a strip that lies outside the source bitmap
        // keeps that value.
        p.pixels.assign(std::size_t(list->width) * std::size_t(list->height), 0);
        p.transparent.assign(p.pixels.size(), false);
        for (int y = 0; y < list->height; ++y) {
            for (int x = 0; x < list->width; ++x) {
                const int sx = k * list->width + x;
                const std::size_t at = std::size_t(y) * std::size_t(list->width) + std::size_t(x);
                if (bitmap->pixels.Contains(sx, y)) p.pixels[at] = bitmap->pixels.Row(y)[sx];
                // Unmasked lists never mark pixels transparent, even when a mask was passed.
                if (!list->masked) continue;
                if (maskBits) {
                    p.transparent[at] =
                        bitmap->pixels.Contains(sx, y) &&
                        (*maskBits)[std::size_t(y) * std::size_t(bitmap->pixels.width) + std::size_t(sx)];
                } else if (mask && mask->pixels.Contains(sx, y)) {
                    p.transparent[at] = mask->pixels.Row(y)[sx] != 0;
                }
            }
        }
        list->pictures.push_back(std::move(p));
    }
    return first;
}

// ---- Tooltips ---------------------------------------------------------------

struct Tool {
    // With TTF_IDISHWND, id holds a window handle and that whole window is the tool. Otherwise the
    // tool is `rect`, in the client coordinates of `window`. When callback is true, text stays
    // empty.
    UINT flags = 0;
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    std::string text;
    bool callback = false;
};

// showing is the index into tools of the tool whose tip is up, or -1 when none is. TTM_ACTIVATE
// sets active, and while it is false mouse moves show nothing.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int showing = -1;
};

// State is keyed by tooltip window. operator[] creates an entry the first time a tooltip is used,
// and WM_NCDESTROY erases it.
std::map<HWND, TipState>& Tips() {
    static auto* tips = new std::map<HWND, TipState>;
    return *tips;
}

// A tool is identified only by its owner window and id. Its rect and text play no part, so
// re-adding with new text replaces the old entry.
bool SameTool(const Tool& t, const TOOLINFOA& info) {
    return t.window == info.hwnd && t.id == info.uId;
}

// A null TOOLINFO finds nothing and returns -1.
int FindTool(const TipState& s, const TOOLINFOA* info) {
    if (!info) return -1;
    for (std::size_t i = 0; i < s.tools.size(); ++i)
        if (SameTool(s.tools[i], *info)) return int(i);
    return -1;
}

// Callback text, a null pointer and a resource identifier all give an empty string, so no resource
// text is loaded here.
std::string TextFrom(const TOOLINFOA& info, bool* callback) {
    *callback = info.lpszText == LPSTR_TEXTCALLBACKA;
    if (*callback || info.lpszText == nullptr || IS_INTRESOURCE(info.lpszText)) return {};
    return info.lpszText;
}

void HideTip(HWND tip) {
    TipState& s = Tips()[tip];
    s.showing = -1;
    if (IsWindowVisible(tip)) ShowWindow(tip, SW_HIDE);
}

// Returns early when this tool's tip is already visible, so repeated mouse moves over the same
// tool do not move the tip. The window is sized to the text extent plus 8 × 4 pixels of padding
// and placed 20 pixels below the cursor. For example, text measuring 60×13 at (100, 50) gives a
// 68×17 tip at (100, 70). The text is measured in DEFAULT_GUI_FONT, the font WM_PAINT draws with.
void ShowTip(HWND tip, int index, POINT screen) {
    TipState& s = Tips()[tip];
    const Tool& tool = s.tools[std::size_t(index)];
    if (s.showing == index && IsWindowVisible(tip)) return;
    s.showing = index;
    SetWindowTextA(tip, tool.text.c_str());
    HDC dc = GetDC(tip);
    SIZE extent{0, 0};
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(dc, tool.text.c_str(), int(tool.text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    SetWindowPos(tip, HWND_TOPMOST, screen.x, screen.y + 20, extent.cx + 8, extent.cy + 4,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool ToolHit(const Tool& tool, const MSG& msg) {
    if (tool.flags & TTF_IDISHWND) return reinterpret_cast<HWND>(tool.id) == msg.hwnd;
    if (tool.window != msg.hwnd) return false;
    // The message coordinates are client coordinates of msg.hwnd, the same space as the tool rect.
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    return PtInRect(&tool.rect, p) != FALSE;
}

void Relay(HWND tip, const MSG* msg) {
    if (!msg) return;
    TipState& s = Tips()[tip];
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        if (!s.active) return;
        int hit = -1;
        // There is no break, so when tools overlap, the last one added wins.
        for (std::size_t i = 0; i < s.tools.size(); ++i)
            if (ToolHit(s.tools[i], *msg)) hit = int(i);
        // Without TTS_ALWAYSTIP, a tip shows only when the cursor's top-level window is the
        // foreground window, or when there is no foreground window.
        const bool always = (GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP) != 0;
        bool allowed = always;
        if (!allowed && hit >= 0) {
            HWND root = GetAncestor(msg->hwnd, GA_ROOT);
            allowed = GetForegroundWindow() == root || GetForegroundWindow() == nullptr;
        }
        if (hit >= 0 && allowed) {
            POINT screen{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
            ClientToScreen(msg->hwnd, &screen);
            ShowTip(tip, hit, screen);
        } else {
            HideTip(tip);
        }
        return;
    }
    // Any button press or release hides the tip until the next qualifying mouse move.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        HideTip(tip);
        return;
    default:
        return;
    }
}

LRESULT TooltipProcedure(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    TipState& s = Tips()[tip];
    const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
    switch (message) {
    // Adding a window/id pair that already exists overwrites that tool in place, so tools are
    // never duplicated.
    case TTM_ADDTOOLA: {
        if (!info) return FALSE;
        Tool t;
        t.flags = info->uFlags;
        t.window = info->hwnd;
        t.id = info->uId;
        t.rect = info->rect;
        t.text = TextFrom(*info, &t.callback);
        const int existing = FindTool(s, info);
        if (existing >= 0) {
            s.tools[std::size_t(existing)] = t;
        } else {
            s.tools.push_back(t);
        }
        return TRUE;
    }
    // After erasing, showing moves down when an earlier tool is removed, so it still names the
    // same tool. For example, showing 3 and deleting 1 gives showing 2.
    case TTM_DELTOOLA: {
        const int index = FindTool(s, info);
        if (index < 0) return 0;
        if (s.showing == index) HideTip(tip);
        s.tools.erase(s.tools.begin() + index);
        if (s.showing > index) --s.showing;
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return LRESULT(s.tools.size());
    // Returns the number of characters copied. The text is cut to room − 1 characters plus a
    // terminator. For example, a 100-character text with wParam 0 copies 79 characters.
    case TTM_GETTEXTA: {
        const int index = FindTool(s, info);
        auto* out = reinterpret_cast<TOOLINFOA*>(lParam);
        if (index < 0 || !out || !out->lpszText) return 0;
        const std::string& text = s.tools[std::size_t(index)].text;
        // The buffer holds at least 80 characters unless the size is given.
        const std::size_t room = wParam ? std::size_t(wParam) : 80;
        const std::size_t n = std::min(text.size(), room - 1);
        std::memcpy(out->lpszText, text.data(), n);
        out->lpszText[n] = '\0';
        return LRESULT(n);
    }
    // Only the text changes, and a visible tip gets the new text without being resized.
    case TTM_UPDATETIPTEXTA: {
        const int index = FindTool(s, info);
        if (index >= 0) {
            Tool& t = s.tools[std::size_t(index)];
            t.text = TextFrom(*info, &t.callback);
            if (s.showing == index) SetWindowTextA(tip, t.text.c_str());
        }
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        const int index = FindTool(s, info);
        if (index >= 0) s.tools[std::size_t(index)].rect = info->rect;
        return 0;
    }
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) HideTip(tip);
        return 0;
    case TTM_POP:
        HideTip(tip);
        return 0;
    // Delay times are accepted and ignored, because tips appear on the relayed mouse move itself.
    case TTM_SETDELAYTIME:
        return 0;
    case TTM_RELAYEVENT:
        Relay(tip, reinterpret_cast<const MSG*>(lParam));
        return 0;
    // HTTRANSPARENT lets mouse input fall through the tip to the window beneath it.
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    // WM_PAINT fills the whole client area, so erasing would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(tip, &ps);
        RECT r;
        GetClientRect(tip, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        // Text longer than 511 characters is cut off when painted.
        char text[512] = {};
        GetWindowTextA(tip, text, sizeof text);
        TextOutA(dc, 4, 2, text, int(std::strlen(text)));
        SelectObject(dc, old);
        EndPaint(tip, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        Tips().erase(tip);
        return DefWindowProcA(tip, message, wParam, lParam);
    default:
        return DefWindowProcA(tip, message, wParam, lParam);
    }
}

// ---- Mouse tracking -----------------------------------------------------------

std::map<HWND, DWORD>& Tracked() {
    // Maps each window to its pending TME_HOVER/TME_LEAVE bits. An entry is removed once no bits
    // remain.
    static auto* tracked = new std::map<HWND, DWORD>;
    return *tracked;
}

// True only when the window is the one directly under the cursor. A child window covering it
// counts as not over.
bool CursorOver(HWND window) {
    POINT p;
    GetCursorPos(&p);
    return WindowFromPoint(p) == window;
}

} // namespace

namespace nimbrel::platform::detail {

// For each tracked window, given a screen position: entries of destroyed windows are dropped. Once
// the position is outside a window that wants a leave, WM_MOUSELEAVE is posted a single time.
void NoteMousePosition(POINT screen) {
    auto& tracked = Tracked();
    for (auto it = tracked.begin(); it != tracked.end();) {
        if (!IsWindow(it->first)) {
            it = tracked.erase(it);
            continue;
        }
        if ((it->second & TME_LEAVE) && WindowFromPoint(screen) != it->first) {
            PostMessageA(it->first, WM_MOUSELEAVE, 0, 0);
            // Clearing both bits means a pending hover also ends with the leave.
            it->second &= ~(TME_LEAVE | TME_HOVER); // tracking ends with the leave
        }
        // An entry with only TME_HOVER left stays. An entry with no bits is erased.
        it = it->second ? std::next(it) : tracked.erase(it);
    }
}

} // namespace nimbrel::platform::detail

// Registers the standard classes first, then the tooltip class. Because of the GetClassInfoA
// check, later calls register nothing.
void InitCommonControls() {
    RegisterStandardClasses();
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, TOOLTIPS_CLASSA, &existing)) return;
    WNDCLASSA c{};
    c.style = CS_GLOBALCLASS | CS_SAVEBITS;
    c.lpfnWndProc = TooltipProcedure;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = TOOLTIPS_CLASSA;
    RegisterClassA(&c);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // Only dwSize is checked, and every control set is initialised whichever classes were asked
    // for.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    InitCommonControls();
    return TRUE;
}

// The last two arguments (initial and grow sizes) are ignored, because pictures grow on demand. Of
// the flags, only ILC_MASK is read. A width or height ≤ 0 returns null.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* list = new IMAGELIST;
    list->width = width;
    list->height = height;
    list->masked = (flags & ILC_MASK) != 0;
    Lists().insert(list);
    return list;
}

// An unknown handle returns FALSE, so destroying twice does not delete twice.
BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!Known(list)) return FALSE;
    Lists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    ObjectPtr maskObject = mask ? FindObject(mask) : nullptr;
    // A null mask is allowed. A mask handle that is not a bitmap fails the whole add.
    if (mask && (!maskObject || maskObject->kind != ObjectKind::Bitmap)) return -1;
    return AddPictures(list, image, nullptr, maskObject);
}

// Marks every source pixel equal to maskColour as transparent. The colour is first converted with
// ToPixel so it compares in the stored pixel format. The bit vector is laid out like the source
// bitmap, which is what AddPictures indexes.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour) {
    ObjectPtr bitmap = FindObject(image);
    if (!Known(list) || !bitmap || bitmap->kind != ObjectKind::Bitmap) return -1;
    ReadSection(*bitmap);
    std::vector<bool> bits(bitmap->pixels.data.size());
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = bitmap->pixels.data[i] == ToPixel(maskColour);
    return AddPictures(list, image, &bits, nullptr);
}

// With ILD_MASK, the mask is drawn: white where transparent, black elsewhere. Otherwise, only
// opaque pixels are plotted, leaving the destination visible under transparent ones. Each pixel
// goes through canvas.ToDevice, so the DC's mapping applies.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC handle, int x, int y, UINT style) {
    DcPtr dc = FindDc(handle);
    if (!Known(list) || !dc || index < 0 || index >= int(list->pictures.size())) return FALSE;
    const IMAGELIST::Picture& p = list->pictures[std::size_t(index)];
    Canvas canvas(dc);
    if (!canvas.Valid()) return FALSE;
    for (int j = 0; j < list->height; ++j) {
        for (int i = 0; i < list->width; ++i) {
            const std::size_t at = std::size_t(j) * std::size_t(list->width) + std::size_t(i);
            POINT d = canvas.ToDevice(x + i, y + j);
            if (style & ILD_MASK) {
                canvas.Plot(d.x, d.y, p.transparent[at] ? 0xFFFFFF : 0, R2_COPYPEN);
            } else if (!p.transparent[at]) {
                canvas.Plot(d.x, d.y, p.pixels[at], R2_COPYPEN);
            }
        }
    }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    return Known(list) ? int(list->pictures.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    if (!Known(list) || !width || !height) return FALSE;
    *width = list->width;
    *height = list->height;
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    if (!Known(list)) return FALSE;
    // Index -1 clears every picture. Any other removal shifts later pictures down one index.
    if (index == -1) {
        list->pictures.clear();
        return TRUE;
    }
    if (index < 0 || index >= int(list->pictures.size())) return FALSE;
    list->pictures.erase(list->pictures.begin() + index);
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    auto& tracked = Tracked();
    // TME_QUERY writes back the last entry in the map's order, or zeros when nothing is tracked.
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = 0;
        track->hwndTrack = nullptr;
        for (const auto& [window, flags] : tracked) {
            track->hwndTrack = window;
            track->dwFlags = flags;
        }
        return TRUE;
    }
    if (!IsWindow(track->hwndTrack)) return FALSE;
    DWORD& flags = tracked[track->hwndTrack];
    const DWORD asked = track->dwFlags & (TME_HOVER | TME_LEAVE);
    // Only the hover and leave bits the caller names are set or cleared. Other bits for the window
    // are kept.
    if (track->dwFlags & TME_CANCEL) {
        flags &= ~asked;
    } else {
        flags |= asked;
        if ((asked & TME_LEAVE) && !CursorOver(track->hwndTrack)) {
            // The mouse is already elsewhere: the leave comes at once.
            PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
            flags = 0;
        }
    }
    // An entry left with no bits (after a cancel, or after an immediate leave) is removed.
    if (flags == 0) tracked.erase(track->hwndTrack);
    return TRUE;
}

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track) {
    return TrackMouseEvent(track);
}

namespace nimbrel::platform {

// Posts one WM_MOUSEHOVER, in client coordinates, to each window that wants hover and is under the
// cursor. The hover bit is then cleared, so another hover needs a new TrackMouseEvent call.
// Coordinates pass through SHORT, so negative values survive packing into lParam.
void ElapseHoverTime() {
    auto& tracked = Tracked();
    for (auto& [window, flags] : tracked) {
        if (!(flags & TME_HOVER) || !IsWindow(window) || !CursorOver(window)) continue;
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        PostMessageA(window, WM_MOUSEHOVER, 0, MAKELPARAM(WORD(SHORT(p.x)), WORD(SHORT(p.y))));
        flags &= ~TME_HOVER;
    }
    std::erase_if(tracked, [](const auto& e) { return e.second == 0; });
}

std::size_t CountImageLists() {
    return Lists().size();
}

} // namespace nimbrel::platform

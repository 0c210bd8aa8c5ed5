// Open popup menus as the screen shows them: a bordered box of items with
// their check marks and greyed states, so that a screenshot taken while the
// responder answers the menu shows it over its owner.
#include "MenuWindow.h"

#include "WindowInternal.h"

#include "platform/Gdi.h"
#include "platform/Menu.h"

#include "platform/Embedding.h"

#include <algorithm>
#include <map>

using namespace nimbrel::platform;

namespace {

// Class name of the menu windows. It is registered once, and an existing class with this name is
// used as it stands.
constexpr const char* kMenuClass = "#32768";
// Layout in pixels: the item and separator band heights, the left column that holds the check
// mark, and the right margin that holds the submenu arrow.
constexpr int kItemHeight = 19, kSeparatorHeight = 8, kCheckColumn = 20, kRightMargin = 24;

int HeightOf(const MenuItemView& item) {
    return item.separator ? kSeparatorHeight : kItemHeight;
}

// The items come from GWLP_USERDATA, which ShowMenuWindow sets to the question's vector. This is
// null before that call.
const std::vector<MenuItemView>* ItemsOf(HWND window) {
    return reinterpret_cast<const std::vector<MenuItemView>*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The highlighted item of each open menu window (absent: none).
std::map<HWND, int>& Highlighted() {
    // Never deleted, so WM_NCDESTROY can still erase entries late in shutdown.
    static auto* highlighted = new std::map<HWND, int>;
    return *highlighted;
}

int HighlightOf(HWND window) {
    auto it = Highlighted().find(window);
    return it == Highlighted().end() ? -1 : it->second;
}

// The item's band in client coordinates; items start 2 pixels down.
RECT ItemBand(const std::vector<MenuItemView>& items, int index, int width) {
    // Bands start at 2, as in PaintItems. For the items item, separator, item, index 2 spans y 29
    // to 48 (2+19+8 = 29, plus 19).
    int y = 2;
    for (int i = 0; i < index; ++i) y += HeightOf(items[std::size_t(i)]);
    return {0, y, width, y + HeightOf(items[std::size_t(index)])};
}

void DrawCheck(HDC dc, int x, int y) {
    for (int i = 0; i < 3; ++i) {
        MoveToEx(dc, x, y + 2 + i, nullptr);
        LineTo(dc, x + 2, y + 4 + i);
        LineTo(dc, x + 7, y - 1 + i);
    }
}

void PaintItems(HWND window, HDC dc) {
    const auto* items = ItemsOf(window);
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    // Without attached items, only the background is painted.
    if (!items) return;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    SetBkMode(dc, TRANSPARENT);
    int y = 2;
    const int highlighted = HighlightOf(window);
    for (std::size_t index = 0; index < items->size(); ++index) {
        const MenuItemView& item = (*items)[index];
        // A separator is never drawn highlighted, even when its index is stored as the highlight.
        const bool hot = int(index) == highlighted && !item.separator;
        if (hot) {
            RECT band{r.left + 2, y, r.right - 2, y + kItemHeight};
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        if (item.separator) {
            RECT line{r.left + 2, y + kSeparatorHeight / 2 - 1, r.right - 2, y + kSeparatorHeight / 2 + 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        } else {
            SetTextColor(dc, GetSysColor(item.greyed ? COLOR_GRAYTEXT
                                         : hot       ? COLOR_HIGHLIGHTTEXT
                                                     : COLOR_MENUTEXT));
            if (item.checked) DrawCheck(dc, r.left + 7, y + kItemHeight / 2 - 3);
            RECT text{r.left + kCheckColumn, y, r.right - kRightMargin, y + kItemHeight};
            DrawTextA(dc, item.text.c_str(), int(item.text.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
            if (item.popup) { // the arrow of a submenu
                const int cx = r.right - 12, cy = y + kItemHeight / 2;
                // The arrow is four vertical lines that shrink from 7 pixels to 1 (LineTo stops
                // short of its end point), forming a triangle that points right.
                for (int i = 0; i < 4; ++i) {
                    MoveToEx(dc, cx + i, cy - 3 + i, nullptr);
                    LineTo(dc, cx + i, cy + 4 - i);
                }
            }
        }
        y += HeightOf(item);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK MenuWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) PaintItems(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    // Skips erasing because WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // A menu window never takes the focus.
        return 3; // MA_NOACTIVATE: a menu never takes the focus
    case WM_NCDESTROY:
        // Drops the highlight entry so a later window that reuses the handle starts with none.
        Highlighted().erase(window);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterMenuClass() {
    WNDCLASSA known{};
    if (GetClassInfoA(nullptr, kMenuClass, &known)) return true;
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = MenuWindowProcedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    return RegisterClassA(&wc) != 0;
}

SIZE MeasureItems(const std::vector<MenuItemView>& items) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // The width is at least 80. The height starts at 4: 2 pixels above the first item and 2 below
    // the last.
    SIZE size{80, 4};
    for (const MenuItemView& item : items) {
        size.cy += HeightOf(item);
        if (item.separator) continue;
        RECT text{0, 0, 0, 0};
        DrawTextA(dc, item.text.c_str(), int(item.text.size()), &text,
                  DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
        // Width is the widest text plus the check column and right margin. A string of 60 pixels
        // gives 104.
        size.cx = std::max<LONG>(size.cx, text.right + kCheckColumn + kRightMargin);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

} // namespace

namespace nimbrel::platform::detail {

HWND ShowMenuWindow(const PopupMenuQuestion& question) {
    if (!RegisterMenuClass()) return nullptr;
    SIZE client = MeasureItems(question.items);
    RECT frame{0, 0, client.cx, client.cy};
    const DWORD style = WS_POPUP | WS_BORDER, exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    // The frame is grown by the border so that the client area matches the measured size.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = question.position.x, y = question.position.y;
    // The position is shifted by the alignment flags: TPM_RIGHTALIGN at x 500 with a width of 120
    // puts the left edge at 380.
    if (question.flags & TPM_RIGHTALIGN)
        x -= width;
    else if (question.flags & TPM_CENTERALIGN)
        x -= width / 2;
    if (question.flags & TPM_BOTTOMALIGN)
        y -= height;
    else if (question.flags & TPM_VCENTERALIGN)
        y -= height / 2;
    // Kept on the screen, as the platform places menus.
    x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    // A menu larger than the screen is pinned at 0 instead of going negative.
    y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    HWND window = CreateWindowExA(exStyle, kMenuClass, "", style, x, y, width, height, question.owner,
                                  nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    // The window keeps a pointer to question.items, not a copy. TrackPopupMenu destroys the window
    // before its question goes out of scope.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&question.items));
    // Shown above other windows without activation, so the focus stays with the owner.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return window;
}

} // namespace nimbrel::platform::detail

namespace nimbrel::platform {

// Hit test from a screen point. It gives -1 outside the client area and in the 2-pixel pad at the
// top or the padding at the bottom.
int MenuItemAt(HWND menuWindow, POINT screenPoint) {
    const auto* items = IsWindow(menuWindow) ? ItemsOf(menuWindow) : nullptr;
    if (!items) return -1;
    POINT p = screenPoint;
    ScreenToClient(menuWindow, &p);
    RECT client;
    GetClientRect(menuWindow, &client);
    if (!PtInRect(&client, p)) return -1;
    for (int i = 0; i < int(items->size()); ++i) {
        const RECT band = ItemBand(*items, i, client.right);
        if (p.y >= band.top && p.y < band.bottom) return i;
    }
    return -1;
}

void HighlightMenuItem(HWND menuWindow, int index) {
    const auto* items = IsWindow(menuWindow) ? ItemsOf(menuWindow) : nullptr;
    if (!items) return;
    // Any out-of-range index clears the highlight. Only the old band and the new band are
    // invalidated, and they are not erased.
    if (index < 0 || index >= int(items->size())) index = -1;
    const int previous = HighlightOf(menuWindow);
    if (previous == index) return;
    if (index < 0)
        Highlighted().erase(menuWindow);
    else
        Highlighted()[menuWindow] = index;
    RECT client;
    GetClientRect(menuWindow, &client);
    for (int changed : {previous, index}) {
        if (changed < 0) continue;
        const RECT band = ItemBand(*items, changed, client.right);
        InvalidateRect(menuWindow, &band, FALSE);
    }
}

} // namespace nimbrel::platform

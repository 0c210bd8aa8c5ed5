#pragma once
// Window state shared by the units of the layer (not installed). Windows are
// owned by the registry through shared pointers: a message in progress holds
// its window alive, so a window destroyed by its own procedure is freed when
// the last message returns, never under the caller's feet.
#include "platform/Dialogs.h"
#include "platform/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::platform::detail {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr; // an integer resource id or a pointer kept by the caller
    std::vector<unsigned char> extra;
    int windows = 0; // live windows of the class
};

// What the painting code needs to know about a window; the drawing layer
// keeps its surface beside it.
struct PaintState {
    RECT update{0, 0, 0, 0}; // bounding rectangle of the update region, client coordinates
    bool erase = false;      // WM_ERASEBKGND owed at the next BeginPaint
    bool internalPaint = false;
};

// A surface a drawing layer attaches to a window (a framebuffer, say). The
// window owns it and drops it on destruction.
struct WindowSurface {
    virtual ~WindowSurface() = default;
};

enum class Life { Creating, Alive, Destroying };

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;      // for WS_CHILD windows
    HWND owner = nullptr;       // for top-level windows
    std::vector<HWND> children; // top of the z-order first
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;                              // control id of a child
    HMENU menu = nullptr;                         // menu of a top-level window
    HICON iconBig = nullptr, iconSmall = nullptr; // WM_SETICON
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    std::string text;
    RECT rect{0, 0, 0, 0}; // window rectangle: parent client coordinates, screen for top level
    std::vector<unsigned char> extra;
    PaintState paint;
    Life life = Life::Creating;
    std::unique_ptr<WindowSurface> surface;
};

using WindowPtr = std::shared_ptr<Window>;

// Registry. Find answers null (and sets ERROR_INVALID_WINDOW_HANDLE) for a
// handle that is not a live window.
WindowPtr Find(HWND handle);
WindowPtr FindQuiet(HWND handle);
std::vector<HWND> TopLevelWindows(); // top of the z-order first
HWND Desktop();
// Z-order among siblings.
void BringToTop(Window& window);
void PlaceAfter(Window& window, HWND after); // HWND_BOTTOM: last
// Moves a window to the top of another parent's children (null: top level).
void Reparent(Window& window, HWND newParent);

// Frame thickness of a window of this style, window edge to client edge.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);
RECT ClientRectInWindow(const Window& window); // client area relative to the window rectangle
POINT ClientOriginOnScreen(const Window& window);
bool IsVisibleOnScreen(const Window& window);

// Painting hooks used by geometry and lifetime code.
void AddToUpdate(Window& window, const RECT* rect, bool erase);
void DropDeviceContextsOf(HWND window);
// Fills the client area with the class background; answers whether there was one.
bool EraseWithClassBackground(Window& window, HDC dc);
// The drawing layer's side of window device contexts.
bool LookUpWindowContext(HDC dc, HWND* window);
void ForgetDeviceContext(HDC dc);
// Every mouse position fed in, before its message is delivered (mouse tracking).
void NoteMousePosition(POINT screen);

// Input hooks used by lifetime code.
void ForgetWindowInInput(HWND window);
// Stamps the message time and position that GetMessageTime / GetMessagePos report.
void NoteMessage(DWORD time, POINT screen);

// The tracking limits a window starts from before WM_GETMINMAXINFO adjusts them.
MINMAXINFO DefaultMinMaxInfo();

// Rectangle helpers.
inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT Intersect(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);

} // namespace nimbrel::platform::detail

#pragma once
// The embedding side of the drawing and interface layer for headless hosts:
// screenshots, acting as the user on controls, and leak counts. Not platform
// API; the module never calls it.
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top-down
    std::uint32_t At(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// Paints what is owed, then composes the window (frame, caption and client
// area) with its visible children on top, as the screen would show it.
Image RenderWindow(HWND window);
bool WritePng(const Image& image, const char* path);
bool ReadPng(const char* path, Image* image);
// RenderWindow and WritePng together.
bool SaveWindowScreenshot(HWND window, const char* path);
// The window together with the visible top-level windows that its top-level
// window owns, directly or through other owned windows (tooltips, open popup
// menus, pickers), each where the screen shows it and above its owner in
// z-order. The picture spans all of them; the desktop colour fills the rest.
Image RenderWindowWithOwned(HWND window);
bool SaveScreenshotWithOwned(HWND window, const char* path);
// Paints what is owed, then composes the whole screen (the size
// SM_CXSCREEN / SM_CYSCREEN report): every visible top-level window where it
// stands, in z-order, over the desktop colour. What an interactive backend shows.
Image RenderScreen();

// Acting as the user. Each sends the messages the platform sends when a user
// does this, so that the owner hears the same notifications.
void ClickButton(HWND button);                     // press and release: BN_CLICKED
void TypeText(HWND edit, const std::string& text); // focus, replace the text: EN_SETFOCUS, EN_CHANGE
void ChooseListItem(HWND listOrCombo, int index);  // LBN_SELCHANGE / CBN_SELCHANGE
void CloseWindowAsUser(HWND window);               // the close box: WM_SYSCOMMAND SC_CLOSE
// Sizes a window as a user dragging its frame: WM_GETMINMAXINFO limits it.
void ResizeWindowAsUser(HWND window, int width, int height);
// The mouse has rested for the hover time: WM_MOUSEHOVER to tracked windows under it.
void ElapseHoverTime();

// Leak checks in tests.
std::size_t CountGdiObjects(); // pens, brushes, bitmaps and fonts not yet deleted (stock objects excluded)
std::size_t CountDeviceContexts(); // device contexts with drawing state
std::size_t CountMenus();
std::size_t CountImageLists();

} // namespace nimbrel::platform

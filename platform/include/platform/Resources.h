#pragma once
// String resources of a module, found through the module's instance handle.
#include "platform/WinTypes.h"

struct ResourceString {
    UINT id;
    const char* text;
};

// Makes `table` the string table of module `hInst` (replacing any earlier one).
// The table must outlive its registration.
BOOL RegisterStringTable(HINSTANCE hInst, const ResourceString* table, int count);
void UnregisterStringTable(HINSTANCE hInst);

// Copies string `uID` of module `hInstance` into `lpBuffer`, truncated to
// cchBufferMax - 1 characters and zero-terminated; returns the number of
// characters copied, 0 when the module or the string does not exist. With
// cchBufferMax 0, `lpBuffer` receives a read-only pointer to the text itself.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// The embedding side of resources: a module's resource tables register its
// bitmaps, cursors, icons and dialog templates under its instance handle, and
// the platform calls (LoadBitmap, LoadImage, LoadCursor, LoadIcon,
// CreateDialogParam, DialogBoxParam) find them by id. Not platform API.
//
// Dialog template text, one dialog after another:
//
//   # comment
//   dialog <id> "<title>" <x> <y> <width> <height> [style ...]
//   font <points> "<face>"                       (optional; default 8 points)
//   control <class> <id> "<text>" <x> <y> <width> <height> [style ...]
//   ...
//   end
//
// Coordinates are dialog units. Styles are the platform's names (WS_, DS_,
// ES_, LBS_, CBS_, BS_, SS_, and WS_EX_ for extended styles), hexadecimal
// numbers, or NOT <name> to remove a default. Dialogs default to
// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, controls to
// WS_CHILD | WS_VISIBLE. Texts use \" \\ \t \n escapes. Class names are the
// standard ones (STATIC, BUTTON, EDIT, LISTBOX, COMBOBOX) or any registered
// window class.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::platform {

// Parses dialog templates and registers them; on an error nothing is
// registered and *error (when given) names the line and the fault.
bool RegisterDialogTemplates(HINSTANCE instance, const std::string& text, std::string* error = nullptr);
// Registers a bitmap of width x height pixels given as 0x00RRGGBB values,
// rows top-down; monochrome bitmaps hold 0 or 0xFFFFFF.
bool RegisterBitmapResource(HINSTANCE instance, int id, int width, int height,
                            const std::vector<std::uint32_t>& pixels, bool monochrome = false);
// Reads a PNG file into a bitmap resource (alpha dropped).
bool RegisterBitmapResourceFromPng(HINSTANCE instance, int id, const char* path);
// Cursors and icons are images too; their hot spot is kept for cursors.
bool RegisterCursorResource(HINSTANCE instance, int id, int width, int height,
                            const std::vector<std::uint32_t>& pixels, int hotX, int hotY);
bool RegisterIconResource(HINSTANCE instance, int id, int width, int height,
                          const std::vector<std::uint32_t>& pixels);

// A module's images as PNG files compiled into it. Bitmaps keep their colours
// (alpha dropped); masks become monochrome bitmaps (a light pixel is
// transparent); cursors and icons take their transparency from the alpha.
enum class ImageResourceKind { Bitmap, Mask, Cursor, Icon };
struct PngImageResource {
    ImageResourceKind kind;
    int id;
    const unsigned char* data; // the PNG file's bytes
    std::size_t size;
    int hotX, hotY; // cursors only
};
// Decodes every entry and registers it under `instance`. When an entry does
// not decode, nothing is registered and *error (when given) names it.
bool RegisterPngImages(HINSTANCE instance, const PngImageResource* table, int count,
                       std::string* error = nullptr);

// Forgets every resource of an instance (a module unloading).
void UnregisterResources(HINSTANCE instance);

} // namespace nimbrel::platform

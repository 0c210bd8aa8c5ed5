#pragma once
// Resources registered by modules (not installed): dialog templates and images.
#include "platform/Resources.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::platform::detail {

struct ControlTemplate {
    std::string className;
    int id = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    int id = 0;       // 0 when named
    std::string name; // when named
    std::string title;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int pointSize = 8;
    std::string face;
    std::vector<ControlTemplate> controls;
};

enum class ImageKind { Bitmap, Cursor, Icon };

struct ImageResource {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool monochrome = false;
    bool cursor = false;
    int hotX = 0, hotY = 0;
    std::vector<bool> transparent; // cursors and icons: per pixel; empty when opaque
};

std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCSTR name);
std::shared_ptr<const ImageResource> FindImage(HINSTANCE instance, ImageKind kind, LPCSTR name);
// Registers an image under an integer id (replacing one of the same kind and id).
void AddImageResource(HINSTANCE instance, ImageKind kind, int id, std::shared_ptr<const ImageResource> image);
// The shared handle of a module's cursor or icon (LoadCursor, LoadIcon); null
// when the module has none by that name.
HICON LoadImageHandle(HINSTANCE instance, ImageKind kind, LPCSTR name);
// Parses template text without registering it.
bool ParseDialogTemplates(const std::string& text, std::vector<DialogTemplate>* out, std::string* error);

} // namespace nimbrel::platform::detail

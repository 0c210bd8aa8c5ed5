#pragma once
// State of the software GDI shared by its units (not installed): objects,
// device contexts and the framebuffers they draw into.
#include "WindowInternal.h"

#include "platform/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbrel::platform::detail {

// 32-bit framebuffer, one 0x00RRGGBB value per pixel, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;
    void Resize(int w, int h, std::uint32_t fill);
    std::uint32_t* Row(int y) { return data.data() + std::size_t(y) * std::size_t(width); }
    const std::uint32_t* Row(int y) const { return data.data() + std::size_t(y) * std::size_t(width); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

constexpr std::uint32_t ToPixel(COLORREF c) {
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ToColour(std::uint32_t p) {
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

enum class ObjectKind { Pen, Brush, Bitmap, Font };

struct GdiObject {
    ObjectKind kind = ObjectKind::Pen;
    bool stock = false;
    int selections = 0; // device contexts it is selected into
    // Pen and brush.
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF colour = 0;
    bool hollow = false;   // null pen, null brush
    int systemColour = -1; // a brush that follows a system colour
    int dcColour = 0;      // 1: DC_BRUSH, 2: DC_PEN
    // Bitmap. A device-independent section also keeps its caller-visible
    // bytes, read before and written after every drawing operation.
    Pixels pixels;
    int bitsPixel = 32;
    bool section = false;
    bool topDown = false;
    std::unique_ptr<std::uint8_t[]> sectionBytes;
    std::size_t sectionSize = 0;
    // Font.
    LOGFONTA font{};
};
using ObjectPtr = std::shared_ptr<GdiObject>;

struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr; // memory contexts only
    int rop2 = R2_COPYPEN;
    COLORREF background = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    COLORREF textColour = RGB(0, 0, 0);
    UINT textAlign = TA_LEFT | TA_TOP;
    int fillMode = ALTERNATE;
    POINT position{0, 0};
    POINT origin{0, 0};
    bool clipped = false;
    RECT clip{0, 0, 0, 0}; // device coordinates
    COLORREF dcBrushColour = RGB(255, 255, 255);
    COLORREF dcPenColour = RGB(0, 0, 0);
    int dashPhase = 0; // position in the pen's pattern along connected lines
};

struct DeviceContext {
    HDC handle = nullptr;
    bool memory = false;
    HWND window = nullptr; // window contexts; null with !memory: the screen
    DcState state;
    std::vector<DcState> saved;
};
using DcPtr = std::shared_ptr<DeviceContext>;

ObjectPtr FindObject(HGDIOBJ handle);
DcPtr FindDc(HDC handle);
HGDIOBJ AddObject(ObjectPtr object);

// The pixels a device context draws into, for one operation: a section's
// bytes are read on opening and written back on closing.
class Canvas {
public:
    explicit Canvas(const DcPtr& dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool Valid() const { return pixels_ != nullptr; }
    Pixels* Target() { return pixels_; }
    // Logical point to device and the clip rectangle in device coordinates.
    POINT ToDevice(int x, int y) const { return {x + origin_.x, y + origin_.y}; }
    bool Visible(int x, int y) const {
        return x >= clip_.left && y >= clip_.top && x < clip_.right && y < clip_.bottom;
    }
    const RECT& Clip() const { return clip_; }
    void Plot(int deviceX, int deviceY, std::uint32_t colour, int rop2);
    void Put(int deviceX, int deviceY, std::uint32_t colour) {
        if (Visible(deviceX, deviceY)) pixels_->Row(deviceY)[deviceX] = colour;
    }
    std::uint32_t Get(int deviceX, int deviceY) const { return pixels_->Row(deviceY)[deviceX]; }
    bool Monochrome() const { return monochrome_; }

private:
    Pixels* pixels_ = nullptr;
    ObjectPtr section_;
    POINT origin_{0, 0};
    RECT clip_{0, 0, 0, 0};
    bool monochrome_ = false;
};

std::uint32_t ApplyRop2(int rop2, std::uint32_t pen, std::uint32_t dest);
// The colour of a brush in a device context (system and DC brushes follow
// their colour); false for a hollow brush.
bool BrushColour(const DcPtr& dc, HGDIOBJ brush, std::uint32_t* colour);
void ReadSection(GdiObject& bitmap);
void WriteSection(GdiObject& bitmap);
// Bitmap of a window's client area, resized to the client size.
Pixels* WindowPixels(HWND window);
// Forgets the state of a window device context that the painting code dropped.
void ForgetDeviceContext(HDC dc);
// True when dc is a device context that the painting code gave out; its window in *window.
bool LookUpWindowContext(HDC dc, HWND* window);
// Fills a rectangle of device pixels with a brush handle (a system colour index + 1 allowed).
void FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush);

} // namespace nimbrel::platform::detail

// Objects and device contexts of the software GDI: the handle table, stock
// objects, pens, brushes, bitmaps and device-independent bitmaps, attributes,
// system colours and the small helpers that go with them.
#include "GdiInternal.h"

#include "platform/Embedding.h"
#include "platform/Gdi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace nimbrel::platform::detail {
namespace {

// One process-wide registry. The mutex guards the maps and counters but not the objects they point
// to.
struct Table {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, ObjectPtr> objects;
    std::unordered_map<ULONG_PTR, DcPtr> contexts;
    // Objects are 1 and memory contexts 2 modulo 4, so neither ever meets a
    // window context (0 modulo 4) however many are handed out.
    ULONG_PTR nextObject = 0x02000011;
    ULONG_PTR nextContext = 0x03000012;
    // Indexed by stock-object constant. The array has one slot per stock index up to DC_PEN.
    std::array<HGDIOBJ, 20> stock{};
    // One brush per entry of kSystemColours, handed out by GetSysColorBrush.
    std::array<HGDIOBJ, 31> systemBrushes{};
};

Table& TheTable() {
    // The heap table is never deleted, so lookups stay valid through static destruction at exit.
    static Table* table = new Table;
    return *table;
}

ULONG_PTR Key(const void* p) {
    return reinterpret_cast<ULONG_PTR>(p);
}

// The classic scheme of the platform.
constexpr std::array<COLORREF, 31> kSystemColours = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

ObjectPtr MakeStock(ObjectKind kind) {
    auto o = std::make_shared<GdiObject>();
    o->kind = kind;
    o->stock = true;
    return o;
}

// The caller must already hold t.mutex; std::mutex is not recursive, so this must not call
// AddObject.
HGDIOBJ AddLocked(Table& t, ObjectPtr object) {
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(t.nextObject);
    t.nextObject += 4;
    t.objects[Key(handle)] = std::move(object);
    return handle;
}

// This runs under the table lock from Ready and therefore registers through AddLocked only.
void MakeStockObjects(Table& t) {
    auto brush = [&](int index, COLORREF c, bool hollow) {
        auto o = MakeStock(ObjectKind::Brush);
        o->colour = c;
        o->hollow = hollow;
        t.stock[std::size_t(index)] = AddLocked(t, o);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    brush(NULL_BRUSH, 0, true);
    auto pen = [&](int index, COLORREF c, bool hollow) {
        auto o = MakeStock(ObjectKind::Pen);
        o->colour = c;
        o->hollow = hollow;
        o->penStyle = hollow ? PS_NULL : PS_SOLID;
        t.stock[std::size_t(index)] = AddLocked(t, o);
    };
    pen(WHITE_PEN, RGB(255, 255, 255), false);
    pen(BLACK_PEN, RGB(0, 0, 0), false);
    pen(NULL_PEN, 0, true);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
        auto o = MakeStock(ObjectKind::Font);
        // The dialog font: 8 points at 96 pixels per inch.
        o->font.lfHeight = -11;
        o->font.lfWeight = (index == SYSTEM_FONT) ? FW_BOLD : FW_NORMAL;
        t.stock[std::size_t(index)] = AddLocked(t, o);
    }
    {
        auto o = MakeStock(ObjectKind::Brush);
        o->dcColour = 1;
        t.stock[DC_BRUSH] = AddLocked(t, o);
        auto p = MakeStock(ObjectKind::Pen);
        p->dcColour = 2;
        t.stock[DC_PEN] = AddLocked(t, p);
    }
    {
        // The 1 x 1 monochrome bitmap a new memory context starts with.
        auto o = MakeStock(ObjectKind::Bitmap);
        o->bitsPixel = 1;
        o->pixels.Resize(1, 1, 0);
        t.stock[DEFAULT_PALETTE] = AddLocked(t, o); // slot unused by palettes here
    }
    for (std::size_t i = 0; i < kSystemColours.size(); ++i) {
        auto o = MakeStock(ObjectKind::Brush);
        o->systemColour = int(i);
        o->colour = kSystemColours[i];
        t.systemBrushes[i] = AddLocked(t, o);
    }
}

Table& Ready() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    // The white brush slot marks that the stock objects have already been made.
    if (t.stock[WHITE_BRUSH] == nullptr) MakeStockObjects(t);
    return t;
}

HGDIOBJ Stock(int index) {
    return Ready().stock[std::size_t(index)];
}

HGDIOBJ DefaultBitmap() {
    return Stock(DEFAULT_PALETTE);
}

// New contexts start with the black pen, white brush and system font. Memory contexts also get the
// default monochrome bitmap.
DcState DefaultState(bool memory) {
    DcState s;
    s.pen = Stock(BLACK_PEN);
    s.brush = Stock(WHITE_BRUSH);
    s.font = Stock(SYSTEM_FONT);
    s.bitmap = memory ? DefaultBitmap() : nullptr;
    return s;
}

// Each selected pen, brush, font and bitmap gains delta selections. Null or unknown handles are
// skipped. DeleteObject and SelectObject rely on these counts.
void CountSelections(const DcState& s, int delta) {
    for (HGDIOBJ h : {s.pen, s.brush, s.font, s.bitmap}) {
        if (ObjectPtr o = FindObject(h)) o->selections += delta;
    }
}

DcPtr NewDc(bool memory, HWND window) {
    // Ready builds the stock objects before DefaultState reads them. The lock is not held during
    // DefaultState, since Stock locks again.
    Table& t = Ready();
    auto dc = std::make_shared<DeviceContext>();
    dc->memory = memory;
    dc->window = window;
    dc->state = DefaultState(memory);
    {
        std::lock_guard lock(t.mutex);
        dc->handle = reinterpret_cast<HDC>(t.nextContext);
        t.nextContext += 4;
        t.contexts[Key(dc->handle)] = dc;
    }
    // The counts are adjusted outside the lock because FindObject takes the same mutex.
    CountSelections(dc->state, +1);
    return dc;
}

void DropDc(HDC handle) {
    Table& t = TheTable();
    DcPtr dc;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.contexts.find(Key(handle));
        if (it == t.contexts.end()) return;
        dc = it->second;
        t.contexts.erase(it);
    }
    // The context is removed under the lock, and its selections are released after it. Saved
    // states hold selections too, since SaveDC counts them.
    CountSelections(dc->state, -1);
    for (const DcState& s : dc->saved) CountSelections(s, -1);
}

int RowBytes(int width, int bits) {
    // Rows are padded to 32 bits. For width 3 at 24 bits, 72 bits round up to 3 words, giving 12
    // bytes.
    return ((width * bits + 31) / 32) * 4;
}

struct DibLayout {
    int width = 0, height = 0, bits = 0, stride = 0;
    bool topDown = false;
};

bool ReadLayout(const BITMAPINFO* info, DibLayout* out) {
    if (info == nullptr) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed 24- and 32-bit DIBs are read. A negative height marks rows stored
    // top-down.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB) return false;
    if (h.biBitCount != 24 && h.biBitCount != 32) return false;
    out->width = h.biWidth;
    out->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out->topDown = h.biHeight < 0;
    out->bits = h.biBitCount;
    out->stride = RowBytes(out->width, out->bits);
    return true;
}

std::uint32_t ReadDibPixel(const std::uint8_t* row, int x, int bits) {
    const std::uint8_t* p = row + x * (bits / 8);
    // DIB pixels are stored as blue, green, red. On reading, the fourth byte of a 32-bit pixel is
    // ignored.
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

void WriteDibPixel(std::uint8_t* row, int x, int bits, std::uint32_t v) {
    std::uint8_t* p = row + x * (bits / 8);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    if (bits == 32) p[3] = 0;
}

// Row r of the picture (0 = top) inside a DIB's bytes.
std::size_t DibRowOffset(const DibLayout& l, int r) {
    // A bottom-up DIB stores the top picture row last. With a height of 4, picture row 0 is at
    // stored row 3.
    return std::size_t(l.topDown ? r : l.height - 1 - r) * std::size_t(l.stride);
}

std::uint32_t Snap(std::uint32_t v) {
    // Monochrome bitmaps hold only black or white, and any nonzero value becomes white.
    return v == 0 ? 0 : 0xFFFFFF;
}

} // namespace

void Pixels::Resize(int w, int h, std::uint32_t fill) {
    w = std::max(0, w);
    h = std::max(0, h);
    // Resizing to the same size leaves the content untouched.
    if (w == width && h == height) return;
    std::vector<std::uint32_t> next(std::size_t(w) * std::size_t(h), fill);
    // The top-left overlap of the old content is kept; new area takes fill.
    for (int y = 0; y < std::min(h, height); ++y)
        std::copy_n(Row(y), std::min(w, width), next.data() + std::size_t(y) * std::size_t(w));
    data = std::move(next);
    width = w;
    height = h;
}

ObjectPtr FindObject(HGDIOBJ handle) {
    if (handle == nullptr) return nullptr;
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(Key(handle));
    // The returned shared pointer keeps the object alive even if DeleteObject erases it meanwhile.
    return it == t.objects.end() ? nullptr : it->second;
}

DcPtr FindDc(HDC handle) {
    if (handle == nullptr) return nullptr;
    Table& t = Ready();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.contexts.find(Key(handle));
        if (it != t.contexts.end()) return it->second;
    }
    // A window context handed out by BeginPaint or GetDC gets its drawing
    // state on first use, under the same handle.
    HWND window = nullptr;
    // LookUpWindowContext runs without the table lock. Handles that are neither registered nor
    // given out by painting code fail.
    if (!LookUpWindowContext(handle, &window)) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->handle = handle;
    dc->window = window;
    dc->state = DefaultState(false);
    {
        std::lock_guard lock(t.mutex);
        t.contexts[Key(handle)] = dc;
    }
    CountSelections(dc->state, +1);
    return dc;
}

HGDIOBJ AddObject(ObjectPtr object) {
    Table& t = Ready();
    std::lock_guard lock(t.mutex);
    return AddLocked(t, std::move(object));
}

void ForgetDeviceContext(HDC dc) {
    DropDc(dc);
}

struct GdiSurface : WindowSurface {
    Pixels pixels;
};

Pixels* WindowPixels(HWND handle) {
    WindowPtr w = FindQuiet(handle);
    if (!w) return nullptr;
    // A window without a GDI surface, or with a surface of another type, gets a fresh one.
    auto* surface = dynamic_cast<GdiSurface*>(w->surface.get());
    if (surface == nullptr) {
        auto fresh = std::make_unique<GdiSurface>();
        surface = fresh.get();
        w->surface = std::move(fresh);
    }
    RECT in = ClientRectInWindow(*w);
    // Resizing on every call follows the client size. New area is white, and the overlapping
    // pixels survive.
    surface->pixels.Resize(in.right - in.left, in.bottom - in.top, 0xFFFFFF);
    return &surface->pixels;
}

void ReadSection(GdiObject& b) {
    if (!b.section) return;
    // Section bytes use 32-bit row padding, the same as CreateDIBSection allocated.
    DibLayout l{b.pixels.width, b.pixels.height, b.bitsPixel, RowBytes(b.pixels.width, b.bitsPixel),
                b.topDown};
    for (int y = 0; y < l.height; ++y) {
        const std::uint8_t* row = b.sectionBytes.get() + DibRowOffset(l, y);
        for (int x = 0; x < l.width; ++x) b.pixels.Row(y)[x] = ReadDibPixel(row, x, l.bits);
    }
}

void WriteSection(GdiObject& b) {
    if (!b.section) return;
    DibLayout l{b.pixels.width, b.pixels.height, b.bitsPixel, RowBytes(b.pixels.width, b.bitsPixel),
                b.topDown};
    for (int y = 0; y < l.height; ++y) {
        std::uint8_t* row = b.sectionBytes.get() + DibRowOffset(l, y);
        for (int x = 0; x < l.width; ++x) WriteDibPixel(row, x, l.bits, b.pixels.Row(y)[x]);
    }
}

Canvas::Canvas(const DcPtr& dc) {
    if (!dc) return;
    if (dc->memory) {
        // A memory context draws into its selected bitmap. For a section, the caller's bytes are
        // loaded first so their edits are seen.
        ObjectPtr bitmap = FindObject(dc->state.bitmap);
        if (!bitmap) return;
        pixels_ = &bitmap->pixels;
        monochrome_ = bitmap->bitsPixel == 1;
        if (bitmap->section) {
            section_ = bitmap;
            ReadSection(*bitmap);
        }
    } else if (dc->window) {
        pixels_ = WindowPixels(dc->window);
    } else {
        // The screen context measures and answers but keeps no pixels.
        static Pixels screen;
        // This 1 × 1 buffer is shared by every screen context.
        screen.Resize(1, 1, 0);
        pixels_ = &screen;
    }
    if (!pixels_) return;
    origin_ = dc->state.origin;
    // The clip is the buffer's bounds, narrowed by the context's own clip rectangle, which is kept
    // in device coordinates.
    clip_ = {0, 0, pixels_->width, pixels_->height};
    if (dc->state.clipped) clip_ = Intersect(clip_, dc->state.clip);
}

Canvas::~Canvas() {
    // Drawing done through this canvas is copied back into the section's bytes when the canvas
    // ends.
    if (section_) WriteSection(*section_);
}

void Canvas::Plot(int x, int y, std::uint32_t colour, int rop2) {
    if (!Visible(x, y)) return;
    std::uint32_t& d = pixels_->Row(y)[x];
    // Inverting operations set the top byte, so it is masked off. For R2_NOT on black, ~0 masks to
    // 0xFFFFFF.
    std::uint32_t v = ApplyRop2(rop2, colour, d) & 0xFFFFFF;
    d = monochrome_ ? Snap(v) : v;
}

std::uint32_t ApplyRop2(int rop2, std::uint32_t p, std::uint32_t d) {
    switch (rop2) {
    case R2_BLACK:
        return 0;
    case R2_NOTMERGEPEN:
        return ~(p | d);
    case R2_MASKNOTPEN:
        return ~p & d;
    case R2_NOTCOPYPEN:
        return ~p;
    case R2_MASKPENNOT:
        return p & ~d;
    case R2_NOT:
        return ~d;
    case R2_XORPEN:
        return p ^ d;
    case R2_NOTMASKPEN:
        return ~(p & d);
    case R2_MASKPEN:
        return p & d;
    case R2_NOTXORPEN:
        return ~(p ^ d);
    case R2_NOP:
        return d;
    case R2_MERGENOTPEN:
        return ~p | d;
    case R2_MERGEPENNOT:
        return p | ~d;
    case R2_MERGEPEN:
        return p | d;
    case R2_WHITE:
        return 0xFFFFFF;
    default:
        return p; // R2_COPYPEN
    }
}

bool BrushColour(const DcPtr& dc, HGDIOBJ brush, std::uint32_t* colour) {
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush);
    // Values from 1 to 31 are read as a system colour index plus 1 before any object lookup.
    // Object handles start far higher, so the two cannot clash. For example, value 6 gives
    // kSystemColours[5].
    if (value >= 1 && value <= kSystemColours.size()) {
        // A class background given as a system colour index + 1.
        *colour = ToPixel(kSystemColours[value - 1]);
        return true;
    }
    ObjectPtr o = FindObject(brush);
    if (!o || o->kind != ObjectKind::Brush || o->hollow) return false;
    // DC_BRUSH follows the context's DC brush colour, or white when there is no context.
    if (o->dcColour == 1) {
        *colour = ToPixel(dc ? dc->state.dcBrushColour : RGB(255, 255, 255));
    } else {
        *colour = ToPixel(o->colour);
    }
    return true;
}

void FillWithBrush(HDC handle, const RECT& r, HBRUSH brush) {
    DcPtr dc = FindDc(handle);
    std::uint32_t colour;
    if (!dc || !BrushColour(dc, brush, &colour)) return;
    Canvas canvas(dc);
    if (!canvas.Valid()) return;
    // The rectangle is converted from logical to device coordinates. Pixels are written with Put,
    // which ignores the mix mode.
    POINT a = canvas.ToDevice(r.left, r.top), b = canvas.ToDevice(r.right, r.bottom);
    RECT area = Intersect(RECT{a.x, a.y, b.x, b.y}, canvas.Clip());
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            canvas.Put(x, y, canvas.Monochrome() ? Snap(colour) : colour);
}

bool EraseWithClassBackground(Window& w, HDC dc) {
    HBRUSH background = w.windowClass->background;
    // False tells the caller nothing was erased because the class has no background brush.
    if (background == nullptr) return false;
    RECT in = ClientRectInWindow(w);
    // The fill covers the whole client area in the context's coordinates, starting at 0,0.
    FillWithBrush(dc, RECT{0, 0, in.right - in.left, in.bottom - in.top}, background);
    return true;
}

} // namespace nimbrel::platform::detail

using namespace nimbrel::platform::detail;

namespace {

// On an unknown handle, this sets ERROR_INVALID_HANDLE and returns failure. The failure's type
// comes from f's return type, so the lambdas state it exactly, as with -> BOOL.
template <typename F> auto WithDc(HDC handle, F&& f, decltype(f(std::declval<DeviceContext&>())) failure) {
    DcPtr dc = FindDc(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failure;
    }
    return f(*dc);
}

ObjectPtr NewObject(ObjectKind kind) {
    auto o = std::make_shared<GdiObject>();
    o->kind = kind;
    return o;
}

} // namespace

HDC CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && !FindDc(dc)) return nullptr;
    // A memory context is made whatever dc is, as long as it exists or is null. It starts with the
    // monochrome default bitmap.
    return NewDc(true, nullptr)->handle;
}

BOOL DeleteDC(HDC handle) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    if (!dc->memory) {
        // A window context is given back with ReleaseDC or EndPaint.
        return ReleaseDC(dc->window, handle) ? TRUE : FALSE;
    }
    DropDc(handle);
    return TRUE;
}

int SaveDC(HDC handle) {
    return WithDc(
        handle,
        [](DeviceContext& dc) {
            dc.saved.push_back(dc.state);
            // The saved copy holds its own selections, so objects in it cannot be deleted while it
            // is saved.
            CountSelections(dc.state, +1);
            // The result is the save depth counted from 1, which RestoreDC accepts as its level.
            return int(dc.saved.size());
        },
        0);
}

BOOL RestoreDC(HDC handle, int level) {
    return WithDc(
        handle,
        [level](DeviceContext& dc) -> BOOL {
            const int count = int(dc.saved.size());
            // A negative level counts back from the newest save. With three saves, -1 chooses 3
            // and -2 chooses 2.
            const int target = level < 0 ? count + level + 1 : level;
            if (target < 1 || target > count) return FALSE;
            CountSelections(dc.state, -1);
            // The restored state keeps the selections counted when it was saved. The current
            // state's selections were released just above.
            dc.state = dc.saved[std::size_t(target - 1)];
            // Saves above the target are discarded, and their selections released.
            for (int i = target; i < count; ++i) CountSelections(dc.saved[std::size_t(i)], -1);
            dc.saved.resize(std::size_t(target - 1));
            return TRUE;
        },
        FALSE);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    DcPtr dc = FindDc(handle);
    ObjectPtr o = FindObject(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case ObjectKind::Pen:
        slot = &dc->state.pen;
        break;
    case ObjectKind::Brush:
        slot = &dc->state.brush;
        break;
    case ObjectKind::Font:
        slot = &dc->state.font;
        break;
    case ObjectKind::Bitmap:
        // A bitmap goes into one memory context at a time.
        if (!dc->memory) return nullptr;
        // A non-stock bitmap already selected elsewhere is refused; reselecting it into the same
        // context is allowed.
        if (o->selections > 0 && dc->state.bitmap != object && !o->stock) return nullptr;
        slot = &dc->state.bitmap;
        break;
    }
    HGDIOBJ previous = *slot;
    // Reselecting the same object decrements and then increments its count, leaving it unchanged.
    if (ObjectPtr old = FindObject(previous)) --old->selections;
    *slot = object;
    ++o->selections;
    // A new pen starts its dash pattern from the beginning.
    if (o->kind == ObjectKind::Pen) dc->state.dashPhase = 0;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    DcPtr dc = FindDc(handle);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_FONT:
        return dc->state.font;
    case OBJ_BITMAP:
        return dc->state.bitmap;
    default:
        return nullptr;
    }
}

int GetDeviceCaps(HDC handle, int index) {
    if (handle != nullptr && !FindDc(handle)) return 0;
    int w = 0, h = 0;
    // Only window contexts report their client size. A zero size, or any other context, falls back
    // to the screen metrics.
    if (DcPtr dc = FindDc(handle); dc && dc->window) {
        Canvas c(dc);
        if (c.Valid()) w = c.Target()->width, h = c.Target()->height;
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case HORZRES:
        return w ? w : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return h ? h : GetSystemMetrics(SM_CYSCREEN);
    default:
        return 0;
    }
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* previous) {
    return WithDc(
        handle,
        [&](DeviceContext& dc) -> BOOL {
            if (previous) *previous = dc.state.origin;
            dc.state.origin = {x, y};
            return TRUE;
        },
        FALSE);
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin) {
    return WithDc(
        handle,
        [&](DeviceContext& dc) -> BOOL {
            if (origin) *origin = dc.state.origin;
            return TRUE;
        },
        FALSE);
}

HGDIOBJ GetStockObject(int index) {
    // Indexes past DC_PEN, index 9 and DEFAULT_PALETTE yield null. The last keeps the internal
    // default bitmap from being handed out.
    if (index < 0 || index > DC_PEN || index == 9 || index == DEFAULT_PALETTE) return nullptr;
    return Stock(index);
}

BOOL DeleteObject(HGDIOBJ handle) {
    ObjectPtr o = FindObject(handle);
    if (!o) return FALSE;
    // Stock objects are never deleted, yet the call reports success.
    if (o->stock) return TRUE;
    if (o->selections > 0) {
        std::fprintf(stderr, "[gdi] DeleteObject(%p) refused: the object is selected into a device context\n",
                     handle);
        return FALSE;
    }
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    // Only the table entry goes; shared pointers held elsewhere keep the object alive.
    t.objects.erase(Key(handle));
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle) {
    // Contexts are checked first. A window context handle given out by the painting code gets its
    // drawing state created by this lookup.
    if (DcPtr dc = FindDc(reinterpret_cast<HDC>(handle))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
    ObjectPtr o = FindObject(handle);
    if (!o) return 0;
    switch (o->kind) {
    case ObjectKind::Pen:
        return OBJ_PEN;
    case ObjectKind::Brush:
        return OBJ_BRUSH;
    case ObjectKind::Font:
        return OBJ_FONT;
    case ObjectKind::Bitmap:
        return OBJ_BITMAP;
    }
    return 0;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
    ObjectPtr o = FindObject(handle);
    if (!o) return 0;
    auto give = [&](const auto& value) {
        // A null out returns the size needed, and a buffer that is too small returns 0.
        if (out == nullptr) return int(sizeof value);
        if (size < int(sizeof value)) return 0;
        std::memcpy(out, &value, sizeof value);
        return int(sizeof value);
    };
    switch (o->kind) {
    case ObjectKind::Bitmap: {
        // Section rows are padded to 32 bits and others to 16. At width 10 and 1 bit per pixel,
        // that is 4 bytes and 2 bytes. Only sections expose their bytes.
        BITMAP b{0,
                 o->pixels.width,
                 o->pixels.height,
                 o->section ? RowBytes(o->pixels.width, o->bitsPixel)
                            : ((o->pixels.width * o->bitsPixel + 15) / 16) * 2,
                 1,
                 WORD(o->bitsPixel),
                 o->section ? o->sectionBytes.get() : nullptr};
        return give(b);
    }
    case ObjectKind::Pen: {
        LOGPEN p{UINT(o->penStyle), POINT{o->penWidth, 0}, o->colour};
        return give(p);
    }
    case ObjectKind::Brush: {
        LOGBRUSH b{o->hollow ? BS_NULL : BS_SOLID, o->colour, 0};
        return give(b);
    }
    case ObjectKind::Font:
        return give(o->font);
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = NewObject(ObjectKind::Pen);
    o->penStyle = style;
    // Widths below 1 become 1, and the top byte of the colour is cleared.
    o->penWidth = std::max(1, width);
    o->colour = colour & 0xFFFFFF;
    o->hollow = style == PS_NULL;
    return static_cast<HPEN>(AddObject(o));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto o = NewObject(ObjectKind::Brush);
    o->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(AddObject(o));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (brush == nullptr) return nullptr;
    // A null style gives the stock null brush. Every other style becomes a solid brush of lbColor.
    if (brush->lbStyle == BS_NULL) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return CreateSolidBrush(brush->lbColor);
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    DcPtr dc = FindDc(handle);
    if (!dc || width < 0 || height < 0) return nullptr;
    auto o = NewObject(ObjectKind::Bitmap);
    // A memory context makes bitmaps of the kind selected into it.
    ObjectPtr current = dc->memory ? FindObject(dc->state.bitmap) : nullptr;
    // A memory context holding a monochrome bitmap, such as a fresh one, yields monochrome
    // bitmaps. Window and screen contexts yield 32-bit ones.
    o->bitsPixel = (current && current->bitsPixel == 1) ? 1 : 32;
    o->pixels.Resize(std::max(1, width), std::max(1, height), 0);
    // A zero extent gives a 1 × 1 monochrome bitmap.
    if (width == 0 || height == 0) o->bitsPixel = 1;
    return static_cast<HBITMAP>(AddObject(o));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 32 && bitsPerPixel != 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = NewObject(ObjectKind::Bitmap);
    o->bitsPixel = bitsPerPixel == 1 ? 1 : 32;
    o->pixels.Resize(width, height, 0);
    if (bits) {
        // Device-dependent rows are padded to 16 bits.
        const int stride = ((width * int(bitsPerPixel) + 15) / 16) * 2;
        const auto* src = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = src + std::size_t(y) * std::size_t(stride);
            for (int x = 0; x < width; ++x) {
                if (bitsPerPixel == 1) {
                    // In 1-bit rows, the leftmost pixel is the most significant bit.
                    o->pixels.Row(y)[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
                } else {
                    o->pixels.Row(y)[x] = ReadDibPixel(row, x, int(bitsPerPixel));
                }
            }
        }
    }
    return static_cast<HBITMAP>(AddObject(o));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    DibLayout l;
    if (!ReadLayout(info, &l)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (bits) *bits = nullptr;
        return nullptr;
    }
    auto o = NewObject(ObjectKind::Bitmap);
    o->bitsPixel = l.bits;
    o->section = true;
    o->topDown = l.topDown;
    o->sectionSize = std::size_t(l.stride) * std::size_t(l.height);
    o->sectionBytes = std::make_unique<std::uint8_t[]>(o->sectionSize);
    // The caller's bytes start at zero, matching the black pixels; Canvas keeps the two in step
    // from then on.
    std::memset(o->sectionBytes.get(), 0, o->sectionSize);
    o->pixels.Resize(l.width, l.height, 0);
    if (bits) *bits = o->sectionBytes.get();
    return static_cast<HBITMAP>(AddObject(o));
}

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
    ObjectPtr b = FindObject(handle);
    if (!FindDc(dc) || !b || b->kind != ObjectKind::Bitmap || info == nullptr) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (bits == nullptr) {
        // Only the description is asked for.
        h.biWidth = b->pixels.width;
        h.biHeight = b->pixels.height;
        h.biPlanes = 1;
        // A bit count the caller already set is kept and used for biSizeImage.
        if (h.biBitCount == 0) h.biBitCount = WORD(b->bitsPixel == 1 ? 1 : 32);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(RowBytes(b->pixels.width, h.biBitCount) * b->pixels.height);
        return b->pixels.height;
    }
    DibLayout l;
    if (!ReadLayout(info, &l) || l.width != b->pixels.width) return 0;
    // Section bytes are loaded first so the caller's latest edits are copied out.
    ReadSection(*b);
    auto* out = static_cast<std::uint8_t*>(bits);
    int copied = 0;
    // Scan lines are counted in the DIB's own order from its first stored row.
    for (UINT i = 0; i < lines; ++i) {
        const int stored = int(start + i);
        if (stored >= l.height || stored >= b->pixels.height) break;
        // In a bottom-up DIB, stored row 0 is the bottom picture row. With height 4 and start 0,
        // picture row 3 comes first.
        const int pictureRow = l.topDown ? stored : b->pixels.height - 1 - stored;
        std::uint8_t* row = out + std::size_t(i) * std::size_t(l.stride);
        std::memset(row, 0, std::size_t(l.stride));
        for (int x = 0; x < l.width; ++x) WriteDibPixel(row, x, l.bits, b->pixels.Row(pictureRow)[x]);
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    ObjectPtr b = FindObject(handle);
    DibLayout l;
    if (!b || b->kind != ObjectKind::Bitmap || bits == nullptr || !ReadLayout(info, &l) ||
        l.width != b->pixels.width)
        return 0;
    ReadSection(*b);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        const int stored = int(start + i);
        if (stored >= l.height || stored >= b->pixels.height) break;
        const int pictureRow = l.topDown ? stored : b->pixels.height - 1 - stored;
        const std::uint8_t* row = in + std::size_t(i) * std::size_t(l.stride);
        for (int x = 0; x < l.width; ++x) {
            std::uint32_t v = ReadDibPixel(row, x, l.bits);
            // A monochrome bitmap takes only pure white as white; every other colour becomes
            // black.
            b->pixels.Row(pictureRow)[x] = b->bitsPixel == 1 ? Snap(v == 0xFFFFFF ? v : 0) : v;
        }
        ++copied;
    }
    // The section's bytes are updated so the caller sees the new rows.
    WriteSection(*b);
    return copied;
}

int SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    DcPtr dc = FindDc(handle);
    DibLayout l;
    if (!dc || bits == nullptr || !ReadLayout(info, &l)) return 0;
    Canvas canvas(dc);
    if (!canvas.Valid()) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int j = 0; j < int(height); ++j) {
        // srcY counts from the top of the picture. Rows outside the supplied band, start to
        // start+lines, are skipped.
        const int pictureRow = srcY + j;
        if (pictureRow < 0 || pictureRow >= l.height) continue;
        const int stored = l.topDown ? pictureRow : l.height - 1 - pictureRow;
        if (stored < int(start) || stored >= int(start + lines)) continue;
        const std::uint8_t* row = in + std::size_t(stored - int(start)) * std::size_t(l.stride);
        for (int i = 0; i < int(width); ++i) {
            const int sx = srcX + i;
            if (sx < 0 || sx >= l.width) continue;
            POINT p = canvas.ToDevice(x + i, y + j);
            // Pixels go through the clip with a plain copy.
            canvas.Plot(p.x, p.y, ReadDibPixel(row, sx, l.bits), R2_COPYPEN);
        }
    }
    // The requested line count is returned, whatever was drawn.
    return int(lines);
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.background, colour); },
        COLORREF(0xFFFFFFFF));
}
COLORREF GetBkColor(HDC handle) {
    return WithDc(
        handle, [](DeviceContext& dc) { return dc.state.background; }, COLORREF(0xFFFFFFFF));
}
int SetBkMode(HDC handle, int mode) {
    // An invalid mode returns 0 before the handle is checked, so no error code is set.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.backgroundMode, mode); }, 0);
}
int GetBkMode(HDC handle) {
    return WithDc(
        handle, [](DeviceContext& dc) { return dc.state.backgroundMode; }, 0);
}
COLORREF SetTextColor(HDC handle, COLORREF colour) {
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.textColour, colour); },
        COLORREF(0xFFFFFFFF));
}
COLORREF GetTextColor(HDC handle) {
    return WithDc(
        handle, [](DeviceContext& dc) { return dc.state.textColour; }, COLORREF(0xFFFFFFFF));
}
int SetROP2(HDC handle, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.rop2, mode); }, 0);
}
int GetROP2(HDC handle) {
    return WithDc(
        handle, [](DeviceContext& dc) { return dc.state.rop2; }, 0);
}
UINT SetTextAlign(HDC handle, UINT align) {
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.textAlign, align); },
        UINT(0xFFFFFFFF));
}
UINT GetTextAlign(HDC handle) {
    return WithDc(
        handle, [](DeviceContext& dc) { return dc.state.textAlign; }, UINT(0xFFFFFFFF));
}
int SetPolyFillMode(HDC handle, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.fillMode, mode); }, 0);
}
COLORREF SetDCBrushColor(HDC handle, COLORREF colour) {
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.dcBrushColour, colour); },
        COLORREF(0xFFFFFFFF));
}
COLORREF SetDCPenColor(HDC handle, COLORREF colour) {
    return WithDc(
        handle, [&](DeviceContext& dc) { return std::exchange(dc.state.dcPenColour, colour); },
        COLORREF(0xFFFFFFFF));
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    return WithDc(
        handle,
        [&](DeviceContext& dc) {
            // The rectangle is moved to device coordinates now. A later origin change therefore
            // does not move the clip.
            RECT r{left + dc.state.origin.x, top + dc.state.origin.y, right + dc.state.origin.x,
                   bottom + dc.state.origin.y};
            // Successive calls narrow the clip, and only SelectClipRgn clears it.
            dc.state.clip = dc.state.clipped ? Intersect(dc.state.clip, r) : r;
            dc.state.clipped = true;
            return IsEmpty(dc.state.clip) ? NULLREGION : SIMPLEREGION;
        },
        ERROR_REGION);
}

int SelectClipRgn(HDC handle, HRGN) {
    return WithDc(
        handle,
        [](DeviceContext& dc) {
            // The region argument is ignored; any call removes clipping altogether.
            dc.state.clipped = false;
            return SIMPLEREGION;
        },
        ERROR_REGION);
}

DWORD GetSysColor(int index) {
    if (index < 0 || index >= int(kSystemColours.size())) return 0;
    return kSystemColours[std::size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= int(kSystemColours.size())) return nullptr;
    // These are stock brushes, so DeleteObject leaves them in place.
    return static_cast<HBRUSH>(Ready().systemBrushes[std::size_t(index)]);
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(RECT* r) {
    return SetRect(r, 0, 0, 0, 0);
}
BOOL IsRectEmpty(const RECT* r) {
    return (!r || IsEmpty(*r)) ? TRUE : FALSE;
}
BOOL PtInRect(const RECT* r, POINT p) {
    // The right and bottom edges are outside the rectangle.
    return (r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom) ? TRUE : FALSE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    *r = {r->left - dx, r->top - dy, r->right + dx, r->bottom + dy};
    return TRUE;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    *r = {r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
    return TRUE;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    RECT r = Intersect(*a, *b);
    // An empty intersection zeroes out and reports FALSE.
    if (IsEmpty(r)) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    *out = IsEmpty(*a) ? *b : IsEmpty(*b) ? *a : Union(*a, *b);
    return IsEmpty(*out) ? FALSE : TRUE;
}
BOOL CopyRect(RECT* out, const RECT* in) {
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return (a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
            a->bottom == b->bottom)
               ? TRUE
               : FALSE;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = (long long)number * numerator;
    // The result is rounded half away from zero. MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and
    // MulDiv(-5, 1, 2) gives -3.
    long long half = (denominator < 0 ? -(long long)denominator : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product);
    long long d = denominator < 0 ? -(long long)denominator : denominator;
    long long q = (magnitude + half) / d;
    long long result = negative ? -q : q;
    // A result outside int and a zero denominator both give -1.
    if (result > 0x7FFFFFFFLL || result < -0x7FFFFFFFLL - 1) return -1;
    return int(result);
}

namespace nimbrel::platform {
std::size_t CountGdiObjects() {
    Table& t = Ready();
    std::lock_guard lock(t.mutex);
    // Stock objects are left out of the count, so it covers only objects callers made.
    return std::size_t(
        std::count_if(t.objects.begin(), t.objects.end(), [](const auto& e) { return !e.second->stock; }));
}
std::size_t CountDeviceContexts() {
    Table& t = Ready();
    std::lock_guard lock(t.mutex);
    // Window contexts whose drawing state has been created are counted along with memory contexts.
    return t.contexts.size();
}
} // namespace nimbrel::platform

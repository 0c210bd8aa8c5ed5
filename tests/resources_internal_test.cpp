// The module's resources as the module loads them through its instance
// handle: every bitmap, cursor and icon id with its size, and every dialog
// template built into a dialog whose controls all exist (pictures written
// under the build directory).
#include "Library.h"
#include "ModuleServices.h"

#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Pictures go under the directory named by NIMBREL_BINARY_DIR.
std::string OutputPath(const std::string& name) {
    return std::string(NIMBREL_BINARY_DIR) + "/" + name;
}

// width and height are the expected size; mask marks a bitmap expected at one bit per pixel.
struct BitmapCase {
    int id;
    int width, height;
    bool mask;
};

// Strips of three frames side by side; masks are monochrome.
const BitmapCase kBitmaps[] = {
    // Curve swatch: enabled 109 with mask 130, disabled 110 with mask 111.
    {109, 144, 13, false},
    {130, 144, 13, true},
    {110, 144, 13, false},
    {111, 144, 13, true},
    // Controller modes: enabled strip, disabled strip, mask.
    {135, 36, 12, false},
    {136, 36, 12, false},
    {137, 36, 12, true}, // age
    {121, 36, 12, false},
    {123, 36, 12, false},
    {122, 36, 12, true}, // velocity
    {126, 36, 12, false},
    {125, 36, 12, false},
    {124, 36, 12, true}, // emitter distance
    {134, 36, 12, false},
    {133, 36, 12, false},
    {132, 36, 12, true}, // object distance
    {140, 36, 12, false},
    {138, 36, 12, false},
    {139, 36, 12, true}, // expression
    // Curve editor buttons: image and mask.
    {187, 23, 22, false},
    {186, 23, 22, true},
    {189, 23, 22, false},
    {188, 23, 22, true},
    {158, 23, 22, false},
    {159, 23, 22, true},
    {160, 23, 22, false},
    {161, 23, 22, true},
    // Pick and remove: picture, blend map, hover map.
    {293, 25, 22, false},
    {294, 25, 22, false},
    {297, 25, 22, false},
    {295, 25, 22, false},
    {296, 25, 22, false},
    {298, 25, 22, false},
};

// GetObjectA fills the BITMAP header for the handle; if it fails, the zeroed struct comes back and
// the size checks fail.
BITMAP Describe(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    return info;
}

// Reads a bitmap's pixels (0x00RRGGBB) through a memory device context.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, int width, int height) {
    // GetPixel gives 0x00BBGGRR, so the channels are repacked as 0x00RRGGBB; pixels come row by
    // row, so (x, y) lands at y * width + x.
    std::vector<std::uint32_t> pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            pixels.push_back((std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
                             GetBValue(c));
        }
    // Restoring the old object before DeleteDC leaves the bitmap unselected, so the caller can
    // still delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixels;
}

TEST(ModuleImages, EveryBitmapLoadsWithItsSize) {
    ASSERT_NE(hInstance, nullptr);
    // Each bitmap three times enlarged on a contact sheet, two to a row.
    constexpr int kScale = 3, kCellWidth = kScale * 150, kCellHeight = kScale * 24;
    Image sheet;
    sheet.width = 2 * kCellWidth;
    // Rounding up adds a row for an odd last bitmap: the 33 entries make 17 rows.
    sheet.height = int((std::size(kBitmaps) + 1) / 2) * kCellHeight;
    // Grey marks the parts of the sheet that no bitmap covers.
    sheet.pixels.assign(std::size_t(sheet.width) * std::size_t(sheet.height), 0x808080);
    int placed = 0;
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(c.id));
        HBITMAP bitmap = LoadBitmapA(hInstance, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr);
        const BITMAP info = Describe(bitmap);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        // Masks must have one bit per pixel, and pictures must not.
        EXPECT_EQ(info.bmBitsPixel == 1, c.mask);
        const std::vector<std::uint32_t> pixels = PixelsOf(bitmap, c.width, c.height);
        std::size_t drawn = 0;
        // For a picture the non-black pixels are counted; for a mask the black ones, where its
        // picture may draw.
        for (std::uint32_t p : pixels) drawn += (c.mask ? p == 0 : p != 0) ? 1 : 0;
        EXPECT_GT(drawn, 0u) << "a picture, not an empty bitmap";
        if (c.mask) {
            EXPECT_LT(drawn, pixels.size()) << "a mask leaves some pixels transparent";
        }
        // Even entries go in the left column and odd ones in the right: placed 5 starts at x 450,
        // y 144.
        const int left = (placed % 2) * kCellWidth, top = (placed / 2) * kCellHeight;
        // Nearest-neighbour enlargement: each sheet pixel takes the source pixel at its offset
        // divided by three.
        for (int y = 0; y < kScale * c.height; ++y)
            for (int x = 0; x < kScale * c.width; ++x)
                sheet.pixels[std::size_t(top + y) * std::size_t(sheet.width) + std::size_t(left + x)] =
                    pixels[std::size_t(y / kScale) * std::size_t(c.width) + std::size_t(x / kScale)];
        ++placed;
        DeleteObject(bitmap);
    }
    EXPECT_TRUE(WritePng(sheet, OutputPath("module_bitmaps.png").c_str()));
    // An id with no bitmap must give a null handle.
    EXPECT_EQ(LoadBitmapA(hInstance, MAKEINTRESOURCEA(999)), nullptr);
}

// A mask covers exactly the pixels its picture does not draw (black there).
TEST(ModuleImages, MasksMatchTheirPictures) {
    // Pictures paired with their masks; the controller-mode pairs use the enabled strip.
    const std::pair<int, int> pairs[] = {{109, 130}, {110, 111}, {187, 186}, {189, 188},
                                         {158, 159}, {160, 161}, {135, 137}, {121, 122}};
    for (auto [imageId, maskId] : pairs) {
        SCOPED_TRACE("bitmap " + std::to_string(imageId));
        HBITMAP image = LoadBitmapA(hInstance, MAKEINTRESOURCEA(imageId));
        HBITMAP mask = LoadBitmapA(hInstance, MAKEINTRESOURCEA(maskId));
        const BITMAP info = Describe(image);
        const auto picture = PixelsOf(image, info.bmWidth, info.bmHeight);
        const auto cover = PixelsOf(mask, info.bmWidth, info.bmHeight);
        // Wherever the mask is not black, the picture must be black. The mask is read at the
        // picture's size.
        for (std::size_t i = 0; i < picture.size(); ++i)
            if (cover[i] != 0) {
                ASSERT_EQ(picture[i], 0u) << "pixel " << i;
            }
        DeleteObject(image);
        DeleteObject(mask);
    }
}

TEST(ModuleImages, CursorsAndIconLoadWithTheirSizeAndHotSpot) {
    struct Case {
        bool cursor;
        int id;
        int hotX, hotY;
    };
    // Cursor and icon 104 share an id but are separate resources; the cursors expect a hot spot at
    // 15,15 and the icon at 16,16.
    const Case cases[] = {{true, 104, 15, 15}, {true, 177, 15, 15}, {false, 104, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.cursor ? "cursor " : "icon ") + std::to_string(c.id));
        HICON handle = c.cursor ? LoadCursorA(hInstance, MAKEINTRESOURCEA(c.id))
                                : LoadIconA(hInstance, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(handle, nullptr);
        // Loading the same resource again through LoadImageA at default size is expected to return
        // the very same handle.
        EXPECT_EQ(handle, LoadImageA(hInstance, MAKEINTRESOURCEA(c.id), c.cursor ? IMAGE_CURSOR : IMAGE_ICON,
                                     0, 0, LR_DEFAULTSIZE))
            << "one shared handle per resource";
        ICONINFO info{};
        // GetIconInfo hands back colour and mask bitmaps that the caller must delete, as done at
        // the end of the loop.
        ASSERT_TRUE(GetIconInfo(handle, &info));
        // fIcon is TRUE only for icons.
        EXPECT_EQ(info.fIcon, c.cursor ? FALSE : TRUE);
        EXPECT_EQ(int(info.xHotspot), c.hotX);
        EXPECT_EQ(int(info.yHotspot), c.hotY);
        const BITMAP colour = Describe(info.hbmColor), mask = Describe(info.hbmMask);
        EXPECT_EQ(colour.bmWidth, 32);
        EXPECT_EQ(colour.bmHeight, 32);
        EXPECT_EQ(mask.bmWidth, 32);
        EXPECT_EQ(mask.bmBitsPixel, 1);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    EXPECT_NE(LoadCursorA(hInstance, MAKEINTRESOURCEA(104)), LoadIconA(hInstance, MAKEINTRESOURCEA(104)))
        << "cursor 104 and icon 104 are different resources";
    // 105 has no cursor, and 177 has no icon although it loads as a cursor above, so each resource
    // type is looked up on its own.
    EXPECT_EQ(LoadCursorA(hInstance, MAKEINTRESOURCEA(105)), nullptr);
    EXPECT_EQ(LoadIconA(hInstance, MAKEINTRESOURCEA(177)), nullptr);
}

// ---- Dialog templates ------------------------------------------------------

struct ControlCase {
    int id;
    const char* className;
    const char* text;
};

// resizable is checked against WS_THICKFRAME. Controls are found by id, so their order does not
// matter, and an empty text means the control must have none.
struct DialogCase {
    int id;
    const char* title;
    bool resizable;
    std::vector<ControlCase> controls;
};

// For each dialog, the listed controls plus its labels in kLabels must account for every child
// window.
const DialogCase kDialogs[] = {
    {103,
     "Animation Flow Curve",
     true,
     {{1050, "AFCGraph", ""},
      {1111, "Static", ""},
      {1496, "CustEdit", ""},
      {1497, "CustEdit", ""},
      {1053, "CustButton", ""},
      {1054, "CustButton", ""},
      {1058, "CustButton", ""},
      {1059, "CustButton", ""}}},
    {105,
     "Gradient",
     true,
     {{1009, "Static", "- "},
      {1010, "Static", "- -"},
      {1012, "Gradient", ""},
      {1031, "ComboBox", ""},
      {1033, "Static", "T:"},
      {3019, "CustEdit", ""},
      {3020, "SpinnerControl", ""},
      {1034, "Static", "C:"},
      {3021, "CustEdit", ""},
      {3022, "SpinnerControl", ""},
      {1035, "Static", "B:"},
      {3023, "CustEdit", ""},
      {3024, "SpinnerControl", ""},
      {1037, "Static", "eT:"},
      {3027, "CustEdit", ""},
      {3028, "SpinnerControl", ""},
      {1036, "Static", "eF:"},
      {3025, "CustEdit", ""},
      {3026, "SpinnerControl", ""}}},
    {116,
     "VozazEvu Parameters",
     false,
     {{1475, "CustEdit", ""},
      {1476, "SpinnerControl", ""},
      {1477, "CustEdit", ""},
      {1478, "SpinnerControl", ""},
      {1479, "CustEdit", ""},
      {1480, "SpinnerControl", ""},
      {1031, "Button", "Close"}}},
    {118,
     "Particle Velocity",
     false,
     {{1033, "CustEdit", ""},
      {1034, "SpinnerControl", ""},
      {3021, "CustEdit", ""},
      {3022, "SpinnerControl", ""},
      {1039, "Button", "OK"}}},
    {119,
     "Emitter Distance",
     false,
     {{1035, "CustEdit", ""},
      {1036, "SpinnerControl", ""},
      {1037, "CustEdit", ""},
      {1038, "SpinnerControl", ""},
      {1039, "Button", "OK"}}},
    {120,
     "Object Distance",
     false,
     {{1035, "CustEdit", ""},
      {1036, "SpinnerControl", ""},
      {1037, "CustEdit", ""},
      {1038, "SpinnerControl", ""},
      {1459, "Button", "Pick Object"},
      {1460, "Button", "Remove Object"},
      {1042, "Static", "none"},
      {1039, "Button", "OK"}}},
    {121,
     "Expression",
     false,
     {{1043, "Edit", ""},
      {1040, "Button", "Function List"},
      {1041, "Button", "Evaluate"},
      {1039, "Button", "OK"}}},
};

// Texts of the labels and group boxes (id -1) that the templates carry.
const std::vector<std::pair<int, std::vector<std::string>>> kLabels = {
    {116, {"Max. Depth:", "Max. Faces/Voxel:", "Max. Width:", "Manual Acceleration"}},
    {118, {"Minimum:", "Maximum:", "Velocity"}},
    {119, {"Minimum:", "Maximum:", "Distance"}},
    {120, {"Minimum:", "Maximum:", "Distance", "Object"}},
};

// A stand-in for window classes that their owners register later (the
// editors' graph and bar) or that another part of the program provides (the
// host's custom controls): a framed box with the class name in it, so that
// the picture shows where each control sits.
LRESULT CALLBACK PlaceholderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Fills the client area with the window colour, frames it with the button-shadow colour and
    // centres the class name; DT_NOPREFIX shows an ampersand as itself. Every other message goes
    // to DefWindowProcA.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, name, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PlaceholderClasses {
public:
    // A name is registered only if hInstance has no class of that name yet, and the names
    // registered are remembered, so the destructor removes only these and leaves classes
    // registered elsewhere alone.
    PlaceholderClasses() {
        for (const char* name : {"AFCGraph", "Gradient", "CustEdit", "CustButton", "SpinnerControl"}) {
            WNDCLASSA known{};
            if (GetClassInfoA(hInstance, name, &known)) continue;
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlaceholderProc;
            wc.hInstance = hInstance;
            wc.lpszClassName = name;
            if (RegisterClassA(&wc)) registered_.push_back(name);
        }
    }
    ~PlaceholderClasses() {
        for (const char* name : registered_) UnregisterClassA(name, hInstance);
    }

private:
    // The names are string literals, so the stored pointers stay valid until the destructor runs.
    std::vector<const char*> registered_;
};

// TRUE for WM_INITDIALOG lets the system set the default focus; FALSE for every other message
// leaves it to the default dialog handling.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A class name longer than 63 characters comes back cut short; TextOf likewise keeps at most 255.
std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST(ModuleDialogs, EveryTemplateBuildsWithAllItsControls) {
    // Lives for the whole test, so the placeholder classes stay registered until every dialog has
    // been destroyed.
    PlaceholderClasses placeholders;
    for (const DialogCase& d : kDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(d.id));
        HWND dialog = CreateDialogParamA(hInstance, MAKEINTRESOURCEA(d.id), nullptr, QuietDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "a control whose class is not registered fails the whole dialog";
        // Shown before the screenshot so that the picture has the dialog drawn.
        ShowWindow(dialog, SW_SHOW);
        EXPECT_EQ(TextOf(dialog), d.title);
        EXPECT_EQ((GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME) != 0, d.resizable);
        int children = 0;
        // Counts the dialog's direct children only, labels included.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
        int labels = 0;
        for (const auto& [id, texts] : kLabels)
            if (id == d.id) labels = int(texts.size());
        EXPECT_EQ(children, int(d.controls.size()) + labels) << "no control beyond those listed";
        for (const ControlCase& c : d.controls) {
            SCOPED_TRACE("control " + std::to_string(c.id));
            HWND control = GetDlgItem(dialog, c.id);
            ASSERT_NE(control, nullptr);
            EXPECT_STRCASEEQ(ClassOf(control).c_str(), c.className);
            EXPECT_EQ(TextOf(control), c.text);
            RECT r;
            GetClientRect(control, &r);
            EXPECT_GT(r.right, 0);
            EXPECT_GT(r.bottom, 0);
        }
        // A template id of -1 can come back as 0xFFFF, its 16-bit form, so both values are
        // accepted. The texts are gathered in child order, and the vector comparison makes that
        // order matter as well as the texts.
        std::vector<std::string> seen;
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgCtrlID(c) == 0xFFFF || GetDlgCtrlID(c) == -1) seen.push_back(TextOf(c));
        for (const auto& [id, texts] : kLabels)
            if (id == d.id) {
                EXPECT_EQ(seen, texts);
            }
        EXPECT_TRUE(
            SaveWindowScreenshot(dialog, OutputPath("dialog_" + std::to_string(d.id) + ".png").c_str()));
        DestroyWindow(dialog);
    }
    // Once every dialog is destroyed, no window may remain from the dialogs or their controls.
    EXPECT_EQ(CountWindows(), 0u);
}

} // namespace

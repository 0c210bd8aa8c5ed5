// The gradient's edit dialog driven as a user drives it: mouse input at
// screen points over the bar (picks, drags, rubber bands, clicks that add a
// key, right-click cancel, double click), the list and the spinners, the bar
// menus answered through the responder; what the gradient and the client's
// panel end up with. Screenshots of the editor go to the build folder.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "Gradient/GradCtl.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradSwatchView.h"
#include "Library.h"
#include "host/Core.h"
#include "host/CustomControls.h"
#include "host/SceneIO.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;

namespace {

// A client plug-in's object: holds the gradient as its reference.
using Client = testsupport::Holder<GradCtl>;
using testsupport::ScreenshotPath;

std::vector<UINT>* thePanelLog = nullptr;

// A GDI colour as the 0xRRGGBB of a rendered image.
unsigned Pixel(COLORREF c) {
    return (unsigned(GetRValue(c)) << 16) | (unsigned(GetGValue(c)) << 8) | GetBValue(c);
}

LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m >= 0x496 && m <= 0x498 && thePanelLog) thePanelLog->push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

void RegisterClasses() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "GradEdPanel", &wc)) return;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = "GradEdPanel";
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GradEdSwatch";
    RegisterClassA(&wc);
}

class GradEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        RegisterClasses();
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        GetCOREInterface()->SetMainWindow(main_);
        GetCOREInterface()->SetTime(0);
        panel_ = CreateWindowExA(0, "GradEdPanel", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1000, 700, 220,
                                 100, nullptr, nullptr, nullptr, nullptr);
        swatch_ = CreateWindowExA(0, "GradEdSwatch", "", WS_CHILD | WS_VISIBLE, 10, 10, 150, 20, panel_,
                                  HMENU(UINT_PTR(42)), nullptr, nullptr);
        client_ = new Client(
            new GradCtl(0.0f, 1.0f, Color(0.1234f, 0.2345f, 0.8765f), Color(0.9876f, 0.8642f, 0.1357f)));
        grad()->SetPaintUI(swatch_);
        thePanelLog = &log_;
        // Presses are spaced out so that none becomes a double click by accident.
        UseFixedClock(true);
    }
    void TearDown() override {
        thePanelLog = nullptr;
        CloseGradPicker();
        grad()->ReleasePaintUI();
        delete client_;
        DestroyWindow(panel_);
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        UseFixedClock(false);
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
    }
    GradCtl* grad() { return client_->target; }
    // The edit dialog; null while closed or never opened.
    HWND EditorDialog() { return grad()->Editor() ? grad()->Editor()->Dialog() : nullptr; }
    void Open() {
        grad()->BeginEdit(nullptr, nullptr, nullptr);
        ASSERT_NE(EditorDialog(), nullptr);
        PaintPendingWindows();
    }
    // Two interior keys, at 0.3 and 0.6.
    void Shape() {
        grad()->AddKey(0.3f, Color(1.0f, 0.0f, 0.0f));
        grad()->AddKey(0.6f, Color(0.0f, 1.0f, 0.0f));
        grad()->Update(0);
    }
    // A gradient position as a screen point over the bar (on its marker column).
    POINT At(float pos) {
        const RECT b = grad()->Editor()->BarRect();
        POINT p{int(std::floor(pos * float(b.right - b.left) + float(b.left) + 0.5f)),
                (b.top + b.bottom) / 2};
        ClientToScreen(grad()->Editor()->Bar(), &p);
        return p;
    }
    POINT KeyPoint(int k) { return At(grad()->keys[k]->x); }
    static POINT Offset(POINT p, int dx) { return POINT{p.x + dx, p.y}; }
    void Click(POINT p) {
        AdvanceTime(1000);
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_LBUTTONDOWN, p);
        SendMouseInput(WM_LBUTTONUP, p);
    }
    void RightClick(POINT p) {
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_RBUTTONDOWN, p);
        SendMouseInput(WM_RBUTTONUP, p);
    }
    void Drag(POINT from, POINT to) {
        AdvanceTime(1000);
        SendMouseInput(WM_MOUSEMOVE, from);
        SendMouseInput(WM_LBUTTONDOWN, from);
        SendMouseInput(WM_MOUSEMOVE, Offset(from, (to.x - from.x) / 2));
        SendMouseInput(WM_MOUSEMOVE, to);
        SendMouseInput(WM_LBUTTONUP, to);
    }
    // Shift held: a click toggles.
    void ShiftClick(POINT p) {
        HoldKey(VK_SHIFT, true);
        Click(p);
        HoldKey(VK_SHIFT, false);
    }
    std::vector<int> Selected() {
        std::vector<int> s;
        for (int i = 0; i < grad()->count; ++i)
            if (grad()->sel[i]) s.push_back(i);
        return s;
    }
    std::string Text(int id) {
        char text[128] = {};
        GetDlgItemTextA(EditorDialog(), id, text, sizeof text);
        return text;
    }
    Image BarShot(const char* name) {
        PaintPendingWindows();
        const Image image = RenderWindow(grad()->Editor()->Bar());
        if (name) {
            EXPECT_TRUE(WritePng(image, ScreenshotPath(name).c_str()));
        }
        return image;
    }
    void EditorShot(const char* name) {
        PaintPendingWindows();
        EXPECT_TRUE(WritePng(RenderWindow(EditorDialog()), ScreenshotPath(name).c_str()));
    }

    HWND main_ = nullptr, panel_ = nullptr, swatch_ = nullptr;
    Client* client_ = nullptr;
    std::vector<UINT> log_;
    std::size_t windows_ = 0, gdi_ = 0;
};

TEST_F(GradEditorTest, TheDialogLaysOutItsControlsAndKeepsItsPlace) {
    char title[] = "Particle Colour";
    grad()->BeginEdit(title, nullptr, nullptr);
    HWND dialog = EditorDialog();
    ASSERT_NE(dialog, nullptr);
    char shown[64] = {};
    GetWindowTextA(dialog, shown, sizeof shown);
    EXPECT_STREQ(shown, "Particle Colour");
    ResizeWindowAsUser(dialog, 300, 60);
    RECT frame;
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(frame.right - frame.left, 530);
    EXPECT_EQ(frame.bottom - frame.top, 110);
    ResizeWindowAsUser(dialog, 700, 200);
    RECT client, bar;
    GetClientRect(dialog, &client);
    GetWindowRect(grad()->Editor()->Bar(), &bar);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.left, 5);
    EXPECT_EQ(bar.top, 25);
    EXPECT_EQ(bar.right - bar.left, client.right - 15);
    EXPECT_EQ(bar.bottom - bar.top, client.bottom - 50);
    RECT barClient;
    GetClientRect(grad()->Editor()->Bar(), &barClient);
    EXPECT_EQ(grad()->Editor()->BarRect().left, 3);
    EXPECT_EQ(grad()->Editor()->BarRect().right, barClient.right - 3);
    RECT list;
    GetWindowRect(GetDlgItem(dialog, IDC_GRAD_MODE), &list);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(list.left, 5);
    EXPECT_EQ(list.top, client.bottom - 22);
    RECT info;
    GetWindowRect(GetDlgItem(dialog, IDC_GRAD_KEYINFO), &info);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&info), 2);
    EXPECT_EQ(info.left, client.right - 200);
    // Closed with the close box and reopened: the same place and size.
    GetWindowRect(dialog, &frame);
    CloseWindowAsUser(dialog);
    EXPECT_EQ(EditorDialog(), nullptr);
    grad()->BeginEdit(nullptr, nullptr, nullptr);
    RECT again;
    GetWindowRect(EditorDialog(), &again);
    EXPECT_EQ(again.left, frame.left);
    EXPECT_EQ(again.right, frame.right);
    EXPECT_EQ(again.bottom, frame.bottom);
}

TEST_F(GradEditorTest, AClickOnAnEmptySpotAddsAKeyThatLeavesTheBarAsItWas) {
    Open();
    const Image before = BarShot("gradient_bar_before.png");
    const POINT spot = At(0.37f);
    Click(spot);
    ASSERT_EQ(grad()->count, 3);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_TRUE(log_.empty()); // a click on the bar's empty part tells the panel nothing
    const Image after = BarShot("gradient_bar_after.png");
    // The bar's colours, above the key markers, are the same pixel for pixel.
    const RECT b = grad()->Editor()->BarRect();
    int differing = 0;
    for (int y = b.top; y < b.bottom - 12; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            if (before.At(x, y) != after.At(x, y) && differing++ < 5)
                ADD_FAILURE() << x << "," << y << " " << std::hex << before.At(x, y) << " " << after.At(x, y);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(Text(IDC_GRAD_KEYNUM), "Key # 1  ");
    EXPECT_EQ(Text(IDC_GRAD_KEYINFO).rfind("Color=(", 0), 0u);
}

TEST_F(GradEditorTest, NoKeyIsAddedToAFullTable) {
    for (int i = 1; i < GRAD_MAX_KEYS - 1; ++i) grad()->AddKey(float(i) / 200.0f, Color(0.5f, 0.5f, 0.5f));
    grad()->Update(0);
    Open();
    ASSERT_EQ(grad()->count, GRAD_MAX_KEYS);
    Click(At(0.8f));
    EXPECT_EQ(grad()->count, GRAD_MAX_KEYS);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(GradEditorTest, ClicksOnKeysPickAndToggle) {
    Shape();
    Open();
    Click(KeyPoint(1));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(log_, (std::vector<UINT>{0x497, 0x496}));
    ShiftClick(KeyPoint(2));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    ShiftClick(KeyPoint(1));
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(Text(IDC_GRAD_KEYNUM), "Key # 2  ");
    EXPECT_EQ(Text(IDC_GRAD_KEYINFO), "Color=(0.0,255.0,0.0)  Pos=60.00");
    ShiftClick(KeyPoint(0));
    EXPECT_EQ(Text(IDC_GRAD_KEYNUM), "- ");
    EXPECT_EQ(Text(IDC_GRAD_KEYINFO), "- -");
}

TEST_F(GradEditorTest, DraggingASelectedGroupMovesTheInteriorKeysAndTheEndsStay) {
    Shape();
    Open();
    Click(KeyPoint(1));
    ShiftClick(KeyPoint(2));
    ShiftClick(KeyPoint(0));
    ASSERT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    const float width = float(grad()->Editor()->BarRect().right - grad()->Editor()->BarRect().left);
    log_.clear();
    Drag(KeyPoint(1), Offset(KeyPoint(1), 40));
    const float moved = 40.0f / width;
    EXPECT_NEAR(grad()->keys[1]->x, 0.3f + moved, 1e-5f);
    EXPECT_NEAR(grad()->keys[2]->x, 0.6f + moved, 1e-5f);
    EXPECT_EQ(grad()->keys[0]->x, 0.0f);
    EXPECT_EQ(grad()->keys[3]->x, 1.0f);
    EXPECT_EQ(log_, (std::vector<UINT>{0x497, 0x498, 0x498, 0x496}));
    // A key alone may pass its neighbour; the table keeps its order.
    Click(KeyPoint(1));
    Drag(KeyPoint(1), Offset(KeyPoint(2), 30));
    EXPECT_GT(grad()->keys[1]->x, grad()->keys[2]->x);
    EXPECT_EQ(grad()->count, 4);
}

TEST_F(GradEditorTest, ARightClickDuringADragPutsEveryKeyBack) {
    Shape();
    Open();
    Click(KeyPoint(1));
    ShiftClick(KeyPoint(2));
    const POINT from = KeyPoint(1);
    AdvanceTime(1000);
    SendMouseInput(WM_MOUSEMOVE, from);
    SendMouseInput(WM_LBUTTONDOWN, from);
    SendMouseInput(WM_MOUSEMOVE, Offset(from, 25));
    SendMouseInput(WM_MOUSEMOVE, Offset(from, 50));
    ASSERT_GT(grad()->keys[1]->x, 0.35f);
    SendMouseInput(WM_RBUTTONDOWN, Offset(from, 50));
    SendMouseInput(WM_RBUTTONUP, Offset(from, 50));
    EXPECT_NEAR(grad()->keys[1]->x, 0.3f, 1e-6f);
    EXPECT_NEAR(grad()->keys[2]->x, 0.6f, 1e-6f);
    SendMouseInput(WM_MOUSEMOVE, Offset(from, 80));
    SendMouseInput(WM_LBUTTONUP, Offset(from, 80));
    EXPECT_NEAR(grad()->keys[1]->x, 0.3f, 1e-6f);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
}

TEST_F(GradEditorTest, ARubberBandReplacesTheSelectionAndWithCtrlToggles) {
    Shape();
    Open();
    Click(KeyPoint(2));
    // Without Ctrl: exactly the keys inside (key 1).
    Drag(At(0.2f), At(0.4f));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(grad()->count, 4);
    // With Ctrl: the keys inside change, the others keep theirs.
    HoldKey(VK_CONTROL, true);
    Drag(At(0.2f), At(0.7f));
    HoldKey(VK_CONTROL, false);
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(GradEditorTest, MarkersShowSelectionAndAnimationKeys) {
    Shape();
    Open();
    Click(KeyPoint(1));
    AnimateOn();
    GetCOREInterface()->SetTime(160);
    grad()->SetKeyY(160, 2, Color(0.0f, 0.5f, 0.0f));
    grad()->Update(160);
    AnimateOff();
    const Image image = BarShot("gradient_bar_markers.png");
    RECT client;
    GetClientRect(grad()->Editor()->Bar(), &client);
    const int base = client.bottom - 1, y = base - 4;
    const float w = float(grad()->Editor()->BarRect().right - grad()->Editor()->BarRect().left);
    auto mx = [&](int k) { return int(grad()->keys[k]->x * w + 4.0f); };
    EXPECT_EQ(image.At(mx(1), y), 0x69FF69u);     // selected fill
    EXPECT_EQ(image.At(mx(1) + 4, y), 0x000000u); // right edge of a key without animation
    EXPECT_EQ(image.At(mx(2) - 4, y), 0xCC5A78u); // the animated key's whole outline
    EXPECT_EQ(image.At(mx(2) + 4, y), 0xCC5A78u);
    EXPECT_EQ(image.At(mx(2), y), (unsigned(GetRValue(GetSysColor(COLOR_BTNFACE))) << 16) |
                                      (unsigned(GetGValue(GetSysColor(COLOR_BTNFACE))) << 8) |
                                      GetBValue(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(GradEditorTest, TheKeyMenuGreysDeleteOnEndKeysAndPasteUntilACopy) {
    Shape();
    Open();
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    RightClick(KeyPoint(0));
    ASSERT_EQ(responder.popupMenus.size(), 1u);
    const auto& items = responder.popupMenus[0].items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].text, "Key Color...");
    EXPECT_EQ(items[2].text, "Copy");
    EXPECT_EQ(items[3].text, "Paste");
    EXPECT_EQ(items[5].text, "Delete");
    EXPECT_TRUE(items[3].greyed); // no key colour copied yet
    EXPECT_TRUE(items[5].greyed);
    RightClick(KeyPoint(3));
    EXPECT_TRUE(responder.popupMenus[1].items[5].greyed);
    // Copy key 1's colour, paste it on key 2, delete key 1.
    responder.popupMenuAnswers = {2, 3, 5};
    RightClick(KeyPoint(1));
    log_.clear();
    RightClick(KeyPoint(2));
    EXPECT_FALSE(responder.popupMenus[3].items[3].greyed);
    EXPECT_FALSE(responder.popupMenus[3].items[5].greyed);
    EXPECT_EQ(grad()->keys[2]->color, Color(1.0f, 0.0f, 0.0f));
    RightClick(KeyPoint(1));
    EXPECT_EQ(grad()->count, 3);
    EXPECT_EQ(log_, (std::vector<UINT>{0x496, 0x496}));
}

TEST_F(GradEditorTest, TheBarMenuOnNoKey) {
    Shape();
    Open();
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    responder.popupMenuAnswers = {1};
    RightClick(At(0.45f));
    ASSERT_EQ(responder.popupMenus.size(), 1u);
    const auto& items = responder.popupMenus[0].items;
    ASSERT_EQ(items.size(), 7u);
    const char* texts[7] = {"Reset Gradient", "", "Copy", "Paste", "", "Load", "Save"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(items[size_t(i)].text, texts[i]) << i;
    EXPECT_EQ(grad()->count, 2);
    EXPECT_EQ(log_, std::vector<UINT>{0x496});
}

TEST_F(GradEditorTest, SpinnersShowOnlyInTcbAndChangeEverySelectedKey) {
    Shape();
    Open();
    HWND dialog = EditorDialog();
    HWND tension = GetDlgItem(dialog, kGradSpinners[0].spinner);
    EXPECT_FALSE(IsWindowVisible(tension));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kGradSpinners[4].label)));
    ChooseListItem(GetDlgItem(dialog, IDC_GRAD_MODE), 1);
    EXPECT_EQ(grad()->GetMode(), GRAD_TCB);
    EXPECT_TRUE(IsWindowVisible(tension));
    Click(KeyPoint(1));
    ShiftClick(KeyPoint(2));
    log_.clear();
    // Three clicks on the upper arrow of the tension spinner.
    RECT r;
    GetWindowRect(tension, &r);
    const POINT up{(r.left + r.right) / 2, r.top + 2};
    for (int i = 0; i < 3; ++i) Click(up);
    EXPECT_NEAR(grad()->keys[1]->tens, 0.15f, 1e-5f);
    EXPECT_NEAR(grad()->keys[2]->tens, 0.15f, 1e-5f);
    EXPECT_EQ(grad()->keys[0]->tens, 0.0f);
    EXPECT_EQ(log_, (std::vector<UINT>{0x496, 0x496, 0x496}));
    // The spinners show the first selected key; limits clamp.
    Click(KeyPoint(0));
    EXPECT_EQ(grad()->Editor()->Spinner(0)->GetFVal(), 0.0f);
    Click(KeyPoint(1));
    EXPECT_NEAR(grad()->Editor()->Spinner(0)->GetFVal(), 0.15f, 1e-5f);
    // Ease to stops at its upper limit, 1.
    GetWindowRect(GetDlgItem(dialog, kGradSpinners[3].spinner), &r);
    for (int i = 0; i < 25; ++i) Click(POINT{(r.left + r.right) / 2, r.top + 2});
    EXPECT_EQ(grad()->Editor()->Spinner(3)->GetFVal(), 1.0f);
    EXPECT_NEAR(grad()->keys[1]->easeTo, 1.0f, 1e-6f);
    EditorShot("gradient_editor_tcb.png");
    ChooseListItem(GetDlgItem(dialog, IDC_GRAD_MODE), 0);
    EXPECT_EQ(grad()->GetMode(), GRAD_LINEAR);
    EXPECT_FALSE(IsWindowVisible(tension));
    EditorShot("gradient_editor_linear.png");
}

TEST_F(GradEditorTest, ModeListOffersTheFourBlendsAndTheBarShowsEach) {
    // Yellow to blue through a magenta key: the same keys in each mode.
    grad()->SetKeyY(0, 0, Color(1.0f, 1.0f, 0.0f));
    grad()->SetKeyY(0, 1, Color(0.0f, 0.0f, 1.0f));
    grad()->AddKey(0.7f, Color(1.0f, 0.0f, 1.0f));
    grad()->Update(0);
    Open();
    HWND list = GetDlgItem(EditorDialog(), IDC_GRAD_MODE);
    const char* names[] = {"Linear", "TCB", "Oklab", "OkLCh"};
    const GradMode modes[] = {GRAD_LINEAR, GRAD_TCB, GRAD_OKLAB, GRAD_OKLCH};
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
    Image stack;
    for (int i = 0; i < 4; ++i) {
        char text[32] = {};
        SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        EXPECT_STREQ(text, names[i]);
        ChooseListItem(list, i);
        EXPECT_EQ(grad()->GetMode(), modes[i]);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), i);
        const Image bar = BarShot(nullptr);
        if (i == 0) stack.width = bar.width;
        ASSERT_EQ(bar.width, stack.width);
        stack.pixels.insert(stack.pixels.end(), bar.pixels.begin(), bar.pixels.end());
        stack.height += bar.height;
    }
    EXPECT_TRUE(WritePng(stack, ScreenshotPath("gradient_modes.png").c_str()));
    EditorShot("gradient_editor_oklch.png");
}

TEST_F(GradEditorTest, KeysAboveOneShowClippedWithAMark) {
    Open();
    auto marks = [](const Image& image) {
        return std::count(image.pixels.begin(), image.pixels.end(), 0xFF8C00u);
    };
    EXPECT_EQ(marks(BarShot(nullptr)), 0);
    grad()->SetKeyY(0, 1, Color(0.0f, 2.5f, 0.25f));
    grad()->Update(0);
    const Image image = BarShot("gradient_bar_above_one.png");
    EXPECT_GT(marks(image), 0);
    // The band shows the key clipped: green at 255 next to the last key.
    const unsigned end = image.At(image.width - 6, image.height / 3);
    EXPECT_EQ(end >> 8 & 0xFF, 255u);
    EXPECT_EQ(grad()->keys[1]->color, Color(0.0f, 2.5f, 0.25f));
}

TEST_F(GradEditorTest, ADoubleClickOnAKeyOpensThePicker) {
    Shape();
    Open();
    const POINT p = KeyPoint(2);
    Click(p);
    AdvanceTime(100);
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONUP, p);
    ColorPicker* picker = TheGradPicker().picker;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetColor(), RGB(0, 255, 0));
    EXPECT_EQ(GetWindow(picker->GetHWnd(), GW_OWNER), EditorDialog());
    // The user moves the picker off the bar.
    RECT frame;
    GetWindowRect(picker->GetHWnd(), &frame);
    MoveWindow(picker->GetHWnd(), 0, 300, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    // Picking another key points the open picker at it.
    Click(KeyPoint(1));
    EXPECT_EQ(picker->GetColor(), RGB(255, 0, 0));
    TypeText(GetDlgItem(picker->GetHWnd(), 107), "128");
    PressKey(VK_RETURN);
    EXPECT_NEAR(grad()->keys[1]->color.r, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(grad()->keys[2]->color, Color(0.0f, 1.0f, 0.0f));
}

// The cursor is confined to the bar exactly while the bar holds the mouse.
// Both reproductions start with the picker open over the bar (a double click
// on a key), and end with the cursor moved far away.
class GradEditorConfinementTest : public GradEditorTest {
protected:
    // Opens the picker on key 2 and answers a point of the bar's confinement
    // area that the picker covers.
    POINT OpenPickerOverTheBar() {
        Shape();
        Open();
        const POINT k = KeyPoint(2);
        Click(k);
        AdvanceTime(100);
        SendMouseInput(WM_LBUTTONDOWN, k);
        SendMouseInput(WM_LBUTTONUP, k);
        ColorPicker* picker = TheGradPicker().picker;
        EXPECT_NE(picker, nullptr);
        if (!picker) return k;
        PaintPendingWindows();
        RECT frame, bar;
        GetWindowRect(picker->GetHWnd(), &frame);
        GetWindowRect(grad()->Editor()->Bar(), &bar);
        const POINT under{std::max(frame.left, bar.left + 10) + 5, (bar.top + bar.bottom) / 2};
        EXPECT_LT(under.x, std::min(frame.right, bar.right - 10));
        EXPECT_TRUE(under.y > frame.top && under.y < frame.bottom);
        EXPECT_EQ(WindowFromPoint(under), picker->GetHWnd()) << "the picker is not over the bar";
        return under;
    }
    // The user moves the mouse far off: it gets there when nothing confines it.
    bool CursorIsFree() {
        const POINT far{2, 2};
        SendMouseInput(WM_MOUSEMOVE, far);
        POINT at{};
        GetCursorPos(&at);
        return at.x == far.x && at.y == far.y && GetCapture() == nullptr;
    }
};

TEST_F(GradEditorConfinementTest, ABandReleasedOverThePickerLeavesTheCursorFree) {
    const POINT under = OpenPickerOverTheBar();
    // Beside the picker, on the bar's empty part.
    const POINT beside = At(0.15f);
    ASSERT_NE(WindowFromPoint(beside), TheGradPicker().picker->GetHWnd());
    AdvanceTime(1000);
    SendMouseInput(WM_MOUSEMOVE, beside);
    SendMouseInput(WM_LBUTTONDOWN, beside);
    SendMouseInput(WM_MOUSEMOVE, Offset(beside, 20));
    SendMouseInput(WM_MOUSEMOVE, under);
    SendMouseInput(WM_LBUTTONUP, under);
    EXPECT_TRUE(CursorIsFree());
    EXPECT_EQ(grad()->count, 4);
}

TEST_F(GradEditorConfinementTest, AKeyDragCancelledUnderThePickerLeavesTheCursorFree) {
    const POINT under = OpenPickerOverTheBar();
    // A key beside the picker, dragged under it.
    ASSERT_EQ(grad()->AddKey(0.1f, Color(0.0f, 0.0f, 0.0f)), 1);
    grad()->Update(0);
    PaintPendingWindows();
    const POINT from = KeyPoint(1);
    ASSERT_NE(WindowFromPoint(from), TheGradPicker().picker->GetHWnd());
    AdvanceTime(1000);
    SendMouseInput(WM_MOUSEMOVE, from);
    SendMouseInput(WM_LBUTTONDOWN, from);
    SendMouseInput(WM_MOUSEMOVE, Offset(from, 20));
    SendMouseInput(WM_MOUSEMOVE, under);
    ASSERT_GT(grad()->keys[1]->x, 0.15f);
    SendMouseInput(WM_RBUTTONDOWN, under);
    SendMouseInput(WM_RBUTTONUP, under);
    EXPECT_NEAR(grad()->keys[1]->x, 0.1f, 1e-6f);
    SendMouseInput(WM_LBUTTONUP, under);
    EXPECT_TRUE(CursorIsFree());
    EXPECT_NEAR(grad()->keys[1]->x, 0.1f, 1e-6f);
}

// A range other than [0, 1]: each marker sits on the column of its key's
// colour, the key is hit there and the exported key point names it.
TEST_F(GradEditorTest, MarkersSitOverTheirKeysColoursAtAnyRange) {
    delete client_;
    client_ = new Client(new GradCtl(0.2f, 0.9f, Color(0.0f, 0.0f, 1.0f), Color(1.0f, 1.0f, 0.0f)));
    grad()->SetPaintUI(swatch_);
    grad()->AddKey(0.45f, Color(1.0f, 0.0f, 0.0f));
    grad()->Update(0);
    POINT p{};
    EXPECT_FALSE(grad()->GetKeyScreenPoint(1, &p)); // no editor open
    Open();
    EXPECT_FALSE(grad()->GetKeyScreenPoint(3, &p));
    const Image image = BarShot("gradient_bar_range.png");
    RECT client;
    GetClientRect(grad()->Editor()->Bar(), &client);
    const int base = client.bottom - 1;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(grad()->GetKeyScreenPoint(k, &p)) << k;
        EXPECT_EQ(p.x, KeyPoint(k).x) << k;
        POINT column = p;
        ScreenToClient(grad()->Editor()->Bar(), &column);
        // Above the marker the column shows the key's colour (to within the
        // half pixel the column spans); the marker's fill stands on it.
        const unsigned shown = image.At(column.x, base - 16);
        const unsigned want = Pixel(ColumnColor(grad()->keys[k]->color));
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((shown >> shift) & 0xFF), int((want >> shift) & 0xFF), 3) << k << " " << shift;
        EXPECT_EQ(image.At(column.x, base - 4), Pixel(ColorMan()->GetColor(15))) << k;
        log_.clear();
        Click(p);
        EXPECT_EQ(Selected(), std::vector<int>{k}) << k;
        EXPECT_EQ(log_, (std::vector<UINT>{0x497, 0x496})) << k;
    }
}

// Every value the gradient evaluates with, as bit patterns: count, mode,
// range, then per key in table order its position, colour, shaping values
// and the tangents Update derives from them; then the colours it answers
// across and beyond [0, 1]. The selection is not part of it.
std::vector<std::uint32_t> GradientBits(GradCtl& g) {
    g.Update(0);
    std::vector<std::uint32_t> bits{std::uint32_t(g.count), std::uint32_t(g.GetMode())};
    auto put = [&](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        bits.push_back(b);
    };
    put(g.start);
    put(g.end);
    for (int i = 0; i < g.count; ++i) {
        const GradKey& k = *g.keys[i];
        for (float f : {k.x, k.color.r, k.color.g, k.color.b, k.tens, k.cont, k.bias, k.easeFrom, k.easeTo,
                        k.inTan, k.outTan})
            put(f);
    }
    for (int i = 0; i <= 1200; ++i) {
        const Color c = g.GetValue(0, -0.1f + float(i) / 1000.0f);
        for (float f : {c.r, c.g, c.b}) put(f);
    }
    return bits;
}

// Keys dragged on the bar past their neighbours and beyond both ends save
// and load back bit for bit in a preset, a gradient file and the scene.
TEST_F(GradEditorTest, KeysDraggedPastEachOtherAndTheEndsSaveAndLoadBack) {
    ASSERT_TRUE(RegisterNimbrelControls());
    grad()->AddKey(0.15f, Color(0.0f, 0.0f, 1.0f));
    Shape();
    grad()->AddKey(0.85f, Color(1.0f, 1.0f, 0.0f));
    grad()->SetMode(GRAD_TCB);
    // Tension, continuity, bias, ease from, ease to.
    const float shaping[6][5] = {
        {0.25f, -0.5f, 0.125f, 0.3f, 0.0f}, {-0.75f, 0.5f, 0.3333f, 0.2f, 0.7f},
        {0.1f, 0.9f, -0.6f, 0.45f, 0.35f},  {0.0f, -0.2f, 0.8f, 0.0f, 0.6f},
        {0.6f, 0.3f, -0.1f, 0.9f, 0.05f},   {-0.3f, 0.0f, 0.5f, 0.15f, 0.25f},
    };
    for (int i = 0; i < 6; ++i) {
        GradKey* k = grad()->keys[i];
        k->SetTens(0, shaping[i][0]);
        k->SetCont(0, shaping[i][1]);
        k->SetBias(0, shaping[i][2]);
        k->SetEaseFrom(0, shaping[i][3]);
        k->SetEaseTo(0, shaping[i][4]);
    }
    Open();
    // Press on a key, move, release; the cursor stays confined to the bar, so
    // a move off its end stops there.
    auto pull = [&](int k, POINT to) {
        AdvanceTime(1000);
        const POINT from = KeyPoint(k);
        SendMouseInput(WM_MOUSEMOVE, from);
        SendMouseInput(WM_LBUTTONDOWN, from);
        SendMouseInput(WM_MOUSEMOVE, Offset(from, (to.x - from.x) / 2));
        SendMouseInput(WM_MOUSEMOVE, to);
        SendMouseInput(WM_LBUTTONUP, to);
    };
    // Keys at 0, 0.15, 0.3, 0.6, 0.85, 1. The key at 0.3 alone past its
    // neighbour at 0.6.
    Click(KeyPoint(2));
    pull(2, At(0.7f));
    // The keys at 0.6 and 0.85 together, pulled off the right end: the one
    // at 0.85 goes beyond it.
    Click(KeyPoint(3));
    ShiftClick(KeyPoint(4));
    pull(3, Offset(At(1.0f), 300));
    // The keys at 0.15 and 0.7 together, pulled off the left end: the one at
    // 0.15 goes beyond it.
    Click(KeyPoint(1));
    ShiftClick(KeyPoint(2));
    pull(2, Offset(At(0.0f), -300));
    grad()->Update(0);
    ASSERT_EQ(grad()->count, 6);
    EXPECT_LT(grad()->keys[1]->x, 0.0f);
    EXPECT_GT(grad()->keys[2]->x, 0.0f);
    EXPECT_LT(grad()->keys[3]->x, 1.0f);
    EXPECT_GT(grad()->keys[4]->x, 1.0f);
    EXPECT_GT(grad()->keys[2]->x, grad()->keys[1]->x);
    BarShot("gradient_keys_past_the_ends.png");
    // As dragged, then with a range other than [0, 1] (the end keys stand
    // at the range ends; the key beyond 1 now lies inside it).
    const float ranges[2][2] = {{0.0f, 1.0f}, {-0.05f, 1.1f}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range[1]);
        grad()->start = range[0];
        grad()->end = range[1];
        grad()->Invalidate();
        const std::vector<std::uint32_t> made = GradientBits(*grad());

        const std::string ini = testsupport::TempPath("gradeditor_dragged.ini");
        std::remove(ini.c_str());
        CStr section("Dragged");
        ASSERT_TRUE(grad()->SaveToINIFile(ini.c_str(), section));
        Client preset(new GradCtl());
        ASSERT_TRUE(preset.target->LoadFromINIFile(ini.c_str(), section)) << preset.target->GetPresetError();
        EXPECT_EQ(GradientBits(*preset.target), made) << "preset";
        std::remove(ini.c_str());

        // The gradient file holds no range: the reader's is the saver's.
        const std::string vrd = testsupport::TempPath("gradeditor_dragged.vrd");
        ASSERT_TRUE(grad()->SaveGrad(vrd.c_str()));
        Client file(new GradCtl(range[0], range[1]));
        std::FILE* f = std::fopen(vrd.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(file.target->LoadGradFromFile(f)) << GradCtl::GetLastGradFileError();
        std::fclose(f);
        EXPECT_EQ(GradientBits(*file.target), made) << "gradient file";
        std::remove(vrd.c_str());

        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(SaveScene({grad()}, bytes), IO_OK);
        std::vector<ReferenceTarget*> roots;
        ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
        ASSERT_EQ(roots.size(), 1u);
        Client scene(static_cast<GradCtl*>(roots[0]));
        EXPECT_EQ(GradientBits(*scene.target), made) << "scene";
    }
    // Whatever is selected, the same bytes go out.
    std::vector<std::uint8_t> selected, unselected;
    ASSERT_EQ(SaveScene({grad()}, selected), IO_OK);
    grad()->sel.ClearAll();
    ASSERT_EQ(SaveScene({grad()}, unselected), IO_OK);
    EXPECT_EQ(unselected, selected);
}

TEST_F(GradEditorTest, OpeningAndClosingLeaksNothing) {
    Shape();
    const std::size_t gdi = CountGdiObjects(), windows = CountWindows();
    for (int i = 0; i < 3; ++i) {
        Open();
        Click(KeyPoint(1));
        Drag(At(0.1f), At(0.5f));
        CloseWindowAsUser(EditorDialog());
        EXPECT_EQ(EditorDialog(), nullptr);
    }
    EXPECT_EQ(CountGdiObjects(), gdi);
    EXPECT_EQ(CountWindows(), windows);
}

} // namespace

// The host's custom controls in a dialog from a template, driven as a user
// drives them: typing and Enter in a number field, dragging and clicking a
// spinner, clicking image buttons; what the dialog hears, in order.
#include "host/Host.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Control ids; each must match its control's id in kTemplate below.
constexpr int kDialog = 700, kName = 701, kSizeEdit = 702, kSizeSpinner = 703, kLock = 704, kReset = 705,
              kCountEdit = 706, kCountSpinner = 707;

// Dialog template in text form, read by RegisterDialogTemplates; positions and sizes are dialog
// units, and each spinner sits just right of its linked edit (40 + 40 = 80, 125 + 35 = 160).
constexpr const char* kTemplate = R"(
dialog 700 "Custom Controls" 20 20 190 86 WS_VISIBLE
  control STATIC 710 "Name:" 5 7 30 8
  control CustEdit 701 "" 40 5 80 12 WS_TABSTOP
  control STATIC 711 "Size:" 5 25 30 8
  control CustEdit 702 "" 40 23 40 12 WS_TABSTOP
  control SpinnerControl 703 "" 80 23 7 12
  control STATIC 712 "Count:" 95 25 30 8
  control CustEdit 706 "" 125 23 35 12 WS_TABSTOP
  control SpinnerControl 707 "" 160 23 7 12
  control CustButton 704 "Lock" 40 45 40 16 WS_TABSTOP
  control CustButton 705 "" 90 45 20 16
end
)";

// Module handle of the test executable, used both to register the templates and to create the
// dialog from them.
HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

// What the dialog heard, one line per message.
std::vector<std::string>* theLog = nullptr;

// Lines are dropped while no fixture is running, so messages sent outside a test are ignored.
void Log(const std::string& line) {
    if (theLog) theLog->push_back(line);
}

// Turns each notification into a log line; the control id is the low word of wParam and the high
// word is a flag, meaning a drag for CC_SPINNER_CHANGE and a cancel for CC_SPINNER_BUTTONUP. FALSE
// leaves other messages to default dialog handling.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    switch (message) {
    case WM_CUSTEDIT_ENTER:
        Log("enter " + std::to_string(id));
        return TRUE;
    case CC_SPINNER_BUTTONDOWN:
        Log("down " + std::to_string(id));
        return TRUE;
    case CC_SPINNER_CHANGE: {
        // The value is read through a fresh interface, released right after, and printed with two
        // decimals, so 2.9 logs as "2.90".
        ISpinnerControl* s = GetISpinner(GetDlgItem(dialog, id));
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", double(s->GetFVal()));
        ReleaseISpinner(s);
        Log("change " + std::to_string(id) + (HIWORD(wParam) ? " drag " : " ") + value);
        return TRUE;
    }
    case CC_SPINNER_BUTTONUP:
        Log("up " + std::to_string(id) + (HIWORD(wParam) ? " cancel" : ""));
        return TRUE;
    case WM_COMMAND:
        // A dialog keeps the host's shortcuts off while a field has the focus.
        if (HIWORD(wParam) == EN_SETFOCUS) GetCOREInterface()->DisableAccelerators();
        if (HIWORD(wParam) == EN_KILLFOCUS) GetCOREInterface()->EnableAccelerators();
        // Only clicks are logged; focus notices just switch the accelerators.
        if (HIWORD(wParam) == BN_CLICKED) Log("click " + std::to_string(id));
        return TRUE;
    default:
        return FALSE;
    }
}

POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A point of the upper (up) or lower (down) arrow of a spinner.
POINT ArrowPoint(HWND spinner, bool up) {
    RECT r;
    GetWindowRect(spinner, &r);
    // A quarter of the height in from the top or bottom lands inside the upper or lower arrow; for
    // a 20-pixel spinner the points are top + 5 and bottom - 6, bottom being exclusive.
    const int quarter = (r.bottom - r.top) / 4;
    return {(r.left + r.right) / 2, up ? r.top + quarter : r.bottom - 1 - quarter};
}

void Click(POINT p) {
    SendMouseInput(WM_MOUSEMOVE, p);
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONUP, p);
}

void PressEnter() {
    SendKeyInput(WM_KEYDOWN, VK_RETURN);
    SendKeyInput(WM_KEYUP, VK_RETURN);
}

// A 16 x 16 image list of four plain squares, one colour per image index.
HIMAGELIST FourImages() {
    // Index 0 is green, 1 blue, 2 grey and 3 dark grey; the screenshot test reads the green one
    // back as the push button's face.
    const COLORREF colours[4] = {RGB(0, 128, 0), RGB(0, 0, 200), RGB(128, 128, 128), RGB(64, 64, 64)};
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // A 64 x 16 strip holds the four squares side by side; made compatible with the screen so it
    // keeps colour.
    HBITMAP strip = CreateCompatibleBitmap(screen, 64, 16);
    HGDIOBJ old = SelectObject(dc, strip);
    for (int i = 0; i < 4; ++i) {
        HBRUSH brush = CreateSolidBrush(colours[i]);
        RECT r{16 * i, 0, 16 * i + 16, 16};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // The strip is taken out of the DC before ImageList_Add, since a selected bitmap cannot be
    // used elsewhere; the list copies it into four 16 x 16 images, so the strip can then be
    // deleted.
    SelectObject(dc, old);
    ImageList_Add(list, strip, nullptr);
    DeleteObject(strip);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

class CustomControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Classes and templates are registered before the GDI count, so only objects made
        // afterwards, the image list and the dialog, are checked for leaks.
        InitCustomControls(Instance());
        std::string error;
        ASSERT_TRUE(RegisterDialogTemplates(Instance(), kTemplate, &error)) << error;
        objects_ = CountGdiObjects();
        images_ = FourImages();
        // The log is hooked up before the dialog exists, so any message during creation has
        // somewhere to go.
        theLog = &log_;
        dialog_ = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kDialog), nullptr, TestDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        name_ = GetICustEdit(Item(kName));
        spinner_ = GetISpinner(Item(kSizeSpinner));
        counter_ = GetISpinner(Item(kCountSpinner));
        lock_ = GetICustButton(Item(kLock));
        reset_ = GetICustButton(Item(kReset));
        ASSERT_TRUE(name_ && spinner_ && counter_ && lock_ && reset_);
        name_->WantReturn(TRUE);
        // Linking makes the spinner show its value in the edit, three decimals for a float and
        // none for an int, and take a typed value back on Enter.
        spinner_->LinkToEdit(Item(kSizeEdit), EDITTYPE_FLOAT);
        spinner_->SetLimits(0.0f, 10.0f);
        // 0.1 is the change per pixel of drag and per arrow click.
        spinner_->SetScale(0.1f);
        // FALSE sets the value without notifying the dialog.
        spinner_->SetValue(2.5f, FALSE);
        counter_->LinkToEdit(Item(kCountEdit), EDITTYPE_INT);
        counter_->SetLimits(1, 100, FALSE);
        counter_->SetValue(20, FALSE);
        lock_->SetType(CBT_CHECK);
        lock_->SetHighlightColor(RGB(255, 214, 98));
        lock_->SetTooltip(TRUE, "Lock");
        // Images 0 to 3 fill the button's image slots; 0 is the enabled "out" face.
        reset_->SetImage(images_, 0, 1, 2, 3, 16, 16);
        reset_->SetTooltip(TRUE, "Reset");
        // Clears lines heard while configuring, so each test starts with an empty log.
        log_.clear();
    }
    void TearDown() override {
        // Interfaces are released before the windows go, and the image list after, so the GDI
        // count matches the one taken in SetUp.
        for (ICustEdit* e : {name_}) ReleaseICustEdit(e);
        for (ISpinnerControl* s : {spinner_, counter_}) ReleaseISpinner(s);
        for (ICustButton* b : {lock_, reset_}) ReleaseICustButton(b);
        DestroyAllWindows();
        ImageList_Destroy(images_);
        EXPECT_EQ(CountGdiObjects(), objects_) << "GDI objects leaked";
        ResetInputState();
        // A test that ends with a field focused leaves shortcuts off; turning them on restores the
        // starting state for later tests.
        GetCOREInterface()->EnableAccelerators();
        theLog = nullptr;
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    std::string Text(int id) const {
        char text[64] = {};
        GetDlgItemTextA(dialog_, id, text, sizeof text);
        return text;
    }

    HWND dialog_ = nullptr;
    HIMAGELIST images_ = nullptr;
    ICustEdit* name_ = nullptr;
    ISpinnerControl* spinner_ = nullptr;
    ISpinnerControl* counter_ = nullptr;
    ICustButton* lock_ = nullptr;
    ICustButton* reset_ = nullptr;
    std::vector<std::string> log_;
    std::size_t objects_ = 0;
};

TEST_F(CustomControlsTest, ClassesAreRegisteredAndInterfacesMatchThem) {
    for (const char* name : {"CustEdit", "CustButton", "SpinnerControl"}) {
        WNDCLASSA c;
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &c)) << name;
    }
    // Each Get function returns null for a control of another class and for a null window.
    EXPECT_EQ(GetICustEdit(Item(kLock)), nullptr);
    EXPECT_EQ(GetISpinner(Item(kName)), nullptr);
    EXPECT_EQ(GetICustButton(Item(kSizeSpinner)), nullptr);
    EXPECT_EQ(GetICustButton(nullptr), nullptr);
    EXPECT_EQ(spinner_->GetHwnd(), Item(kSizeSpinner));
    EXPECT_EQ(Text(kSizeEdit), "2.500");
    EXPECT_EQ(Text(kCountEdit), "20");
}

TEST_F(CustomControlsTest, TypingAndEnterInAField) {
    // Focusing the field sends EN_SETFOCUS, which the dialog procedure turns into disabling
    // accelerators.
    Click(Centre(Item(kName)));
    EXPECT_EQ(GetFocus(), Item(kName));
    EXPECT_FALSE(GetCOREInterface()->AcceleratorsEnabled());
    TypeText(Item(kName), "Emitter 1");
    PressEnter();
    // The message loop turns the same key press into WM_CHAR '\r': still one Enter.
    PostMessageA(Item(kName), WM_CHAR, '\r', 1);
    DispatchPostedMessages();
    EXPECT_EQ(log_, std::vector<std::string>{"enter 701"});
    // GotReturn reports an Enter once and then resets.
    EXPECT_TRUE(name_->GotReturn());
    EXPECT_FALSE(name_->GotReturn()); // answered once
    char text[32];
    name_->GetText(text, sizeof text);
    EXPECT_STREQ(text, "Emitter 1");

    // A WM_CHAR '\r' without a key message before it is an Enter of its own.
    PostMessageA(Item(kName), WM_CHAR, '\r', 1);
    DispatchPostedMessages();
    EXPECT_EQ(log_.size(), 2u);

    // Pressed as a user does, through the dialog's keyboard handling: the
    // field keeps Enter, the dialog's default button is not pressed.
    PressKey(VK_RETURN);
    EXPECT_EQ(log_, (std::vector<std::string>{"enter 701", "enter 701", "enter 701"}));
    EXPECT_TRUE(name_->GotReturn());

    // Without WantReturn the parent hears nothing, GotReturn still answers.
    name_->WantReturn(FALSE);
    PressEnter();
    EXPECT_EQ(log_.size(), 3u);
    EXPECT_TRUE(name_->GotReturn());

    // Numbers in the field.
    TypeText(Item(kName), " 42.75 ");
    BOOL valid = FALSE;
    EXPECT_FLOAT_EQ(name_->GetFloat(&valid), 42.75f);
    EXPECT_TRUE(valid);
    EXPECT_EQ(name_->GetInt(), 43);
    TypeText(Item(kName), "4x");
    // A trailing non-digit makes the text invalid: 0, with valid set FALSE.
    EXPECT_EQ(name_->GetInt(&valid), 0);
    EXPECT_FALSE(valid);
    // The second argument is the number of decimals.
    name_->SetText(0.5f, 2);
    EXPECT_EQ(Text(kName), "0.50");

    // Focus moving on to a button turns the shortcuts back on.
    Click(Centre(Item(kLock)));
    EXPECT_TRUE(GetCOREInterface()->AcceleratorsEnabled());
}

TEST_F(CustomControlsTest, TypedValueInALinkedFieldSetsTheSpinner) {
    struct Case {
        const char* typed;
        int id;
        const char* shown;
        std::vector<std::string> log;
    };
    // Cases run in order on shared state: "abc" shows 0.000 because the case before left the size
    // at 0.
    const Case cases[] = {
        {"7.25", kSizeEdit, "7.250", {"change 703 7.25"}},
        {"12", kSizeEdit, "10.000", {"change 703 10.00"}}, // held at the upper limit
        {"-3", kSizeEdit, "0.000", {"change 703 0.00"}},
        {"abc", kSizeEdit, "0.000", {}},               // not a number: put back, nothing sent
        {"7.6", kCountEdit, "8", {"change 707 8.00"}}, // an int spinner keeps whole numbers
    };
    for (const Case& c : cases) {
        log_.clear();
        TypeText(Item(c.id), c.typed);
        // Only Enter makes the linked spinner read the text, hold it within 0..10 or 1..100 and
        // notify.
        PressEnter();
        EXPECT_EQ(Text(c.id), c.shown) << c.typed;
        EXPECT_EQ(log_, c.log) << c.typed;
    }
    // 7.6 rounds to 8 in the int spinner rather than being cut to 7.
    EXPECT_EQ(counter_->GetIVal(), 8);
}

TEST_F(CustomControlsTest, DraggingAndClickingTheSpinner) {
    HWND spin = Item(kSizeSpinner);
    struct Case {
        const char* what;
        bool upArrow;
        std::vector<int> moves; // vertical offsets from the press point, in order
        bool cancel;            // right button instead of the left release
        float value;
        std::vector<std::string> log;
    };
    // The value follows the distance from the press, 0.1 per pixel, not the sum of moves: -4 gives
    // 2.9, -10 gives 3.5, back to 0 gives 2.5; -100 would give 12.5 and stops at 10. A click
    // without a move steps one scale and carries no drag flag; the right button restores the start
    // value with a plain change, then sends the up notice flagged as cancel.
    const Case cases[] = {
        {"drag up",
         true,
         {-4, -10},
         false,
         3.5f,
         {"down 703", "change 703 drag 2.90", "change 703 drag 3.50", "up 703"}},
        {"drag up and back",
         true,
         {-10, 0},
         false,
         2.5f,
         {"down 703", "change 703 drag 3.50", "change 703 drag 2.50", "up 703"}},
        {"drag down from the down arrow",
         false,
         {5},
         false,
         2.0f,
         {"down 703", "change 703 drag 2.00", "up 703"}},
        {"drag past the upper limit",
         true,
         {-60, -100},
         false,
         10.0f,
         {"down 703", "change 703 drag 8.50", "change 703 drag 10.00", "up 703"}},
        {"drag past the lower limit",
         false,
         {40},
         false,
         0.0f,
         {"down 703", "change 703 drag 0.00", "up 703"}},
        {"click the up arrow", true, {}, false, 2.6f, {"down 703", "change 703 2.60", "up 703"}},
        {"click the down arrow", false, {}, false, 2.4f, {"down 703", "change 703 2.40", "up 703"}},
        {"right button cancels",
         true,
         {-10},
         true,
         2.5f,
         {"down 703", "change 703 drag 3.50", "change 703 2.50", "up 703 cancel"}},
    };
    for (const Case& c : cases) {
        // Each case starts from 2.5 without notifying, and the log is cleared after, so only the
        // case's own notices are compared.
        spinner_->SetValue(2.5f, FALSE);
        log_.clear();
        const POINT press = ArrowPoint(spin, c.upArrow);
        SendMouseInput(WM_LBUTTONDOWN, press);
        for (int dy : c.moves) SendMouseInput(WM_MOUSEMOVE, POINT{press.x, press.y + dy});
        if (c.cancel) {
            // A cancel case needs at least one move, since moves.back() is read here.
            SendMouseInput(WM_RBUTTONDOWN, POINT{press.x, press.y + c.moves.back()});
            SendMouseInput(WM_RBUTTONUP, POINT{press.x, press.y + c.moves.back()});
        }
        // The left release after a right-button cancel adds nothing more to the log.
        SendMouseInput(WM_LBUTTONUP, POINT{press.x, press.y + (c.moves.empty() ? 0 : c.moves.back())});
        EXPECT_NEAR(spinner_->GetFVal(), c.value, 1e-5) << c.what;
        EXPECT_EQ(log_, c.log) << c.what;
        // Capture ends with each case, cancelled or not.
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.3f", double(c.value));
        EXPECT_EQ(Text(kSizeEdit), shown) << c.what;
    }
}

TEST_F(CustomControlsTest, LimitsWithAndWithoutClampingAndNotifyingSets) {
    spinner_->SetValue(8.0f, FALSE);
    // FALSE changes the limits but leaves a value already outside them as it is.
    spinner_->SetLimits(0.0f, 5.0f, FALSE);
    EXPECT_FLOAT_EQ(spinner_->GetFVal(), 8.0f); // left outside until it changes
    EXPECT_EQ(Text(kSizeEdit), "8.000");
    // TRUE clamps at once, to 5, and the empty log below shows clamping sends no notice.
    spinner_->SetLimits(0.0f, 5.0f, TRUE);
    EXPECT_FLOAT_EQ(spinner_->GetFVal(), 5.0f);
    EXPECT_EQ(Text(kSizeEdit), "5.000");
    EXPECT_TRUE(log_.empty());

    spinner_->SetValue(7.0f, TRUE); // held at the limit, and told
    EXPECT_FLOAT_EQ(spinner_->GetFVal(), 5.0f);
    spinner_->SetValue(1.25f, TRUE);
    // The first notice reads 5.00 though the value was already 5: a notifying SetValue reports
    // even when clamping leaves the value unchanged.
    EXPECT_EQ(log_, (std::vector<std::string>{"change 703 5.00", "change 703 1.25"}));

    // Int spinner: drag by whole steps of its scale.
    log_.clear();
    // The count spinner's scale is never set here; a 3-pixel drag takes it from 20 to 23, one step
    // per pixel.
    const POINT press = ArrowPoint(Item(kCountSpinner), true);
    SendMouseInput(WM_LBUTTONDOWN, press);
    SendMouseInput(WM_MOUSEMOVE, POINT{press.x, press.y - 3});
    SendMouseInput(WM_LBUTTONUP, POINT{press.x, press.y - 3});
    EXPECT_EQ(counter_->GetIVal(), 23);
    EXPECT_EQ(Text(kCountEdit), "23");
    EXPECT_EQ(log_, (std::vector<std::string>{"down 707", "change 707 drag 23.00", "up 707"}));
}

TEST_F(CustomControlsTest, CheckAndPushButtons) {
    const POINT lock = Centre(Item(kLock));
    // Each click toggles the check button.
    Click(lock);
    EXPECT_TRUE(lock_->IsChecked());
    Click(lock);
    EXPECT_FALSE(lock_->IsChecked());
    // Pressed, moved off and released outside: no click.
    SendMouseInput(WM_LBUTTONDOWN, lock);
    SendMouseInput(WM_MOUSEMOVE, POINT{lock.x + 200, lock.y});
    SendMouseInput(WM_LBUTTONUP, POINT{lock.x + 200, lock.y});
    EXPECT_FALSE(lock_->IsChecked());
    // A push button does not stay in.
    Click(Centre(Item(kReset)));
    EXPECT_EQ(reset_->GetType(), CBT_PUSH);
    EXPECT_FALSE(reset_->IsChecked());
    // A disabled button hears nothing.
    reset_->Disable();
    EXPECT_FALSE(reset_->IsEnabled());
    Click(Centre(Item(kReset)));
    // The two lock clicks and the reset click before it was disabled; the drag-off and the
    // disabled click sent nothing.
    EXPECT_EQ(log_, (std::vector<std::string>{"click 704", "click 704", "click 705"}));
    reset_->Enable();
    // The highlight colour set in SetUp reads back unchanged.
    EXPECT_EQ(lock_->GetHighlightColor(), RGB(255, 214, 98));
}

TEST_F(CustomControlsTest, TooltipShowsWhileTheMouseIsOnTheButton) {
    // Tips are top-level windows of their own (owned by the dialog, as a
    // popup made over a child is owned by the child's top-level window).
    auto tips = [&](bool visibleOnly) {
        std::vector<HWND> found;
        // Walks the top-level window list from its first window and matches the tooltip class by
        // name; the dialog only serves as the way into that list.
        for (HWND w = GetWindow(dialog_, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == TOOLTIPS_CLASSA && (!visibleOnly || IsWindowVisible(w)))
                found.push_back(w);
        }
        return found;
    };
    // SetUp made one tip each for lock and reset, both hidden until the mouse is over a button.
    EXPECT_EQ(tips(false).size(), 2u);
    EXPECT_TRUE(tips(true).empty());
    // Hovering the lock shows only its tip, whose window text is the tooltip string.
    SendMouseInput(WM_MOUSEMOVE, Centre(Item(kLock)));
    const std::vector<HWND> shown = tips(true);
    ASSERT_EQ(shown.size(), 1u);
    char text[16] = {};
    GetWindowTextA(shown[0], text, sizeof text);
    EXPECT_STREQ(text, "Lock");
    // Turning the tip off destroys its window and leaves the reset tip.
    lock_->SetTooltip(FALSE, nullptr);
    EXPECT_FALSE(IsWindow(shown[0]));
    EXPECT_EQ(tips(false).size(), 1u);
}

TEST_F(CustomControlsTest, ScreenshotShowsTheControls) {
    TypeText(Item(kName), "Emitter");
    lock_->SetCheck(TRUE);
    // Disabling the counter changes only how it is drawn; none of its pixels are checked.
    counter_->Disable();
    const std::string png = std::string(NIMBREL_BINARY_DIR) + "/host_custom_controls.png";
    std::remove(png.c_str());
    ASSERT_TRUE(SaveWindowScreenshot(dialog_, png.c_str()));
    Image shot;
    ASSERT_TRUE(ReadPng(png.c_str(), &shot));
    RECT frame, lockRect, resetRect;
    GetWindowRect(dialog_, &frame);
    GetWindowRect(Item(kLock), &lockRect);
    GetWindowRect(Item(kReset), &resetRect);
    // Pixels are indexed from the dialog's outer corner and read back as 0xRRGGBB, so 0xFFD662 is
    // the RGB(255, 214, 98) highlight set in SetUp.
    auto pixel = [&](POINT screen) { return shot.At(screen.x - frame.left, screen.y - frame.top); };
    // The checked button's face in its highlight colour, the push button's
    // enabled "out" image in the middle of its face.
    EXPECT_EQ(pixel(POINT{lockRect.left + 4, lockRect.top + 4}), 0xFFD662u);
    EXPECT_EQ(pixel(Centre(Item(kReset))), 0x008000u);
    // The dialog face around the controls is the host's button face.
    const COLORREF face = GetCustSysColor(COLOR_BTNFACE);
    // The COLORREF is repacked into the same 0xRRGGBB order as the screenshot pixel before
    // comparing.
    EXPECT_EQ(pixel(POINT{lockRect.right + 3, lockRect.top + 2}), (std::uint32_t(GetRValue(face)) << 16) |
                                                                      (std::uint32_t(GetGValue(face)) << 8) |
                                                                      GetBValue(face));
}

TEST_F(CustomControlsTest, InterfacesOutliveTheirWindows) {
    ISpinnerControl* s = GetISpinner(Item(kSizeSpinner));
    ICustEdit* e = GetICustEdit(Item(kName));
    ICustButton* b = GetICustButton(Item(kLock));
    // The three interfaces are still held after their windows are gone; calls on them must then
    // have no effect.
    DestroyWindow(dialog_);
    s->SetValue(3.0f, TRUE);
    // With no window behind it, the spinner ignores SetValue and reports 0.
    EXPECT_EQ(s->GetFVal(), 0.0f);
    EXPECT_FALSE(e->GotReturn());
    e->SetText("gone");
    EXPECT_FALSE(b->IsChecked());
    // Each interface is still released, once for each Get, after its window is gone.
    ReleaseISpinner(s);
    ReleaseICustEdit(e);
    ReleaseICustButton(b);
    // None of the calls reached the dialog procedure.
    EXPECT_TRUE(log_.empty());
}

} // namespace

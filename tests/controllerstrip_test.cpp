// The controller's strip in a client's panel, driven as a user drives it:
// clicks at screen points, the mode menu and the message boxes answered
// through the responder, spinners typed into or dragged, the pick mode of the
// Object Distance dialog, the expression dialog's test before commit, and
// what the panel hears (message 1424). Screenshots go to the build folder.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Controller/ControllerDialogsView.h"
#include "Controller/ControllerStripView.h"
#include "Gradient/GradCtl.h"
#include "TestSupport.h"
#include "Widgets/NBButton.h"
#include "host/Core.h"
#include "host/INode.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;
using testsupport::Holder;

namespace {

using testsupport::ScreenshotPath;

// Passed as the strip's child id through the HMENU argument of CreateWindowExA, so the strip is a
// numbered child of the panel.
constexpr int kStripId = 77;
// Control ids of the input dialogs. kOk also comes back as the low word of message 1424 when OK is
// pressed, which is why a notice from OK reads "1424:1039".
constexpr int kOk = 1039, kPick = 1459, kRemove = 1460, kName = 1042;
// kList belongs to the function list dialog (template 104) that kFunctionList opens, not to the
// Expression dialog itself.
constexpr int kExprEdit = 1043, kFunctionList = 1040, kEvaluate = 1041, kList = 1064;

// What the panel and the user saw, in order: "1424:<word parameter>" and "box".
std::vector<std::string>* theEvents = nullptr;

// Records only AFCCONTROL_CHANGED_MSG, with the low word of its WPARAM, and only while a test has
// set theEvents. Every message still goes on to DefWindowProcA, so apart from this the panel
// behaves as a plain top-level window.
LRESULT CALLBACK PanelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == AFCCONTROL_CHANGED_MSG && theEvents) theEvents->push_back("1424:" + std::to_string(LOWORD(wp)));
    return DefWindowProcA(w, m, wp, lp);
}

// SetUp runs before each test, so the GetClassInfoA check stops the second and later calls from
// registering both classes again. The strip class reuses wc, with its instance and button-face
// brush, but takes DefWindowProcA instead of PanelProc, so only the panel records message 1424.
void RegisterClasses() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "StripPanel", &wc)) return;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    // Follows the Win32 rule that a system colour index plus one may stand in for that colour's
    // brush in hbrBackground.
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = "StripPanel";
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "StripWindow";
    RegisterClassA(&wc);
}

// Gives the centre of a window's rectangle in screen coordinates, the space every mouse point in
// these tests is given in. Integer halving drops any half pixel.
POINT CentreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Answers as scripted and notes each message box among the panel's events.
class Responder : public ScriptedResponder {
public:
    // Notes "box" before passing the question on, so a test can see where a message box fell among
    // the 1424 notices; in the failed parse it comes after both notices.
    int AnswerMessageBox(const MessageBoxQuestion& q) override {
        if (theEvents) theEvents->push_back("box");
        return ScriptedResponder::AnswerMessageBox(q);
    }
};

// Reads at most 255 characters of a dialog control's text. The zeroed buffer means a call that
// copies nothing gives an empty string.
std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class ControllerStripTest : public ::testing::Test {
protected:
    // The window, GDI and image list counts are taken before anything of the test's own exists, so
    // TearDown can check that everything made here and in the test is gone again. The fixed clock
    // lets ClickAt move time by known steps. theEvents is set last, after the controller is bound
    // and enabled, so nothing sent during that setup lands in the log.
    void SetUp() override {
        ResetInputState();
        UseFixedClock(true);
        RegisterClasses();
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        lists_ = CountImageLists();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        GetCOREInterface()->SetMainWindow(main_);
        panel_ = CreateWindowExA(0, "StripPanel", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 600, 220,
                                 120, nullptr, nullptr, nullptr, nullptr);
        strip_ = CreateWindowExA(0, "StripWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 18, panel_,
                                 HMENU(UINT_PTR(kStripId)), nullptr, nullptr);
        // The controller is held as a client object holds it. SetPaintUI binds it to the strip,
        // and SetEnabled(1) lets a left click open a dialog; a disabled strip ignores the left
        // button, as tested below.
        holder_ = new Holder<AFCControl>(new AFCControl());
        ctl()->SetPaintUI(strip_);
        ctl()->SetEnabled(1);
        theEvents = &events_;
    }
    void TearDown() override {
        // The log pointer is cleared first, so notices sent while the dialogs close are not
        // recorded. Dialogs are closed and the strip released while the controller still exists,
        // and only then is it deleted. The shared clipboard is emptied so a copy made in one test
        // does not ungrey Paste in the next. Host state is put back for the same reason, and the
        // leak checks run last, after the panel (and with it the strip) and the main window are
        // destroyed.
        theEvents = nullptr;
        ctl()->CloseDialogs();
        ctl()->ReleasePaintUI();
        delete holder_;
        AFCControl::ClearClipboard();
        DestroyWindow(panel_);
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        GetCOREInterface()->ClearPickMode();
        GetCOREInterface()->SetNodeUnderCursor(nullptr);
        GetCOREInterface()->EnableAccelerators();
        UseFixedClock(false);
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
        EXPECT_EQ(CountImageLists(), lists_) << "image lists leaked";
    }
    AFCControl* ctl() { return holder_->target; }

    void ClickAt(POINT p) {
        // Each click first moves the fixed clock forward 1000, so successive clicks are apart in
        // time. DispatchPostedMessages then runs whatever the click posted, so a dialog the click
        // opens already exists when the caller looks for it.
        AdvanceTime(1000);
        SendMouseInput(WM_MOUSEMOVE, p);
        SendMouseInput(WM_LBUTTONDOWN, p);
        SendMouseInput(WM_LBUTTONUP, p);
        DispatchPostedMessages();
    }
    void Click() { ClickAt(CentreOf(strip_)); }
    void ClickControl(HWND dialog, int id) { ClickAt(CentreOf(GetDlgItem(dialog, id))); }
    void RightClick() {
        // Unlike ClickAt, posted messages are not dispatched here. The menu is answered by
        // whichever responder is in scope when it shows.
        AdvanceTime(1000);
        SendMouseInput(WM_MOUSEMOVE, CentreOf(strip_));
        SendMouseInput(WM_RBUTTONDOWN, CentreOf(strip_));
        SendMouseInput(WM_RBUTTONUP, CentreOf(strip_));
    }
    // Chooses `id` from the strip's menu (0: dismissed).
    void Choose(UINT id) {
        // A responder scoped to this call answers the one menu shown with id and is removed on
        // return. The strip menu's ids are position plus one: 1 to 5 the modes, 7 Copy, 8 Paste, 9
        // Cancel.
        Responder r;
        ScopedResponder scope(r);
        r.popupMenuAnswers = {id};
        RightClick();
    }
    void TypeValue(HWND dialog, int edit, const char* value) {
        // TypeText fills the edit and Return commits it. The spinner edits store their value on
        // Return, as SpinnersStoreAtOnceAndTheCloseBoxKeepsTheValues checks.
        TypeText(GetDlgItem(dialog, edit), value);
        PressKey(VK_RETURN);
    }
    HWND OpenIn(int mode) {
        // Sets the mode directly and clicks the strip, then returns the dialog for that mode. The
        // array is indexed by mode: 0 and 1 give null (Particle Age opens nothing), 2 velocity, 3
        // emitter distance, 4 object distance, 5 expression. Each handle is read after the click,
        // so a click that opened nothing gives null.
        ctl()->mode = mode;
        Click();
        HWND open[] = {nullptr,
                       nullptr,
                       ctl()->DialogsView().velocityDialog,
                       ctl()->DialogsView().emitterDialog,
                       ctl()->DialogsView().objectDialog,
                       ctl()->DialogsView().expressionDialog};
        return open[mode];
    }

    // The strip is a child of the panel, so destroying the panel in TearDown destroys the strip as
    // well.
    HWND main_ = nullptr, panel_ = nullptr, strip_ = nullptr;
    Holder<AFCControl>* holder_ = nullptr;
    std::vector<std::string> events_;
    // Baseline counts from SetUp, compared in TearDown.
    std::size_t windows_ = 0, gdi_ = 0, lists_ = 0;
};

TEST_F(ControllerStripTest, ALeftClickInParticleAgePressesAndReleasesButOpensNothing) {
    // The window count before the press, so a dialog opened by the click would show as a
    // difference.
    const std::size_t windows = CountWindows();
    // currentFrame follows the button: 1 while it is held, and back to 0 once it is released and
    // the strip is painted. No window is made and no notice is sent.
    SendMouseInput(WM_LBUTTONDOWN, CentreOf(strip_));
    EXPECT_EQ(ctl()->pressed, 1);
    EXPECT_EQ(ctl()->StripView().currentFrame, 1);
    SendMouseInput(WM_LBUTTONUP, CentreOf(strip_));
    PaintPendingWindows();
    EXPECT_EQ(ctl()->pressed, 0);
    EXPECT_EQ(ctl()->StripView().currentFrame, 0);
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_TRUE(events_.empty());
}

TEST_F(ControllerStripTest, TheBevelSinksWhileTheButtonIsHeld) {
    RECT r;
    GetClientRect(strip_, &r);
    const COLORREF highlight = GetCustSysColor(COLOR_BTNHIGHLIGHT), shadow = GetCustSysColor(COLOR_BTNSHADOW);
    struct Edges {
        COLORREF topLeft, bottomRight;
    };
    // Paints first so the pixels read are those of the present state, then samples the top-left
    // and bottom-right client pixels. While the button is held the edges read shadow over
    // highlight; once it is released they read highlight over black.
    auto edges = [&] {
        PaintPendingWindows();
        HDC dc = GetDC(strip_);
        const Edges e{GetPixel(dc, 0, 0), GetPixel(dc, r.right - 1, r.bottom - 1)};
        ReleaseDC(strip_, dc);
        return e;
    };
    SendMouseInput(WM_LBUTTONDOWN, CentreOf(strip_));
    const Edges held = edges();
    EXPECT_EQ(held.topLeft, shadow);
    EXPECT_EQ(held.bottomRight, highlight);
    SendMouseInput(WM_LBUTTONUP, CentreOf(strip_));
    const Edges released = edges();
    EXPECT_EQ(released.topLeft, highlight);
    EXPECT_EQ(released.bottomRight, RGB(0, 0, 0));
}

TEST_F(ControllerStripTest, ADisabledStripIgnoresTheLeftButtonButKeepsItsMenu) {
    ctl()->mode = AFCMODE_VELOCITY;
    ctl()->SetEnabled(0);
    PaintPendingWindows();
    // A disabled strip in velocity mode shows frame 2; after it is enabled again and painted it is
    // back to 0.
    EXPECT_EQ(ctl()->StripView().currentFrame, 2);
    // The left button neither presses the strip nor opens the velocity dialog, but the menu still
    // changes the mode and sends exactly one notice.
    Click();
    EXPECT_EQ(ctl()->pressed, 0);
    EXPECT_EQ(ctl()->DialogsView().velocityDialog, nullptr);
    Choose(AFCMODE_EXPRESSION);
    EXPECT_EQ(ctl()->mode, AFCMODE_EXPRESSION);
    EXPECT_EQ(events_.size(), 1u);
    ctl()->SetEnabled(1);
    PaintPendingWindows();
    EXPECT_EQ(ctl()->StripView().currentFrame, 0);
}

TEST_F(ControllerStripTest, TheMenuTicksTheModeAndThePanelHearsEveryUse) {
    Responder r;
    ScopedResponder scope(r);
    ctl()->mode = AFCMODE_EMITTER_DISTANCE;
    RightClick();
    ASSERT_EQ(r.popupMenus.size(), 1u);
    const auto& items = r.popupMenus[0].items;
    const char* texts[] = {"Particle Age",
                           "Particle Velocity",
                           "Emitter Distance",
                           "Object Distance",
                           "Expression",
                           "",
                           "Copy",
                           "Paste",
                           "Cancel"};
    // Nine items. Each id is its position plus one, the separator at index 5 has no id, and only
    // the current mode is ticked: Emitter Distance, id 3.
    ASSERT_EQ(items.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(items[i].separator, i == 5);
        if (i == 5) continue;
        EXPECT_EQ(items[i].id, UINT(i + 1));
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_EQ(items[i].checked, i == 2);
    }
    EXPECT_TRUE(items[7].greyed) << "nothing copied yet";
    // Each use, a dismissed menu and Cancel included, tells the panel once.
    r.popupMenuAnswers = {9, 0, 4};
    for (int i = 0; i < 3; ++i) RightClick();
    EXPECT_EQ(ctl()->mode, AFCMODE_OBJECT_DISTANCE);
    // Four uses in all, because the first right click, which had no scripted answer, counts as
    // well.
    EXPECT_EQ(events_.size(), 4u);
    RightClick();
    // The fifth menu shown (index 4) ticks item 3, Object Distance, the mode chosen by the third
    // answer.
    EXPECT_TRUE(r.popupMenus[4].items[3].checked);
}

TEST_F(ControllerStripTest, PasteIsGreyedUntilAnyControllerCopied) {
    // A second controller of another owner (a gradient's) does the copying.
    Holder<AFCControl> other(new AFCControl());
    // The copied values are expression mode, text and velocity maximum. Each is checked on the
    // strip's controller after Paste (id 8), so one controller's copy reaches another.
    other->mode = AFCMODE_EXPRESSION;
    other->expr.load("Page*2");
    other->velMax = 7.0f;
    Responder r;
    ScopedResponder scope(r);
    RightClick();
    EXPECT_TRUE(r.popupMenus.back().items[7].greyed);
    other->Copy();
    r.popupMenuAnswers = {8};
    RightClick();
    EXPECT_FALSE(r.popupMenus.back().items[7].greyed);
    EXPECT_EQ(ctl()->mode, AFCMODE_EXPRESSION);
    EXPECT_EQ(ctl()->velMax, 7.0f);
    EXPECT_STREQ(ctl()->expr.getExprStr(), "Page*2");
    // Copy from the strip's own menu replaces the clipboard.
    ctl()->velMax = 3.0f;
    // Copy (id 7) replaces what the other controller put on the clipboard; velMax reading 3 shows
    // it.
    r.popupMenuAnswers = {7};
    RightClick();
    ASSERT_NE(AFCControl::GetClipboard(), nullptr);
    EXPECT_EQ(AFCControl::GetClipboard()->velMax, 3.0f);
}

TEST_F(ControllerStripTest, OneInputDialogAtATimeAndASecondClickBringsItForward) {
    HWND velocity = OpenIn(AFCMODE_VELOCITY);
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(GetParent(velocity), panel_) << "owned by the strip's top-level window";
    // Choosing another mode leaves the open dialog alone.
    Choose(AFCMODE_EXPRESSION);
    EXPECT_TRUE(IsWindow(velocity));
    // A click in the new mode closes the velocity dialog and clears its handle before the
    // expression dialog opens, so only one input dialog exists at a time.
    Click();
    HWND expression = ctl()->DialogsView().expressionDialog;
    ASSERT_NE(expression, nullptr);
    EXPECT_FALSE(IsWindow(velocity));
    EXPECT_EQ(ctl()->DialogsView().velocityDialog, nullptr);
    // With the main window in front, a second click makes no new window and brings the open dialog
    // to the foreground.
    SetForegroundWindow(main_);
    const std::size_t windows = CountWindows();
    Click();
    EXPECT_EQ(ctl()->DialogsView().expressionDialog, expression);
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(GetForegroundWindow(), expression);
    // The owner's mode going off closes it.
    ctl()->SetEnabled(0);
    EXPECT_FALSE(IsWindow(expression));
    EXPECT_EQ(ctl()->DialogsView().expressionDialog, nullptr);
}

TEST_F(ControllerStripTest, SpinnersStoreAtOnceAndTheCloseBoxKeepsTheValues) {
    struct Case {
        int mode;
        int minEdit, maxSpinner;
        float AFCControl::*minField;
        float AFCControl::*maxField;
        // The maximum each mode's dialog starts with; the drag check below is built on it.
        float maxBefore;
    };
    // Emitter and object distance use the same control ids 1035 and 1038, since each has its own
    // dialog.
    const Case cases[] = {
        {AFCMODE_VELOCITY, 1033, 3022, &AFCControl::velMin, &AFCControl::velMax, 20.0f},
        {AFCMODE_EMITTER_DISTANCE, 1035, 1038, &AFCControl::emMin, &AFCControl::emMax, 100.0f},
        {AFCMODE_OBJECT_DISTANCE, 1035, 1038, &AFCControl::objMin, &AFCControl::objMax, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Cleared for each case, so only this case's OK notice is compared.
        events_.clear();
        HWND dialog = OpenIn(c.mode);
        ASSERT_NE(dialog, nullptr);
        // The minimum field shows three decimals: 0 as "0.000", and 1 as "1.000" after reopening.
        EXPECT_EQ(Text(dialog, c.minEdit), "0.000");
        TypeValue(dialog, c.minEdit, "2.5");
        EXPECT_FLOAT_EQ(ctl()->*c.minField, 2.5f);
        TypeValue(dialog, c.minEdit, "250000");
        EXPECT_FLOAT_EQ(ctl()->*c.minField, 99999.0f) << "the spinner's upper limit";
        // Set back to 1 so the close-box check below has a known value.
        TypeValue(dialog, c.minEdit, "1");
        // Dragged up 20 pixels on the maximum's spinner: 0.05 a pixel.
        const POINT down = CentreOf(GetDlgItem(dialog, c.maxSpinner));
        SendMouseInput(WM_LBUTTONDOWN, down);
        SendMouseInput(WM_MOUSEMOVE, POINT{down.x, down.y - 20});
        SendMouseInput(WM_LBUTTONUP, POINT{down.x, down.y - 20});
        // 20 pixels at 0.05 is 1.0 up, so velocity's maximum goes from 20 to about 21. The 0.11
        // tolerance allows about two pixels' worth.
        EXPECT_NEAR(ctl()->*c.maxField, c.maxBefore + 1.0f, 0.11f);
        EXPECT_TRUE(events_.empty()) << "spinner changes alone tell the panel nothing";
        const float maxAfter = ctl()->*c.maxField;
        // The dialog is closed by its close box, not by OK. Both values remain because the
        // spinners already stored them.
        CloseWindowAsUser(dialog);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FLOAT_EQ(ctl()->*c.minField, 1.0f);
        EXPECT_FLOAT_EQ(ctl()->*c.maxField, maxAfter);
        // Reopened, the dialog shows them; its OK tells the panel once.
        dialog = OpenIn(c.mode);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, c.minEdit), "1.000");
        ClickControl(dialog, kOk);
        EXPECT_FALSE(IsWindow(dialog));
        // Only OK sends a notice, with OK's own id 1039 in the low word.
        EXPECT_EQ(events_, std::vector<std::string>{"1424:1039"});
    }
}

TEST_F(ControllerStripTest, PickObjectSetsTheObjectAndTheLabelAndRemoveClearsThem) {
    INode* node = new INode("Teapot01");
    Interface* ip = GetCOREInterface();
    HWND dialog = OpenIn(AFCMODE_OBJECT_DISTANCE);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, kName), "none");
    ASSERT_NE(ctl()->DialogsView().pickButton, nullptr);
    EXPECT_EQ(ctl()->DialogsView().pickButton->type, 1);
    EXPECT_EQ(ctl()->DialogsView().pickButton->wash, 1);
    // Pressing Pick makes the controller the host's current pick mode and leaves the button
    // checked.
    ClickControl(dialog, kPick);
    EXPECT_EQ(ip->GetCurPickMode(), ctl());
    EXPECT_EQ(ctl()->DialogsView().pickButton->IsChecked(), 1) << "on while picking";
    PaintPendingWindows();
    EXPECT_TRUE(
        SaveWindowScreenshot(dialog, ScreenshotPath("controller_object_distance_picking.png").c_str()));
    // The simulated pick takes the node under the cursor. It sets object, objectPicked and the
    // name label, unchecks the button and ends the pick mode.
    ip->SetNodeUnderCursor(node);
    ip->SimulatePick(nullptr, IPoint2{5, 5});
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(ctl()->object, node);
    EXPECT_EQ(ctl()->objectPicked, 1);
    EXPECT_EQ(Text(dialog, kName), "Teapot01");
    EXPECT_EQ(ctl()->DialogsView().pickButton->IsChecked(), 0);
    EXPECT_TRUE(SaveWindowScreenshot(dialog, ScreenshotPath("controller_object_distance.png").c_str()));
    // A right click in the viewports ends the mode without a pick.
    ClickControl(dialog, kPick);
    ip->SimulateRightClick();
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(ctl()->DialogsView().pickButton->IsChecked(), 0);
    // Remove sets object back to null and the label back to "none". None of the picking,
    // cancelling or removing sends a notice to the panel.
    ClickControl(dialog, kRemove);
    EXPECT_EQ(ctl()->object, nullptr);
    EXPECT_EQ(ctl()->objectPicked, 0);
    EXPECT_EQ(Text(dialog, kName), "none");
    EXPECT_TRUE(events_.empty());
    // Closing the dialog while picking ends the pick mode.
    ClickControl(dialog, kPick);
    CloseWindowAsUser(dialog);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    ip->SetNodeUnderCursor(nullptr);
}

TEST_F(ControllerStripTest, ExpressionOkTellsThePanelTwiceBeforeTheTest) {
    struct Case {
        const char* text;
        bool staysOpen;
        const char* committed;
        std::vector<std::string> events;
    };
    // The first text does not parse: OK sends both notices, then shows the error box, keeps the
    // dialog open and leaves the expression as it was. An empty text also leaves "Page*0.5" but
    // closes the dialog; a valid text is committed. In every case the two notices come before the
    // parse.
    const Case cases[] = {
        {"Page*", true, "Page*0.5", {"1424:1039", "1424:1039", "box"}},
        {"", false, "Page*0.5", {"1424:1039", "1424:1039"}},
        {"Page*2 + length(PposW)", false, "Page*2 + length(PposW)", {"1424:1039", "1424:1039"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the same committed expression, which the dialog shows when it
        // opens.
        ctl()->expr.load("Page*0.5");
        HWND dialog = OpenIn(AFCMODE_EXPRESSION);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, kExprEdit), "Page*0.5");
        // A responder is scoped to each case, so messageBoxes holds only this case's box.
        Responder r;
        ScopedResponder scope(r);
        TypeText(GetDlgItem(dialog, kExprEdit), c.text);
        // Cleared after the typing, so only the notices from OK are compared.
        events_.clear();
        ClickControl(dialog, kOk);
        EXPECT_EQ(events_, c.events);
        EXPECT_EQ(IsWindow(dialog) != FALSE, c.staysOpen);
        EXPECT_STREQ(ctl()->expr.getExprStr(), c.committed);
        if (c.staysOpen) {
            ASSERT_EQ(r.messageBoxes.size(), 1u);
            EXPECT_EQ(r.messageBoxes[0].caption, "Error");
            EXPECT_EQ(r.messageBoxes[0].text, std::string("Can't parse expression \"") + c.text + "\"");
            EXPECT_EQ(r.messageBoxes[0].Icon(), UINT(MB_ICONINFORMATION));
            EXPECT_EQ(r.messageBoxes[0].owner, dialog);
            // The failed case is closed by the close box, so every case ends with no expression
            // dialog.
            CloseWindowAsUser(dialog);
        }
        EXPECT_EQ(ctl()->DialogsView().expressionDialog, nullptr);
    }
}

TEST_F(ControllerStripTest, EvaluateCommitsAndTellsThePanelOnce) {
    HWND dialog = OpenIn(AFCMODE_EXPRESSION);
    ASSERT_NE(dialog, nullptr);
    TypeText(GetDlgItem(dialog, kExprEdit), "Pvel + 1");
    ClickControl(dialog, kEvaluate);
    // Evaluate sends one notice carrying its own id 1041, commits the text and leaves the dialog
    // open.
    EXPECT_EQ(events_, std::vector<std::string>{"1424:1041"});
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_STREQ(ctl()->expr.getExprStr(), "Pvel + 1");
    // A text longer than the dialog reads is cut at 4095 characters.
    const std::string longText = "Page" + std::string(5000, ' ');
    TypeText(GetDlgItem(dialog, kExprEdit), longText);
    ClickControl(dialog, kEvaluate);
    EXPECT_EQ(std::string(ctl()->expr.getExprStr()).size(), 4095u);
}

TEST_F(ControllerStripTest, TheHostsShortcutsAreOffWhileTheExpressionHasTheFocus) {
    HWND dialog = OpenIn(AFCMODE_EXPRESSION);
    ASSERT_NE(dialog, nullptr);
    Interface* ip = GetCOREInterface();
    // A click on the edit gives it the focus, which turns the host's shortcuts off. Tab moves the
    // focus away and turns them on again.
    ClickControl(dialog, kExprEdit);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kExprEdit));
    EXPECT_FALSE(ip->AcceleratorsEnabled());
    PressKey(VK_TAB);
    EXPECT_NE(GetFocus(), GetDlgItem(dialog, kExprEdit));
    EXPECT_TRUE(ip->AcceleratorsEnabled());
    // Closed while the text has the focus: the shortcuts come back.
    ClickControl(dialog, kExprEdit);
    EXPECT_FALSE(ip->AcceleratorsEnabled());
    CloseWindowAsUser(dialog);
    EXPECT_TRUE(ip->AcceleratorsEnabled());
}

TEST_F(ControllerStripTest, TheFunctionListShowsItsEntriesWithTabsAndDoubleBlanks) {
    HWND dialog = OpenIn(AFCMODE_EXPRESSION);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> entries;
    Responder r;
    ScopedResponder scope(r);
    // The function list is modal, so its entries are read inside a script that the responder runs
    // while the list is open. The script then closes the list with OK.
    r.dialogScripts.push_back([&](const DialogQuestion& q) {
        HWND list = GetDlgItem(q.dialog, kList);
        // Each entry is read through LB_GETTEXT into a 256-byte buffer; an entry is a name, a tab
        // and a description.
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
            entries.push_back(text);
        }
        // Centred on the Expression dialog.
        const POINT centre = CentreOf(q.dialog), ownerCentre = CentreOf(q.owner);
        EXPECT_NEAR(centre.x, ownerCentre.x, 1);
        EXPECT_NEAR(centre.y, ownerCentre.y, 1);
        EXPECT_TRUE(SaveWindowScreenshot(q.dialog, ScreenshotPath("controller_function_list.png").c_str()));
        ClickButton(GetDlgItem(q.dialog, IDOK));
    });
    ClickControl(dialog, kFunctionList);
    ASSERT_EQ(r.dialogs.size(), 1u);
    // Template 104 is owned by the expression dialog and holds 36 entries; the expression dialog
    // is still open afterwards.
    EXPECT_EQ(r.dialogs[0].templateId, 104);
    EXPECT_EQ(r.dialogs[0].owner, dialog);
    ASSERT_EQ(entries.size(), 36u);
    EXPECT_EQ(entries[0], "sin(x)\ttrigonometric sine of x");
    EXPECT_EQ(entries[3], "vif(c,v1,v2)\t\"vector if\" - value is v1 if c is true, else v2");
    EXPECT_EQ(entries[4], "min(x,y)\tminimum of x and y");
    EXPECT_EQ(entries[30], "TPS\tnumber of ticks per second");
    EXPECT_EQ(entries[31], "Page\tparticle  age - Fumara");
    EXPECT_EQ(entries[35], "PposL\tlocal particle position (vector) -  Fumara");
    for (const std::string& e : entries) EXPECT_EQ(e.find("Fumara specific"), std::string::npos);
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(ControllerStripTest, NoWindowsOrGdiObjectsStayAfterOpenCloseCycles) {
    const std::size_t windows = CountWindows(), gdi = CountGdiObjects();
    for (int round = 0; round < 3; ++round)
        for (int mode = AFCMODE_VELOCITY; mode <= AFCMODE_EXPRESSION; ++mode) {
            HWND dialog = OpenIn(mode);
            ASSERT_NE(dialog, nullptr);
            // Modes 2 to 5 in turn, three rounds: odd modes (emitter distance, expression) are
            // closed by the close box, even ones (velocity, object distance) by OK.
            if (mode % 2)
                CloseWindowAsUser(dialog);
            else
                ClickControl(dialog, kOk);
        }
    // These two calls leave a velocity dialog open, which disabling must close for the counts to
    // match.
    OpenIn(AFCMODE_OBJECT_DISTANCE);
    OpenIn(AFCMODE_VELOCITY); // replaces the Object Distance dialog
    ctl()->SetEnabled(0);
    EXPECT_EQ(CountWindows(), windows);
    EXPECT_EQ(CountGdiObjects(), gdi);
    // Binding again replaces the icons.
    const std::size_t lists = CountImageLists();
    ctl()->SetPaintUI(strip_);
    EXPECT_EQ(CountImageLists(), lists);
}

TEST_F(ControllerStripTest, OwnersBindTheStripInTheirMode) {
    Holder<AFCCtl> curve(new AFCCtl());
    Holder<GradCtl> gradient(new GradCtl());
    // Both owners make their controllers, and the curve's mode is set to 1 before binding.
    curve->SetController();
    gradient->SetController();
    curve->SetMode(1);
    HWND strips[2];
    for (int i = 0; i < 2; ++i)
        strips[i] = CreateWindowExA(0, "StripWindow", "", WS_CHILD | WS_VISIBLE, 40 + 30 * i, 10, 20, 18,
                                    panel_, nullptr, nullptr, nullptr);
    // SetControllerUI binds each owner's controller to its own strip.
    curve->SetControllerUI(strips[0]);
    gradient->SetControllerUI(strips[1]);
    AFCControl* controllers[2] = {curve->controller, gradient->controller};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(controllers[i], nullptr);
        EXPECT_EQ(controllers[i]->StripWindow(), strips[i]);
        // The curve's controller is enabled (1), while the gradient's takes the gradient's mode,
        // so whether a click opens the velocity dialog follows from enabled.
        EXPECT_EQ(controllers[i]->enabled, i == 0 ? 1 : gradient->mode);
        controllers[i]->mode = AFCMODE_VELOCITY;
        ClickAt(CentreOf(strips[i]));
        EXPECT_EQ(controllers[i]->DialogsView().velocityDialog != nullptr, controllers[i]->enabled != 0);
        // Each controller's dialogs are closed and its strip released before the owners go out of
        // scope.
        controllers[i]->CloseDialogs();
        controllers[i]->ReleasePaintUI();
    }
}

TEST_F(ControllerStripTest, AControllerSwappedUnderABoundStripLeavesNoIconsBehind) {
    Holder<AFCCtl> curve(new AFCCtl());
    curve->SetController();
    curve->SetMode(1);
    HWND strip = CreateWindowExA(0, "StripWindow", "", WS_CHILD | WS_VISIBLE, 40, 10, 20, 18, panel_, nullptr,
                                 nullptr, nullptr);
    curve->SetControllerUI(strip);
    // The image lists are counted after binding, so the swap must leave the count where binding
    // put it.
    const std::size_t lists = CountImageLists();
    // A saved copy of the curve whose controller is in velocity mode. Restoring from it gives the
    // curve a controller in that mode, which the click below shows.
    Holder<AFCCtl> saved(new AFCCtl(curve.target));
    saved->controller->mode = AFCMODE_VELOCITY;
    curve->RestoreFromSaved(saved.target);
    EXPECT_EQ(CountImageLists(), lists);
    // The new controller owns the strip.
    ASSERT_NE(curve->controller, nullptr);
    EXPECT_EQ(curve->controller->StripWindow(), strip);
    ClickAt(CentreOf(strip));
    EXPECT_NE(curve->controller->DialogsView().velocityDialog, nullptr);
    curve->controller->CloseDialogs();
    curve->controller->ReleasePaintUI();
}

TEST_F(ControllerStripTest, ScreenshotsOfTheStripsAndTheInputDialogs) {
    // Five controllers, one per mode, enabled above and disabled below.
    HWND sheet = CreateWindowExA(0, "StripPanel", "Strips", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 170,
                                 90, nullptr, nullptr, nullptr, nullptr);
    std::vector<Holder<AFCControl>*> holders;
    // Strip x is 8 + 28 * (mode - 1): mode 1 at 8, mode 5 at 120, 22 pixels wide, so it ends at
    // 142 inside the 170-wide sheet. The rows are 26 apart.
    for (int row = 0; row < 2; ++row)
        for (int mode = AFCMODE_AGE; mode <= AFCMODE_EXPRESSION; ++mode) {
            HWND w = CreateWindowExA(0, "StripWindow", "", WS_CHILD | WS_VISIBLE, 8 + 28 * (mode - 1),
                                     8 + 26 * row, 22, 20, sheet, nullptr, nullptr, nullptr);
            holders.push_back(new Holder<AFCControl>(new AFCControl()));
            AFCControl* c = holders.back()->target;
            c->mode = mode;
            c->SetPaintUI(w);
            c->SetEnabled(row == 0);
        }
    PaintPendingWindows();
    EXPECT_TRUE(SaveWindowScreenshot(sheet, ScreenshotPath("controller_strips.png").c_str()));
    // Each controller is released from its strip and deleted before the sheet, the strips' parent,
    // is destroyed.
    for (Holder<AFCControl>* h : holders) {
        h->target->ReleasePaintUI();
        delete h;
    }
    DestroyWindow(sheet);
    // Indexed by mode - 2, so velocity (2) comes first.
    const char* names[] = {"controller_velocity.png", "controller_emitter_distance.png",
                           "controller_object_distance_none.png", "controller_expression.png"};
    // An expression is loaded so the expression dialog's screenshot shows text.
    ctl()->expr.load("Page*2 + length(PposW)");
    for (int mode = AFCMODE_VELOCITY; mode <= AFCMODE_EXPRESSION; ++mode) {
        HWND dialog = OpenIn(mode);
        ASSERT_NE(dialog, nullptr);
        PaintPendingWindows();
        EXPECT_TRUE(SaveWindowScreenshot(dialog, ScreenshotPath(names[mode - 2]).c_str()));
        CloseWindowAsUser(dialog);
    }
}

} // namespace

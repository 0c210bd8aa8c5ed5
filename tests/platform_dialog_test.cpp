// Dialogs from the resource templates and their standard controls: creation
// in dialog units, message order, notifications, modal dialogs played by the
// responder, screenshots, and no leaked windows or objects.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// Control IDs in dialog template 900: the list box, the multi-line edit and the drop-down list;
// 903, used below, is another control of that template that takes text.
constexpr int kList = 902, kEdit = 904, kCombo = 906;

// Returns the whole file as bytes; a missing file gives an empty string, which the search for
// "dialog 900" in SetUp turns into a failure that names the path.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// resources/dialogs.txt of the source tree (the fixtures folder is tests/fixtures).
std::string TemplatesPath() {
    return std::string(NIMBREL_FIXTURES_DIR) + "/../../resources/dialogs.txt";
}

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

// Record shared between the fixture and the dialog procedures: the logged strings in arrival
// order, plus the two WM_INITDIALOG arguments.
struct Log {
    std::vector<std::string> entries;
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    void Add(const std::string& s) { entries.push_back(s); }
    bool Has(const std::string& s) const {
        for (const auto& e : entries)
            if (e == s) return true;
        return false;
    }
};
// Dialog procedures cannot be handed the fixture, so they write through this global; SetUp points
// it at the fixture's log, and TearDown clears it only after destroying all windows, so messages
// sent during destruction still have a log.
Log* theLog = nullptr;

// Formats a WM_COMMAND wParam as "command <id> <code>"; for example, a click on IDOK gives
// "command 1 0".
std::string Command(WPARAM wParam) {
    return "command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam));
}

// Procedure for template 900, used by most tests; it handles only the messages below and returns
// FALSE for the rest, so default dialog handling applies to them.
INT_PTR CALLBACK ExampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Logged so the tests can check that the font arrives before WM_INITDIALOG; FALSE because the
    // message needs no answer here.
    case WM_SETFONT:
        theLog->Add("setfont");
        return FALSE;
    case WM_INITDIALOG: {
        theLog->Add("init");
        // lParam is the value passed as the last argument of CreateDialogParamA or
        // DialogBoxParamA, and wParam is the control offered the first focus.
        theLog->initParam = lParam;
        theLog->initFocus = reinterpret_cast<HWND>(wParam);
        // Emptied first so the list holds exactly the two entries added below.
        SendDlgItemMessageA(dialog, kList, LB_RESETCONTENT, 0, 0);
        // A single tab stop at 40 dialog units lines up the text after the tab in each entry.
        const int stops[] = {40};
        SendDlgItemMessageA(dialog, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
        SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("sin(x)\tsine"));
        SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("cos(x)\tcosine"));
        // Each item's data is its index times ten, so "Linear" at index 0 stores 0 and "TCB" at
        // index 1 stores 10, which ListBoxAndDropDownList reads back.
        for (const char* mode : {"Linear", "TCB"}) {
            LRESULT i = SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
            SendDlgItemMessageA(dialog, kCombo, CB_SETITEMDATA, WPARAM(i), LPARAM(i * 10));
        }
        // Preselects "TCB"; because the selection is set from code, it sends no CBN_SELCHANGE.
        SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 1, 0);
        // TRUE lets the dialog manager give the focus to the control passed in wParam.
        return TRUE;
    }
    case WM_COMMAND:
        theLog->Add(Command(wParam));
        // Ends the dialog with the button ID as its result, which DialogBoxParamA then returns;
        // the close box arrives here as IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Sets the smallest size the user can drag the window to; MinimumSizeAndCloseBox resizes
        // to 100x50 and expects 320x180.
        info->ptMinTrackSize = {320, 180};
        return TRUE;
    }
    default:
        return FALSE;
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const std::string text = ReadFile(TemplatesPath());
        ASSERT_NE(text.find("dialog 900"), std::string::npos) << TemplatesPath();
        // The templates are registered for the program's own module, so MAKEINTRESOURCEA(900) with
        // Instance() finds them.
        ASSERT_TRUE(RegisterDialogTemplates(Instance(), text, &error)) << error;
        // Counted before the test creates anything; tests compare CountWindows with windows_ after
        // destroying their dialogs.
        windows_ = CountWindows();
        objects_ = CountGdiObjects();
        theLog = &log_;
    }
    void TearDown() override {
        // Destroying everything first lets the GDI count expose objects that the test or the
        // dialogs failed to free.
        DestroyAllWindows();
        EXPECT_EQ(CountGdiObjects(), objects_) << "GDI objects leaked";
        theLog = nullptr;
    }
    Log log_;
    std::size_t windows_ = 0, objects_ = 0;
};

TEST_F(DialogTest, ModelessDialogFromTemplate) {
    // 1234 comes back as the lParam of WM_INITDIALOG.
    HWND d = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 1234);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(log_.initParam, 1234);
    // WM_SETFONT comes before WM_INITDIALOG; the first tab stop is offered for focus.
    ASSERT_GE(log_.entries.size(), 2u);
    EXPECT_EQ(log_.entries[0], "setfont");
    EXPECT_EQ(log_.entries[1], "init");
    EXPECT_EQ(log_.initFocus, GetDlgItem(d, kList));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kList));
    // Not WS_VISIBLE in the template: a modeless dialog stays hidden until shown.
    EXPECT_FALSE(IsWindowVisible(d));

    // Dialog units become pixels through the dialog font's base units.
    const LONG units = GetDialogBaseUnits();
    // A 100x80 rectangle at (7,18) in dialog units; x values scale by the base width over 4 and y
    // values by the base height over 8, so with base units of 8x16 the left edge of 7 becomes
    // MulDiv(7,8,4)=14.
    RECT r{7, 18, 107, 98};
    ASSERT_TRUE(MapDialogRect(d, &r));
    EXPECT_EQ(r.left, MulDiv(7, LOWORD(units), 4));
    EXPECT_EQ(r.top, MulDiv(18, HIWORD(units), 8));
    RECT list;
    GetWindowRect(GetDlgItem(d, kList), &list);
    POINT origin{0, 0};
    ClientToScreen(d, &origin);
    // The list control is expected to sit at exactly this mapped rectangle, measured from the
    // dialog's client origin.
    EXPECT_EQ(list.left - origin.x, r.left);
    EXPECT_EQ(list.top - origin.y, r.top);
    EXPECT_EQ(list.right - list.left, r.right - r.left);
    RECT client;
    GetClientRect(d, &client);
    // The client size is 220x130 dialog units, mapped the same way.
    EXPECT_EQ(client.right, MulDiv(220, LOWORD(units), 4));
    EXPECT_EQ(client.bottom, MulDiv(130, HIWORD(units), 8));

    char text[64] = {};
    ASSERT_TRUE(SetDlgItemTextA(d, 903, "Remark:"));
    // The return value is the copied length without the terminating null, which is 7 for
    // "Remark:".
    EXPECT_EQ(GetDlgItemTextA(d, 903, text, sizeof text), 7u);
    EXPECT_STREQ(text, "Remark:");
    // An ID that no control has gives a null handle.
    EXPECT_EQ(GetDlgItem(d, 12345), nullptr);

    DestroyWindow(d);
    // Destroying the dialog also destroys its controls, which brings the window count back to what
    // SetUp saw.
    EXPECT_EQ(CountWindows(), windows_);
}

TEST_F(DialogTest, ListBoxAndDropDownList) {
    HWND d = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0);
    ASSERT_NE(d, nullptr);
    HWND list = GetDlgItem(d, kList), combo = GetDlgItem(d, kCombo);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    char text[64] = {};
    // LB_GETTEXT returns the text length: 6 for "cos(x)", 1 for the tab and 6 for "cosine", 13 in
    // all.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 13);
    EXPECT_STREQ(text, "cos(x)\tcosine");
    // No item is selected yet, and index 5 is beyond the two items, so both calls give LB_ERR.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);

    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 10);
    // Index 7 is out of range for a list of two items.
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 7, 0), CB_ERR);
    // Setting the selection from code notifies nobody; the user's choice does.
    EXPECT_FALSE(log_.Has(Command(MAKEWPARAM(kCombo, CBN_SELCHANGE))));
    // ChooseListItem acts as the user would, so it selects the item and also sends the selection
    // notification; the list box notifies the same way.
    ChooseListItem(combo, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(log_.Has(Command(MAKEWPARAM(kCombo, CBN_SELCHANGE))));
    ChooseListItem(list, 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(log_.Has(Command(MAKEWPARAM(kList, LBN_SELCHANGE))));

    // The drop-down list's closed height is one item, whatever the template says.
    RECT r;
    GetWindowRect(combo, &r);
    // The closed height is the base unit height plus 6 pixels.
    EXPECT_EQ(r.bottom - r.top, HIWORD(GetDialogBaseUnits()) + 6);

    // Resetting the list also clears the selection made above.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(DialogTest, EditNotifiesFocusAndChanges) {
    HWND d = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0);
    ASSERT_NE(d, nullptr);
    HWND edit = GetDlgItem(d, kEdit);
    // Cleared so that only the messages from typing and the focus change are compared.
    log_.entries.clear();
    // TypeText gives the edit the focus first, which takes it from the list; a single EN_UPDATE
    // and EN_CHANGE pair is expected for the whole string.
    TypeText(edit, "line one\r\nline two");
    SetFocus(GetDlgItem(d, kList));
    // The list had the focus first and gets it back at the end.
    const std::vector<std::string> expected = {
        Command(MAKEWPARAM(kList, LBN_KILLFOCUS)), Command(MAKEWPARAM(kEdit, EN_SETFOCUS)),
        Command(MAKEWPARAM(kEdit, EN_UPDATE)),     Command(MAKEWPARAM(kEdit, EN_CHANGE)),
        Command(MAKEWPARAM(kEdit, EN_KILLFOCUS)),  Command(MAKEWPARAM(kList, LBN_SETFOCUS))};
    EXPECT_EQ(log_.entries, expected);
    char text[64] = {};
    GetDlgItemTextA(d, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "line one\r\nline two");
    // The CR LF pair splits the text into two lines.
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    // Text set by the program into a multi-line edit is not reported.
    log_.entries.clear();
    SetDlgItemTextA(d, kEdit, "quiet");
    EXPECT_TRUE(log_.entries.empty());
}

TEST_F(DialogTest, MinimumSizeAndCloseBox) {
    HWND d = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0);
    ASSERT_NE(d, nullptr);
    // A resize done as the user goes through WM_GETMINMAXINFO, so 100x50 is raised to the 320x180
    // minimum, while a width of 500 is kept.
    ResizeWindowAsUser(d, 100, 50);
    RECT r;
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 180);
    ResizeWindowAsUser(d, 500, 300);
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right - r.left, 500);
    // The close box reaches the dialog as the cancel button.
    log_.entries.clear();
    CloseWindowAsUser(d);
    EXPECT_TRUE(log_.Has(Command(MAKEWPARAM(IDCANCEL, BN_CLICKED))));
}

TEST_F(DialogTest, ModalDialogPlayedByTheResponderAndRendered) {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.lpszClassName = "DialogTestOwner";
    c.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassA(&c);
    HWND owner = CreateWindowExA(0, "DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
                                 300, nullptr, nullptr, Instance(), nullptr);
    ASSERT_NE(owner, nullptr);
    // Removed first so that a file left from an earlier run cannot make ReadPng pass.
    const std::string png = std::string(NIMBREL_BINARY_DIR) + "/example_dialog.png";
    std::remove(png.c_str());

    ScriptedResponder responder;
    ScopedResponder scope(responder);
    std::string note;
    LRESULT mode = -1;
    bool ownerDisabled = false;
    Image shot;
    // The script runs while DialogBoxParamA waits on the dialog; it copies what it sees into
    // locals because the dialog is destroyed before the call returns.
    responder.dialogScripts.push_back([&](const DialogQuestion& q) {
        // Read while the modal dialog is up: its owner must be disabled then, and enabled again
        // after the call returns.
        ownerDisabled = !IsWindowEnabled(owner);
        ChooseListItem(GetDlgItem(q.dialog, kList), 0);
        TypeText(GetDlgItem(q.dialog, kEdit), "Hello");
        ChooseListItem(GetDlgItem(q.dialog, kCombo), 0);
        // The file and shot are taken from the same dialog state, so the image read back below
        // must match shot pixel for pixel.
        ASSERT_TRUE(SaveWindowScreenshot(q.dialog, png.c_str()));
        shot = RenderWindow(q.dialog);
        char text[32] = {};
        GetDlgItemTextA(q.dialog, kEdit, text, sizeof text);
        note = text;
        mode = SendDlgItemMessageA(q.dialog, kCombo, CB_GETCURSEL, 0, 0);
        ClickButton(GetDlgItem(q.dialog, IDOK));
    });
    // 7 reaches WM_INITDIALOG, and the OK click ends the dialog with IDOK as its result.
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(900), owner, ExampleProc, 7), IDOK);
    // The responder records one question for each dialog shown, with its title, template ID and
    // owner.
    ASSERT_EQ(responder.dialogs.size(), 1u);
    EXPECT_EQ(responder.dialogs[0].title, "Example");
    EXPECT_EQ(responder.dialogs[0].templateId, 900);
    EXPECT_EQ(responder.dialogs[0].owner, owner);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(note, "Hello");
    EXPECT_EQ(mode, 0);
    // The extra window counted here is the owner.
    EXPECT_EQ(CountWindows(), windows_ + 1); // the dialog is gone, the owner stays

    // The screenshot shows the frame, the caption and the selected list item.
    Image read;
    ASSERT_TRUE(ReadPng(png.c_str(), &read));
    EXPECT_EQ(read.width, shot.width);
    EXPECT_EQ(read.pixels, shot.pixels);
    int highlight = 0, caption = 0;
    for (std::uint32_t p : shot.pixels) {
        highlight += p == 0x0A246A; // COLOR_HIGHLIGHT and COLOR_ACTIVECAPTION share this colour
        caption += p == 0xFFFFFF;
    }
    // Each colour must cover more than 100 pixels, so a few stray pixels cannot satisfy the check.
    EXPECT_GT(highlight, 100);
    EXPECT_GT(caption, 100);

    // Nobody answering: the dialog hears the cancel key.
    responder.dialogScripts.push_back(nullptr);
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(900), owner, ExampleProc, 0), IDCANCEL);
    // DialogBoxParamA with template 4242 must return -1, and the owner must still be enabled after
    // that call.
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(4242), owner, ExampleProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
    EXPECT_EQ(CountWindows(), windows_);
}

// Procedure for template 104: list 1064 gets one tab stop at 57 dialog units and one entry, and
// the dialog ends on button 1 or IDCANCEL with that ID as its result.
INT_PTR CALLBACK FunctionListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        const int stop = 57;
        SendDlgItemMessageA(dialog, 1064, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        SendDlgItemMessageA(dialog, 1064, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("pi\tthe constant pi"));
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == 1 || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, ModalDialogsNest) {
    // Scripts are used in the order the dialogs appear: the first answers template 900, and the
    // second answers template 104, which the first script opens from inside its own run.
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    INT_PTR inner = 0;
    bool outerDisabled = false;
    responder.dialogScripts.push_back([&](const DialogQuestion& q) {
        inner = DialogBoxParamA(Instance(), MAKEINTRESOURCEA(104), q.dialog, FunctionListProc, 0);
        // Checked after the inner dialog has ended: the outer dialog, disabled while the inner one
        // ran, must be enabled again.
        outerDisabled = !IsWindowEnabled(q.dialog);
        EXPECT_TRUE(IsWindowEnabled(q.dialog));
        ClickButton(GetDlgItem(q.dialog, IDCANCEL));
    });
    responder.dialogScripts.push_back([&](const DialogQuestion& q) {
        EXPECT_EQ(SendDlgItemMessageA(q.dialog, 1064, LB_GETCOUNT, 0, 0), 1);
        // dialogs[0] is the outer dialog, recorded before its script began.
        EXPECT_FALSE(IsWindowEnabled(responder.dialogs[0].dialog)); // the outer dialog waits
        ClickButton(GetDlgItem(q.dialog, 1));
    });
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0), IDCANCEL);
    // Button 1 ends the inner dialog, so the inner call returns 1.
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(outerDisabled);
    ASSERT_EQ(responder.dialogs.size(), 2u);
    EXPECT_EQ(responder.dialogs[1].title, "Function List");
    EXPECT_EQ(responder.dialogs[1].owner, responder.dialogs[0].dialog);
    // Both dialogs are gone and this test created no owner, so the count matches SetUp.
    EXPECT_EQ(CountWindows(), windows_);
}

TEST_F(DialogTest, RenderingIsDeterministic) {
    HWND a = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0);
    ShowWindow(a, SW_SHOW);
    // The second dialog is built from scratch, so equal pixels show that rendering depends only on
    // the template and the procedure's data; b stays open until TearDown destroys all windows.
    Image first = RenderWindow(a);
    DestroyWindow(a);
    HWND b = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(900), nullptr, ExampleProc, 0);
    ShowWindow(b, SW_SHOW);
    Image second = RenderWindow(b);
    ASSERT_GT(first.width, 0);
    EXPECT_EQ(first.pixels, second.pixels);
}

TEST(DialogTemplateText, RejectsBadInputAndKeepsWhatWasThere) {
    // A separate instance handle keeps these registrations apart from the module's own templates;
    // this is not a fixture test, so nothing was registered for it beforehand.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x5150);
    // The smallest template: the dialog keyword, the ID, a quoted title, x y width height, and
    // then "end" on its own line.
    ASSERT_TRUE(RegisterDialogTemplates(instance, "dialog 5 \"Five\" 0 0 10 10\nend\n"));
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each case breaks one rule and names a word the error must contain: an unknown style flag, no
    // end line, a control line before any dialog, an unclosed quote, a negative width, the same ID
    // twice in one text, and an unknown first word.
    const Case cases[] = {
        {"dialog 5 \"X\" 0 0 10 10\ncontrol EDIT 1 \"\" 0 0 5 5 ES_BOGUS\nend\n", "unknown style"},
        {"dialog 5 \"X\" 0 0 10 10\n", "missing end"},
        {"control EDIT 1 \"\" 0 0 5 5\n", "outside a dialog"},
        {"dialog 5 \"X 0 0 10 10\nend\n", "unterminated"},
        {"dialog 5 \"X\" 0 0 -1 10\nend\n", "rectangle"},
        {"dialog 6 \"X\" 0 0 1 1\nend\ndialog 6 \"Y\" 0 0 1 1\nend\n", "twice"},
        {"frobnicate\n", "unknown keyword"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(RegisterDialogTemplates(instance, c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
    // Dialog 5 from the first registration still exists with its title, so a rejected text leaves
    // the earlier templates in place; a null procedure is accepted.
    HWND d = CreateDialogParamA(instance, MAKEINTRESOURCEA(5), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    char title[16] = {};
    GetWindowTextA(d, title, sizeof title);
    EXPECT_STREQ(title, "Five");
    DestroyWindow(d);
    // After unregistering, the same ID is no longer found and the last error says so.
    UnregisterResources(instance);
    EXPECT_EQ(CreateDialogParamA(instance, MAKEINTRESOURCEA(5), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

} // namespace

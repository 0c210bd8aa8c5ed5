// Message boxes through the responder seam.
#include "platform/MessageBox.h"
#include "platform/Responder.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

using nimbrel::platform::MessageBoxQuestion;
using nimbrel::platform::ScopedResponder;
using nimbrel::platform::ScriptedResponder;

// Code written for the platform compares against these numbers.
static_assert(MB_OK == 0 && MB_OKCANCEL == 1 && MB_YESNO == 4 && MB_YESNOCANCEL == 3);
// A recorded question's Icon() and Buttons() pull these fields back out of a combined style:
// MB_YESNO | MB_ICONQUESTION is 0x24, which gives buttons 4 and icon 0x20.
static_assert(MB_ICONERROR == 0x10 && MB_ICONQUESTION == 0x20 && MB_ICONWARNING == 0x30 &&
              MB_ICONINFORMATION == 0x40);
static_assert(IDOK == 1 && IDCANCEL == 2 && IDYES == 6 && IDNO == 7);
static_assert(WM_USER == 0x400 && WM_COMMAND == 0x111 && WM_INITDIALOG == 0x110 && WM_PAINT == 0x0F);

// Leaves every message to the default handling; the owner window exists only to be a live handle
// for a box.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The static flag registers the class once per process, because registering the same name again
// fails. Each call makes a new window, and the caller must destroy it.
HWND MakeOwner() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ResponderTestOwner";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "ResponderTestOwner", "Gradient", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(Responder, RecordsEachQuestionAndGivesTheScriptedAnswers) {
    ScriptedResponder responder;
    // Answers are used in order, one per box: IDNO for the first, IDYES for the second, and none
    // is left for the third.
    responder.messageBoxAnswers = {IDNO, IDYES};
    ScopedResponder installed(responder);
    HWND owner = MakeOwner();

    EXPECT_EQ(MessageBoxA(owner, "C:\\g.vrd already exists.\nDo you want to replace it?", "Save Settings",
                          MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageBoxA(owner, "again", "Save Settings", MB_YESNO | MB_ICONQUESTION), IDYES);
    // Script used up: the default button, as a user pressing Enter.
    EXPECT_EQ(MessageBoxA(nullptr, "third", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);

    // The third box is recorded too, even though the default answered it after the script ran out.
    ASSERT_EQ(responder.messageBoxes.size(), 3u);
    const MessageBoxQuestion& first = responder.messageBoxes[0];
    EXPECT_EQ(first.owner, owner);
    EXPECT_EQ(first.caption, "Save Settings");
    EXPECT_EQ(first.text, "C:\\g.vrd already exists.\nDo you want to replace it?");
    EXPECT_EQ(first.Icon(), MB_ICONQUESTION);
    EXPECT_EQ(first.Buttons(), MB_YESNO);
    EXPECT_EQ(responder.messageBoxes[2].owner, nullptr);
    EXPECT_EQ(responder.messageBoxes[2].caption, "Error") << "the platform's caption when none is given";
    DestroyWindow(owner);
}

TEST(Responder, WithoutAResponderTheDefaultButtonAnswersAndTheQuestionGoesToStandardError) {
    // Checked first because each earlier test's ScopedResponder must have restored the empty
    // state. Without a responder, the box is printed to standard error and answered with its
    // default button.
    ASSERT_EQ(nimbrel::platform::GetResponder(), nullptr);
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "Obsolete Fumara Gradient file found ! Not Loading.",
                             "Gradient Loading Error", MB_OK | MB_ICONERROR);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(said.find("Gradient Loading Error"), std::string::npos);
    EXPECT_NE(said.find("Obsolete Fumara Gradient file found ! Not Loading."), std::string::npos);
    // find is case-sensitive, and neither the caption nor the text holds a lower-case "error".
    // This match must therefore come from text the report adds for an MB_ICONERROR box.
    EXPECT_NE(said.find("error"), std::string::npos);
    // MB_DEFBUTTON3 picks the third button of a Yes/No/Cancel box, which is Cancel.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL | MB_DEFBUTTON4), IDOK) << "no fourth button";
}

TEST(Responder, AnAnswerThatIsNotAButtonOfTheBoxIsNotPassedOn) {
    ScriptedResponder responder;
    // IDRETRY is not a button of a Yes/No box, so the box answers its default, IDYES. The report
    // this causes on standard error is captured to keep the output quiet. A scripted 0 is passed
    // on as a failed box.
    responder.messageBoxAnswers = {IDRETRY, 0};
    ScopedResponder installed(responder);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNO), IDYES);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNO), 0) << "0 makes the box fail";
}

TEST(Responder, ABoxOwnedByAStaleWindowFailsWithoutAsking) {
    ScriptedResponder responder;
    ScopedResponder installed(responder);
    HWND owner = MakeOwner();
    // The owner is destroyed before the box is shown. The box fails with
    // ERROR_INVALID_WINDOW_HANDLE before the responder is asked, so nothing is recorded.
    DestroyWindow(owner);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(owner, "x", "y", MB_OK), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_TRUE(responder.messageBoxes.empty());
}

TEST(Responder, ScopesRestoreThePreviousResponder) {
    // When its scope ends, each ScopedResponder restores whatever was installed when it was made,
    // so nested scopes unwind back to no responder.
    ScriptedResponder outer, inner;
    {
        ScopedResponder a(outer);
        {
            ScopedResponder b(inner);
            EXPECT_EQ(nimbrel::platform::GetResponder(), &inner);
        }
        EXPECT_EQ(nimbrel::platform::GetResponder(), &outer);
    }
    EXPECT_EQ(nimbrel::platform::GetResponder(), nullptr);
}

} // namespace

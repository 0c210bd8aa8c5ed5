// File dialogs: what the responder is asked, the hook with the child template
// (init, selection changes, the path request, paint), validation flags, the
// default extension and the caller's buffer.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace nimbrel::platform;
namespace fs = std::filesystem;

namespace {

// What PreviewHook saw: the notification names in order, the path read at each selection change,
// the custom data from initialisation, and how often the child was painted.
struct HookLog {
    std::vector<std::string> events;
    std::vector<std::string> paths;
    LPARAM custData = 0;
    int paints = 0;
};
// Set by SetUp and cleared by TearDown; the hook has no other route to the fixture.
HookLog* hookLog = nullptr;

// Hook procedure of the child template window; it returns 0 in every case, which keeps the
// dialog's default handling.
UINT_PTR CALLBACK PreviewHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        hookLog->events.push_back("init");
        // At WM_INITDIALOG the hook receives the caller's OPENFILENAMEA, so the lCustData of 99
        // set in OpenQuestion arrives here.
        hookLog->custData = reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData;
        break;
    case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (note->hdr.code == CDN_INITDONE) hookLog->events.push_back("initdone");
        if (note->hdr.code == CDN_SELCHANGE) {
            hookLog->events.push_back("selchange");
            char path[256] = {};
            // The hook runs in the child window, so the path request goes to its parent, the file
            // dialog itself; WPARAM carries the buffer size.
            SendMessageA(GetParent(child), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
            hookLog->paths.push_back(path);
        }
        if (note->hdr.code == CDN_FILEOK) hookLog->events.push_back("fileok");
        break;
    }
    case WM_PAINT:
        ++hookLog->paints;
        break;
    default:
        break;
    }
    return 0;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests side by side.
        folder_ =
            fs::path(NIMBREL_BINARY_DIR) /
            (std::string("filedialog_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = folder_.string();
        // Cleared and refilled so each test starts with exactly a.vrd, b.vrd and notes.txt.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const char* name : {"a.vrd", "b.vrd", "notes.txt"}) std::ofstream(folder_ / name) << "x";
        // Registered under the fixture's own instance handle, which OpenQuestion passes as
        // hInstance so the dialog can find template 117: a captionless child panel holding one
        // static control.
        ASSERT_TRUE(RegisterDialogTemplates(
            Instance(), "dialog 117 \"\" 0 0 265 28 WS_CHILD DS_CONTROL NOT WS_CAPTION NOT WS_SYSMENU "
                        "NOT DS_MODALFRAME\n control STATIC 1034 \"\" 7 2 251 24\nend\n"));
        hookLog = &log_;
        windows_ = CountWindows();
        std::fill(std::begin(file_), std::end(file_), '\0');
    }
    void TearDown() override {
        hookLog = nullptr;
        // Checked before DestroyAllWindows, so a file dialog still open after its call returned is
        // reported instead of being quietly cleaned up.
        EXPECT_EQ(CountWindows(), windows_) << "the dialog was left behind";
        DestroyAllWindows();
        fs::remove_all(folder_);
    }
    static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x6100); }
    OPENFILENAMEA OpenQuestion() {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hInstance = Instance();
        // Each filter is a pair of a description and a pattern, each null-terminated, with an
        // extra null ending the list.
        ofn.lpstrFilter = "Gradient files(*.vrd)\0*.vrd\0\0";
        ofn.lpstrFile = file_;
        ofn.nMaxFile = sizeof file_;
        ofn.lpstrTitle = "Load Gradient";
        ofn.lpstrDefExt = "vrd";
        ofn.lpstrInitialDir = dir_.c_str();
        // OFN_ENABLEHOOK together with OFN_ENABLETEMPLATE has the dialog create template 117 as a
        // child and send its messages to PreviewHook.
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK |
                    OFN_ENABLETEMPLATE;
        ofn.lpfnHook = PreviewHook;
        ofn.lpTemplateName = MAKEINTRESOURCEA(117);
        ofn.lCustData = 99;
        return ofn;
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
    std::string dir_;
    char file_[256] = {};
    HookLog log_;
    std::size_t windows_ = 0;
};

TEST_F(FileDialogTest, TheUserSelectsFilesOneAfterAnotherThenAccepts) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    std::vector<std::string> listed;
    r.fileDialogScripts.push_back([&](FileDialogSession& s) {
        // Control 1120 is the dialog's file list.
        HWND list = GetDlgItem(s.Question().dialog, 1120);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char name[64] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
            listed.push_back(name);
        }
        // Each Select counts as a user selection and fires CDN_SELCHANGE; the last one selected is
        // accepted when the script returns true.
        s.Select(Path("a.vrd"));
        s.Select(Path("b.vrd"));
        return true;
    });
    OPENFILENAMEA ofn = OpenQuestion();
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file_), Path("b.vrd"));
    // nFileOffset indexes the name after the last separator and nFileExtension the text after the
    // dot, both within file_.
    EXPECT_EQ(std::string(file_ + ofn.nFileOffset), "b.vrd");
    EXPECT_EQ(std::string(file_ + ofn.nFileExtension), "vrd");
    EXPECT_EQ(log_.events,
              (std::vector<std::string>{"init", "initdone", "selchange", "selchange", "fileok"}));
    EXPECT_EQ(log_.paths, (std::vector<std::string>{Path("a.vrd"), Path("b.vrd")}));
    EXPECT_EQ(log_.custData, 99);
    // The child must have been painted at least once while the dialog was up.
    EXPECT_GT(log_.paints, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"a.vrd", "b.vrd"})); // the filter keeps notes.txt out
    ASSERT_EQ(r.fileDialogs.size(), 1u);
    const FileDialogQuestion& q = r.fileDialogs[0];
    EXPECT_EQ(q.title, "Load Gradient");
    EXPECT_FALSE(q.save);
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].first, "Gradient files(*.vrd)");
    EXPECT_EQ(q.filters[0].second, "*.vrd");
    EXPECT_EQ(q.defaultExtension, "vrd");
    EXPECT_TRUE(q.flags & OFN_FILEMUSTEXIST);
}

TEST_F(FileDialogTest, CancelAndFilesThatMustExist) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    OPENFILENAMEA ofn = OpenQuestion();
    // With no script the dialog is cancelled; cancelling is not an error, so the extended error is
    // 0 and the buffer stays empty.
    EXPECT_FALSE(GetOpenFileNameA(&ofn)); // nobody answers: cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(file_[0], '\0');

    // A missing file is refused and the user is asked again; the default extension is added.
    r.fileDialogScripts.push_back([&](FileDialogSession& s) {
        // The missing file is refused under OFN_FILEMUSTEXIST and the dialog asks again; "a" gains
        // the default extension and becomes a.vrd, which exists. The count of 3 includes the
        // cancelled question above.
        s.Select(Path("missing"));
        return true;
    });
    r.fileDialogScripts.push_back([&](FileDialogSession& s) {
        s.Select(Path("a"));
        return true;
    });
    ofn = OpenQuestion();
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file_), Path("a.vrd"));
    EXPECT_EQ(r.fileDialogs.size(), 3u);
}

TEST_F(FileDialogTest, ChoosingAnotherFileTypeListsThatTypesFiles) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    std::vector<std::string> listed;
    r.fileDialogScripts.push_back([&](FileDialogSession& s) {
        const HWND dialog = s.Question().dialog;
        const HWND list = GetDlgItem(dialog, 1120);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2); // the two gradient files
        EXPECT_EQ(s.Question().folder, dir_);
        // Control 1136 is the file type list; choosing its second entry switches the filter to
        // *.txt and refreshes the file list.
        ChooseListItem(GetDlgItem(dialog, 1136), 1);
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char name[64] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
            listed.push_back(name);
        }
        // Returning false cancels, so the call fails; only the listing matters in this test.
        return false;
    });
    OPENFILENAMEA ofn = OpenQuestion();
    ofn.lpstrFilter = "Gradient files(*.vrd)\0*.vrd\0Notes(*.txt)\0*.txt\0\0";
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(listed, std::vector<std::string>{"notes.txt"});
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndChecksTheBuffer) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    OPENFILENAMEA ofn = OpenQuestion();
    // No explorer flag, hook or template here, only the overwrite prompt.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    ofn.lpfnHook = nullptr;
    ofn.lpTemplateName = nullptr;
    ofn.lpstrTitle = "Save Gradient";
    auto choose = [&](const std::string& path) {
        r.fileDialogScripts.push_back([path](FileDialogSession& s) {
            s.Select(path);
            return true;
        });
    };
    choose(Path("b.vrd"));
    choose(Path("c"));
    // b.vrd exists, so the overwrite prompt appears; the IDNO answer sends the user back, and the
    // second script's "c" is saved as c.vrd.
    r.messageBoxAnswers = {IDNO};
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file_), Path("c.vrd"));
    ASSERT_EQ(r.messageBoxes.size(), 1u);
    EXPECT_NE(r.messageBoxes[0].text.find("already exists"), std::string::npos);
    EXPECT_EQ(r.fileDialogs[0].title, "Save Gradient");
    EXPECT_TRUE(r.fileDialogs[0].save);

    // An 8-byte buffer cannot hold the full path to c.vrd, so the call fails with
    // FNERR_BUFFERTOOSMALL.
    char small[8] = {};
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    choose(Path("c"));
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);

    // The bad size is rejected, and because no script is queued, the error code is what tells this
    // failure apart from a plain cancel.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

} // namespace

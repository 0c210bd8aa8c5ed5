// The gradient's file dialogs driven through the responder: the open dialog's
// preview follows the selected file and ignores the mouse, the chosen file is
// loaded; the save dialog asks before replacing a file, No asks for a name
// again, Cancel writes nothing. A screenshot of the open dialog with its
// preview goes to the build folder.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <cstdio>
#include <filesystem>
#include <string>
#include "Gradient/GradCtl.h"
#include "host/Core.h"
#include "platform/Embedding.h"
#include "platform/FileDialogs.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

using namespace nimbrel::platform;
namespace fs = std::filesystem;

namespace {

using testsupport::ScreenshotPath;

// Returns this test's folder under the build directory, creating it on every call;
// create_directories leaves an existing folder as it is, so any caller may come first.
fs::path Folder() {
    const fs::path dir = fs::path(NIMBREL_BINARY_DIR) / "gradfiledialog";
    fs::create_directories(dir);
    return dir;
}

// A gradient file of two keys.
std::string WriteGradient(const char* name, Color a, Color b) {
    // The range 0 to 1 and the two colours make the end keys; the control is released with
    // DeleteThis after the save, and EXPECT rather than ASSERT still returns the path if the save
    // fails.
    GradCtl* g = new GradCtl(0.0f, 1.0f, a, b);
    const std::string path = (Folder() / name).string();
    EXPECT_TRUE(g->SaveGrad(path.c_str()));
    g->DeleteThis();
    return path;
}

// The preview control (1034) of the dialog's child template.
HWND PreviewOf(HWND dialog) {
    // Walks the dialog's direct children in order and asks each for item 1034, since the preview
    // sits one level down in the child template; the first child holding it wins, and nullptr
    // means none does.
    for (HWND child = FindWindowExA(dialog, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(dialog, child, nullptr, nullptr))
        if (HWND preview = GetDlgItem(child, 1034)) return preview;
    return nullptr;
}

// The middle of the preview in the dialog's picture, and as a screen point.
unsigned PreviewColour(HWND dialog, HWND preview) {
    // The rectangles are in screen coordinates and the picture is indexed from the dialog's
    // top-left corner, so the centre is shifted by the frame's origin: with the dialog at (100,
    // 50) and the preview at (300, 80) to (400, 180), the centre (350, 130) is read at pixel (250,
    // 80).
    const Image image = RenderWindow(dialog);
    RECT frame, r;
    GetWindowRect(dialog, &frame);
    GetWindowRect(preview, &r);
    return image.At((r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top);
}

class GradFileDialogTest : public ::testing::Test {
protected:
    // The window and GDI baselines are taken before the main window and the control exist, so
    // TearDown has to remove both before it compares.
    void SetUp() override {
        ResetInputState();
        windows_ = CountWindows();
        gdi_ = CountGdiObjects();
        main_ = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        GetCOREInterface()->SetMainWindow(main_);
        grad_ = new GradCtl(0.0f, 1.0f, Color(1.0f, 1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f));
    }
    // The control and the main window go first and the core forgets the window, and only then are
    // the counts compared with the baselines.
    void TearDown() override {
        grad_->DeleteThis();
        DestroyWindow(main_);
        GetCOREInterface()->SetMainWindow(nullptr);
        ResetInputState();
        EXPECT_EQ(CountWindows(), windows_) << "windows leaked";
        EXPECT_EQ(CountGdiObjects(), gdi_) << "GDI objects leaked";
    }
    HWND main_ = nullptr;
    GradCtl* grad_ = nullptr;
    std::size_t windows_ = 0, gdi_ = 0;
};

TEST_F(GradFileDialogTest, ThePreviewFollowsTheSelectionIgnoresTheMouseAndTheChoiceLoads) {
    const std::string red = WriteGradient("red.vrd", Color(1.0f, 0.0f, 0.0f), Color(1.0f, 0.0f, 0.0f));
    const std::string blue = WriteGradient("blue.vrd", Color(0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f));
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    unsigned first = 0, second = 0;
    bool previewFound = false;
    // The script runs while LoadGrad's dialog is open and fills the captured values by reference;
    // returning true accepts the file selected last, blue, which the test then expects in the
    // control's first key.
    responder.fileDialogScripts.push_back([&](FileDialogSession& session) {
        HWND dialog = session.Question().dialog;
        HWND preview = PreviewOf(dialog);
        previewFound = preview != nullptr;
        // Without a preview the dialog ends with no choice, and the ASSERT on previewFound below
        // reports it.
        if (!preview) return false;
        session.Select(red);
        first = PreviewColour(dialog, preview);
        session.Select(blue);
        second = PreviewColour(dialog, preview);
        EXPECT_TRUE(WritePng(RenderWindow(dialog), ScreenshotPath("gradient_open_dialog.png").c_str()));
        // The preview cannot be edited: clicks and the right button do nothing.
        RECT r;
        GetWindowRect(preview, &r);
        const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The pointer moves onto the preview centre before both buttons are pressed; the check
        // below that no popup menu was recorded covers the right button.
        SendMouseInput(WM_MOUSEMOVE, middle);
        SendMouseInput(WM_LBUTTONDOWN, middle);
        SendMouseInput(WM_LBUTTONUP, middle);
        SendMouseInput(WM_RBUTTONDOWN, middle);
        SendMouseInput(WM_RBUTTONUP, middle);
        return true;
    });
    EXPECT_TRUE(grad_->LoadGrad());
    ASSERT_TRUE(previewFound);
    // Each file's two keys share one colour, so the centre pixel is that colour wherever the
    // preview samples.
    EXPECT_EQ(first, 0xFF0000u);
    EXPECT_EQ(second, 0x0000FFu);
    EXPECT_TRUE(responder.popupMenus.empty());
    ASSERT_EQ(responder.fileDialogs.size(), 1u);
    EXPECT_EQ(responder.fileDialogs[0].title, "Load Gradient");
    EXPECT_EQ(responder.fileDialogs[0].defaultExtension, "vrd");
    ASSERT_EQ(responder.fileDialogs[0].filters.size(), 1u);
    EXPECT_EQ(responder.fileDialogs[0].filters[0].second, "*.vrd");
    grad_->Update(0);
    EXPECT_EQ(grad_->keys[0]->color, Color(0.0f, 0.0f, 1.0f));
    // The next dialog shows the last name chosen; cancelling changes nothing.
    EXPECT_FALSE(grad_->LoadGrad());
    ASSERT_EQ(responder.fileDialogs.size(), 2u);
    EXPECT_EQ(responder.fileDialogs[1].initialFile, blue);
}

TEST_F(GradFileDialogTest, SavingOverAFileAsksAndNoAsksForANameAgain) {
    const std::string path = WriteGradient("existing.vrd", Color(0.0f, 1.0f, 0.0f), Color(0.0f, 1.0f, 0.0f));
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    auto choose = [&](FileDialogSession& session) {
        session.Select(path);
        return true;
    };
    // Both dialogs pick the same existing file: No to the first replace question brings the second
    // dialog, and Yes to the second lets SaveGrad write, giving two dialogs and two questions.
    responder.fileDialogScripts = {choose, choose};
    responder.messageBoxAnswers = {IDNO, IDYES};
    EXPECT_TRUE(grad_->SaveGrad(nullptr));
    ASSERT_EQ(responder.fileDialogs.size(), 2u);
    EXPECT_EQ(responder.fileDialogs[0].title, "Save Gradient");
    ASSERT_EQ(responder.messageBoxes.size(), 2u);
    EXPECT_EQ(responder.messageBoxes[0].caption, "Save Settings");
    EXPECT_EQ(responder.messageBoxes[0].text, path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(responder.messageBoxes[0].Buttons(), UINT(MB_YESNO));
    EXPECT_EQ(responder.messageBoxes[0].Icon(), UINT(MB_ICONQUESTION));
    // The file now holds this gradient (white to black).
    GradCtl* check = new GradCtl();
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(check->LoadGradFromFile(file));
    std::fclose(file);
    check->Update(0);
    EXPECT_EQ(check->keys[0]->color, Color(1.0f, 1.0f, 1.0f));
    check->DeleteThis();
    // Cancel writes nothing.
    const std::string fresh = (Folder() / "never.vrd").string();
    // Removing the file first keeps one left by an earlier run from failing the check below.
    fs::remove(fresh);
    // The save above used up both scripts, so this dialog has none and nothing may be written.
    EXPECT_FALSE(grad_->SaveGrad(nullptr));
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(GradFileDialogTest, OpenDialogsLeakNothing) {
    const std::string red = WriteGradient("leak.vrd", Color(1.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f));
    ScriptedResponder responder;
    ScopedResponder scope(responder);
    // The baselines are taken after the file and the responder are set up, so only what the three
    // dialogs leave behind is counted.
    const std::size_t gdi = CountGdiObjects(), windows = CountWindows();
    for (int i = 0; i < 3; ++i) {
        // Each script is used by the LoadGrad of the same pass, so the captured i still holds that
        // pass's value: passes 0 and 2 accept the red file, pass 1 cancels.
        responder.fileDialogScripts.push_back([&](FileDialogSession& session) {
            session.Select(red);
            return i % 2 == 0;
        });
        grad_->LoadGrad();
    }
    EXPECT_EQ(CountGdiObjects(), gdi);
    EXPECT_EQ(CountWindows(), windows);
}

} // namespace

// The interactive backend on a real X display (Xvfb), driven as a person
// would: xdotool moves the pointer, clicks and types into the SDL window
// while the test runs the desktop's loop. What xdotool does next may depend
// on what is on the screen (a menu that opened), so the test's script runs
// inside the loop: a message posted to the test window is delivered on every
// step, nested loops included, and starts each xdotool action once its
// moment has come.
#include "TestWindow.h"

#include "TestSupport.h"
#include "platform/Desktop.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

using namespace nimbrel::platform;
using namespace desktoptest;

namespace {

constexpr const char* kTitle = "Nimbrel Desktop XTest";

std::string Xdotool() {
    const char* path = std::getenv("NIMBREL_XDOTOOL");
    return path && *path ? path : "xdotool";
}

// Starts xdotool with `arguments` without waiting for it.
pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{Xdotool()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The first line xdotool prints for `arguments` ("" for none).
std::string AskXdotool(const std::string& arguments) {
    const std::string command = Xdotool() + " " + arguments + " 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return {};
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    std::string answer = read ? line : "";
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

// Waits for a child for a few seconds, then ends it: a stuck xdotool must not stall the suite.
void Reap(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One step of the user's script: once `ready` holds, xdotool does `act`.
struct Stage {
    std::function<bool()> ready;
    std::function<std::vector<std::string>()> act;
};

class DesktopOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        ResetInputState();
        DesktopOptions options;
        options.title = kTitle;
        options.width = 800;
        options.height = 600;
        desktop = std::make_unique<Desktop>(options);
        ASSERT_TRUE(desktop->Ok()) << desktop->Error();
        // The X window of the desktop, once it is mapped.
        const std::string search = std::string("search --onlyvisible --name '") + kTitle + "'";
        for (int i = 0; i < 100 && screen.empty(); ++i) {
            desktop->Step(50);
            screen = AskXdotool(search);
        }
        ASSERT_FALSE(screen.empty());
        t = OpenTestWindow("Target", 40, 30);
        Heard().onApp = [this] { RunScript(); };
    }

    void TearDown() override {
        for (pid_t pid : children) Reap(pid);
        Heard().onApp = nullptr;
        DestroyAllWindows();
        desktop.reset();
        ResetInputState();
    }

    // Moves to a point of the layer's screen (the SDL window's pixels) and clicks `button` there.
    std::vector<std::string> ClickAt(POINT p, const char* button = "1") const {
        return {"mousemove", "--window", screen, std::to_string(p.x), std::to_string(p.y), "click", button};
    }

    void Play(std::vector<Stage> script) {
        stages = std::move(script);
        next = 0;
        PostMessageA(t.window, WM_APP, 0, 0);
    }

    // Runs the loop until `done` or a few seconds passed.
    bool StepUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(8))
            desktop->Step(10);
        return done();
    }

    void RunScript() {
        if (next < stages.size() && stages[next].ready()) {
            const pid_t pid = Spawn(stages[next].act());
            EXPECT_GT(pid, 0);
            if (pid > 0) children.push_back(pid);
            ++next;
        }
        if (next < stages.size()) PostMessageA(t.window, WM_APP, 0, 0);
    }

    // A point inside item `index` of the open menu window, found by asking the menu.
    static POINT MenuItemPoint(HWND menu, int index) {
        RECT r;
        GetWindowRect(menu, &r);
        const LONG x = (r.left + r.right) / 2;
        for (LONG y = r.top; y < r.bottom; ++y)
            if (MenuItemAt(menu, POINT{x, y}) == index) return {x, y + 4};
        return {x, r.bottom + 10};
    }

    std::unique_ptr<Desktop> desktop;
    std::string screen;
    TestWindow t;
    std::vector<Stage> stages;
    std::size_t next = 0;
    std::vector<pid_t> children;
};

TEST_F(DesktopOnX, ButtonClickedWithTheMouse) {
    Play({{[] { return true; }, [&] { return ClickAt(CentreOf(t.button)); }}});
    EXPECT_TRUE(StepUntil([] { return Heard().clicks == 1; }));
    desktop->Step(0);
    const Image shown = desktop->PresentedScreen();
    EXPECT_EQ(shown.width, 800);
    EXPECT_TRUE(WritePng(shown, testsupport::ScreenshotPath("desktop_x_screen.png").c_str()));
}

TEST_F(DesktopOnX, TextTypedIntoAnEdit) {
    Play({{[] { return true; }, [&] { return ClickAt(CentreOf(t.edit)); }},
          {[&] { return GetFocus() == t.edit; },
           [] {
               return std::vector<std::string>{"type", "--delay", "20", "Size 0.5, Opacity!"};
           }}});
    EXPECT_TRUE(StepUntil([&] { return TextOf(t.edit) == "Size 0.5, Opacity!"; })) << TextOf(t.edit);
}

TEST_F(DesktopOnX, PopupMenuItemChosenWithTheMouse) {
    const POINT where{200, 160};
    HWND menu = nullptr;
    Play({{[] { return true; }, [&] { return ClickAt(where, "3"); }},
          {[&] { return (menu = FindWindowA("#32768", nullptr)) != nullptr; },
           [&] {
               EXPECT_TRUE(
                   WritePng(RenderScreen(), testsupport::ScreenshotPath("desktop_x_menu.png").c_str()));
               return ClickAt(MenuItemPoint(menu, 2)); // "Paste" (after the separator)
           }}});
    EXPECT_TRUE(StepUntil([] { return Heard().menuChoice == kMenuPaste; })) << Heard().menuChoice;
    EXPECT_EQ(Heard().menusOpened, 1);
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
}

TEST_F(DesktopOnX, EscapeDismissesAMenu) {
    Heard().menuChoice = 12345;
    Play({{[] { return true; },
           [&] {
               return ClickAt(POINT{200, 160}, "3");
           }},
          {[] { return FindWindowA("#32768", nullptr) != nullptr; },
           [] {
               return std::vector<std::string>{"key", "Escape"};
           }}});
    EXPECT_TRUE(StepUntil([] { return Heard().menusOpened == 1 && Heard().menuChoice == 0; }));
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
}

// A modal dialog: a value typed into its edit, ended by clicking OK.
constexpr int kValueEdit = 1001;
std::string dialogValue;

INT_PTR CALLBACK ValueDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char text[64] = {};
        GetDlgItemTextA(dialog, kValueEdit, text, sizeof text);
        dialogValue = text;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DesktopOnX, ModalDialogEndedByClickingOk) {
    static char instanceMarker;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&instanceMarker);
    ASSERT_TRUE(RegisterDialogTemplates(instance, R"(
dialog 300 "Emission Rate" 0 0 160 60 DS_CENTER
  control STATIC -1 "Rate:" 7 9 30 8
  control EDIT 1001 "" 40 7 60 12 WS_BORDER ES_AUTOHSCROLL WS_TABSTOP
  control BUTTON 1 "OK" 50 38 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  control BUTTON 2 "Cancel" 104 38 50 14 WS_TABSTOP
end
)"));
    HWND dialog = nullptr;
    Play({{[&] { return (dialog = FindWindowA("#32770", "Emission Rate")) != nullptr; },
           [&] {
               std::vector<std::string> a = ClickAt(CentreOf(GetDlgItem(dialog, kValueEdit)));
               for (const char* s : {"type", "--delay", "20", "240"}) a.push_back(s);
               return a;
           }},
          {[&] { return TextOf(GetDlgItem(dialog, kValueEdit)) == "240"; },
           [&] {
               EXPECT_TRUE(
                   WritePng(RenderScreen(), testsupport::ScreenshotPath("desktop_x_dialog.png").c_str()));
               return ClickAt(CentreOf(GetDlgItem(dialog, IDOK)));
           }}});
    dialogValue.clear();
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(300), t.window, ValueDialog, 0), IDOK);
    EXPECT_EQ(dialogValue, "240");
    EXPECT_TRUE(IsWindowEnabled(t.window));
}

// The layer's cursor shows as the SDL cursor: system cursors and a module's
// own cursor each become a cursor of their own; a null cursor hides it.
TEST_F(DesktopOnX, CursorFollowsTheLayer) {
    // The pointer rests over the desktop, where no window sets a cursor.
    Play({{[] { return true; },
           [&] {
               return std::vector<std::string>{"mousemove", "--window", screen, "700", "500"};
           }}});
    ASSERT_TRUE(StepUntil([] {
        POINT p;
        GetCursorPos(&p);
        return p.x == 700 && p.y == 500;
    }));
    static char instanceMarker;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&instanceMarker);
    std::vector<std::uint32_t> picture(16 * 16, 0xFFFFFF);
    for (int i = 0; i < 16; ++i) picture[std::size_t(i * 16 + i)] = 0x000000;
    ASSERT_TRUE(RegisterCursorResource(instance, 7, 16, 16, picture, 0, 0));
    const HCURSOR own = LoadCursorA(instance, MAKEINTRESOURCEA(7));
    ASSERT_NE(own, nullptr);
    std::vector<SDL_Cursor*> shown;
    for (HCURSOR c : {LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_CROSS), own,
                      LoadCursorA(nullptr, IDC_SIZEWE)}) {
        SetCursor(c);
        desktop->Step(0);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        shown.push_back(SDL_GetCursor());
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " " << j;
    SetCursor(LoadCursorA(nullptr, IDC_CROSS));
    desktop->Step(0);
    EXPECT_EQ(SDL_GetCursor(), shown[1]); // made once, shown again
    SetCursor(nullptr);
    desktop->Step(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

} // namespace

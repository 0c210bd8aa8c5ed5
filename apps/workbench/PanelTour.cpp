/*
 * Drives the open panel as a user would and writes a PNG for each step into the directory,
 * checking as it goes that the preview re-renders and that new windows land on the screen.
 * Tour::Run is one fixed sequence: mouse input at the centres of the panel's controls, then Settle
 * to dispatch the resulting messages, then a picture of whatever window opened. Popup menus, modal
 * dialogs and file dialogs block inside those clicks, so TourResponder handles them. Before each
 * click, Run stores one-shot answers and picture paths in the responder, and the responder clears
 * each one once it is used. Any failure ends the tour with the first reason in `error`.
 */
#include "PanelTour.h"
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include "PngImage.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Window.h"

using namespace nimbrel::platform;

// The file names that Shot and ShotWithOwned write below, in the order the tour takes them.
const char* const kPanelTourPictures[] = {
    "panel.png",
    "preview.png",
    "swatch-menu.png",
    "curve-editor.png",
    "panel-editor.png",
    "preview-after-drag.png",
    "gradient-editor.png",
    "colour-picker.png",
    "controller-emitter-distance.png",
    "controller-velocity.png",
    "vozazevu-parameters.png",
    "news.png",
};
// Counted from the array itself, so adding a name needs no other change.
const int kPanelTourPictureCount = int(sizeof kPanelTourPictures / sizeof kPanelTourPictures[0]);

namespace {
// The swatch menu's and the controller strip's command ids.
constexpr UINT kStripParticleAge = 1;
constexpr UINT kStripParticleVelocity = 2;
constexpr int kGradientBar = 1012; // the gradient editor's bar

// Whether all of `w` lies on the screen.
bool OnScreen(HWND w) {
    // Right and bottom are exclusive, so a window that ends exactly at the screen's edge still
    // counts as on screen.
    RECT r;
    GetWindowRect(w, &r);
    return r.left >= 0 && r.top >= 0 && r.right <= GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom <= GetSystemMetrics(SM_CYSCREEN);
}

std::string TitleOf(HWND w) {
    // Titles longer than 127 characters come back cut short.
    char title[128] = "";
    GetWindowTextA(w, title, sizeof title);
    return title;
}

// Takes pictures of what the modal questions show while they are open.
class TourResponder : public Responder {
public:
    std::function<void()> placeWindows; // the host's placement of new windows
    std::string offScreen;              // the first window that opened reaching past the screen

    // Runs the host's placement first, so a window counts as off screen only if it still reaches
    // past the screen after being moved; only the first such title is kept.
    void CheckPlaced(HWND w) {
        if (placeWindows) placeWindows();
        if (offScreen.empty() && !OnScreen(w)) offScreen = TitleOf(w);
    }

    // Both are one-shot: an answer is used once and then cleared, so a later menu or dialog is not
    // pictured by mistake.
    std::string menuPicture;   // the next popup menu is written here (then cleared)
    std::string dialogPicture; // the next modal dialog likewise
    UINT menuAnswer = 0;
    bool failed = false;

    UINT AnswerPopupMenu(const PopupMenuQuestion& question) override {
        if (!menuPicture.empty()) {
            // The root window is taken together with its owned windows, so the open menu appears
            // in the picture.
            failed |= !SaveScreenshotWithOwned(GetAncestor(question.owner, GA_ROOT), menuPicture.c_str());
            menuPicture.clear();
        }
        const UINT answer = menuAnswer;
        // Reset to 0, so a later menu is dismissed unless the tour sets a new answer first.
        menuAnswer = 0;
        return answer;
    }
    void DriveModalDialog(const DialogQuestion& question) override {
        CheckPlaced(question.dialog);
        if (!dialogPicture.empty()) {
            failed |= !SaveWindowScreenshot(question.dialog, dialogPicture.c_str());
            dialogPicture.clear();
        }
        // The modal loop only returns once the dialog is closed, so the click that opened it can
        // then finish.
        CloseWindowAsUser(question.dialog);
    }
    std::string fileAnswer; // the next file dialog chooses this file (then cleared); else it is cancelled
    std::string fileDialogPicture;
    bool AnswerFileDialog(FileDialogSession& session) override {
        CheckPlaced(session.Question().dialog);
        if (!fileDialogPicture.empty()) {
            failed |= !SaveWindowScreenshot(session.Question().dialog, fileDialogPicture.c_str());
            fileDialogPicture.clear();
        }
        // Returning false cancels the dialog, as a user pressing Cancel would.
        if (fileAnswer.empty()) return false;
        session.Select(fileAnswer);
        fileAnswer.clear();
        return true;
    }
};

std::set<HWND> TopLevelWindows() {
    std::set<HWND> all;
    // The lambda captures nothing, so it converts to the callback EnumWindows needs; the set
    // travels through LPARAM, and TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND w, LPARAM l) {
            reinterpret_cast<std::set<HWND>*>(l)->insert(w);
            return TRUE;
        },
        LPARAM(&all));
    return all;
}

// The visible top-level window that is in `after` and not in `before`.
HWND NewWindow(const std::set<HWND>& before) {
    // If several windows are new, the set's order picks the one with the lowest handle.
    for (HWND w : TopLevelWindows())
        if (!before.count(w) && IsWindowVisible(w)) return w;
    return nullptr;
}

POINT CentreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    // Integer halves: a window from 10 to 21 has its centre at 15.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Settle() {
    // At most four rounds, and it stops at the first round that finds nothing posted, so messages
    // posting more messages cannot keep it looping.
    for (int i = 0; i < 4 && DispatchPostedMessages() > 0; ++i) {
    }
    PaintPendingWindows();
}

void Click(POINT p, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    SendMouseInput(WM_MOUSEMOVE, p);
    SendMouseInput(down, p);
    SendMouseInput(up, p);
    Settle();
}

void DoubleClick(POINT p) {
    SendMouseInput(WM_MOUSEMOVE, p);
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONUP, p);
    SendMouseInput(WM_LBUTTONDOWN, p);
    SendMouseInput(WM_LBUTTONUP, p);
    Settle();
}

void Drag(POINT from, POINT to) {
    SendMouseInput(WM_MOUSEMOVE, from);
    SendMouseInput(WM_LBUTTONDOWN, from);
    // The button goes down, the pointer moves in four equal steps, then the button comes up. From
    // (100,200) to (112,240) the moves land at (103,210), (106,220), (109,230) and (112,240).
    for (int step = 1; step <= 4; ++step)
        SendMouseInput(WM_MOUSEMOVE,
                       POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
    SendMouseInput(WM_LBUTTONUP, to);
    Settle();
}

// Waits for the preview to show the newest request.
void ShowCurrentPreview(PanelApp& app) {
    // The renderer posts a frame's message before counting the frame as rendered, so Settle after
    // the wait dispatches it and FramesShown includes the newest frame.
    app.Renderer().WaitUntilCurrent();
    Settle();
}

class Tour {
public:
    Tour(PanelApp& a, const std::string& d) : app(a), dir(d) {}

    bool Run(std::string& error) {
        ScopedResponder scope(responder);
        // Needs `this`, so it is set here rather than in the responder.
        responder.placeWindows = [this] { app.PlaceNewWindows(); };
        HWND panel = app.Panel();
        auto control = [panel](int id) { return CentreOf(GetDlgItem(panel, id)); };

        ShowCurrentPreview(app);
        Shot(app.MainWindow(), "panel.png");
        Shot(app.Preview(), "preview.png");

        // The size swatch's right-click menu, dismissed.
        responder.menuPicture = Path("swatch-menu.png");
        // menuPicture is set and menuAnswer is 0, so the responder pictures the menu and dismisses
        // it without choosing anything.
        Click(control(kPanelSizeSwatch), WM_RBUTTONDOWN, WM_RBUTTONUP);

        // The curve editor from a click on the size swatch; a knot dragged down in it.
        HWND editor = Open([&] { Click(control(kPanelSizeSwatch)); });
        if (!editor) return Fail(error, "the size swatch opened no curve editor");
        Shot(editor, "curve-editor.png");
        POINT knot;
        if (!app.KnotPoint(0, 1, knot)) return Fail(error, "the curve editor shows no knot 1");
        // The count before the drag; the check below needs it to rise, so a drag that changes
        // nothing fails the tour.
        const int before = app.FramesShown();
        Drag(knot, POINT{knot.x + 12, knot.y + 40});
        ShowCurrentPreview(app);
        if (app.FramesShown() <= before)
            return Fail(error, "the preview did not re-render after the knot drag");
        ShotWithOwned(app.MainWindow(), "panel-editor.png");
        Shot(app.Preview(), "preview-after-drag.png");
        CloseWindowAsUser(editor);
        Settle();

        // The gradient editor, and the colour picker from a double click on its last key.
        HWND gradientEditor = Open([&] { Click(control(kPanelGradientSwatch)); });
        if (!gradientEditor) return Fail(error, "the gradient swatch opened no editor");
        Shot(gradientEditor, "gradient-editor.png");
        HWND bar = GetDlgItem(gradientEditor, kGradientBar);
        RECT barRect;
        GetWindowRect(bar, &barRect);
        // The point is 3 pixels inside the bar's right edge and 4 above its bottom, which is where
        // the last key sits.
        HWND picker = Open([&] { DoubleClick(POINT{barRect.right - 3, barRect.bottom - 4}); });
        if (!picker) return Fail(error, "a double click on the gradient's last key opened no colour picker");
        Shot(picker, "colour-picker.png");
        CloseWindowAsUser(picker);
        Settle();
        CloseWindowAsUser(gradientEditor);
        Settle();

        // Controller strips: the gradient's (Emitter Distance), then the size
        // curve's switched to Particle Velocity through its menu and back.
        HWND distance = Open([&] { Click(control(kPanelGradientStrip)); });
        if (!distance) return Fail(error, "the gradient's controller strip opened no dialog");
        Shot(distance, "controller-emitter-distance.png");
        CloseWindowAsUser(distance);
        Settle();
        // The answer must be in place before the right-click, because the menu is answered while
        // the click is still running.
        responder.menuAnswer = kStripParticleVelocity;
        Click(control(kPanelSizeStrip), WM_RBUTTONDOWN, WM_RBUTTONUP);
        HWND velocity = Open([&] { Click(control(kPanelSizeStrip)); });
        if (!velocity) return Fail(error, "the size curve's controller strip opened no dialog");
        Shot(velocity, "controller-velocity.png");
        CloseWindowAsUser(velocity);
        // Switches the size curve's strip back to Particle Age, so the scene saved below has the
        // curve's starting controller.
        responder.menuAnswer = kStripParticleAge;
        Click(control(kPanelSizeStrip), WM_RBUTTONDOWN, WM_RBUTTONUP);

        // The tools.
        HWND parameters = Open([&] { Click(control(kPanelVozazEvu)); });
        if (!parameters) return Fail(error, "\"VozazEvu Parameters...\" opened no dialog");
        Shot(parameters, "vozazevu-parameters.png");
        CloseWindowAsUser(parameters);
        Settle();
        // The dialog is modal, so the responder takes its picture and closes it while the click is
        // still running.
        responder.dialogPicture = Path("news.png");
        Click(control(kPanelNews));

        // The scene through the main window's buttons: saved, then loaded
        // again, which rebuilds the panel for the loaded emitter.
        const std::string scene = Path("tour.nbsc");
        responder.fileAnswer = scene;
        responder.fileDialogPicture = Path("save-scene.png");
        // Finds the main window's button by its class and caption.
        Click(CentreOf(FindWindowExA(app.MainWindow(), nullptr, "Button", "Save Scene...")));
        if (!std::filesystem::exists(scene)) return Fail(error, "\"Save Scene...\" wrote no scene file");
        const int beforeLoad = app.FramesShown();
        responder.fileAnswer = scene;
        Click(CentreOf(FindWindowExA(app.MainWindow(), nullptr, "Button", "Load Scene...")));
        ShowCurrentPreview(app);
        // LoadScene rebuilds the panel, so a panel handle that did not change means the load did
        // nothing.
        if (app.Panel() == panel || !app.Panel())
            return Fail(error, "\"Load Scene...\" did not rebuild the panel");
        if (app.FramesShown() <= beforeLoad)
            return Fail(error, "the preview did not re-render after the load");
        // The scene file served only this check and is not left in the picture directory.
        std::filesystem::remove(scene);

        ShowCurrentPreview(app);
        if (!responder.offScreen.empty())
            return Fail(error, "\"" + responder.offScreen + "\" opened reaching past the screen");
        // A picture path that is still set means the menu or dialog it was meant for never
        // appeared.
        if (responder.failed || !responder.menuPicture.empty() || !responder.dialogPicture.empty() ||
            !responder.fileDialogPicture.empty())
            return Fail(error, "a menu or dialog did not show (or its picture could not be written)");
        // `ok` is false if any Shot failed. Fail always returns false, so this returns true only
        // when every picture was written.
        return ok || Fail(error, "cannot write a picture into " + dir);
    }

private:
    std::string Path(const char* name) const { return (std::filesystem::path(dir) / name).string(); }
    // The save runs before `&& ok`, so after one failed picture the later ones are still
    // attempted.
    void Shot(HWND w, const char* name) { ok = SaveWindowScreenshot(w, Path(name).c_str()) && ok; }
    void ShotWithOwned(HWND w, const char* name) {
        ok = SaveScreenshotWithOwned(w, Path(name).c_str()) && ok;
    }
    template <class Action> HWND Open(Action action) {
        const std::set<HWND> before = TopLevelWindows();
        action();
        // Placement runs before Settle and the off-screen check, so a window is judged where the
        // host has moved it.
        app.PlaceNewWindows();
        Settle();
        HWND opened = NewWindow(before);
        if (opened && responder.offScreen.empty() && !OnScreen(opened)) responder.offScreen = TitleOf(opened);
        return opened;
    }
    static bool Fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }

    PanelApp& app;
    std::string dir;
    TourResponder responder;
    bool ok = true;
};
} // namespace

bool RunPanelTour(PanelApp& app, const std::string& dir, std::string& error) {
    std::error_code ec;
    // An existing directory is not an error; only a failure to create it is.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    Tour tour(app, dir);
    return tour.Run(error);
}

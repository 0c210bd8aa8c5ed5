/*
 * Runs the windowed demo: a main window with Save and Load buttons, the demo client's panel
 * editing the emitter, and a preview window fed by a PreviewRenderer. Open must come first. It
 * resolves the client's panel entry points, makes a second emitter from which the renderer is
 * built, then creates the main window, the edited emitter (new or loaded), the panel and the
 * renderer. Control and time changes call RequestPreview, which evaluates the edited emitter's
 * sprites at the current time and hands them to the renderer. PlaceNewWindows and ReportWindows
 * move other top-level windows on screen and print where they are.
 */
#include "PanelApp.h"
#include <dlfcn.h>
#include <cstring>
#include "PreviewWindow.h"
#include "host/INode.h"
#include "host/SceneIO.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {
constexpr const char* kMainClassName = "NimbrelWorkbench";
constexpr TimeValue kTicksPerFrame = 160;
constexpr int kSaveButton = 2001;
constexpr int kLoadButton = 2002;
constexpr int kMargin = 16; // between the windows and the screen's edge

// The pointer is stored at WM_CREATE; messages that arrive before it read null, so every handler
// checks app.
PanelApp* AppOf(HWND w) {
    return reinterpret_cast<PanelApp*>(GetWindowLongPtrA(w, GWLP_USERDATA));
}

LRESULT CALLBACK MainProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    PanelApp* app = AppOf(w);
    switch (message) {
    case WM_CREATE:
        // lpCreateParams is the PanelApp passed as the last argument of CreateWindowExA.
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        return 0;
    case WM_COMMAND:
        if (app && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kSaveButton) app->OnSaveCommand();
        if (app && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kLoadButton) app->OnLoadCommand();
        return 0;
    case WM_DESTROY:
        if (app) app->OnMainDestroyed();
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

HWND CreateMainWindow(PanelApp* app) {
    WNDCLASSA c{};
    // The class is registered once per process; a later call finds it already registered.
    if (!GetClassInfoA(nullptr, kMainClassName, &c)) {
        c.lpfnWndProc = MainProc;
        c.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        c.lpszClassName = kMainClassName;
        RegisterClassA(&c);
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    // The client area is the panel plus the scene bar, and AdjustWindowRect grows it to the outer
    // window size.
    RECT frame{0, 0, kDemoPanelWidth, kDemoPanelHeight + kSceneBarHeight};
    AdjustWindowRect(&frame, style, FALSE);
    HWND w =
        CreateWindowExA(0, kMainClassName, "Nimbrel Workbench", style, kMargin, kMargin,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, app);
    if (!w) return nullptr;
    const struct {
        int id;
        const char* text;
        int x;
    } buttons[] = {{kSaveButton, "Save Scene...", 16}, {kLoadButton, "Load Scene...", 130}};
    for (const auto& b : buttons) {
        HWND button =
            CreateWindowExA(0, "Button", b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.x,
                            kDemoPanelHeight + 8, 106, 26, w, HMENU(INT_PTR(b.id)), nullptr, nullptr);
        SendMessageA(button, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    }
    return w;
}

// A scene file name from the user through the platform's file dialog; empty when cancelled.
std::string AskSceneFile(HWND owner, bool save) {
    // The buffer starts with the default name, and the dialog writes the chosen path back into it.
    char file[1024] = "demo.nbsc";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // Description and pattern pairs, each ending in a nul, with a second nul ending the list.
    ofn.lpstrFilter = "Nimbrel scenes (*.nbsc)\0*.nbsc\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "nbsc";
    ofn.lpstrTitle = save ? "Save Scene" : "Load Scene";
    ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    return ok ? std::string(file) : std::string();
}
} // namespace

PanelApp::PanelApp(DemoSession& s) : session(s) {}

// The renderer is reset before the emitter it was built from is deleted.
PanelApp::~PanelApp() {
    // Without Close (a failed start) nothing is saved; the windows go all the same.
    if (mainWindow) DestroyWindow(mainWindow);
    renderer.reset();
    DeleteEmitter();
    if (shaderTarget) shaderTarget->DeleteThis();
}

// Both pointers are cleared, so a second call deletes nothing.
void PanelApp::DeleteEmitter() {
    if (emitterTarget) emitterTarget->DeleteThis();
    if (emitterNode) emitterNode->DeleteThis();
    emitterTarget = nullptr;
    emitterNode = nullptr;
}

bool PanelApp::CreateEmitter(const PanelOptions& o, std::string& error) {
    // With a scene file, the emitter and its node come from the file instead of being made new.
    if (!o.scene.empty()) return LoadScene(o.scene, error);
    emitterTarget = session.CreateEmitter(error);
    if (!emitterTarget) return false;
    emitterNode = new INode("Emitter");
    Matrix3 at;
    // The node is placed at the emitter's own position.
    at.SetTrans(session.Emitter(emitterTarget)->EmitterPosition());
    emitterNode->SetNodeTM(at);
    return true;
}

bool PanelApp::Open(const PanelOptions& o, void (*wake)(), std::string& error) {
    options = o;
    // Both client symbols are required; without them there is no panel to open.
    createPanel = reinterpret_cast<DemoPanelFactory>(dlsym(session.Client().handle, "NimbrelDemoPanel"));
    knotPoint = reinterpret_cast<bool (*)(ReferenceTarget*, int, int, POINT*)>(
        dlsym(session.Client().handle, "NimbrelDemoPanelKnotPoint"));
    if (!createPanel || !knotPoint) {
        error = session.Client().path + ": the demo client has no panel (NimbrelDemoPanel is missing)";
        return false;
    }
    // A separate emitter from the one the panel edits; the renderer is built from it, and the
    // edited emitter's sprites are passed to it.
    shaderTarget = session.CreateEmitter(error);
    if (!shaderTarget) return false;

    mainWindow = CreateMainWindow(this);
    if (!mainWindow) {
        error = "cannot create the main window";
        return false;
    }
    GetCOREInterface()->SetMainWindow(mainWindow);
    // The start frame in ticks: frame 10 starts at 1600.
    GetCOREInterface()->SetTime(TimeValue(o.frame) * kTicksPerFrame);
    // The emitter must exist before OpenPanel, since the panel is built for emitterTarget.
    if (!CreateEmitter(o, error) || !OpenPanel(error)) return false;

    renderer =
        std::make_unique<PreviewRenderer>(*session.Emitter(shaderTarget), o.width, o.height, o.threads);
    RECT mainRect;
    GetWindowRect(mainWindow, &mainRect);
    preview =
        CreatePreviewWindow(mainWindow, mainRect.right + kMargin, kMargin, *renderer, [this](int number) {
            framesShown = number;
            std::printf("preview frame %d\n", number);
            std::fflush(stdout);
        });
    HWND previewWindow = preview;
    // The ready callback captures the window handle rather than this, posts the frame message to
    // the preview, and calls wake when one was given.
    if (!renderer->Start(
            DefaultBunnyPath(),
            [previewWindow, wake] {
                PostMessageA(previewWindow, kPreviewFrameMessage, 0, 0);
                if (wake) wake();
            },
            error))
        return false;
    // Registered only once the renderer is running; OnMainDestroyed unregisters it.
    GetCOREInterface()->RegisterTimeChangeCallback(this);
    RequestPreview();
    // Where the panel's swatches are, for drivers outside the process.
    for (const auto& [id, name] :
         {std::pair{kPanelSizeSwatch, "size swatch"}, std::pair{kPanelOpacitySwatch, "opacity swatch"},
          std::pair{kPanelGradientSwatch, "gradient swatch"}}) {
        RECT r;
        GetWindowRect(GetDlgItem(panel, id), &r);
        // Prints each swatch's centre in screen coordinates.
        std::printf("%s at %ld %ld\n", name, long(r.left + r.right) / 2, long(r.top + r.bottom) / 2);
    }
    std::fflush(stdout);
    return true;
}

bool PanelApp::OpenPanel(std::string& error) {
    // The panel is built as a child of the main window at (0, 0) for the current emitter, with
    // this app handed to it.
    panel = createPanel(emitterTarget, mainWindow, 0, 0, this);
    if (!panel) error = "the demo client did not build its panel";
    return panel != nullptr;
}

void PanelApp::RequestPreview() {
    // Does nothing until both the renderer and the edited emitter exist, as during Open.
    if (!renderer || !emitterTarget) return;
    std::vector<ParticleSprite> sprites;
    session.Emitter(emitterTarget)->Evaluate(GetCOREInterface()->GetTime(), emitterNode, sprites);
    renderer->Request(std::move(sprites));
}

void PanelApp::ControlsChanged(UINT) {
    RequestPreview();
}

void PanelApp::TimeChanged(TimeValue) {
    RequestPreview();
}

bool PanelApp::SaveScene(const std::string& path, std::string& error) {
    // The roots are stored emitter first and node second, the order LoadScene checks for.
    if (SaveSceneFile(path.c_str(), {emitterTarget, emitterNode}) == IO_OK) return true;
    error = "cannot write " + path + ": " + GetLastSceneError();
    return false;
}

bool PanelApp::LoadScene(const std::string& path, std::string& error) {
    std::vector<ReferenceTarget*> roots;
    if (LoadSceneFile(path.c_str(), roots) != IO_OK) {
        error = "cannot load " + path + ": " + GetLastSceneError();
        return false;
    }
    // Only exactly two roots are accepted: a demo emitter with controls, then a node. Otherwise
    // every loaded root is deleted and the current scene stays as it was.
    IDemoEmitter* loaded = roots.size() == 2 ? session.Emitter(roots[0]) : nullptr;
    auto* node = roots.size() == 2 ? dynamic_cast<INode*>(roots[1]) : nullptr;
    if (!loaded || !node || !loaded->HasControls()) {
        for (ReferenceTarget* r : roots) r->DeleteThis();
        error = path + " does not hold the demo emitter, its controls and its node";
        return false;
    }
    // The panel lets go of the old controls before they go, and is rebuilt for the new ones.
    const bool rebuild = panel != nullptr;
    if (panel) DestroyWindow(panel);
    panel = nullptr;
    DeleteEmitter();
    emitterTarget = roots[0];
    emitterNode = node;
    if (rebuild && !OpenPanel(error)) return false;
    RequestPreview();
    return true;
}

bool PanelApp::WritePresets(const std::string& path) {
    // Fails quietly when there is no file to remove.
    std::remove(path.c_str()); // presets go into a fresh file
    return emitterTarget && session.Emitter(emitterTarget)->WritePresets(path.c_str());
}

void PanelApp::OnSaveCommand() {
    const std::string path = AskSceneFile(mainWindow, true);
    std::string error;
    if (!path.empty() && !SaveScene(path, error)) MessageBoxA(mainWindow, error.c_str(), "Save Scene", MB_OK);
}

void PanelApp::OnLoadCommand() {
    const std::string path = AskSceneFile(mainWindow, false);
    std::string error;
    if (!path.empty() && !LoadScene(path, error)) MessageBoxA(mainWindow, error.c_str(), "Load Scene", MB_OK);
}

void PanelApp::OnMainDestroyed() {
    GetCOREInterface()->UnRegisterTimeChangeCallback(this);
    mainWindow = nullptr;
    panel = nullptr;
    preview = nullptr;
    GetCOREInterface()->SetMainWindow(nullptr);
}

bool PanelApp::Close(std::string& error) {
    bool ok = true;
    // Saves only when an exit path was given and an emitter exists; the presets go to the same
    // path plus ".ini", and only after the scene was saved.
    if (!options.saveOnExit.empty() && emitterTarget) {
        ok = SaveScene(options.saveOnExit, error);
        if (ok && !WritePresets(options.saveOnExit + ".ini")) {
            error = "cannot write " + options.saveOnExit + ".ini";
            ok = false;
        }
    }
    // Destroying the main window runs OnMainDestroyed, which clears the window handles and
    // unregisters the time callback.
    if (mainWindow) DestroyWindow(mainWindow);
    return ok;
}

bool PanelApp::KnotPoint(int curve, int knot, POINT& screen) const {
    // False when the client has no knot function, there is no emitter, or the client reports no
    // point for that knot.
    return knotPoint && emitterTarget && knotPoint(emitterTarget, curve, knot, &screen);
}

// Prints every knot of a curve editor once each time it opens: reported remembers whether each
// editor was open at the last call, so closing and reopening it prints the knots again.
void PanelApp::ReportEditorKnots() {
    static const char* const kNames[2] = {"size", "opacity"};
    for (int curve = 0; curve < 2; ++curve) {
        POINT p;
        const bool open = KnotPoint(curve, 0, p);
        if (open && !reported[curve]) {
            // Knots are numbered from 0 until the client reports no point.
            for (int k = 0; KnotPoint(curve, k, p); ++k)
                std::printf("%s editor knot %d at %ld %ld\n", kNames[curve], k, long(p.x), long(p.y));
            std::fflush(stdout);
        }
        reported[curve] = open;
    }
}

// Moves the rectangle without resizing it; left and top are checked last, so a window larger than
// the screen ends at 0. With a 1920-wide screen, left 1800 and right 2100 shift by -180 to left
// 1620.
RECT InsideScreen(RECT r, SIZE screen) {
    LONG dx = 0, dy = 0;
    if (r.right > screen.cx) dx = screen.cx - r.right;
    if (r.left + dx < 0) dx = -r.left;
    if (r.bottom > screen.cy) dy = screen.cy - r.bottom;
    if (r.top + dy < 0) dy = -r.top;
    OffsetRect(&r, dx, dy);
    return r;
}

void PanelApp::PlaceNewWindows() {
    if (!mainWindow || !IsWindow(preview)) return;
    // Handles of destroyed windows are dropped, so a reused handle counts as a new window.
    for (auto it = placed.begin(); it != placed.end();) it = IsWindow(*it) ? std::next(it) : placed.erase(it);
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND w, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        LPARAM(&windows));
    RECT mainRect, previewRect;
    GetWindowRect(mainWindow, &mainRect);
    GetWindowRect(preview, &previewRect);
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (HWND w : windows) {
        // The set insert fails for a window already handled, so each window is placed at most
        // once, even if it is moved later.
        if (w == mainWindow || w == preview || !IsWindowVisible(w) || !placed.insert(w).second) continue;
        char className[64] = "";
        GetClassNameA(w, className, sizeof className);
        // Menus and tips show where the mouse is.
        if (std::strcmp(className, "#32768") == 0 || std::strcmp(className, "tooltips_class32") == 0)
            continue;
        RECT r, overlap;
        GetWindowRect(w, &r);
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        // Only windows overlapping the main window are relocated; the others are just kept on
        // screen.
        if (IntersectRect(&overlap, &r, &mainRect)) {
            // Below the preview; right of it where the screen is too low for that.
            RECT below{mainRect.right + kMargin, previewRect.bottom + kMargin, 0, 0};
            below.right = below.left + width;
            below.bottom = below.top + height;
            RECT beside{previewRect.right + kMargin, kMargin, 0, 0};
            beside.right = beside.left + width;
            beside.bottom = beside.top + height;
            // Beside is chosen only when below would run past the bottom and beside fits entirely
            // on screen.
            r = below.bottom > screen.cy && beside.right <= screen.cx && beside.bottom <= screen.cy ? beside
                                                                                                    : below;
        }
        const RECT inside = InsideScreen(r, screen);
        RECT now;
        GetWindowRect(w, &now);
        // Moves only a window whose rectangle would change, keeping its size.
        if (!EqualRect(&inside, &now)) MoveWindow(w, inside.left, inside.top, width, height, TRUE);
    }
}

void PanelApp::ReportWindows() {
    // Prints the screen size when it changes, then each visible window whose rectangle is new or
    // different since the last call; windows no longer listed drop out of the map.
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    bool printed = false;
    if (screen.cx != reportedScreen.cx || screen.cy != reportedScreen.cy) {
        reportedScreen = screen;
        reportedWindows.clear(); // every window again, where the new screen has it
        std::printf("screen %ld %ld\n", long(screen.cx), long(screen.cy));
        printed = true;
    }
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND w, LPARAM l) {
            if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        LPARAM(&windows));
    std::map<HWND, RECT> now;
    for (HWND w : windows) {
        RECT r;
        GetWindowRect(w, &r);
        now[w] = r;
        const auto before = reportedWindows.find(w);
        // A window already reported at the same place is skipped.
        if (before != reportedWindows.end() && EqualRect(&before->second, &r)) continue;
        char title[128] = "";
        GetWindowTextA(w, title, sizeof title);
        std::printf("window '%s' at %ld %ld %ld %ld\n", title, long(r.left), long(r.top), long(r.right),
                    long(r.bottom));
        printed = true;
    }
    reportedWindows = std::move(now);
    if (printed) std::fflush(stdout);
}

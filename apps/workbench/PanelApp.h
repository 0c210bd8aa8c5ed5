#pragma once
// The host side of `nimbrel-workbench panel`: the main window holding the
// demo client's panel and the scene buttons, the live preview beside it, and
// the emitter they show. It re-renders the preview whenever the panel says a
// control changed and whenever the host's time moves.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "DemoPanelHost.h"
#include "DemoSession.h"
#include "PreviewRenderer.h"
#include "host/Core.h"

struct PanelOptions {
    std::string screenshotDir; // --screenshot: the headless tour's pictures
    std::string saveOnExit;    // --save-on-exit: scene file (and FILE.ini presets) written at the end
    std::string scene;         // --scene: start from this scene file
    int threads = 2;           // --threads: tracing threads of the preview
    int frame = 60;            // --frame: the host's time at start (the fountain has settled by then)
    int screenWidth = 0;       // --size: the screen; 0: the display's usable area (the tour: 1600x1000)
    int screenHeight = 0;
    int width = 320, height = 240;
};

class PanelApp : public IDemoPanelHost, public TimeChangeCallback {
public:
    explicit PanelApp(DemoSession& session);
    ~PanelApp() override;
    PanelApp(const PanelApp&) = delete;
    PanelApp& operator=(const PanelApp&) = delete;

    // Makes (or loads) the emitter, opens the windows and starts the preview.
    // `frameShown` runs on the user-interface thread for each frame shown;
    // `wake` on the render thread after each frame is posted (the interactive
    // backend's Wake).
    bool Open(const PanelOptions& options, void (*wake)(), std::string& error);
    // Writes the save-on-exit files (when asked for) and destroys the windows.
    // Without it the destructor only destroys the windows.
    bool Close(std::string& error);

    void ControlsChanged(UINT message) override;
    void TimeChanged(TimeValue t) override;

    bool SaveScene(const std::string& path, std::string& error);
    // Replaces the emitter by the one in the file; the panel is rebuilt for it.
    bool LoadScene(const std::string& path, std::string& error);

    // Moves each window that opened over the main window (an editor, a
    // dialog) below the preview (or right of it where the screen is too low),
    // so that the panel stays in view; every new window ends inside the screen.
    void PlaceNewWindows();
    // Prints the screen's size when it changes ("screen W H") and where each
    // visible top-level window is when it appears or moves, and all of them
    // after the screen changed ("window 'TITLE' at LEFT TOP RIGHT BOTTOM"),
    // for outside drivers.
    void ReportWindows();
    // For each open curve editor, prints where its knots are on the screen
    // once after it opened ("size editor knot I at X Y"), for outside drivers.
    void ReportEditorKnots();
    // Where a knot of the size (0) or opacity (1) curve's open editor is.
    bool KnotPoint(int curve, int knot, POINT& screen) const;

    HWND MainWindow() const { return mainWindow; }
    // The emitter the panel shows (replaced by LoadScene).
    ReferenceTarget* EmitterTarget() const { return emitterTarget; }
    HWND Panel() const { return panel; }
    HWND Preview() const { return preview; }
    PreviewRenderer& Renderer() { return *renderer; }
    int FramesShown() const { return framesShown; }
    // The emitter's curves and gradient as preset text (the sections of WritePresets).
    bool WritePresets(const std::string& path);

    // Main window's commands.
    void OnSaveCommand();
    void OnLoadCommand();
    void OnMainDestroyed();

private:
    bool CreateEmitter(const PanelOptions& options, std::string& error);
    bool OpenPanel(std::string& error);
    void RequestPreview();
    void DeleteEmitter();

    DemoSession& session;
    PanelOptions options;
    ReferenceTarget* emitterTarget = nullptr;
    INode* emitterNode = nullptr;
    ReferenceTarget* shaderTarget = nullptr; // answers the preview's shading queries
    std::unique_ptr<PreviewRenderer> renderer;
    DemoPanelFactory createPanel = nullptr;
    bool (*knotPoint)(ReferenceTarget*, int, int, POINT*) = nullptr;
    HWND mainWindow = nullptr, panel = nullptr, preview = nullptr;
    int framesShown = 0;
    bool reported[2] = {false, false};
    std::set<HWND> placed; // top-level windows PlaceNewWindows has seen
    std::map<HWND, RECT> reportedWindows;
    SIZE reportedScreen{0, 0};
};

// The main window's height below the panel: the scene buttons.
constexpr int kSceneBarHeight = 44;
// The smallest screen that holds the panel's windows (the gradient editor is
// 645 pixels wide, the main window 485 pixels high with its margin).
constexpr int kMinScreenWidth = 800;
constexpr int kMinScreenHeight = 600;

// `r` moved by the least that brings it inside `screen`; its top left corner
// comes first where it is larger, so that its caption stays in reach.
RECT InsideScreen(RECT r, SIZE screen);

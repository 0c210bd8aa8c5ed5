#pragma once
// The demo emitter's panel, built as a sister plug-in builds its rollout from
// the module's public interface: the size and opacity flow curves as swatch
// buttons with their controller strips, the colour gradient's swatch with its
// strip, the time row (a slider, image buttons for the first, previous, next
// and last frame, and the host's track view showing the gradient's track),
// and the tools: the accelerator's "VozazEvu Parameters…" and the "News…"
// reader. The swatches and strips send their change messages to the panel,
// which passes them on to the host.
#include "../DemoPanelHost.h"
#include "host/Core.h"
#include "NimbrelControls.h"

class DemoEmitter;

class DemoPanel : public TimeChangeCallback {
public:
    // The panel window (a child of parent), or null when the emitter lacks a control.
    static HWND Create(DemoEmitter* emitter, HWND parent, int x, int y, IDemoPanelHost* host);

    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

private:
    DemoPanel(DemoEmitter* emitter, IDemoPanelHost* host);
    ~DemoPanel() override;
    static LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

    void Build(HWND w);
    void OnCommand(int id, int code);
    void OnImageButton(int id);
    void OnControlsChanged(UINT message);
    void OnDestroy();
    void TimeChanged(TimeValue t) override;
    void GoToFrame(int frame);
    void ShowFrame();

    HWND Label(const char* text, int x, int y, int width);
    HWND Child(const char* className, const char* text, DWORD style, int id, int x, int y, int width,
               int height);

    DemoEmitter* emitter;
    IDemoPanelHost* host;
    AFCCtl* size = nullptr;
    AFCCtl* opacity = nullptr;
    GradCtl* gradient = nullptr;
    HWND window = nullptr;
    HWND frameLabel = nullptr;
    HWND slider = nullptr;
    HWND trackView = nullptr;
    NBButton transport[4];
    NBUpdater updater;
};

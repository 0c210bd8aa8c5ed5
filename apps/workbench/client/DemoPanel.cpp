#include "DemoPanel.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "DemoEmitter.h"
#include "PanelIcons.h"
#include "TimeSlider.h"
#include "host/TrackView.h"
#include "platform/Dialogs.h"

#define DEMO_ENTRY extern "C" __attribute__((visibility("default")))

namespace {
constexpr const char* kClassName = "NimbrelDemoPanel";
// The plain child windows that the module's controls take over (swatches,
// strips, image buttons): the button face behind them, no behaviour of their own.
constexpr const char* kHolderClassName = "NimbrelPanelHolder";
constexpr TimeValue kTicksPerFrame = 160;

// Messages from the module's windows that mean the emitter looks different:
// a curve changed or was enabled or disabled, the gradient changed or a key is
// being dragged, a controller's settings changed.
constexpr UINT kCurveChanged = 0x4FA;
constexpr UINT kCurveModeChanged = 0x4FF;
constexpr UINT kGradientChanged = 0x496;
constexpr UINT kGradientDragging = 0x498;
constexpr UINT kControllerChanged = WM_USER + 400;

// Layout (client pixels of the panel).
constexpr int kLeft = 16;
constexpr int kSwatchX = 128;
constexpr int kRowHeight = 26;
constexpr int kImageButton = 26;

struct TransportButton {
    int id;
    TransportIcon icon;
    const char* tip;
};
constexpr TransportButton kTransport[4] = {
    {kPanelFirstFrame, TransportIcon::FirstFrame, "Go to Start"},
    {kPanelPreviousFrame, TransportIcon::PreviousFrame, "Previous Frame"},
    {kPanelNextFrame, TransportIcon::NextFrame, "Next Frame"},
    {kPanelLastFrame, TransportIcon::LastFrame, "Go to End"},
};

void RegisterWindowClass(const char* name, WNDPROC procedure) {
    WNDCLASSA c{};
    if (GetClassInfoA(nullptr, name, &c)) return;
    c.lpfnWndProc = procedure;
    c.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    c.lpszClassName = name;
    RegisterClassA(&c);
}
} // namespace

DemoPanel::DemoPanel(DemoEmitter* e, IDemoPanelHost* h) : emitter(e), host(h) {
    size = dynamic_cast<AFCCtl*>(emitter->GetReference(DemoEmitter::kSizeRef));
    opacity = dynamic_cast<AFCCtl*>(emitter->GetReference(DemoEmitter::kOpacityRef));
    gradient = dynamic_cast<GradCtl*>(emitter->GetReference(DemoEmitter::kGradientRef));
}

DemoPanel::~DemoPanel() = default;

HWND DemoPanel::Create(DemoEmitter* emitter, HWND parent, int x, int y, IDemoPanelHost* host) {
    if (!emitter || !emitter->HasControls()) return nullptr;
    RegisterWindowClass(kClassName, WindowProc);
    RegisterWindowClass(kHolderClassName, DefWindowProcA);
    auto* panel = new DemoPanel(emitter, host);
    HWND w = CreateWindowExA(0, kClassName, "Demo Emitter", WS_CHILD | WS_VISIBLE, x, y, kDemoPanelWidth,
                             kDemoPanelHeight, parent, nullptr, nullptr, panel);
    if (!w) delete panel;
    return w;
}

HWND DemoPanel::Child(const char* className, const char* text, DWORD style, int id, int x, int y, int width,
                      int height) {
    HWND w = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, window,
                             HMENU(INT_PTR(id)), nullptr, nullptr);
    SendMessageA(w, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return w;
}

HWND DemoPanel::Label(const char* text, int x, int y, int width) {
    return Child("Static", text, SS_LEFT, -1, x, y, width, 16);
}

void DemoPanel::Build(HWND w) {
    window = w;
    const int groupWidth = kDemoPanelWidth - 16;

    // The emitter's controls: a swatch and a controller strip each.
    struct Row {
        const char* label;
        int swatchId, stripId, swatchWidth;
    };
    const Row rows[3] = {{"Size over age", kPanelSizeSwatch, kPanelSizeStrip, 60},
                         {"Opacity over age", kPanelOpacitySwatch, kPanelOpacityStrip, 60},
                         {"Colour by distance", kPanelGradientSwatch, kPanelGradientStrip, 130}};
    HWND swatches[3], strips[3];
    for (int i = 0; i < 3; ++i) {
        const int y = 24 + i * kRowHeight;
        Label(rows[i].label, kLeft, y + 2, kSwatchX - kLeft - 4);
        swatches[i] = Child(kHolderClassName, "", 0, rows[i].swatchId, kSwatchX, y, rows[i].swatchWidth, 20);
        strips[i] =
            Child(kHolderClassName, "", 0, rows[i].stripId, kSwatchX + rows[i].swatchWidth + 6, y, 20, 20);
    }
    // Each curve reads its age through a controller of its own, so that its
    // strip can map speed or distances instead.
    for (AFCCtl* curve : {size, opacity})
        if (!curve->controller) curve->SetController();
    size->SetPaintUI(swatches[0]);
    size->SetControllerUI(strips[0]);
    size->SetTooltip(TRUE, const_cast<char*>("Size over age: click to edit"));
    opacity->SetPaintUI(swatches[1]);
    opacity->SetControllerUI(strips[1]);
    opacity->SetTooltip(TRUE, const_cast<char*>("Opacity over age: click to edit"));
    gradient->SetPaintUI(swatches[2]);
    gradient->SetControllerUI(strips[2]);
    gradient->SetTooltip(TRUE, const_cast<char*>("Colour by distance from the emitter: click to edit"));

    // Time: the frame, the slider, the transport buttons and the gradient's track.
    frameLabel = Label("", kLeft, 136, 200);
    slider =
        CreateTimeSlider(window, kPanelTimeSlider, kLeft - 4, 154, groupWidth - 16, 26, kDemoPanelLastFrame);
    for (int i = 0; i < 4; ++i) {
        HWND b = Child(kHolderClassName, "", 0, kTransport[i].id, kLeft + i * (kImageButton + 4), 186,
                       kImageButton, kImageButton);
        const IconBitmaps icon = MakeTransportIcon(kTransport[i].icon, 20, 20);
        transport[i].SetPaintUI(b, icon.image, icon.alpha, icon.highlight, 20, 20);
        transport[i].SetTooltip(TRUE, const_cast<char*>(kTransport[i].tip));
    }
    Label("Colour track", kLeft + 4 * (kImageButton + 4) + 10, 192, 120);
    trackView = CreateTrackViewWindow(window, gradient, kLeft, 218, groupWidth - 16, 96);
    SetWindowLongPtrA(trackView, GWLP_ID, kPanelTrackView);
    // Frames 0 .. last fill the view's width.
    RECT track = GetTrackViewTrackRect(trackView);
    SetTrackViewZoom(trackView,
                     float(track.right - track.left - 8) / float(kDemoPanelLastFrame * kTicksPerFrame), -4);

    // Tools.
    Child("Button", "VozazEvu Parameters...", BS_PUSHBUTTON, kPanelVozazEvu, kLeft, 350, 170, 26);
    Child("Button", "News...", BS_PUSHBUTTON, kPanelNews, kLeft + 178, 350, 90, 26);

    // The frames around the three groups come last: the first child is the
    // top of the siblings' z-order, and the frames must not cover the controls.
    Child("Button", "Particles", BS_GROUPBOX, -1, 8, 4, groupWidth, 110);
    Child("Button", "Time", BS_GROUPBOX, -1, 8, 118, groupWidth, 206);
    Child("Button", "Tools", BS_GROUPBOX, -1, 8, 328, groupWidth, 60);

    GetCOREInterface()->RegisterTimeChangeCallback(this);
    ShowFrame();
}

void DemoPanel::ShowFrame() {
    const int frame = int(GetCOREInterface()->GetTime() / kTicksPerFrame);
    char text[64];
    std::snprintf(text, sizeof text, "Frame %d of %d", frame, kDemoPanelLastFrame);
    SetWindowTextA(frameLabel, text);
    InvalidateRect(slider, nullptr, TRUE);
}

void DemoPanel::TimeChanged(TimeValue) {
    ShowFrame();
}

void DemoPanel::GoToFrame(int frame) {
    GetCOREInterface()->SetTime(std::clamp(frame, 0, kDemoPanelLastFrame) * kTicksPerFrame);
}

void DemoPanel::OnImageButton(int id) {
    const int frame = int(GetCOREInterface()->GetTime() / kTicksPerFrame);
    switch (id) {
    case kPanelFirstFrame:
        GoToFrame(0);
        break;
    case kPanelPreviousFrame:
        GoToFrame(frame - 1);
        break;
    case kPanelNextFrame:
        GoToFrame(frame + 1);
        break;
    case kPanelLastFrame:
        GoToFrame(kDemoPanelLastFrame);
        break;
    default:
        break;
    }
}

void DemoPanel::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == kPanelVozazEvu) GetNewRRay()->OpenDialog(window);
    if (id == kPanelNews) updater.CheckForUpdates(GetAncestor(window, GA_ROOT));
}

void DemoPanel::OnControlsChanged(UINT message) {
    // The track shows the gradient's keys: redraw it with the rest.
    InvalidateRect(trackView, nullptr, TRUE);
    if (host) host->ControlsChanged(message);
}

void DemoPanel::OnDestroy() {
    GetCOREInterface()->UnRegisterTimeChangeCallback(this);
    SetTrackViewAnimatable(trackView, nullptr);
    size->ReleasePaintUI();
    opacity->ReleasePaintUI();
    gradient->ReleasePaintUI();
}

LRESULT CALLBACK DemoPanel::WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = reinterpret_cast<DemoPanel*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        panel = static_cast<DemoPanel*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(w, GWLP_USERDATA, LONG_PTR(panel));
        panel->Build(w);
        return 0;
    }
    case WM_COMMAND:
        if (panel) panel->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case NBButton::kLeftClickMessage:
        if (panel) panel->OnImageButton(int(wParam));
        return 0;
    case kCurveChanged:
    case kCurveModeChanged:
    case kGradientChanged:
    case kGradientDragging:
    case kControllerChanged:
        if (panel) panel->OnControlsChanged(message);
        return 0;
    case WM_DESTROY:
        if (panel) panel->OnDestroy();
        return 0;
    case WM_NCDESTROY:
        // The image buttons' windows are gone by now; the buttons may go too.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        delete panel;
        return 0;
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

DEMO_ENTRY HWND NimbrelDemoPanel(ReferenceTarget* emitter, HWND parent, int x, int y, IDemoPanelHost* host) {
    return DemoPanel::Create(dynamic_cast<DemoEmitter*>(emitter), parent, x, y, host);
}

// Where knot `knot` of the size (curve 0) or opacity (curve 1) curve shows in
// its open editor, in screen pixels: for hosts that drive the editor with the
// mouse from outside (the workbench's screenshot tour and its tests). False
// when that editor is not open or there is no such knot.
DEMO_ENTRY bool NimbrelDemoPanelKnotPoint(ReferenceTarget* emitter, int curve, int knot, POINT* screen) {
    auto* e = dynamic_cast<DemoEmitter*>(emitter);
    if (!e || !screen) return false;
    auto* c =
        dynamic_cast<AFCCtl*>(e->GetReference(curve == 0 ? DemoEmitter::kSizeRef : DemoEmitter::kOpacityRef));
    return c && c->GetKnotScreenPoint(knot, screen);
}

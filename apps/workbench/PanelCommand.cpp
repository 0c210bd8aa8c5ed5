// nimbrel-workbench panel: the demo client's panel in the host's main window
// with a live ray-traced preview beside it. On a display it runs through the
// interactive backend until the main window closes; with --screenshot DIR it
// runs headless, takes the tour of PanelTour.h and ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "CommandOptions.h"
#include "Commands.h"
#include "DemoSession.h"
#include "PanelApp.h"
#include "PanelTour.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#ifdef NIMBREL_HAVE_DESKTOP
#include "platform/Desktop.h"
#endif

namespace {
// The headless tour's screen unless --size says otherwise (on a display the
// screen is the display's usable area).
constexpr int kTourScreenWidth = 1600;
constexpr int kTourScreenHeight = 1000;

#ifdef NIMBREL_HAVE_DESKTOP
// SIGTERM and SIGINT end the interactive run as closing the main window does
// (the save-on-exit files are written).
volatile std::sig_atomic_t theStopSignal = 0;

void OnStopSignal(int) {
    theStopSignal = 1;
}
#endif

int Usage(const std::string& why) {
    std::fprintf(stderr,
                 "nimbrel-workbench panel: %s\nusage: nimbrel-workbench panel [--screenshot DIR] "
                 "[--save-on-exit FILE] [--scene FILE] [--threads N] [--frame N] [--size WxH]\n",
                 why.c_str());
    return 2;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "nimbrel-workbench panel: %s\n", why.c_str());
    return 1;
}

// Returns an error text, empty when the arguments are good.
std::string ParseOptions(const std::vector<std::string>& args, PanelOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name, value;
        if (std::string why = NextOption(
                args, i, {"--screenshot", "--save-on-exit", "--scene", "--threads", "--frame", "--size"},
                name, value);
            !why.empty())
            return why;
        if (value.empty()) return name + " needs a value";
        if (name == "--screenshot") {
            o.screenshotDir = value;
        } else if (name == "--save-on-exit") {
            o.saveOnExit = value;
        } else if (name == "--scene") {
            o.scene = value;
        } else if (name == "--threads") {
            if (!ParseInt(value, 1, 64, o.threads)) return "--threads takes 1 to 64";
        } else if (name == "--frame") {
            if (!ParseInt(value, 0, kDemoPanelLastFrame, o.frame))
                return "--frame takes 0 to " + std::to_string(kDemoPanelLastFrame);
        } else if (name == "--size") {
            if (!ParseSize(value, 1, 16384, o.screenWidth, o.screenHeight) ||
                o.screenWidth < kMinScreenWidth || o.screenHeight < kMinScreenHeight)
                return "--size takes WxH, at least " + std::to_string(kMinScreenWidth) + "x" +
                       std::to_string(kMinScreenHeight);
        } else {
            return "unknown argument '" + name + "'";
        }
    }
    return {};
}

int RunHeadless(PanelApp& app, const PanelOptions& o) {
    nimbrel::platform::SetScreenSize(o.screenWidth > 0 ? o.screenWidth : kTourScreenWidth,
                                     o.screenHeight > 0 ? o.screenHeight : kTourScreenHeight);
    std::string error;
    if (!app.Open(o, nullptr, error)) return Fail(error);
    const bool toured = RunPanelTour(app, o.screenshotDir, error);
    std::string closeError;
    const bool closed = app.Close(closeError);
    if (!toured) return Fail(error);
    if (!closed) return Fail(closeError);
    std::printf("screenshots in %s\n", o.screenshotDir.c_str());
    return 0;
}

int RunInteractive(PanelApp& app, const PanelOptions& o) {
#ifdef NIMBREL_HAVE_DESKTOP
    using nimbrel::platform::Desktop;
    // Without a display SDL may still find a driver that shows nothing, and the
    // panel would wait for a person who cannot see it.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        return Fail(
            "no display (DISPLAY is not set); use --screenshot DIR to take the panel's pictures headless");
    // The screen is the display's usable area unless --size gives one; the
    // user may resize the window later, and the screen follows.
    nimbrel::platform::DesktopOptions d;
    d.width = o.screenWidth;
    d.height = o.screenHeight;
    Desktop desktop(d);
    if (!desktop.Ok()) return Fail(std::string("no display: ") + desktop.Error());
    std::string error;
    if (!app.Open(o, &Desktop::Wake, error)) return Fail(error);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    while (!theStopSignal && app.MainWindow() && desktop.Step(16)) {
        app.PlaceNewWindows();
        app.ReportEditorKnots();
        app.ReportWindows();
    }
    // What the person saw last, beside the saved scene.
    if (!o.saveOnExit.empty() &&
        !nimbrel::platform::WritePng(desktop.PresentedScreen(), (o.saveOnExit + ".png").c_str()))
        return Fail("cannot write " + o.saveOnExit + ".png");
    if (!app.Close(error)) return Fail(error);
    return 0;
#else
    (void)app;
    (void)o;
    return Fail("built without the interactive backend (SDL2); use --screenshot DIR");
#endif
}
} // namespace

int RunPanel(const CommandLine& cl) {
    PanelOptions o;
    if (std::string why = ParseOptions(cl.rest, o); !why.empty()) return Usage(why);
    DemoSession session;
    std::string error;
    if (!session.Open(cl, error)) return Fail(error);
    PanelApp app(session);
    return o.screenshotDir.empty() ? RunInteractive(app, o) : RunHeadless(app, o);
}

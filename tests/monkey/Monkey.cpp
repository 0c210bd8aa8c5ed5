// nimbrel-monkey: a seeded random-input run over the workbench's panel. It
// opens the panel on the interactive backend with SDL's dummy driver (no
// display) and feeds it gestures nobody planned - moves, clicks, drags (some
// cancelled with the right button), double clicks, wheel turns, keys with and
// without Shift, Ctrl and Alt, text - over every window it opens: editors,
// the colour picker, controller dialogs, menus, message boxes and file
// dialogs (answered with Cancel or a file in a temporary folder).
//
// Every --check-every gestures it checks the emitter's controls through the
// module's public interface (ModelCheck.h). At the end it closes every window
// it opened, checks that windows, GDI objects and image lists are back to
// their counts, and that the scene saved, loaded and saved again is the same.
// A crash, a sanitizer's finding, a hang (watchdog) or a broken check prints
// the seed and the latest gestures; --seed S --events N replays the run.
//
//   nimbrel-monkey [--seconds N] [--seed S] [--events N] [--check-every N] [--watchdog SECONDS]
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include "CommandOptions.h"
#include "Commands.h"
#include "DemoSession.h"
#include "ModelCheck.h"
#include "MonkeyInput.h"
#include "PanelApp.h"
#include "host/Core.h"
#include "platform/Desktop.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Window.h"

// The sanitizers' last word: called when one of them ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

using namespace nimbrel::platform;
using Clock = std::chrono::steady_clock;

namespace {
struct Options {
    int seconds = 60;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    long long events = 0; // stop after this many gestures (0: none)
    int checkEvery = 300;
    int watchdog = 60;
};

struct Counts {
    std::size_t windows, gdiObjects, imageLists;
    std::map<std::string, int> classes; // windows by class, to name what differs
};

void CountClasses(HWND parent, std::map<std::string, int>& classes) {
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM l) {
            char className[64] = "";
            GetClassNameA(w, className, sizeof className);
            ++(*reinterpret_cast<std::map<std::string, int>*>(l))[className];
            return TRUE;
        },
        LPARAM(&classes));
}

Counts CountNow() {
    Counts c{CountWindows(), CountGdiObjects(), CountImageLists(), {}};
    for (HWND w : ScreenWindows()) {
        char className[64] = "";
        GetClassNameA(w, className, sizeof className);
        ++c.classes[className];
        CountClasses(w, c.classes);
    }
    return c;
}

// What the failure report needs from any thread and from a signal.
struct Run {
    std::uint64_t seed = 0;
    MonkeyInput* input = nullptr;
    std::atomic<std::uint64_t> progress{0};
    std::atomic<bool> reported{false};
} theRun;

void Report(const std::string& why) {
    if (theRun.reported.exchange(true)) return;
    const std::uint64_t count = theRun.input ? theRun.input->Count() : 0;
    std::fprintf(stderr, "\nmonkey: FAILED with seed %llu after %llu gestures: %s\n",
                 static_cast<unsigned long long>(theRun.seed), static_cast<unsigned long long>(count),
                 why.c_str());
    if (theRun.input) {
        std::fprintf(stderr, "monkey: the latest gestures:\n");
        for (const std::string& line : theRun.input->Recent()) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    std::fprintf(stderr, "monkey: replay with: nimbrel-monkey --seed %llu --events %llu\n",
                 static_cast<unsigned long long>(theRun.seed), static_cast<unsigned long long>(count));
    std::fflush(stderr);
}

[[noreturn]] void Fail(const std::string& why) {
    Report(why);
    std::_Exit(1);
}

void OnSanitizerDeath() {
    Report("a sanitizer's finding (its report is above)");
}

void OnCrashSignal(int signal) {
    Report(std::string("signal ") + std::to_string(signal));
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void StartWatchdog(int seconds) {
    std::thread([seconds] {
        std::uint64_t seen = theRun.progress.load();
        int still = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::uint64_t now = theRun.progress.load();
            still = now == seen ? still + 1 : 0;
            seen = now;
            if (still >= seconds) Fail("no progress for " + std::to_string(seconds) + " seconds (a hang)");
        }
    }).detach();
}

int Usage(const std::string& why) {
    std::fprintf(stderr,
                 "nimbrel-monkey: %s\nusage: nimbrel-monkey [--seconds N] [--seed S] [--events N] "
                 "[--check-every N] [--watchdog SECONDS]\n",
                 why.c_str());
    return 2;
}

std::string ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name, value;
        if (std::string why = NextOption(
                args, i, {"--seconds", "--seed", "--events", "--check-every", "--watchdog"}, name, value);
            !why.empty())
            return why;
        int number = 0;
        if (name == "--seed") {
            char* end = nullptr;
            o.seed = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || *end) return "--seed takes a whole number";
            o.seedGiven = true;
        } else if (name == "--seconds" && ParseInt(value, 1, 86400, number)) {
            o.seconds = number;
        } else if (name == "--events" && ParseInt(value, 1, 1 << 30, number)) {
            o.events = number;
        } else if (name == "--check-every" && ParseInt(value, 1, 100000, number)) {
            o.checkEvery = number;
        } else if (name == "--watchdog" && ParseInt(value, 5, 3600, number)) {
            o.watchdog = number;
        } else {
            return "bad option '" + name + "'";
        }
    }
    return {};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top-level windows the run opened that are still there (all but the
// main window, the preview and the panel's tips).
std::vector<HWND> OpenedWindows(const PanelApp& app) {
    std::vector<HWND> opened;
    for (HWND w : ScreenWindows()) {
        char className[64] = "";
        GetClassNameA(w, className, sizeof className);
        if (IsWindowVisible(w) && w != app.MainWindow() && w != app.Preview() &&
            std::string(className) != "tooltips_class32")
            opened.push_back(w);
    }
    return opened;
}

std::string CountsText(const Counts& c) {
    return std::to_string(c.windows) + " windows, " + std::to_string(c.gdiObjects) + " GDI objects, " +
           std::to_string(c.imageLists) + " image lists";
}

std::string ClassesThatDiffer(const Counts& before, const Counts& after) {
    std::string text;
    std::map<std::string, int> all = before.classes;
    for (const auto& [name, count] : after.classes) all[name] += 0;
    for (const auto& [name, unused] : all) {
        (void)unused;
        const auto b = before.classes.find(name), a = after.classes.find(name);
        const int nb = b == before.classes.end() ? 0 : b->second,
                  na = a == after.classes.end() ? 0 : a->second;
        if (nb != na) text += " " + name + " " + std::to_string(nb) + "->" + std::to_string(na);
    }
    return text;
}
} // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::string why = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o); !why.empty())
        return Usage(why);
    if (!o.seedGiven) o.seed = std::uint64_t(Clock::now().time_since_epoch().count()) % 1000000007ULL;
    theRun.seed = o.seed;
    std::fprintf(stderr, "monkey: seed %llu, %d seconds\n", static_cast<unsigned long long>(o.seed),
                 o.seconds);
    // The panel's reports for outside drivers (swatches, preview frames) are not for this run.
    if (!std::freopen("/dev/null", "w", stdout)) return Usage("cannot silence the panel's reports");

    // The news reader asks a closed port on this machine, never the network.
    setenv("NIMBREL_NEWS_HOST", "127.0.0.1:9", 1);
    // Files the dialogs write land in a folder of the run's own.
    char folder[] = "/tmp/nimbrel-monkey-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return Usage("cannot make a temporary folder");
    const std::string tempDir = folder;

    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(OnSanitizerDeath);
    } else {
        for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, OnCrashSignal);
    }
    // Double clicks depend on the gestures' spacing, not on the machine's speed.
    UseFixedClock(true);

    DesktopOptions d;
    d.headless = true;
    d.width = 1280;
    d.height = 800;
    Desktop desktop(d);
    if (!desktop.Ok()) return Usage(std::string("no desktop: ") + desktop.Error());

    DemoSession session;
    std::string error;
    if (!session.Open(CommandLine{}, error)) Fail(error);
    PanelApp app(session);
    PanelOptions panelOptions;
    panelOptions.threads = 1;
    if (!app.Open(panelOptions, &Desktop::Wake, error)) Fail(error);
    for (int i = 0; i < 4; ++i) desktop.Step(0);
    const Counts before = CountNow();

    MonkeyInput input(o.seed, tempDir);
    input.Protect(app.MainWindow(), app.Preview());
    theRun.input = &input;
    StartWatchdog(o.watchdog);

    const auto deadline = Clock::now() + std::chrono::seconds(o.seconds);
    bool driving = true;
    std::uint64_t checks = 0;
    auto check = [&] {
        ++checks;
        const std::string why = CheckEmitterControls(app.EmitterTarget(), GetCOREInterface()->GetTime());
        if (!why.empty()) Fail(why);
    };
    std::set<std::string> seen; // the kinds of window the gestures met, for the summary
    desktop.SetStepHook([&] {
        ++theRun.progress;
        for (HWND w : ScreenWindows()) {
            char className[64] = "", title[64] = "";
            GetClassNameA(w, className, sizeof className);
            GetWindowTextA(w, title, sizeof title);
            if (IsWindowVisible(w) && std::string(className) != "tooltips_class32")
                seen.insert(std::string(className) == "#32768" ? "popup menu" : title);
        }
        if (driving && (Clock::now() >= deadline || (o.events > 0 && (long long)input.Count() >= o.events)))
            driving = false;
        if (!driving) {
            input.WindDown();
            return;
        }
        input.Next();
        if (input.Count() % std::uint64_t(o.checkEvery) == 0) check();
    });
    while (driving) {
        if (!desktop.Step(0) || !app.MainWindow()) Fail("the main window closed");
        app.PlaceNewWindows();
    }
    const std::uint64_t gestures = input.Count();

    // Every window the run opened closes as the user closes it.
    for (int i = 0; i < 200 && !OpenedWindows(app).empty(); ++i) {
        CloseWindowAsUser(OpenedWindows(app).front());
        desktop.Step(0);
    }
    if (!OpenedWindows(app).empty()) Fail("a window did not close");
    check();

    // The scene saved, loaded (the panel is rebuilt for it) and saved again
    // is the same; the presets likewise. A gradient whose keys were dragged
    // past each other writes no preset (its reader would refuse one), before
    // and after alike.
    const std::string first = tempDir + "/end-1.nbsc", second = tempDir + "/end-2.nbsc";
    if (!app.SaveScene(first, error)) Fail(error);
    const bool presetsBefore = app.WritePresets(first + ".ini");
    if (!app.LoadScene(first, error)) Fail(error);
    if (!app.SaveScene(second, error)) Fail(error);
    const bool presetsAfter = app.WritePresets(second + ".ini");
    if (ReadFile(first) != ReadFile(second))
        Fail("the scene saved after loading differs from the one loaded");
    if (presetsBefore != presetsAfter ||
        (presetsBefore && ReadFile(first + ".ini") != ReadFile(second + ".ini")))
        Fail("the presets after loading the scene differ from those before");
    check();
    for (int i = 0; i < 4; ++i) desktop.Step(0);

    const Counts after = CountNow();
    if (after.windows != before.windows || after.gdiObjects != before.gdiObjects ||
        after.imageLists != before.imageLists)
        Fail("before the run " + CountsText(before) + "; after closing everything " + CountsText(after) +
             " (windows by class:" + ClassesThatDiffer(before, after) + ")");
    desktop.SetStepHook({});
    if (!app.Close(error)) Fail(error);
    theRun.input = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
    std::string kinds;
    for (const std::string& s : seen) kinds += (kinds.empty() ? "" : ", ") + s;
    std::fprintf(stderr, "monkey: windows met: %s\n", kinds.c_str());
    std::fprintf(stderr, "monkey: seed %llu, %llu gestures, %llu checks: passed\n",
                 static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(gestures),
                 static_cast<unsigned long long>(checks));
    return 0;
}

// The news reader as its user meets it: the dialog opened by CheckForUpdates,
// "Search" pressed with the mouse, the page fetched from a server on the
// loopback address, the status line read message by message, the dialog
// closed with its close box.
#include "NimbrelControls.h"
#include "Widgets/NBUpdater.h"
#include "host/Core.h"
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Internet.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace nimbrel::platform;
using nimbrel::testing::LoopbackHttpServer;
using nimbrel::testing::ServedPage;
using Pages = std::vector<ServedPage>;
using Statuses = std::vector<std::string>;

namespace {

// Dialog control ids used below: the Search button, the edit showing the page, and the status
// label.
constexpr int kSearch = 1015, kPage = 1019, kStatus = 1020;

// Status texts for a search whose page was read, and for one that could not read it (refused, or
// accepted with no answer). An HTTP error page still counts as read.
const Statuses kRead = {"Opening connection", "Opening URL", "Reading news", "Done"};
const Statuses kNotRead = {"Opening connection", "Opening URL", "Error reading news", "Done"};

// Every text set on the status label, in order; `onStatus` may act as the
// user at that moment.
Statuses statuses;
std::function<void(const std::string&)> onStatus;
// The status label's own procedure, saved by ListenToStatus; it is shared by all tests, so only
// one dialog can be listened to at a time.
WNDPROC statusProcedure = nullptr;

LRESULT CALLBACK RecordStatus(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // The original procedure runs first, so the label already shows the new text when it is
    // recorded and when onStatus acts.
    const LRESULT result = CallWindowProcA(statusProcedure, w, message, wParam, lParam);
    if (message == WM_SETTEXT) {
        statuses.emplace_back(reinterpret_cast<const char*>(lParam));
        if (onStatus) onStatus(statuses.back());
    }
    return result;
}

// Must run before the first Search click, or the statuses of that search go unrecorded.
void ListenToStatus(HWND dialog) {
    HWND label = GetDlgItem(dialog, kStatus);
    statusProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordStatus)));
}

// A left click in the middle of a control, at its screen position.
void ClickAt(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMouseInput(WM_LBUTTONDOWN, middle);
    SendMouseInput(WM_LBUTTONUP, middle);
}

std::string TextOf(HWND dialog, int id) {
    // Texts longer than 4095 characters come back cut; the copy into the string stops at the first
    // zero byte.
    std::vector<char> text(4096);
    GetDlgItemTextA(dialog, id, text.data(), int(text.size()));
    return text.data();
}

// Counts "0 1 2 ..." and cuts the result to length, so the place of a cut is visible in the text;
// for example, Numbered(5) is "0 1 2".
std::string Numbered(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; s.size() < length; ++i) s += std::to_string(i) + ' ';
    s.resize(length);
    return s;
}

class NewsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Requests go straight to the loopback server whatever the machine's proxy.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "NIMBREL_NEWS_HOST"})
            unsetenv(v);
        settingsDir_ = std::filesystem::path(NIMBREL_BINARY_DIR) / "nbupdater_test_plugcfg";
        std::filesystem::create_directories(settingsDir_);
        // The reader looks for NimbrelControls.ini in this directory, which holds only what
        // WriteSettings writes.
        GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, settingsDir_.c_str());
        // Starts with no Host line; the host tests rewrite the file per case.
        WriteSettings("");

        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "NewsReaderTestOwner";
        RegisterClassA(&c);
        owner_ = CreateWindowExA(0, "NewsReaderTestOwner", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                 500, 400, nullptr, nullptr, nullptr, nullptr);
        // Counted after the owner exists, so TearDown expects only the reader's dialog to be gone.
        windows_ = CountWindows();
        statuses.clear();
        onStatus = nullptr;
    }
    void TearDown() override {
        unsetenv("NIMBREL_NEWS_HOST");
        // The settings directory is pointed elsewhere before the directory itself is removed.
        GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, ".");
        std::filesystem::remove_all(settingsDir_);
        onStatus = nullptr;
        EXPECT_EQ(CountInternetHandles(), 0u);
        EXPECT_EQ(CountWindows(), windows_) << "the dialog is gone, the owner stays";
        DestroyAllWindows();
    }

    // The news section of the settings file: short waits, and `host` when given.
    void WriteSettings(const std::string& host) {
        std::ofstream out(settingsDir_ / "NimbrelControls.ini");
        out << "[News]\nConnectTimeout=1000\nReceiveTimeout=300\n";
        if (!host.empty()) out << "Host=" << host << "\n";
    }

    // Opens the reader's dialog and plays its user with `script`, then closes it
    // with the close box.
    void RunDialog(const std::function<void(HWND)>& script) {
        ScriptedResponder responder;
        ScopedResponder scope(responder);
        responder.dialogScripts.push_back([&](const DialogQuestion& q) {
            ListenToStatus(q.dialog);
            EXPECT_NE(SendMessageA(q.dialog, WM_GETICON, ICON_BIG, 0), 0) << "the news icon is the big icon";
            script(q.dialog);
            if (IsWindow(q.dialog)) CloseWindowAsUser(q.dialog);
        });
        updater_.CheckForUpdates(owner_);
        ASSERT_EQ(responder.dialogs.size(), 1u);
        EXPECT_EQ(responder.dialogs[0].templateId, 114);
        EXPECT_EQ(responder.dialogs[0].owner, owner_);
    }

    // One "Search" after the user typed `before` into the page edit; answers
    // the edit's text after the fetch.
    std::string SearchOnce(const std::string& before = "") {
        std::string after;
        RunDialog([&](HWND dialog) {
            if (!before.empty()) TypeText(GetDlgItem(dialog, kPage), before);
            statuses.clear();
            ClickAt(GetDlgItem(dialog, kSearch));
            EXPECT_EQ(CountInternetHandles(), 0u) << "both handles closed at the end of the fetch";
            EXPECT_FALSE(updater_.busy);
            after = TextOf(dialog, kPage);
        });
        return after;
    }

    NBUpdater updater_;
    HWND owner_ = nullptr;
    std::size_t windows_ = 0;
    std::filesystem::path settingsDir_;
};

TEST(NBUpdaterFields, ZeroAfterConstructionInTheirOrder) {
    NBUpdater u;
    EXPECT_EQ(u.internet, nullptr);
    EXPECT_EQ(u.request, nullptr);
    EXPECT_FALSE(u.busy);
    // Besides being zero, the three fields must lie in this order in memory.
    EXPECT_LT(offsetof(NBUpdater, internet), offsetof(NBUpdater, request));
    EXPECT_LT(offsetof(NBUpdater, request), offsetof(NBUpdater, busy));
}

TEST_F(NewsReaderTest, OneSearchShowsTheFirstKilobyteAsPlainText) {
    const std::string longPage = Numbered(3000), exactPage = Numbered(1024);
    struct Case {
        const char* what;
        ServedPage page;
        bool refused; // nobody listens at the host
        std::string shown;
        Statuses status;
    };
    // Only the first 1024 bytes are shown: the long page is cut there, a page of exactly 1024 is
    // shown whole, and a zero byte ends the shown text early. Where nothing is read, the typed
    // text stays.
    const Case cases[] = {
        {"longer than a kilobyte", {"200 OK", longPage}, false, longPage.substr(0, 1024), kRead},
        {"exactly a kilobyte", {"200 OK", exactPage}, false, exactPage, kRead},
        {"a zero byte inside", {"200 OK", std::string("Version 2\0hidden", 16)}, false, "Version 2", kRead},
        {"markup is text",
         {"200 OK", "<script>alert(1)</script>"},
         false,
         "<script>alert(1)</script>",
         kRead},
        // An HTTP error still opens the request: its error page is what the user reads.
        {"not found", {"404 Not Found", "No such page."}, false, "No such page.", kRead},
        {"stalls mid-page", {"200 OK", "News: the first words", 900, true, 10}, false, "News: the ", kRead},
        {"nobody listens", {}, true, "previous text", kNotRead},
        {"accepts, never answers",
         {"200 OK", "", std::string::npos, false},
         false,
         "previous text",
         kNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server(Pages{c.page});
        // The refused case aims at a port where nothing listens instead of at the server.
        const std::string host = c.refused ? "127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusingPort())
                                           : server.HostAndPort();
        setenv("NIMBREL_NEWS_HOST", host.c_str(), 1);
        EXPECT_EQ(SearchOnce("previous text"), c.shown);
        EXPECT_EQ(statuses, c.status);
        // A refused connection leaves no request to inspect, so the request head is checked only
        // in the other cases.
        if (!c.refused) {
            server.WaitServed(1);
            const std::string head = server.Requests().at(0);
            EXPECT_EQ(head.rfind("GET /news/plugnews.htm HTTP/1.1\r\n", 0), 0u) << head;
            // The Host header carries the host and port exactly as configured.
            EXPECT_NE(head.find("\r\nHost: " + host + "\r\n"), std::string::npos) << head;
            EXPECT_NE(head.find("\r\nUser-Agent: Nimbrel\r\n"), std::string::npos) << head;
        }
    }
}

TEST_F(NewsReaderTest, TheHostComesFromTheSettingsFileAndTheEnvironmentOverridesIt) {
    LoopbackHttpServer server(Pages{{"200 OK", "Reached."}});
    const std::string refused = "127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusingPort());
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> environment;
        bool reached;
    };
    // The environment wins over the file unless its value is not a host; a file value that is not
    // a host, or no value at all, falls back to a host where the loopback server cannot be
    // reached.
    const Case cases[] = {
        {"file only", server.HostAndPort(), std::nullopt, true},
        {"environment over file", refused, server.HostAndPort(), true},
        {"environment over file, the other way", server.HostAndPort(), refused, false},
        {"environment not a host: ignored", server.HostAndPort(), "127.0.0.1:1/elsewhere?", true},
        {"file not a host: the placeholder host", "user@127.0.0.1", std::nullopt, false},
        {"neither: the placeholder host", "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.file);
        if (c.environment)
            setenv("NIMBREL_NEWS_HOST", c.environment->c_str(), 1);
        else
            unsetenv("NIMBREL_NEWS_HOST");
        EXPECT_EQ(SearchOnce("previous text"), c.reached ? "Reached." : "previous text");
        EXPECT_EQ(statuses, c.reached ? kRead : kNotRead);
    }
}

TEST_F(NewsReaderTest, SearchingAgainReplacesThePage) {
    const std::string first = "Nimbrel news\r\n\r\nFumara 2.1 is out: faster particle trails.";
    const std::string second =
        "Nimbrel news\r\n\r\nFumara 2.2 is out: gradients follow the emitter's speed.\r\n"
        "VozazEvu traces shadows of particles on meshes.\r\n\r\nVisit us for more.";
    LoopbackHttpServer server(Pages{{"200 OK", first}, {"200 OK", second}});
    setenv("NIMBREL_NEWS_HOST", server.HostAndPort().c_str(), 1);
    const std::string png = std::string(NIMBREL_BINARY_DIR) + "/nbupdater_dialog.png";
    // The old screenshot is removed first, so ReadPng below can only read this run's file.
    std::remove(png.c_str());
    std::string afterFirst, afterSecond;
    RunDialog([&](HWND dialog) {
        ClickAt(GetDlgItem(dialog, kSearch));
        afterFirst = TextOf(dialog, kPage);
        ClickAt(GetDlgItem(dialog, kSearch));
        afterSecond = TextOf(dialog, kPage);
        EXPECT_EQ(TextOf(dialog, kStatus), "Done");
        EXPECT_TRUE(SaveWindowScreenshot(dialog, png.c_str()));
    });
    EXPECT_EQ(afterFirst, first);
    EXPECT_EQ(afterSecond, second);
    Statuses twice = kRead;
    twice.insert(twice.end(), kRead.begin(), kRead.end());
    // Both searches report the full read sequence, one after the other.
    EXPECT_EQ(statuses, twice);
    EXPECT_EQ(server.Requests().size(), 2u) << "each search is a new request";
    Image shot;
    ASSERT_TRUE(ReadPng(png.c_str(), &shot));
    EXPECT_GT(shot.width, 300);
}

TEST_F(NewsReaderTest, ClosingWhileAFetchRunsClosesItsHandles) {
    LoopbackHttpServer server(Pages{{"200 OK", "Never shown."}});
    setenv("NIMBREL_NEWS_HOST", server.HostAndPort().c_str(), 1);
    // Values that the callback must overwrite; if it never ran, the checks below fail.
    std::size_t handlesAfterClose = 99;
    bool busyAfterClose = true;
    RunDialog([&](HWND dialog) {
        onStatus = [&](const std::string& status) {
            if (status != "Reading news") return;
            // While the page is being read, two internet handles are open: the session and the
            // request.
            EXPECT_EQ(CountInternetHandles(), 2u);
            CloseWindowAsUser(dialog);
            handlesAfterClose = CountInternetHandles();
            busyAfterClose = updater_.busy;
        };
        ClickAt(GetDlgItem(dialog, kSearch));
    });
    EXPECT_EQ(handlesAfterClose, 0u);
    EXPECT_FALSE(busyAfterClose);
    // The fetch ran on with its handles gone: nothing was read, and it ended as usual.
    EXPECT_EQ(statuses, kRead);
    EXPECT_EQ(updater_.internet, nullptr);
    EXPECT_EQ(updater_.request, nullptr);
    EXPECT_FALSE(updater_.busy);
}

} // namespace

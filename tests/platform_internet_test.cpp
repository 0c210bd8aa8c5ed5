// The Internet calls against a server on the loopback address: reads give at
// most what was asked and the rest of a page is not fetched, an HTTP error
// page is read like any page, failures and time-outs fail the call, and
// handles are checked and counted.
#include "platform/Internet.h"
#include "platform/Messages.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nimbrel::platform::CountInternetHandles;
using nimbrel::testing::LoopbackHttpServer;
using nimbrel::testing::ServedPage;
using Pages = std::vector<ServedPage>;

namespace {

// Builds the page address on the loopback interface for the given port. The scheme is a parameter
// so one case can ask for a non-web scheme while keeping the same host and path.
std::string Url(int port, const char* scheme = "http") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/news/plugnews.htm";
}

// A connection handle that bypasses any proxy of the environment, with short waits.
HINTERNET OpenConnection(DWORD receiveTimeoutMs = 2000) {
    // The connect time-out is fixed at 2000 ms and the receive time-out comes from the caller.
    // FailuresAndTimeOuts passes 200 ms so that its stalled reads end quickly.
    HINTERNET internet = InternetOpenA("Nimbrel", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD connect = 2000;
    InternetSetOptionA(internet, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeoutMs, sizeof receiveTimeoutMs);
    return internet;
}

// Returns exactly length bytes of counting numbers separated by spaces, so a misplaced or repeated
// chunk shows up in a comparison. For example, length 5 builds "0 1 2 " (6 bytes) and resize cuts
// it to "0 1 2".
std::string Numbered(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; s.size() < length; ++i) s += std::to_string(i) + ' ';
    s.resize(length);
    return s;
}

TEST(InternetCalls, ReadsGiveAtMostWhatWasAskedUntilThePageEnds) {
    // 2500 bytes read through a 1000-byte buffer must come back as reads of 1000, 1000 and 500,
    // then a read of 0 that marks the end of the page.
    const std::string page = Numbered(2500);
    LoopbackHttpServer server(Pages{{"200 OK", page}});
    HINTERNET internet = OpenConnection();
    ASSERT_NE(internet, nullptr);
    HINTERNET request = InternetOpenUrlA(internet, Url(server.Port()).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr) << GetLastError();
    // Two handles are open here, the connection and the request. After both are closed the count
    // must drop to 0.
    EXPECT_EQ(CountInternetHandles(), 2u);

    std::string got;
    std::vector<DWORD> counts;
    for (;;) {
        char buffer[1000];
        // Preset to a nonzero value so a call that left the count untouched could not pass for the
        // end of the page.
        DWORD read = 12345;
        ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
        counts.push_back(read);
        // A successful read of zero bytes is the end of the page. It is recorded before breaking,
        // which is why the expected counts end in 0.
        if (read == 0) break;
        got.append(buffer, read);
    }
    EXPECT_EQ(counts, (std::vector<DWORD>{1000, 1000, 500, 0}));
    EXPECT_EQ(got, page);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(internet));
    EXPECT_EQ(CountInternetHandles(), 0u);

    // Waits until the server has handled one request before looking at what it received.
    server.WaitServed(1);
    const std::string head = server.Requests().at(0);
    // rfind at position 0 checks that the request head starts with the request line. The agent
    // name given in OpenConnection must also arrive as the User-Agent header.
    EXPECT_EQ(head.rfind("GET /news/plugnews.htm HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Nimbrel\r\n"), std::string::npos) << head;
}

TEST(InternetCalls, TheUnreadRestOfAPageIsNotFetched) {
    constexpr std::size_t kPage = 64u << 20;
    // The server is given kPage (64 << 20 bytes) for this page. After a single 1024-byte read both
    // handles are closed.
    LoopbackHttpServer server(Pages{{"200 OK", Numbered(4096), kPage}});
    HINTERNET internet = OpenConnection();
    HINTERNET request = InternetOpenUrlA(internet, Url(server.Port()).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    char buffer[1024];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 1024u);
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
    server.WaitServed(1);
    // Only what the socket buffers hold left the server, far from the whole page.
    EXPECT_LT(server.BodyBytesSent().at(0), kPage / 4) << "body bytes sent";
}

TEST(InternetCalls, AnHttpErrorStatusStillOpensTheRequestAndItsPageIsRead) {
    // A 404 answer still yields a request handle, and its body is read like any page body.
    LoopbackHttpServer server(Pages{{"404 Not Found", "No news here."}});
    HINTERNET internet = OpenConnection();
    HINTERNET request = InternetOpenUrlA(internet, Url(server.Port()).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    // The zeroed buffer, read with one byte less than its size, keeps a terminating zero for
    // EXPECT_STREQ.
    char buffer[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer - 1, &read));
    EXPECT_STREQ(buffer, "No news here.");
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
}

TEST(InternetCalls, RedirectsAreFollowed) {
    // The first answer points at the same address; the second is the page.
    LoopbackHttpServer server(Pages{{"302 Found", "moved", std::string::npos, true, std::string::npos,
                                     "Location: /news/plugnews.htm?again\r\n"},
                                    {"200 OK", "The page itself."}});
    const std::string url = Url(server.Port());
    HINTERNET internet = OpenConnection();
    HINTERNET request = InternetOpenUrlA(internet, url.c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    char buffer[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer - 1, &read));
    EXPECT_STREQ(buffer, "The page itself.");
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
    // Two requests reached the server, one for each answer, so the second address was fetched by
    // the call itself.
    server.WaitServed(2);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(InternetCalls, FailuresAndTimeOutsFailTheCall) {
    // openError names the error InternetOpenUrlA must fail with. partial is what a failing read
    // must still report as received.
    struct Case {
        const char* what;
        ServedPage page;
        const char* scheme;
        DWORD openError; // 0: opens, then the read fails
        std::string partial;
    };
    const Case cases[] = {
        {"nobody listens", {}, "http", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"never answers", {"200 OK", "", std::string::npos, false}, "http", ERROR_INTERNET_TIMEOUT, ""},
        {"stalls mid-page", {"200 OK", "first part, then nothing", 500, true, 10}, "http", 0, "first part"},
        {"not a web address", {}, "ftp", ERROR_INTERNET_UNRECOGNIZED_SCHEME, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server(Pages{c.page});
        // For the "nobody listens" case the address uses the port from RefusingPort instead of the
        // server's own.
        const int port =
            c.openError == ERROR_INTERNET_CANNOT_CONNECT ? LoopbackHttpServer::RefusingPort() : server.Port();
        // The 200 ms receive time-out keeps the "never answers" and "stalls mid-page" cases short.
        HINTERNET internet = OpenConnection(200);
        HINTERNET request = InternetOpenUrlA(internet, Url(port, c.scheme).c_str(), nullptr, 0, 0, 0);
        if (c.openError) {
            EXPECT_EQ(request, nullptr);
            EXPECT_EQ(GetLastError(), c.openError);
        } else {
            ASSERT_NE(request, nullptr);
            char buffer[100] = {};
            DWORD read = 0;
            // The read must fail with ERROR_INTERNET_TIMEOUT yet report the bytes that came before
            // the stall in read: "first part" in the stalling case.
            EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
            EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
            EXPECT_EQ(std::string(buffer, read), c.partial);
            InternetCloseHandle(request);
        }
        InternetCloseHandle(internet);
        // Every case, including those whose open failed, must leave no handle behind once the
        // connection is closed.
        EXPECT_EQ(CountInternetHandles(), 0u);
    }
}

TEST(InternetCalls, HandlesAreCheckedBeforeUse) {
    // A null handle is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HINTERNET internet = OpenConnection();
    char buffer[8];
    DWORD read = 7;
    // Reading from a connection handle fails and sets the byte count from 7 back to 0.
    EXPECT_FALSE(InternetReadFile(internet, buffer, sizeof buffer, &read)) << "a connection is not a request";
    EXPECT_EQ(read, 0u);
    DWORD ms = 100;
    // 99 is not an option the call accepts, and 42 below is not an accepted access type, so that
    // open returns null.
    EXPECT_FALSE(InternetSetOptionA(internet, 99, &ms, sizeof ms));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPTION);
    EXPECT_EQ(InternetOpenA("Nimbrel", 42, nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(InternetCloseHandle(internet));
    // A handle closed once is invalid. A second close fails, and using it to open a URL fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(InternetCloseHandle(internet)) << "closed twice";
    EXPECT_EQ(InternetOpenUrlA(internet, Url(80).c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CountInternetHandles(), 0u);
}

} // namespace

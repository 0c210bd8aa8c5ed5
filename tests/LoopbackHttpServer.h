#pragma once
// A tiny HTTP server on the loopback address for the tests of the Internet
// calls and the news reader. It serves one connection at a time from a list
// of pages (the last one repeats), records each request's head and how many
// body bytes the client accepted, and can stay silent or stall mid-page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::testing {

struct ServedPage {
    std::string status = "200 OK";
    std::string body;
    std::size_t length = std::string::npos;     // body bytes to send, repeating `body`; npos: body.size()
    bool answer = true;                         // false: read the request and never answer
    std::size_t stallAfter = std::string::npos; // stop sending after this many body bytes, keep the line open
    std::string headers = "";                   // more header lines, each ending in \r\n
};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::vector<ServedPage> pages) : pages_(std::move(pages)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        socklen_t size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits until `count` connections have been served and closed.
    void WaitServed(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        served_.wait_for(lock, std::chrono::seconds(30), [&] { return bodyBytes_.size() >= count; });
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<std::size_t> BodyBytesSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodyBytes_;
    }

    // A port on the loopback address where nobody listens.
    static int RefusingPort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
        close(s);
        return ntohs(a.sin_port);
    }

private:
    // Waits for `events` on `fd` in short slices so that stopping is prompt.
    bool WaitFor(int fd, short events) {
        while (!stop_) {
            pollfd p{fd, events, 0};
            const int n = poll(&p, 1, 20);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    // Keeps a connection open, unanswered, until the client leaves or the server stops.
    void Linger(int fd) {
        char scrap[256];
        while (WaitFor(fd, POLLIN))
            if (recv(fd, scrap, sizeof scrap, 0) <= 0) return;
    }

    void Serve(int fd, const ServedPage& page) {
        std::string head;
        char chunk[1024];
        while (head.find("\r\n\r\n") == std::string::npos && WaitFor(fd, POLLIN)) {
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            head.append(chunk, std::size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
        }
        std::size_t sent = 0;
        if (!page.answer) {
            Linger(fd);
        } else {
            const std::size_t length = page.length == std::string::npos ? page.body.size() : page.length;
            const std::string top =
                "HTTP/1.1 " + page.status +
                "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) +
                "\r\nConnection: close\r\n" + page.headers + "\r\n";
            send(fd, top.data(), top.size(), MSG_NOSIGNAL);
            const std::size_t stop = std::min(length, page.stallAfter);
            while (sent < stop && !page.body.empty() && WaitFor(fd, POLLOUT)) {
                const std::size_t at = sent % page.body.size();
                const std::size_t n = std::min(page.body.size() - at, stop - sent);
                const ssize_t done = send(fd, page.body.data() + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                if (done <= 0) break;
                sent += std::size_t(done);
            }
            if (sent < length) Linger(fd);
        }
        close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        bodyBytes_.push_back(sent);
        served_.notify_all();
    }

    void Run() {
        std::size_t next = 0;
        while (WaitFor(listener_, POLLIN)) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            const ServedPage& page = pages_[std::min(next++, pages_.size() - 1)];
            Serve(fd, page);
        }
    }

    std::vector<ServedPage> pages_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable served_;
    std::vector<std::string> requests_;
    std::vector<std::size_t> bodyBytes_;
};

} // namespace nimbrel::testing

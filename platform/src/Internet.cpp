// The Internet calls over libcurl's multi interface. One multi handle per
// request lets the caller's thread drive the transfer only while it waits for
// something (the answer's headers, the bytes a read asks for); between calls
// nothing is transferred, and once a request holds what was asked for the
// transfer is paused, so an unread page is not fetched.
#include "platform/Internet.h"

#include "platform/Messages.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <unordered_set>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kDefaultTimeoutMs = 5000;
constexpr long kMaxRedirects = 10;

// kind lets each entry point check the handle's type before casting it; a request copies its
// connection's time-outs when created, so later changes on the connection reach only later
// requests.
struct Handle {
    enum class Kind { Connection, Request } kind;
    DWORD connectTimeoutMs = kDefaultTimeoutMs;
    DWORD receiveTimeoutMs = kDefaultTimeoutMs;
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
};

struct Connection : Handle {
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxy;
    std::string proxyBypass;
    Connection() : Handle(Kind::Connection) {}
};

// Owns its multi handle, easy handle and header list; the destructor takes the easy handle out of
// the multi before cleaning up either.
struct Request : Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string held;       // body bytes received and not yet read
    std::size_t wanted = 0; // the transfer pauses once `held` has this many
    bool paused = false;
    // Set by OnConnected; until then Drive applies no receive time-out.
    bool connected = false;
    // Set only at the end of the final answer's headers, not of an interim or followed redirect
    // answer.
    bool headersDone = false;
    bool location = false;   // the answer being read names another place
    bool progressed = false; // bytes came since the last look
    // Set from a CURLMSG_DONE message, or by Drive when curl_multi_perform fails; result then
    // holds the outcome.
    bool finished = false;
    CURLcode result = CURLE_OK;
    Request() : Handle(Kind::Request) {}
    ~Request() override {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

// Open handles: a closed or made-up handle is refused rather than used.
std::mutex handlesMutex;
// Compared by pointer value only, so an unknown handle is looked up without being dereferenced.
std::unordered_set<Handle*> openHandles;

void Register(Handle* h) {
    std::lock_guard<std::mutex> lock(handlesMutex);
    openHandles.insert(h);
}

Handle* Find(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(handlesMutex);
    auto it = openHandles.find(static_cast<Handle*>(handle));
    return it == openHandles.end() ? nullptr : *it;
}

bool Unregister(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(handlesMutex);
    // True only the first time for a handle, so closing it twice fails the second time.
    return openHandles.erase(static_cast<Handle*>(handle)) == 1;
}

bool InitialiseCurl() {
    // A function-local static runs curl_global_init once and remembers a failure for every later
    // call.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// Codes with no listed counterpart become ERROR_INTERNET_INTERNAL_ERROR.
DWORD ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    // The check comes before the append, so held can go past wanted by one piece: with wanted 10
    // and 8 held, a 16-byte piece leaves 24.
    if (r->held.size() >= r->wanted) {
        // Enough is held: libcurl keeps this piece and stops reading until resumed.
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    r->held.append(data, size * count);
    r->progressed = true;
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    r->progressed = true;
    // Each answer in a redirect chain starts with a status line, which clears a Location seen in
    // an earlier answer.
    if (line.rfind("HTTP/", 0) == 0) r->location = false;
    if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) r->location = true;
    if (line != "\r\n" && line != "\n") return n;
    // The end of one answer's headers: the final one unless it is an interim
    // answer or a redirect that will be followed.
    long status = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
    const bool interim = status < 200;
    // A 3xx answer without a Location header is not followed by libcurl, so it counts as final.
    const bool redirected = status >= 300 && status < 400 && r->location;
    if (!interim && !redirected) r->headersDone = true;
    return n;
}

// Runs once the connection is made and before the request is sent; from then on Drive measures
// receive idle time.
int OnConnected(void* user, char*, char*, int, int) {
    auto* r = static_cast<Request*>(user);
    r->connected = true;
    r->progressed = true;
    return CURL_PREREQFUNC_OK;
}

void CollectFinished(Request& r) {
    int left = 0;
    // Drains every queued message; only CURLMSG_DONE marks the transfer finished.
    while (CURLMsg* m = curl_multi_info_read(r.multi, &left)) {
        if (m->msg == CURLMSG_DONE) {
            r.finished = true;
            r.result = m->data.result;
        }
    }
}

// Drives the transfer until `done` holds or it ends. Connecting is bounded by
// libcurl's connect time-out; once connected, each wait for more bytes by the
// receive time-out. Answers false on a time-out.
template <typename Done> bool Drive(Request& r, Done done) {
    Clock::time_point last = Clock::now();
    // Cleared first so bytes that came before this call do not count as progress.
    r.progressed = false;
    while (!done() && !r.finished) {
        int running = 0;
        if (curl_multi_perform(r.multi, &running) != CURLM_OK) {
            r.finished = true;
            r.result = CURLE_FAILED_INIT;
            break;
        }
        CollectFinished(r);
        if (done() || r.finished) break;
        const Clock::time_point now = Clock::now();
        // Before connecting, last is reset on each pass so idle stays zero and only libcurl's
        // connect time-out can end that phase.
        if (r.progressed || !r.connected) {
            last = now;
            r.progressed = false;
        }
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (r.connected && idle >= long(r.receiveTimeoutMs)) return false;
        // Example: with a 5000 ms receive time-out and 4950 ms idle, the poll waits 50 ms; waits
        // are held to 1 to 100 ms so done is checked often.
        const long wait = r.connected ? long(r.receiveTimeoutMs) - long(idle) : 100L;
        curl_multi_poll(r.multi, nullptr, 0, int(std::clamp(wait, 1L, 100L)), nullptr);
    }
    return true;
}

Request* NewRequest(const Connection& c, LPCSTR url, LPCSTR headers, DWORD headersLength) {
    auto* r = new Request;
    r->connectTimeoutMs = c.connectTimeoutMs;
    r->receiveTimeoutMs = c.receiveTimeoutMs;
    r->multi = curl_multi_init();
    r->easy = curl_easy_init();
    if (!r->multi || !r->easy) {
        delete r;
        return nullptr;
    }
    if (headers) {
        // A length of DWORD(-1) means the headers are NUL-terminated; lines split on CR or LF with
        // empty ones skipped, so "A: 1\r\nB: 2\r\n" gives two entries.
        std::string all =
            headersLength == DWORD(-1) ? std::string(headers) : std::string(headers, headersLength);
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find_first_of("\r\n", start);
            if (end == std::string::npos) end = all.size();
            if (end > start)
                r->headers = curl_slist_append(r->headers, all.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    CURL* e = r->easy;
    curl_easy_setopt(e, CURLOPT_URL, url);
    // Only HTTP and HTTPS are allowed, for the first address and for every redirect.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, c.agent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(c.connectTimeoutMs));
    // The list must outlive the easy handle; the Request owns it and frees it in its destructor.
    if (r->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
    // An empty proxy string turns off libcurl's proxy use, including proxies from the environment;
    // the preconfigured type leaves libcurl's defaults.
    if (c.accessType == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (c.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(e, CURLOPT_PROXY, c.proxy.c_str());
        curl_easy_setopt(e, CURLOPT_NOPROXY, c.proxyBypass.c_str());
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, r);
    // The easy handle is cleaned up and nulled first, so the destructor does not try to remove it
    // from a multi it never joined.
    if (curl_multi_add_handle(r->multi, e) != CURLM_OK) {
        curl_easy_cleanup(r->easy);
        r->easy = nullptr;
        delete r;
        return nullptr;
    }
    return r;
}

} // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD) {
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!InitialiseCurl()) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    auto* c = new Connection;
    c->agent = agent ? agent : "";
    c->accessType = accessType;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) {
        c->proxy = proxy ? proxy : "";
        c->proxyBypass = proxyBypass ? proxyBypass : "";
    }
    Register(c);
    SetLastError(ERROR_SUCCESS);
    return c;
}

// Blocks until the final answer's headers arrive; the request is registered only on success. A
// time-out gives ERROR_INTERNET_TIMEOUT, a transfer that ended cleanly without final headers an
// invalid-response error, and any other failure its mapped code.
HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD,
                           DWORD_PTR) {
    Handle* h = Find(internet);
    if (!h || h->kind != Handle::Kind::Connection) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!url) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    Request* r = NewRequest(*static_cast<Connection*>(h), url, headers, headersLength);
    if (!r) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    const bool inTime = Drive(*r, [r] { return r->headersDone; });
    if (!inTime || !r->headersDone) {
        DWORD error = ERROR_INTERNET_TIMEOUT;
        if (inTime) error = r->result == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : ErrorOf(r->result);
        delete r;
        SetLastError(error);
        return nullptr;
    }
    Register(r);
    SetLastError(ERROR_SUCCESS);
    return r;
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read) {
    Handle* h = Find(request);
    if (!h || h->kind != Handle::Kind::Request || !read || (!buffer && toRead)) {
        SetLastError(!h || h->kind != Handle::Kind::Request ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        if (read) *read = 0;
        return FALSE;
    }
    auto& r = *static_cast<Request*>(h);
    // toRead of 0 is satisfied at once and returns TRUE with nothing read.
    r.wanted = toRead;
    // The transfer is resumed only when it was paused and holds too little, so bytes already held
    // are served without touching the network.
    if (r.paused && r.held.size() < toRead) {
        r.paused = false;
        curl_easy_pause(r.easy, CURLPAUSE_CONT);
    }
    const bool inTime = Drive(r, [&r, toRead] { return r.held.size() >= toRead; });
    const std::size_t n = std::min<std::size_t>(r.held.size(), toRead);
    // n is nonzero only when toRead is, and then buffer was checked to be non-null.
    if (n) std::memcpy(buffer, r.held.data(), n);
    r.held.erase(0, n);
    *read = DWORD(n);
    // A timed-out read still reports in *read the bytes it copied.
    if (!inTime) {
        SetLastError(ERROR_INTERNET_TIMEOUT);
        return FALSE;
    }
    // A short read after a clean finish is the end of the body and returns TRUE; at the very end
    // *read is 0.
    if (n < toRead && r.finished && r.result != CURLE_OK) {
        SetLastError(ErrorOf(r.result));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    if (!Unregister(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Unregistered before deleting, so a concurrent Find cannot return it; the virtual destructor
    // frees a request's libcurl handles.
    delete static_cast<Handle*>(handle);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
    Handle* h = Find(handle);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    // A request's connect time-out is handed to libcurl only when the request is created, so
    // setting it on a request afterwards changes only the stored value.
    if (!buffer || length != sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD ms = 0;
    std::memcpy(&ms, buffer, sizeof ms);
    (option == INTERNET_OPTION_CONNECT_TIMEOUT ? h->connectTimeoutMs : h->receiveTimeoutMs) = ms;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace nimbrel::platform {
std::size_t CountInternetHandles() {
    std::lock_guard<std::mutex> lock(handlesMutex);
    return openHandles.size();
}
} // namespace nimbrel::platform

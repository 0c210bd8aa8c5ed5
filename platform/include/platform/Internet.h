#pragma once
// The platform's Internet calls, the small synchronous subset that fetches one
// page over HTTP: open a connection handle, open a URL on it, read the page,
// close the handles. Built over libcurl.
//
// Behaviour, as the platform's calls behave:
// - InternetOpenUrlA returns once the server has answered with its final
//   status line and headers (redirects are followed). Any HTTP status counts
//   as an answer: a 404 opens a request whose body (the server's error page)
//   is read like any other page. It fails (null, GetLastError) only when no
//   answer came: bad URL, unknown host, refused connection, time-out.
// - InternetReadFile fills the buffer: it returns when `toRead` bytes are
//   there or the page has ended, never with more than asked. What the caller
//   does not ask for is not fetched beyond what the transfer already holds:
//   the transfer is paused while a request holds more than was asked for.
// - Time-outs are per handle in milliseconds (InternetSetOptionA); a request
//   takes its connection handle's values when it opens. Connect: the TCP
//   connection must be up within it. Receive: the longest wait for the next
//   bytes (headers or body) once connected. Both default to 5000 ms, so that
//   a dead server fails in seconds; a time-out fails the call with
//   ERROR_INTERNET_TIMEOUT. A read that times out after some bytes came
//   still copies them and reports their count.
// - INTERNET_OPEN_TYPE_PRECONFIG uses the process's proxy settings (the
//   http_proxy / no_proxy environment); INTERNET_OPEN_TYPE_DIRECT uses none.
// - Only http and https URLs are opened.
#include "platform/WinTypes.h"

#include <cstddef>

using HINTERNET = LPVOID;

// Access types of InternetOpenA.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// Options of InternetSetOptionA (DWORD milliseconds).
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// Errors (GetLastError) of the Internet calls.
constexpr DWORD INTERNET_ERROR_BASE = 12000;
constexpr DWORD ERROR_INTERNET_TIMEOUT = INTERNET_ERROR_BASE + 2;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = INTERNET_ERROR_BASE + 4;
constexpr DWORD ERROR_INTERNET_INVALID_URL = INTERNET_ERROR_BASE + 5;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = INTERNET_ERROR_BASE + 6;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = INTERNET_ERROR_BASE + 7;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = INTERNET_ERROR_BASE + 9;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = INTERNET_ERROR_BASE + 29;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = INTERNET_ERROR_BASE + 30;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = INTERNET_ERROR_BASE + 31;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = INTERNET_ERROR_BASE + 152;

// A connection handle with `agent` as the user agent of its requests, or
// null. Proxy names and bypass list apply to INTERNET_OPEN_TYPE_PROXY only.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// Opens `url` on connection handle `internet`: sends the request and waits for
// the answer's headers. `headers` (length -1: zero-terminated) are added to the
// request. Null on failure.
HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);
// Reads up to `toRead` bytes of the page into `buffer`; `*read` gets the count
// (0 at the end of the page).
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read);
// Ends a request (the rest of the page is not fetched) or releases a
// connection handle. FALSE for a handle that is not open.
BOOL InternetCloseHandle(HINTERNET handle);
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);

inline HINTERNET InternetOpen(LPCSTR a, DWORD t, LPCSTR p, LPCSTR b, DWORD f) {
    return InternetOpenA(a, t, p, b, f);
}
inline HINTERNET InternetOpenUrl(HINTERNET i, LPCSTR u, LPCSTR h, DWORD l, DWORD f, DWORD_PTR c) {
    return InternetOpenUrlA(i, u, h, l, f, c);
}
inline BOOL InternetSetOption(HINTERNET h, DWORD o, LPVOID b, DWORD l) {
    return InternetSetOptionA(h, o, b, l);
}

namespace nimbrel::platform {
// Embedding side, for leak checks in tests: Internet handles not yet closed.
std::size_t CountInternetHandles();
} // namespace nimbrel::platform

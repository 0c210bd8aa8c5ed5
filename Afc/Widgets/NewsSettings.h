#pragma once
// Where the news reader finds the maker's server, and how long it waits.
//
// The settings file is "NimbrelControls.ini" in the host's plug-in settings
// directory (GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)), section "News":
//   Host=<host> or <host>:<port>   the news server (default kDefaultNewsHost)
//   ConnectTimeout=<ms>            connection time-out (default 5000)
//   ReceiveTimeout=<ms>            longest wait for the server's next bytes (default 5000)
// The environment variable NIMBREL_NEWS_HOST, when set to a valid host,
// overrides the file's host. A host that is not a plain name, IPv4 address or
// bracketed IPv6 address with an optional port is ignored, so that a setting
// cannot turn the fixed page address into another one.
#include "platform/WinTypes.h"

#include <string>

// A placeholder under a reserved name: the maker's real server is set in the
// settings file, not in the code.
constexpr const char* kDefaultNewsHost = "www.nimbrel.example";
constexpr DWORD kDefaultNewsTimeoutMs = 5000;

struct NewsSettings {
    std::string host = kDefaultNewsHost;
    DWORD connectTimeoutMs = kDefaultNewsTimeoutMs;
    DWORD receiveTimeoutMs = kDefaultNewsTimeoutMs;
};

// The settings as they stand now (file and environment are read on each call).
NewsSettings ReadNewsSettings();
// True for "host" or "host:port" as the setting allows.
bool IsValidNewsHost(const std::string& host);
// The page's address on the settings' host.
std::string NewsPageUrl(const NewsSettings& settings);

// The news reader's settings: the settings file, then the environment.
#include "Widgets/NewsSettings.h"

#include "host/Core.h"
#include "platform/Profile.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr const char* kSettingsFile = "NimbrelControls.ini";
constexpr const char* kSection = "News";
constexpr const char* kHostVariable = "NIMBREL_NEWS_HOST";
constexpr const char* kPagePath = "/news/plugnews.htm";

std::string SettingsPath() {
    std::string dir = GetCOREInterface()->GetDir(APP_PLUGCFG_DIR);
    // An empty directory leaves the bare file name. A slash is added only when one is missing.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + kSettingsFile;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsValidPort(const std::string& port) {
    // Allows one to five digits and nothing else, so strtol reads the whole text. "0" and "65536"
    // fail the range, and "8080" passes.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long value = std::strtol(port.c_str(), nullptr, 10);
    return value >= 1 && value <= 65535;
}

DWORD ReadTimeout(const std::string& file, const char* key) {
    const UINT ms = GetPrivateProfileIntA(kSection, key, int(kDefaultNewsTimeoutMs), file.c_str());
    // A missing key yields the default, and a 0 in the file gives the default of 5000 ms as well.
    return ms ? DWORD(ms) : kDefaultNewsTimeoutMs;
}

} // namespace

bool IsValidNewsHost(const std::string& host) {
    std::string name = host, port;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        // "[]" and a missing ']' fail. Inside the brackets only hex digits, ':' and '.' pass, so
        // "[::1]" and "[::1]:8080" are accepted and "[::1]x" is not.
        if (close == std::string::npos || close == 1) return false;
        for (std::size_t i = 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.')
                return false;
        if (close + 1 == host.size()) return true;
        return host[close + 1] == ':' && IsValidPort(host.substr(close + 2));
    }
    // The first colon splits off the port, so "a:b:c" fails on its port "b:c".
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!IsValidPort(port)) return false;
    }
    // Allows 253 characters at most, each a letter, digit, '-', '.' or '_', so no '/', '@' or '?'
    // can enter the page address.
    if (name.empty() || name.size() > 253) return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

NewsSettings ReadNewsSettings() {
    NewsSettings s;
    const std::string file = SettingsPath();
    char host[256] = {};
    GetPrivateProfileStringA(kSection, "Host", "", host, sizeof host, file.c_str());
    if (IsValidNewsHost(host)) s.host = host;
    // A valid environment host overrides the file's host. A host that fails the check, in either
    // place, leaves the value set before it.
    if (const char* fromEnvironment = std::getenv(kHostVariable);
        fromEnvironment && IsValidNewsHost(fromEnvironment))
        s.host = fromEnvironment;
    s.connectTimeoutMs = ReadTimeout(file, "ConnectTimeout");
    s.receiveTimeoutMs = ReadTimeout(file, "ReceiveTimeout");
    return s;
}

std::string NewsPageUrl(const NewsSettings& settings) {
    // The scheme and path are fixed, so only the checked host varies.
    return "http://" + settings.host + kPagePath;
}

// Initialisation files: the input is the file. Every section and key it lists
// reads back within the buffer, at every buffer size; a write changes its own
// key and no other value, and reads back as written.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "platform/Profile.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& FilePath() {
    static const std::string path = [] {
        char shm[] = "/dev/shm/nimbrel_fuzz_profile.XXXXXX";
        char tmp[] = "/tmp/nimbrel_fuzz_profile.XXXXXX";
        if (mkdtemp(shm)) return std::string(shm) + "/presets.ini";
        if (mkdtemp(tmp)) return std::string(tmp) + "/presets.ini";
        std::abort();
    }();
    return path;
}

void WriteFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size)) std::abort();
    std::fclose(f);
}

// A zero-separated list as the API gives it, checked for its closing zeros.
std::vector<std::string> List(const char* section) {
    static char buf[1 << 16];
    const DWORD n = GetPrivateProfileStringA(section, nullptr, nullptr, buf, sizeof buf, FilePath().c_str());
    Check(n < sizeof buf - 1 && buf[n] == '\0');
    std::vector<std::string> items;
    for (DWORD at = 0; at < n;) {
        std::string item(buf + at);
        at += DWORD(item.size()) + 1;
        items.push_back(std::move(item));
    }
    // A list cut short still ends in two zeros within the buffer.
    char small[8];
    std::memset(small, 'x', sizeof small);
    const DWORD cut = GetPrivateProfileStringA(section, nullptr, nullptr, small, 5, FilePath().c_str());
    Check(cut <= 4 && small[cut] == '\0' && small[5] == 'x');
    return items;
}

std::string Value(const std::string& section, const std::string& key) {
    static char buf[1 << 16];
    const DWORD n =
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", buf, sizeof buf, FilePath().c_str());
    Check(n < sizeof buf && buf[n] == '\0');
    return std::string(buf, n);
}

bool Writable(const std::string& name) {
    return name.find_first_of("\r\n=[]") == std::string::npos;
}

using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

// Every (section, key) the file lists, with the value it reads as.
Snapshot Read() {
    Snapshot values;
    for (const std::string& section : List(nullptr))
        for (const std::string& key : List(section.c_str())) values[{section, key}] = Value(section, key);
    return values;
}

// Names as the platform compares them: blanks around them dropped, ASCII
// case ignored. (A name listed from a line with a zero byte in it is only
// the part before the zero, and may end in a blank.)
std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool SameName(const std::string& x, const std::string& y) {
    const std::string a = Trimmed(x), b = Trimmed(y);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// Writes and checks that nothing but (section, key) changed.
void WriteAndCompare(const Snapshot& before, const std::string& section, const std::string& key,
                     const char* value) {
    Check(WritePrivateProfileStringA(section.c_str(), key.c_str(), value, FilePath().c_str()) == TRUE);
    Check(Value(section, key) == (value ? value : "\x01"));
    for (const auto& [name, old] : before) {
        if (SameName(name.first, section) && SameName(name.second, key)) continue;
        Check(Value(name.first, name.second) == old);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(data, size);
    const Snapshot before = Read();

    // Reads at small buffer sizes give the start of the full value.
    for (const auto& [name, value] : before) {
        for (DWORD bufSize : {1u, 2u, 3u, 9u}) {
            char small[16];
            std::memset(small, 'x', sizeof small);
            const DWORD n = GetPrivateProfileStringA(name.first.c_str(), name.second.c_str(), "", small,
                                                     bufSize, FilePath().c_str());
            Check(n < bufSize && small[n] == '\0' && small[bufSize] == 'x');
            Check(value.compare(0, n, small, n) == 0);
        }
        GetPrivateProfileIntA(name.first.c_str(), name.second.c_str(), -1, FilePath().c_str());
        break;
    }

    // Replace the first writable key in place, then add a key and a section.
    std::string section = "Fuzz", key = "Knots";
    for (const auto& [name, value] : before)
        if (Writable(name.first) && Writable(name.second) && !name.second.empty()) {
            section = name.first;
            key = name.second;
            break;
        }
    WriteAndCompare(before, section, key, "12 0.5 \"quoted\"");
    Snapshot after = Read();
    WriteAndCompare(after, section, "FuzzAdded", "1");
    after = Read();
    WriteAndCompare(after, "FuzzSection", "Ranges", "0 1 0 1");
    after = Read();
    WriteAndCompare(after, section, key, nullptr); // deletes the key
    // Deleting a whole section leaves the file readable.
    Check(WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FilePath().c_str()) == TRUE);
    Read();
    return 0;
}

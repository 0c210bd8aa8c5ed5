// Initialisation files. The file is read whole as bytes and split into lines;
// reading never changes it, writing rewrites only the lines it must and
// replaces the file through a temporary, so a failed write leaves it as it was.
#include "platform/Profile.h"

#include "platform/Messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

enum class Kind { Other, Section, Entry };

struct Line {
    std::size_t begin = 0; // content, without the line break
    std::size_t end = 0;
    std::size_t next = 0; // start of the following line
    Kind kind = Kind::Other;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // trimmed value of an entry
};

struct Profile {
    std::string bytes;
    std::vector<Line> lines;
    std::string lineBreak = "\r\n"; // for lines we add: the file's own style, else the platform's
};

std::optional<std::string> ReadFile(const char* fileName, bool& missing) {
    missing = false;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) {
        missing = errno == ENOENT;
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

void Parse(Profile& p) {
    p.lines.clear();
    const std::string& b = p.bytes;
    std::size_t pos = 0;
    while (pos < b.size()) {
        Line line;
        line.begin = pos;
        std::size_t nl = b.find('\n', pos);
        line.next = nl == std::string::npos ? b.size() : nl + 1;
        line.end = nl == std::string::npos ? b.size() : nl;
        if (line.end > line.begin && b[line.end - 1] == '\r') --line.end;
        std::string_view text(b.data() + line.begin, line.end - line.begin);
        std::string_view trimmed = Trim(text);
        if (!trimmed.empty() && trimmed.front() == '[') {
            line.kind = Kind::Section;
            std::size_t close = trimmed.find(']');
            line.name =
                Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (std::size_t eq = trimmed.find('='); eq != std::string_view::npos) {
            line.kind = Kind::Entry;
            line.name = Trim(trimmed.substr(0, eq));
            line.value = Trim(trimmed.substr(eq + 1));
        }
        p.lines.push_back(line);
        pos = line.next;
    }
    std::size_t nl = b.find('\n');
    if (nl != std::string::npos) p.lineBreak = (nl > 0 && b[nl - 1] == '\r') ? "\r\n" : "\n";
}

// Index of the first header of `section`, or -1.
long FindSection(const Profile& p, std::string_view section) {
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == Kind::Section && SameName(p.lines[i].name, section)) return long(i);
    return -1;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const Profile& p, long header) {
    std::size_t i = std::size_t(header) + 1;
    while (i < p.lines.size() && p.lines[i].kind != Kind::Section) ++i;
    return i;
}

long FindKey(const Profile& p, long header, std::string_view key) {
    if (header < 0) return -1;
    for (std::size_t i = std::size_t(header) + 1, end = SectionEnd(p, header); i < end; ++i)
        if (p.lines[i].kind == Kind::Entry && SameName(p.lines[i].name, key)) return long(i);
    return -1;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies one string, cut to the buffer; answers the characters copied.
DWORD CopyValue(std::string_view v, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    std::size_t n = std::min<std::size_t>(v.size(), size - 1);
    std::memcpy(buffer, v.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// Copies a list of zero-terminated strings followed by one more zero. When it
// does not fit, the list is cut, closed by two zeros, and the answer is size - 2.
DWORD CopyList(const std::vector<std::string_view>& items, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    std::string list;
    for (auto item : items) {
        list.append(item);
        list.push_back('\0');
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return DWORD(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::atomic<unsigned> temporaryCount{0};

bool WriteWhole(const char* fileName, const std::string& bytes) {
    // Through a link, the file it points at is the one to replace.
    std::error_code error;
    fs::path target(fileName);
    if (fs::is_symlink(target, error)) {
        fs::path resolved = fs::canonical(target, error);
        if (!error) target = resolved;
    }
    const std::string temporary =
        target.string() + ".~" + std::to_string(getpid()) + "." + std::to_string(temporaryCount++);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok && fs::exists(target, error)) {
        fs::permissions(temporary, fs::status(target, error).permissions(), error); // keep the file's mode
    }
    if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        SetLastError(ERROR_WRITE_FAULT);
    }
    return ok;
}

// Appends a line, closing the file's last line first if it has no line break.
void AppendLine(Profile& p, std::string& out, std::string_view line) {
    // A lone carriage return at the very end only needs its line feed.
    if (!out.empty() && out.back() == '\r')
        out += '\n';
    else if (!out.empty() && out.back() != '\n')
        out += p.lineBreak;
    out.append(line);
    out += p.lineBreak;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);

    Profile p;
    bool missing = false;
    std::optional<std::string> bytes = fileName ? ReadFile(fileName, missing) : std::nullopt;
    if (!bytes) SetLastError(ERROR_FILE_NOT_FOUND);
    if (bytes) {
        p.bytes = std::move(*bytes);
        Parse(p);
    }

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const Line& l : p.lines)
            if (l.kind == Kind::Section) names.push_back(l.name);
        return CopyList(names, buffer, size);
    }
    long header = FindSection(p, Trim(section));
    if (key == nullptr) {
        std::vector<std::string_view> keys;
        if (header >= 0) {
            for (std::size_t i = std::size_t(header) + 1, end = SectionEnd(p, header); i < end; ++i)
                if (p.lines[i].kind == Kind::Entry) keys.push_back(p.lines[i].name);
        }
        return CopyList(keys, buffer, size);
    }
    long at = FindKey(p, header, Trim(key));
    if (at < 0) {
        if (bytes) SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyValue(fallback, buffer, size);
    }
    return CopyValue(Unquote(p.lines[std::size_t(at)].value), buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr) {
        // All null asks to flush a cache; there is none.
        if (key == nullptr && value == nullptr) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Names and values that would read back as different lines are refused.
    std::string_view sectionName = Trim(section);
    std::string_view keyName = key ? Trim(key) : std::string_view{};
    if (HasLineBreak(section) || sectionName.find(']') != std::string_view::npos ||
        (key && (HasLineBreak(key) || keyName.find('=') != std::string_view::npos ||
                 (!keyName.empty() && keyName.front() == '['))) ||
        (value && HasLineBreak(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    Profile p;
    bool missing = false;
    std::optional<std::string> bytes = ReadFile(fileName, missing);
    if (!bytes && !missing) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (bytes) p.bytes = std::move(*bytes);
    Parse(p);

    const std::string& b = p.bytes;
    auto slice = [&](std::size_t from, std::size_t to) {
        return std::string_view(b.data() + from, to - from);
    };
    long header = FindSection(p, sectionName);
    std::string out;

    if (key == nullptr) { // delete the section
        if (header < 0) return TRUE;
        std::size_t end = SectionEnd(p, header);
        out.append(slice(0, p.lines[std::size_t(header)].begin));
        out.append(slice(end < p.lines.size() ? p.lines[end].begin : b.size(), b.size()));
        return WriteWhole(fileName, out) ? TRUE : FALSE;
    }
    if (value == nullptr) { // delete the key (every line of it in the section)
        if (header < 0) return TRUE;
        std::size_t end = SectionEnd(p, header);
        std::size_t copied = 0;
        bool changed = false;
        for (std::size_t i = std::size_t(header) + 1; i < end; ++i) {
            const Line& l = p.lines[i];
            if (l.kind != Kind::Entry || !SameName(l.name, keyName)) continue;
            out.append(slice(copied, l.begin));
            copied = l.next;
            changed = true;
        }
        if (!changed) return TRUE;
        out.append(slice(copied, b.size()));
        return WriteWhole(fileName, out) ? TRUE : FALSE;
    }

    std::string entry;
    long at = FindKey(p, header, keyName);
    if (at >= 0) { // replace in place, keeping the file's spelling of the key
        const Line& l = p.lines[std::size_t(at)];
        entry.append(l.name).append("=").append(value);
        out.append(slice(0, l.begin));
        out.append(entry);
        out.append(slice(l.end, b.size()));
    } else if (header >= 0) { // after the section's last non-blank line
        entry.append(keyName).append("=").append(value);
        std::size_t last = std::size_t(header);
        for (std::size_t i = last + 1, end = SectionEnd(p, header); i < end; ++i)
            if (!Trim(slice(p.lines[i].begin, p.lines[i].end)).empty()) last = i;
        const Line& l = p.lines[last];
        out.append(slice(0, l.next));
        if (l.next == l.begin || b[l.next - 1] != '\n') { // the file ended without a line break
            // A lone carriage return at the very end only needs its line feed.
            out += l.next > l.end ? "\n" : p.lineBreak;
            out += entry;
        } else {
            out += entry;
            out += p.lineBreak;
        }
        out.append(slice(l.next, b.size()));
    } else { // a new section at the end
        out = b;
        AppendLine(p, out, "[" + std::string(sectionName) + "]");
        AppendLine(p, out, std::string(keyName) + "=" + value);
    }
    return WriteWhole(fileName, out) ? TRUE : FALSE;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0)
        return UINT(defaultValue);
    const char* s = text;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9' && v < 0x100000000LL) v = v * 10 + (*s++ - '0');
    return UINT(negative ? -v : v);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

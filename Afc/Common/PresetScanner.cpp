// Preset lines: strict number scanning and the reasons of refusals.
#include "Common/PresetScanner.h"
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include "platform/Profile.h"

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

void PresetScanner::Skip() {
    while (IsBlank(*p_)) ++p_;
}

CStr PresetScanner::Word() const {
    const char* e = p_;
    while (*e && !IsBlank(*e)) ++e;
    // Used only to quote the refused word in a reason. The cursor does not move. For example, "12x
    // 3" quotes "12x".
    return CStr(std::string(p_, e).c_str());
}

bool PresetScanner::Int(int& out) {
    Skip();
    if (!*p_) {
        problem_ = "a number is missing";
        return false;
    }
    char* end = nullptr;
    // Cleared so that the ERANGE test below reflects only this strtol call.
    errno = 0;
    const long v = std::strtol(p_, &end, 10);
    // Nothing parsed, or parsing stopped inside a word. "12x" is refused whole rather than read as
    // 12.
    if (end == p_ || (*end && !IsBlank(*end))) {
        problem_.printf("\"%s\" is not a whole number", Word().data());
        return false;
    }
    // long may be wider than int, so the int bounds are checked as well as ERANGE. For example,
    // "3000000000" is refused here even where strtol accepts it.
    if (errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) {
        problem_.printf("\"%s\" is out of range", Word().data());
        return false;
    }
    // The cursor advances only on success. After a refusal it still points at the word that Word
    // quotes.
    p_ = end;
    out = int(v);
    problem_ = "";
    return true;
}

bool PresetScanner::Float(float& out) {
    Skip();
    if (!*p_) {
        problem_ = "a number is missing";
        return false;
    }
    char* end = nullptr;
    // strtof also reads hexadecimal ("%a") text, "nan" and "inf". An overflow such as "1e50" gives
    // an infinity. The finiteness test refuses all of these.
    const float v = std::strtof(p_, &end);
    if (end == p_ || (*end && !IsBlank(*end))) {
        problem_.printf("\"%s\" is not a number", Word().data());
        return false;
    }
    if (!std::isfinite(v)) {
        problem_.printf("\"%s\" is not a finite number", Word().data());
        return false;
    }
    p_ = end;
    out = v;
    problem_ = "";
    return true;
}

bool PresetScanner::AtEnd() {
    Skip();
    if (*p_) {
        problem_.printf("text after the numbers (\"%s\")", p_);
        return false;
    }
    problem_ = "";
    return true;
}

bool PresetReader::Fail(const char* why) {
    // The first refusal is the one that stopped the reader.
    if (reason_.data()[0] == '\0') reason_.printf("[%s] %s: %s", section_, key_.data(), why);
    return false;
}

bool PresetReader::Refuse(const char* format, ...) {
    char why[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    return Fail(why);
}

bool PresetReader::Line(const char* key, DWORD size) {
    key_ = key;
    // Capped so the read never exceeds buf_.
    if (size > kLineSize) size = kLineSize;
    const DWORD n = GetPrivateProfileStringA(section_, key, "", buf_, size, file_);
    // The scanner is rebound even on failure, so later Int and Float calls read this key's text
    // and never a stale line.
    scan_ = PresetScanner(buf_);
    if (n == 0) return Fail("missing or empty");
    // A value that fills the buffer is truncated, and n is size - 1. With size 256, a value of 254
    // characters is kept and a value of 255 or more is refused.
    if (n >= size - 1) return Refuse("longer than %u characters", unsigned(size - 2));
    return true;
}

bool PresetReader::Optional(const char* key) {
    key_ = key;
    const DWORD n = GetPrivateProfileStringA(section_, key, "", buf_, kLineSize, file_);
    scan_ = PresetScanner(buf_);
    // No Fail call, so an absent optional key leaves Reason untouched.
    return n > 0;
}

bool PresetReader::Int(int& out) {
    // Fail runs only when the scanner refused, and it answers false, so the result stays false.
    return scan_.Int(out) || Fail(scan_.Problem());
}

bool PresetReader::Float(float& out) {
    return scan_.Float(out) || Fail(scan_.Problem());
}

bool PresetReader::End() {
    return scan_.AtEnd() || Fail(scan_.Problem());
}

CStr ExactFloat(float value) {
    CStr s;
    s.printf("%a", double(value));
    return s;
}

bool SameRounded(float exact, float rounded) {
    char text[64];
    // "%f" keeps six decimals. For example, 0.1234567 prints "0.123457", which is compared with
    // the rounded line's value.
    std::snprintf(text, sizeof text, "%f", double(exact));
    return std::strtof(text, nullptr) == rounded;
}

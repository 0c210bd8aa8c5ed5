#pragma once
// The one reader of preset lines, shared by the curve's and the gradient's
// initialisation-file sections. A line is whitespace-separated numbers that
// fill it exactly: text after the numbers, a number that is not finite (NaN,
// infinities) or one out of range refuses the line. PresetReader reads a
// section key by key and keeps the reason of the first refusal ("which key,
// why"), which the owners hand out through GetPresetError.
#include "host/Types.h"
#include "platform/WinTypes.h"

class PresetScanner {
public:
    explicit PresetScanner(const char* text) : p_(text ? text : "") {}
    // Decimal integer in the int range.
    bool Int(int& out);
    // Finite float, decimal or hexadecimal ("%a") notation.
    bool Float(float& out);
    // Nothing but blanks left.
    bool AtEnd();
    // Why the last call answered false; empty after a success.
    const char* Problem() const { return problem_.data(); }

private:
    // The word at the cursor, for the reason.
    CStr Word() const;
    void Skip();
    const char* p_;
    CStr problem_;
};

// Keys are read in turn into one line buffer; each reading step answers false
// and records the reason on refusal, and the reason of the first refusal is
// kept.
class PresetReader {
public:
    // Values longer than this many characters (the zero counted) are refused.
    static constexpr DWORD kLineSize = 256;

    PresetReader(const char* file, const char* section) : file_(file), section_(section) {}
    // Reads `key` (at most size - 1 characters): false when it is missing,
    // empty or longer.
    bool Line(const char* key, DWORD size = kLineSize);
    // Reads `key` when it holds a value; false, without a reason, when it
    // does not (optional keys).
    bool Optional(const char* key);
    // The numbers of the line Line or Optional read last.
    bool Int(int& out);
    bool Float(float& out);
    bool End();
    // True while the line holds more than blanks (no reason either way).
    bool More() { return !scan_.AtEnd(); }
    // Makes `key` the one a following Refuse names (a check over several
    // lines, read before).
    void Name(const char* key) { key_ = key; }
    // Refuses the current key with a reason of our own (printf style).
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "" while nothing was refused.
    const CStr& Reason() const { return reason_; }
    const char* Text() const { return buf_; }

private:
    bool Fail(const char* why);
    const char* file_;
    const char* section_;
    CStr key_;
    char buf_[kLineSize] = {};
    PresetScanner scan_{""};
    CStr reason_;
};

// Writes `value` with "%a": a float that the scanner reads back bit for bit.
CStr ExactFloat(float value);
// True when `exact`, written as "%f", reads back as `rounded`: the exact keys
// then describe the same value as the section's rounded line (they are stale
// when another writer has rewritten the rounded lines since).
bool SameRounded(float exact, float rounded);

/*
 * Supplies the small value types the rest of the host passes by value. Time is a plain int tick
 * count, and TIME_NegInfinity doubles as the marker for an empty Interval, so Interval's tests and
 * intersection all read that sentinel. Color keeps floats and converts to and from the platform
 * COLORREF. CStr, Tab and BitArray wrap std::string, std::vector and std::vector<bool> behind the
 * host's method names, and Class_ID pairs two words with equality and a strict ordering. No type
 * shares state with another, and no call order is required.
 */
#pragma once
// Host value types: time, intervals, colours, text, tables, bit arrays and
// class identifiers. Header-only.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "platform/WinTypes.h"
#include "host/Point3.h"

using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using ULONG_PTR = std::uintptr_t;

// Time in ticks: 4800 per second, 160 per frame at 30 frames per second.
using TimeValue = int;
// With 160 ticks per frame this gives GetFrameRate 4800 / 160 = 30.
constexpr int TIME_TICKSPERSEC = 4800;
// The smallest int, -2147483648, spelled through its unsigned bit pattern; it is both the open
// start of FOREVER and both ends of NEVER.
constexpr TimeValue TIME_NegInfinity = TimeValue(std::int32_t(0x80000000u));
constexpr TimeValue TIME_PosInfinity = TimeValue(0x7FFFFFFF);
// Fixed: no frame-rate setting changes it.
inline int GetTicksPerFrame() {
    return 160;
}
inline int GetFrameRate() {
    return TIME_TICKSPERSEC / GetTicksPerFrame();
}

// A closed range of times. Forever is (negative infinity, positive infinity);
// never is (negative infinity, negative infinity) and contains no time.
class Interval {
public:
    // Both ends default to negative infinity, so a default-constructed Interval is never.
    TimeValue start = TIME_NegInfinity;
    TimeValue end = TIME_NegInfinity;

    constexpr Interval() = default; // never
    constexpr Interval(TimeValue s, TimeValue e) : start(s), end(e) {}

    // The comma operator performs both assignments.
    void Set(TimeValue s, TimeValue e) { start = s, end = e; }
    void SetStart(TimeValue s) { start = s; }
    void SetEnd(TimeValue e) { end = e; }
    void SetInfinite() { Set(TIME_NegInfinity, TIME_PosInfinity); }
    void SetEmpty() { Set(TIME_NegInfinity, TIME_NegInfinity); }
    void SetInstant(TimeValue t) { Set(t, t); }
    TimeValue Start() const { return start; }
    TimeValue End() const { return end; }
    // Only the exact pair (negative infinity, negative infinity) counts as empty; a reversed pair
    // such as (10, 5) is not Empty, yet InInterval answers 0 for every time because no t is both
    // >= 10 and <= 5.
    bool Empty() const { return start == TIME_NegInfinity && end == TIME_NegInfinity; }
    bool IsInfinite() const { return start == TIME_NegInfinity && end == TIME_PosInfinity; }
    // Both ends are inclusive: (0, 160) contains 0 and 160. The Empty check keeps NEVER from
    // containing TIME_NegInfinity itself.
    int InInterval(TimeValue t) const { return !Empty() && t >= start && t <= end; }
    // Checks only the two endpoints, which is enough because an interval is one contiguous range.
    int InInterval(const Interval& i) const { return InInterval(i.start) && InInterval(i.end); }

    // Intersection; disjoint intervals give never.
    Interval operator&(const Interval& b) const {
        // Example: (0, 100) & (50, 200) gives (50, 100). (0, 10) & (20, 30) gives s = 20 > e = 10,
        // so never. Touching ranges (0, 10) & (10, 20) give the instant (10, 10).
        if (Empty() || b.Empty()) return Interval();
        TimeValue s = std::max(start, b.start), e = std::min(end, b.end);
        return s > e ? Interval() : Interval(s, e);
    }
    Interval& operator&=(const Interval& b) { return *this = *this & b; }
    bool operator==(const Interval& b) const { return start == b.start && end == b.end; }
    bool operator!=(const Interval& b) const { return !(*this == b); }
};

constexpr Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
constexpr Interval NEVER(TIME_NegInfinity, TIME_NegInfinity);

// Three floats r, g, b, nominally 0 to 1.
class Color {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f;
    Color() = default;
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    constexpr Color(double r_, double g_, double b_) : r(float(r_)), g(float(g_)), b(float(b_)) {}
    // Does not divide by 255, so Color(255, 0, 0) holds r = 255. Use the COLORREF constructor for
    // 0..255 channels.
    constexpr Color(int r_, int g_, int b_) : r(float(r_)), g(float(g_)), b(float(b_)) {}
    explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    // Each 0..255 channel is divided by 255, so 255 becomes 1.0 and 128 becomes about 0.502.
    explicit Color(COLORREF c)
        : r(GetRValue(c) / 255.0f), g(GetGValue(c) / 255.0f), b(GetBValue(c) / 255.0f) {}
    explicit operator Point3() const { return Point3(r, g, b); }
    // Indexes r, g and b as consecutive floats (0 is r, 1 is g, 2 is b) with no range check.
    float& operator[](int i) { return (&r)[i]; }
    float operator[](int i) const { return (&r)[i]; }
    Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    Color operator*(float f) const { return {r * f, g * f, b * f}; }
    bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color& c) const { return !(*this == c); }
    // Platform colour value, each channel clamped to 0..255.
    COLORREF toRGB() const {
        // Clamp first, then round half up: 0.5 gives 127.5 + 0.5 = 128, 1.2 clamps to 255, and
        // -0.1 clamps to 0.
        auto byte = [](float v) { return BYTE(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return RGB(byte(r), byte(g), byte(b));
    }
};

struct IPoint2 {
    int x = 0, y = 0;
};

// The host's 8-bit text.
class CStr {
public:
    CStr() = default;
    // A null pointer becomes empty text, here and in operator=.
    CStr(const char* s) : text_(s ? s : "") {}
    CStr(const std::string& s) : text_(s) {}
    CStr& operator=(const char* s) {
        text_ = s ? s : "";
        return *this;
    }
    const char* data() const { return text_.c_str(); }
    // Valid for Length() characters plus the terminating zero, and only until the text next
    // changes; Resize first to make room.
    char* dataForWrite() { return text_.data(); }
    operator const char*() const { return text_.c_str(); }
    int Length() const { return int(text_.size()); }
    int length() const { return Length(); }
    // True for any empty text, including text built from a null pointer.
    bool isNull() const { return text_.empty(); }
    // A negative size becomes 0, and growing pads with zero characters; compare Tab::Resize, which
    // only reserves.
    void Resize(int n) { text_.resize(size_t(std::max(n, 0))); }
    CStr& operator+=(const CStr& s) {
        text_ += s.text_;
        return *this;
    }
    CStr operator+(const CStr& s) const { return CStr(text_ + s.text_); }
    bool operator==(const CStr& s) const { return text_ == s.text_; }
    bool operator==(const char* s) const { return text_ == (s ? s : ""); }
    bool operator!=(const CStr& s) const { return text_ != s.text_; }
    const std::string& str() const { return text_; }
    // The format attribute counts the implicit this as argument 1, so the format is 2 and the
    // variadic arguments start at 3.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        // The first pass, with a null buffer, only measures. It uses a copy because a va_list is
        // consumed by the call. Example: "%d" with 42 measures n = 2.
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        // On a formatting error the text is cleared and the negative result is returned.
        if (n < 0) {
            va_end(args);
            text_.clear();
            return n;
        }
        // One extra byte for vsnprintf's terminating zero, trimmed off again by the resize below.
        std::string out(size_t(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        va_end(args);
        out.resize(size_t(n));
        text_ = std::move(out);
        return n;
    }

private:
    std::string text_;
};
using TSTR = CStr;

// The host's growable table. Indices are not checked (the host asserts in
// debug builds only); callers keep within Count().
template <typename T> class Tab {
public:
    int Count() const { return int(items_.size()); }
    void ZeroCount() { items_.clear(); }
    // The second argument is ignored; new items are value-initialised.
    void SetCount(int n, BOOL = TRUE) { items_.resize(size_t(std::max(n, 0))); }
    // Reserves capacity only, so Count() is unchanged.
    void Resize(int n) { items_.reserve(size_t(std::max(n, 0))); }
    void Shrink() { items_.shrink_to_fit(); }
    T& operator[](int i) { return items_[size_t(i)]; }
    const T& operator[](int i) const { return items_[size_t(i)]; }
    // The pointer is invalidated by any later growth of the table.
    T* Addr(int i) { return items_.data() + i; }
    // The third argument is ignored. The result is the index of the first new item: with Count 3,
    // appending 2 answers 3 and leaves Count at 5.
    int Append(int num, const T* el, int = 0) {
        int at = Count();
        items_.insert(items_.end(), el, el + num);
        return at;
    }
    int Insert(int at, int num, const T* el) {
        items_.insert(items_.begin() + at, el, el + num);
        return at;
    }
    // Answers the count that remains after the erase.
    int Delete(int start, int num) {
        items_.erase(items_.begin() + start, items_.begin() + start + num);
        return Count();
    }
    void Init() { items_.clear(); }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + items_.size(); }

private:
    std::vector<T> items_;
};

enum BitShift { LEFT_BITSHIFT = 0, RIGHT_BITSHIFT = 1 };

// A resizable array of bits (selections).
class BitArray {
public:
    BitArray() = default;
    explicit BitArray(int n) { SetSize(n); }
    int GetSize() const { return int(bits_.size()); }
    // Resizes; with save non-zero the bits that remain keep their values.
    void SetSize(int n, int save = 0) {
        n = std::max(n, 0);
        if (!save)
            bits_.assign(size_t(n), false);
        else
            bits_.resize(size_t(n), false);
    }
    void ClearAll() { std::fill(bits_.begin(), bits_.end(), false); }
    void SetAll() { std::fill(bits_.begin(), bits_.end(), true); }
    void Set(int i) { Set(i, 1); }
    // An index outside the array is silently ignored, and operator[] answers 0 for it.
    void Set(int i, int b) {
        if (i >= 0 && i < GetSize()) bits_[size_t(i)] = b != 0;
    }
    void Clear(int i) { Set(i, 0); }
    int operator[](int i) const { return i >= 0 && i < GetSize() && bits_[size_t(i)]; }
    // Counts from scratch on every call, so IsEmpty and AnyBitSet also walk every bit.
    int NumberSet() const { return int(std::count(bits_.begin(), bits_.end(), true)); }
    bool IsEmpty() const { return NumberSet() == 0; }
    bool AnyBitSet() const { return NumberSet() != 0; }
    // Moves the bits at index `where` and above by `count` places: LEFT toward
    // index 0 (the bits just below `where` are overwritten), RIGHT toward the
    // top (bits pushed past the end are lost). Vacated bits are cleared.
    void Shift(BitShift direction, int count, int where = 0) {
        int n = GetSize();
        // Does nothing for a non-positive count or a start outside the array.
        if (count <= 0 || where < 0 || where >= n) return;
        if (direction == LEFT_BITSHIFT) {
            // Example: six bits b0..b5 with Shift(LEFT, 2, 3) become b0 b3 b4 b5 0 0; b1 and b2
            // are overwritten and the top two bits are cleared.
            for (int i = where; i < n; ++i)
                if (i - count >= 0) bits_[size_t(i - count)] = bits_[size_t(i)];
            for (int i = std::max(n - count, 0); i < n; ++i) bits_[size_t(i)] = false;
        } else {
            // Walks from the top down, so bits[i - count] is still unmodified when it is read.
            // Example: six bits b0..b5 with Shift(RIGHT, 2, 1) become b0 0 0 b1 b2 b3; b4 and b5
            // are lost.
            for (int i = n - 1; i >= where; --i) {
                if (i + count < n) bits_[size_t(i + count)] = bits_[size_t(i)];
                bits_[size_t(i)] = i - count >= where ? bool(bits_[size_t(i - count)]) : false;
            }
        }
    }
    bool operator==(const BitArray& b) const { return bits_ == b.bits_; }

private:
    std::vector<bool> bits_;
};

// Class identity: a super class word and two class words.
using SClass_ID = ULONG;
class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
    constexpr ULONG PartA() const { return a_; }
    constexpr ULONG PartB() const { return b_; }
    constexpr bool operator==(const Class_ID& c) const { return a_ == c.a_ && b_ == c.b_; }
    constexpr bool operator!=(const Class_ID& c) const { return !(*this == c); }
    // Orders by the first word, then by the second, which gives a strict weak ordering.
    constexpr bool operator<(const Class_ID& c) const { return a_ < c.a_ || (a_ == c.a_ && b_ < c.b_); }

private:
    // A default-constructed id has both words 0xFFFFFFFF, so it equals only another id with those
    // same two words.
    ULONG a_ = 0xFFFFFFFF, b_ = 0xFFFFFFFF;
};

// Super classes. Reference makers and targets share one super class.
constexpr SClass_ID REF_MAKER_CLASS_ID = 0x00000100;
constexpr SClass_ID PARAMETER_BLOCK_CLASS_ID = 0x00000008;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x00000082;
constexpr SClass_ID BASENODE_CLASS_ID = 0x00000001;

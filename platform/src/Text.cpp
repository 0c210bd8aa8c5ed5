// Fonts and text through FreeType with DejaVu Sans: fonts, text output,
// measuring, DrawText formatting and tab stops. Glyphs are rendered hinted
// and monochrome so that text is the same pixel for pixel on every run.
#include "GdiInternal.h"
#include "TextInternal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::platform::detail {
namespace {

// Both faces come from these fixed paths; when the bold file fails to load, FaceFor falls back to
// the regular one.
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One rendered glyph: `left` and `top` place the bitmap relative to the pen and the baseline, and
// `advance` is the whole-pixel step to the next pen position.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<unsigned char> bits; // one byte per pixel, 0 or 1
};

// One font file loaded at one pixel size, with its line metrics in whole pixels and a glyph cache
// keyed by byte. A null `face` means no file loaded; the metrics are then estimated, and glyphs
// are blank but still advance.
struct SizedFace {
    FT_Face face = nullptr;
    int ascent = 0, descent = 0;
    std::map<unsigned char, Glyph> glyphs;
    int averageWidth = 0;
};

// Process-wide FreeType state with one SizedFace per (pixel size, bold) pair. Faces live as long
// as the process and are released before the library in the destructor.
struct FontLibrary {
    FT_Library library = nullptr;
    bool tried = false;
    std::map<std::pair<int, bool>, std::unique_ptr<SizedFace>> faces; // (pixel size, bold)
    ~FontLibrary() {
        for (auto& [key, f] : faces)
            if (f->face) FT_Done_Face(f->face);
        if (library) FT_Done_FreeType(library);
    }
};

// Starts FreeType on first use. `tried` stops a failed start from being retried and logged on
// every call, and the null library makes FaceFor use estimated metrics.
FontLibrary& Library() {
    static FontLibrary library;
    if (!library.tried) {
        library.tried = true;
        if (FT_Init_FreeType(&library.library) != 0) {
            library.library = nullptr;
            std::fprintf(stderr, "[text] FreeType could not start; text is measured but not drawn\n");
        }
    }
    return library;
}

// Returns the cached glyph for byte `c`, rendering it on first use. The monochrome bitmap holds
// eight pixels per byte with the leftmost in the high bit and is unpacked to one byte per pixel.
// The returned reference stays valid across later loads because std::map does not move its
// elements.
const Glyph& LoadGlyph(SizedFace& f, unsigned char c) {
    auto it = f.glyphs.find(c);
    if (it != f.glyphs.end()) return it->second;
    Glyph g;
    if (f.face && FT_Load_Char(f.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        FT_GlyphSlot slot = f.face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        // The advance is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
        // pixel, so 460 (about 7.19 px) becomes 7.
        g.advance = int((slot->advance.x + 32) >> 6);
        g.bits.resize(std::size_t(g.width) * std::size_t(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            // Rows are `pitch` bytes apart, which can exceed the bytes the width needs, so each
            // row start comes from the pitch.
            const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
            for (int x = 0; x < g.width; ++x)
                g.bits[std::size_t(y * g.width + x)] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    } else {
        // With no face, or when loading fails, the glyph is blank but advances by half the line
        // height, at least one pixel; ascent 11 and descent 4 give 7.
        g.advance = std::max(1, (f.ascent + f.descent) / 2);
    }
    return f.glyphs.emplace(c, std::move(g)).first->second;
}

// Returns the face for a pixel size and weight, building and caching it on first request. Sizes
// are clamped to 1..512 before the lookup, so out-of-range requests share the end entries.
SizedFace& FaceFor(int pixelSize, bool bold) {
    FontLibrary& lib = Library();
    pixelSize = std::clamp(pixelSize, 1, 512);
    // operator[] inserts an empty slot on first lookup, so a null pointer here means the face has
    // not been built yet.
    auto& slot = lib.faces[{pixelSize, bold}];
    if (slot) return *slot;
    slot = std::make_unique<SizedFace>();
    SizedFace& f = *slot;
    if (lib.library) {
        // A bold request tries the bold file, then the regular one; a regular request fails as
        // soon as its one file fails. Either failure leaves `face` null.
        if (FT_New_Face(lib.library, bold ? kBoldFont : kRegularFont, 0, &f.face) != 0 &&
            (!bold || FT_New_Face(lib.library, kRegularFont, 0, &f.face) != 0)) {
            f.face = nullptr;
            std::fprintf(stderr, "[text] %s is missing; text is measured but not drawn\n", kRegularFont);
        }
    }
    if (f.face && FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(pixelSize)) == 0) {
        // Ascender and descender are 26.6 values; adding 63 before the shift rounds up. The
        // descender is negated because FreeType gives it as a negative value below the baseline.
        f.ascent = int((f.face->size->metrics.ascender + 63) >> 6);
        f.descent = int((-f.face->size->metrics.descender + 63) >> 6);
    } else {
        // Estimated metrics for when no face is usable: 11 px gives ascent 11 and descent 3.
        f.ascent = pixelSize * 93 / 100 + 1;
        f.descent = pixelSize / 4 + 1;
    }
    // The platform's average width: of the 52 letters, rounded.
    int total = 0;
    // This runs only after the metrics are set, because LoadGlyph uses ascent and descent to size
    // the advance of glyphs it cannot render.
    for (char c = 'a'; c <= 'z'; ++c) total += LoadGlyph(f, static_cast<unsigned char>(c)).advance;
    for (char c = 'A'; c <= 'Z'; ++c) total += LoadGlyph(f, static_cast<unsigned char>(c)).advance;
    // total / 26 is twice the mean letter advance; adding 1 and halving rounds a half up. A total
    // of 546 gives 21 and then 11, for a mean of 10.5.
    f.averageWidth = (total / 26 + 1) / 2;
    return f;
}

// The pixel size (em) of a logical font: a negative height is the character
// height, a positive one the cell height, 0 the default.
int EmSize(const LOGFONTA& font) {
    if (font.lfHeight < 0) return -font.lfHeight;
    if (font.lfHeight == 0) return 11;
    // Cell height = em * (ascender - descender) / units per em for DejaVu Sans.
    FontLibrary& lib = Library();
    (void)lib;
    // For a positive cell height, the search goes down from that height to the largest em whose
    // ascent plus descent fits; each trial builds and caches a face. With the estimated metrics, a
    // height of 16 settles on 12 (ascent 12, descent 4). If no size fits, the height itself is
    // used.
    int em = font.lfHeight;
    for (int trial = font.lfHeight; trial >= 1; --trial) {
        SizedFace& f = FaceFor(trial, font.lfWeight >= FW_SEMIBOLD);
        if (f.ascent + f.descent <= font.lfHeight) {
            em = trial;
            break;
        }
    }
    return em;
}

} // namespace

// Weights from FW_SEMIBOLD up select the bold face. EmSize, MeasureRun and DrawRun apply the same
// test, so text is measured and drawn with the same face.
FontMetrics MetricsOf(const LOGFONTA& font) {
    SizedFace& f = FaceFor(EmSize(font), font.lfWeight >= FW_SEMIBOLD);
    return {f.ascent, f.descent, f.averageWidth};
}

// Returns the font selected into the DC; an unknown DC or a missing font object gives an 11-pixel,
// normal-weight default.
LOGFONTA FontOf(HDC dc) {
    DcPtr d = FindDc(dc);
    ObjectPtr o = d ? FindObject(d->state.font) : nullptr;
    if (o) return o->font;
    LOGFONTA f{};
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    return f;
}

// The width is the sum of each byte's rounded advance, with no kerning. Bytes are read as
// unsigned, so characters above 127 get their own cache entries.
int MeasureRun(const LOGFONTA& font, const char* text, int length) {
    SizedFace& f = FaceFor(EmSize(font), font.lfWeight >= FW_SEMIBOLD);
    int width = 0;
    for (int i = 0; i < length; ++i) width += LoadGlyph(f, static_cast<unsigned char>(text[i])).advance;
    return width;
}

// Draws glyphs at pen positions in logical coordinates; each set bit becomes one pixel, mapped
// through the canvas to device coordinates, with the bitmap's top row `top` pixels above the
// baseline. Nothing is drawn when the DC or its canvas is unusable.
void DrawRun(HDC handle, int x, int baseline, const char* text, int length, COLORREF colour) {
    DcPtr dc = FindDc(handle);
    if (!dc) return;
    LOGFONTA font = FontOf(handle);
    SizedFace& f = FaceFor(EmSize(font), font.lfWeight >= FW_SEMIBOLD);
    Canvas canvas(dc);
    if (!canvas.Valid()) return;
    const std::uint32_t pixel = ToPixel(colour);
    int pen = x;
    for (int i = 0; i < length; ++i) {
        const Glyph& g = LoadGlyph(f, static_cast<unsigned char>(text[i]));
        for (int gy = 0; gy < g.rows; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                if (!g.bits[std::size_t(gy * g.width + gx)]) continue;
                POINT p = canvas.ToDevice(pen + g.left + gx, baseline - g.top + gy);
                canvas.Plot(p.x, p.y, pixel, R2_COPYPEN);
            }
        }
        pen += g.advance;
    }
    // The underline lies one pixel below the baseline and runs the full advance of the run, from x
    // to the final pen position.
    if (font.lfUnderline) {
        for (int px = x; px < pen; ++px) {
            POINT p = canvas.ToDevice(px, baseline + 1);
            canvas.Plot(p.x, p.y, pixel, R2_COPYPEN);
        }
    }
}

} // namespace nimbrel::platform::detail

using namespace nimbrel::platform::detail;

namespace {

// A negative length means the text is NUL-terminated; null text has length 0 whatever length was
// passed.
int Length(LPCSTR text, int length) {
    if (text == nullptr) return 0;
    return length < 0 ? int(std::strlen(text)) : length;
}

// Fills a logical rectangle, with right and bottom exclusive, in the DC's background colour one
// pixel at a time, through the same canvas mapping as glyphs.
void FillBackground(HDC handle, const RECT& r) {
    DcPtr dc = FindDc(handle);
    if (!dc) return;
    Canvas canvas(dc);
    if (!canvas.Valid()) return;
    const std::uint32_t colour = ToPixel(dc->state.background);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            POINT p = canvas.ToDevice(x, y);
            canvas.Plot(p.x, p.y, colour, R2_COPYPEN);
        }
    }
}

// Returns the next tab position after `position`, counted from `origin`. A single positive stop
// repeats at that interval: origin 10, position 45 and stop 16 give relative 35, then 3 * 16 = 48,
// so 58; a position exactly on a stop moves to the next one. Several stops are searched for the
// first beyond; when none is beyond, tabs fall every eight average widths.
int NextTab(int position, int origin, int count, const int* stops, int average) {
    const int relative = position - origin;
    if (count == 1 && stops && stops[0] > 0) return origin + (relative / stops[0] + 1) * stops[0];
    if (count > 1 && stops) {
        for (int i = 0; i < count; ++i)
            if (stops[i] > relative) return origin + stops[i];
    }
    const int step = std::max(1, average * 8);
    return origin + (relative / step + 1) * step;
}

// Extent (and optionally drawing) of text with tabs expanded.
int TabbedRun(HDC dc, const LOGFONTA& font, int x, int baseline, const char* text, int length, int count,
              const int* stops, int origin, bool draw, COLORREF colour) {
    // Splits the text at tabs: each segment is drawn and measured at the pen, then the pen jumps
    // to the next stop. The pass at i == length flushes the last segment, so a trailing tab still
    // moves the pen. Returns the extent from x; `baseline` and `colour` matter only when drawing.
    const FontMetrics m = MetricsOf(font);
    int pen = x;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\t') continue;
        if (draw) DrawRun(dc, pen, baseline, text + start, i - start, colour);
        pen += MeasureRun(font, text + start, i - start);
        if (i < length) pen = NextTab(pen, origin, count, stops, m.averageWidth);
        start = i + 1;
    }
    return pen - x;
}

// One output line of DrawTextA; `width` is filled in only after all lines are built.
struct Line {
    std::string text;
    int width = 0;
};

// Removes mnemonic markers: a single ampersand is dropped and a doubled one becomes one literal
// ampersand, so "Save && E&xit" becomes "Save & Exit". A trailing lone ampersand is dropped.
std::string StripPrefixes(const char* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '&') {
            if (i + 1 < length && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// The font object keeps its own copy of the LOGFONTA. The face name's last byte is forced to NUL
// so an unterminated name cannot run past the array.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (font == nullptr) return nullptr;
    auto o = std::make_shared<GdiObject>();
    o->kind = ObjectKind::Font;
    o->font = *font;
    o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(AddObject(o));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    f.lfItalic = BYTE(italic);
    f.lfUnderline = BYTE(underline);
    f.lfStrikeOut = BYTE(strikeOut);
    f.lfCharSet = BYTE(charSet);
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = BYTE(clipPrecision);
    f.lfQuality = BYTE(quality);
    f.lfPitchAndFamily = BYTE(pitchAndFamily);
    // The struct starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name stays
    // terminated even when truncated.
    if (faceName) std::strncpy(f.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&f);
}

// Every field not set here is zero. The height is ascent plus descent, and the maximum width is
// taken as the advance of "W".
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
    if (!FindDc(dc) || out == nullptr) return FALSE;
    LOGFONTA font = FontOf(dc);
    FontMetrics m = MetricsOf(font);
    std::memset(out, 0, sizeof *out);
    out->tmHeight = m.ascent + m.descent;
    out->tmAscent = m.ascent;
    out->tmDescent = m.descent;
    out->tmAveCharWidth = m.averageWidth;
    out->tmMaxCharWidth = MeasureRun(font, "W", 1);
    out->tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
    out->tmFirstChar = 32;
    out->tmLastChar = 255;
    out->tmDefaultChar = '?';
    out->tmBreakChar = ' ';
    out->tmPitchAndFamily = BYTE(VARIABLE_PITCH | FF_SWISS);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    // Null text is accepted only with a non-positive length, and a negative length measures as
    // empty.
    if (!FindDc(dc) || size == nullptr || (text == nullptr && length > 0)) return FALSE;
    LOGFONTA font = FontOf(dc);
    FontMetrics m = MetricsOf(font);
    size->cx = MeasureRun(font, text, std::max(0, length));
    size->cy = m.ascent + m.descent;
    return TRUE;
}

// Draws one line at (x, y), read according to the DC's alignment flags. With ETO_OPAQUE the given
// rectangle is filled first; otherwise an OPAQUE background mode fills just the text's cell.
BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const int*) {
    DcPtr dc = FindDc(handle);
    if (!dc) return FALSE;
    if ((options & ETO_OPAQUE) && rect) FillBackground(handle, *rect);
    LOGFONTA font = FontOf(handle);
    FontMetrics m = MetricsOf(font);
    const int width = MeasureRun(font, text ? text : "", text ? int(length) : 0);
    const UINT align = dc->state.textAlign;
    if (align & TA_UPDATECP) x = dc->state.position.x, y = dc->state.position.y;
    int left = x;
    // TA_CENTER contains the TA_RIGHT bit, so it must be tested by equality first; TA_BASELINE
    // below likewise contains TA_BOTTOM.
    if ((align & TA_CENTER) == TA_CENTER) {
        left = x - width / 2;
    } else if (align & TA_RIGHT) {
        left = x - width;
    }
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        top = y - m.ascent;
    } else if (align & TA_BOTTOM) {
        top = y - m.ascent - m.descent;
    }
    if (dc->state.backgroundMode == OPAQUE && !(options & ETO_OPAQUE))
        FillBackground(handle, RECT{left, top, left + width, top + m.ascent + m.descent});
    if (text) DrawRun(handle, left, top + m.ascent, text, int(length), dc->state.textColour);
    // With TA_UPDATECP the current x moves past the text's right end, or to its left edge when
    // right-aligned; y is left unchanged.
    if (align & TA_UPDATECP) dc->state.position.x = (align & TA_RIGHT) ? left : left + width;
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    // Negative lengths are rejected because ExtTextOutA takes an unsigned count.
    if (length < 0) return FALSE;
    return ExtTextOutA(dc, x, y, 0, nullptr, text, UINT(length), nullptr);
}

LONG TabbedTextOutA(HDC handle, int x, int y, LPCSTR text, int length, int count, const int* stops,
                    int origin) {
    DcPtr dc = FindDc(handle);
    if (!dc) return 0;
    LOGFONTA font = FontOf(handle);
    FontMetrics m = MetricsOf(font);
    length = Length(text, length);
    // The extent is measured first without drawing, so an opaque background can be filled behind
    // the whole tabbed line before the text is drawn with the same stops.
    const int width = TabbedRun(handle, font, x, 0, text, length, count, stops, origin, false, 0);
    if (dc->state.backgroundMode == OPAQUE)
        FillBackground(handle, RECT{x, y, x + width, y + m.ascent + m.descent});
    TabbedRun(handle, font, x, y + m.ascent, text, length, count, stops, origin, true, dc->state.textColour);
    // The width goes in the low word and the line height in the high word, each truncated to 16
    // bits.
    return MAKELONG(WORD(width), WORD(m.ascent + m.descent));
}

DWORD GetTabbedTextExtentA(HDC handle, LPCSTR text, int length, int count, const int* stops) {
    if (!FindDc(handle)) return 0;
    LOGFONTA font = FontOf(handle);
    FontMetrics m = MetricsOf(font);
    length = Length(text, length);
    // The same extent as TabbedTextOutA, measured from x = 0 with the tab origin at 0.
    const int width = TabbedRun(handle, font, 0, 0, text, length, count, stops, 0, false, 0);
    return DWORD(MAKELONG(WORD(width), WORD(m.ascent + m.descent)));
}

// Lays out text in `rect` and returns its height. Ampersand prefixes are stripped unless
// DT_NOPREFIX. The text then becomes one line, or is split at newlines and, with DT_WORDBREAK, at
// spaces. DT_CALCRECT only resizes the rectangle; otherwise lines are drawn top down, clipped to
// the rectangle unless DT_NOCLIP.
int DrawTextA(HDC handle, LPCSTR text, int length, RECT* rect, UINT format) {
    DcPtr dc = FindDc(handle);
    if (!dc || rect == nullptr) return 0;
    length = Length(text, length);
    LOGFONTA font = FontOf(handle);
    const FontMetrics m = MetricsOf(font);
    const int lineHeight = m.ascent + m.descent;
    const std::string source = (format & DT_NOPREFIX) ? std::string(text ? text : "", std::size_t(length))
                                                      : StripPrefixes(text ? text : "", length);
    const bool tabs = (format & DT_EXPANDTABS) != 0;
    // With DT_EXPANDTABS, widths include default tab stops, every eight average widths from the
    // line start.
    auto measure = [&](const std::string& s) {
        return tabs ? TabbedRun(handle, font, 0, 0, s.data(), int(s.size()), 0, nullptr, 0, false, 0)
                    : MeasureRun(font, s.data(), int(s.size()));
    };
    const int available = rect->right - rect->left;
    std::vector<Line> lines;
    auto addLine = [&](std::string s) {
        if (format & DT_WORDBREAK) {
            // Break at spaces where the line runs past the rectangle.
            while (!s.empty() && measure(s) > available) {
                std::size_t cut = std::string::npos;
                // The search runs from the end so the longest prefix that fits is kept, and the
                // space at the cut is dropped. With 6-pixel characters in a 60-pixel rectangle,
                // "alpha beta gamma" breaks after "alpha beta" and leaves "gamma".
                for (std::size_t i = s.size(); i-- > 0;) {
                    if (s[i] == ' ' && measure(s.substr(0, i)) <= available) {
                        cut = i;
                        break;
                    }
                }
                // A line with no usable space, or whose only fitting break is at position 0, is
                // kept whole and overflows rather than being broken inside a word.
                if (cut == std::string::npos || cut == 0) break;
                lines.push_back({s.substr(0, cut), 0});
                s = s.substr(cut + 1);
            }
        }
        lines.push_back({std::move(s), 0});
    };
    if (format & DT_SINGLELINE) {
        std::string s;
        for (char c : source)
            if (c != '\r' && c != '\n') s += c;
        lines.push_back({s, 0});
    } else {
        std::size_t start = 0;
        // The pass at i == size flushes the final line, so text ending in "\n" yields a trailing
        // empty line; a "\r" before each newline is removed.
        for (std::size_t i = 0; i <= source.size(); ++i) {
            if (i < source.size() && source[i] != '\n') continue;
            std::string s = source.substr(start, i - start);
            if (!s.empty() && s.back() == '\r') s.pop_back();
            addLine(std::move(s));
            start = i + 1;
        }
    }
    int widest = 0;
    // Each line's width is stored for the alignment below, and the widest sets the DT_CALCRECT
    // width.
    for (Line& l : lines) widest = std::max(widest, l.width = measure(l.text));
    const int total = lineHeight * int(lines.size());
    // DT_CALCRECT extends right and bottom from the existing left and top and draws nothing.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies only to single-line text: a 20-pixel rectangle with a
        // 13-pixel line puts the top 3 pixels down.
        if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            top = rect->bottom - lineHeight;
        }
    }
    // The state is saved so the clip can be restored after drawing; colours and background mode
    // are read from this copy.
    const DcState saved = dc->state;
    if (!(format & DT_NOCLIP)) {
        // The rectangle is logical, so the DC origin is added to it before it is used as the clip.
        // An existing clip is only narrowed, never widened.
        RECT clip{rect->left + saved.origin.x, rect->top + saved.origin.y, rect->right + saved.origin.x,
                  rect->bottom + saved.origin.y};
        dc->state.clip = saved.clipped ? Intersect(saved.clip, clip) : clip;
        dc->state.clipped = true;
    }
    int y = top;
    for (const Line& l : lines) {
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (available - l.width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - l.width;
        }
        if (saved.backgroundMode == OPAQUE) FillBackground(handle, RECT{x, y, x + l.width, y + lineHeight});
        if (tabs) {
            // Tab stops are counted from each line's own left edge.
            TabbedRun(handle, font, x, y + m.ascent, l.text.data(), int(l.text.size()), 0, nullptr, x, true,
                      saved.textColour);
        } else {
            DrawRun(handle, x, y + m.ascent, l.text.data(), int(l.text.size()), saved.textColour);
        }
        y += lineHeight;
    }
    dc->state.clip = saved.clip;
    dc->state.clipped = saved.clipped;
    // The return includes the vertical offset when DT_VCENTER or DT_BOTTOM is set, so the centred
    // example above returns 3 + 13 = 16.
    return (format & (DT_VCENTER | DT_BOTTOM)) ? (top - rect->top) + total : total;
}

// Draws the module's bitmaps, cursors and icon into PNG files:
//
//   nimbrel_draw_art <directory>
//
// The art is ours: small pixel patterns and a few lines, drawn once and kept
// in resources/images/ (images.txt lists them by resource id). Run it again
// after changing a picture here; the build only reads the PNG files.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Eight-bit red, green, blue and alpha, all zero by default, so a new Canvas starts fully
// transparent. Everything here except Write reads alpha only as zero or nonzero.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Pixels are stored row after row, at index y * width + x. Sizes are multiplied as size_t, so a
// large canvas cannot overflow int.
struct Canvas {
    int width, height;
    std::vector<Rgba> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
    // Set clips silently: points off the canvas are dropped. This lets Line, Fill, Paste and
    // Outlined draw past the edges.
    void Set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = c;
    }
    // Get has no bounds check, so callers keep (x, y) inside. WriteImageButton tests the bounds
    // itself before reading neighbours.
    Rgba Get(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Bresenham's line with one combined error term, in any direction, with both ends drawn.
    // Tracing (0,0) to (3,1): dx 3, dy -1, error 2, and it sets (0,0), (1,0), (2,1), (3,1).
    void Line(int x0, int y0, int x1, int y1, Rgba c) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void Fill(int x0, int y0, int x1, int y1, Rgba c) { // inclusive corners
        // If x0 > x1 or y0 > y1, nothing is drawn.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // Copies `source` with its top-left corner at (x, y); transparent pixels are skipped.
    void Paste(const Canvas& source, int x, int y) {
        for (int j = 0; j < source.height; ++j)
            for (int i = 0; i < source.width; ++i)
                if (source.Get(i, j).a) Set(x + i, y + j, source.Get(i, j));
    }
};

constexpr Rgba kClear{0, 0, 0, 0};
// Colours made here are fully opaque; transparency comes only from kClear or from a pixel nobody
// drew on.
constexpr Rgba Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

// Pixel patterns: one character per pixel, '.' transparent, the others from this palette.
Rgba PaletteColour(char c) {
    // Any character outside the palette, '.' included, falls to the default and stays transparent.
    switch (c) {
    case 'k':
        return Solid(24, 24, 32); // outline
    case 'w':
        return Solid(255, 255, 255); // white
    case 'l':
        return Solid(232, 236, 244); // paper
    case 'g':
        return Solid(128, 128, 136); // grey
    case 's':
        return Solid(176, 176, 184); // light grey
    case 'b':
        return Solid(40, 96, 208); // blue
    case 'c':
        return Solid(120, 176, 240); // light blue
    case 'r':
        return Solid(208, 40, 40); // red
    case 'o':
        return Solid(240, 144, 32); // orange
    case 'y':
        return Solid(248, 216, 72); // yellow
    case 'e':
        return Solid(40, 160, 72); // green
    case 'n':
        return Solid(150, 100, 50); // brown
    default:
        return kClear;
    }
}

Canvas FromPattern(const std::vector<std::string>& rows) {
    // The width comes from the first row and every row is read up to that width, so no row may be
    // shorter. No rows gives a 0 x 0 canvas.
    Canvas c(int(rows.empty() ? 0 : rows[0].size()), int(rows.size()));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.Set(x, y, PaletteColour(rows[std::size_t(y)][std::size_t(x)]));
    return c;
}

// The greyed look of a disabled picture: lighter grey by brightness.
Canvas Greyed(const Canvas& source) {
    Canvas out = source;
    for (Rgba& p : out.pixels) {
        // Transparent pixels are skipped, so a greyed picture keeps exactly the shape, and so the
        // mask, of its source.
        if (!p.a) continue;
        // Brightness is weighted 30, 59 and 11 per cent for red, green and blue, then squeezed
        // into 96..216. For example, the blue (40, 96, 208) gives v 91 and grey 96 + 10920 / 255 =
        // 138; white gives 216 and black 96.
        const int v = (p.r * 30 + p.g * 59 + p.b * 11) / 100;
        const auto grey = std::uint8_t(96 + v * 120 / 255);
        p = Solid(grey, grey, grey);
    }
    return out;
}

// A strip of three frames: normal, pressed (one pixel down and right), disabled.
Canvas Strip(const Canvas& normal, const Canvas& disabled, int frameWidth, int frameHeight, int x, int y) {
    // The frames sit at x offsets 0, frameWidth and 2 * frameWidth. The pressed copy moves one
    // pixel right and down, so the art must leave a spare column and row. The 46 x 12 swatch in a
    // 48 x 13 frame ends at column 46 and row 12 of its pressed frame, still inside.
    Canvas strip(frameWidth * 3, frameHeight);
    strip.Paste(normal, x, y);
    strip.Paste(normal, frameWidth + x + 1, y + 1);
    strip.Paste(disabled, 2 * frameWidth + x, y);
    return strip;
}

// Image and mask of a masked bitmap: the image is black where the mask is
// white (transparent), as image lists expect.
Canvas ImageOf(const Canvas& c) {
    Canvas out(c.width, c.height);
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const Rgba p = c.pixels[i];
        // Any nonzero alpha counts as picture. The image drops alpha and becomes plain RGB, black
        // wherever the source is clear.
        out.pixels[i] = p.a ? Solid(p.r, p.g, p.b) : Solid(0, 0, 0);
    }
    return out;
}
Canvas MaskOf(const Canvas& c) {
    Canvas out(c.width, c.height);
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        out.pixels[i] = c.pixels[i].a ? Solid(0, 0, 0) : Solid(255, 255, 255);
    return out;
}

bool Write(const std::string& directory, const char* name, const Canvas& c, bool alpha) {
    // Pixels are packed row after row with no padding: three bytes each, or four with alpha. This
    // matches the format set below and a row stride of 0, which libpng's simplified writer takes
    // as rows packed at the image width.
    std::vector<png_byte> bytes;
    for (const Rgba& p : c.pixels) {
        bytes.push_back(p.r);
        bytes.push_back(p.g);
        bytes.push_back(p.b);
        if (alpha) bytes.push_back(p.a);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(c.width);
    png.height = png_uint_32(c.height);
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const std::string path = directory + "/" + name;
    // No colour map is passed and nothing is converted to 8 bits. A nonzero return means the file
    // was written.
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&png);
    // A failure is reported on stderr and returned, so main can still write the other files and
    // exit with 1.
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

bool WriteMasked(const std::string& directory, const char* image, const char* mask, const Canvas& c) {
    // The && skips the mask when the image write fails.
    return Write(directory, image, ImageOf(c), false) && Write(directory, mask, MaskOf(c), false);
}

// ---- The curve swatch: a small curve over two axes, 48 x 13 -------------

Canvas SwatchCurve(bool flat) {
    // The drawing is 46 x 12: two pixels narrower and one lower than the 48 x 13 frame, which
    // leaves room for Strip's one-pixel pressed shift. The axes are a vertical line at x 1 and a
    // baseline at y 11.
    Canvas c(46, 12);
    const Rgba axis = Solid(96, 96, 104), curve = Solid(40, 96, 208), knot = Solid(208, 40, 40);
    c.Line(1, 0, 1, 11, axis);
    c.Line(1, 11, 45, 11, axis);
    if (flat) {
        // The flat variant is a dashed level line at y 6, made of two-pixel dashes starting at x
        // 4, 8, ..., 40.
        for (int x = 4; x < 44; x += 4) c.Line(x, 6, x + 1, 6, Solid(128, 128, 136));
        return c;
    }
    // Starting at the baseline height makes the first segment run from (2, 10) to (3, 10).
    int lastY = 10;
    for (int x = 3; x <= 44; ++x) {
        // t runs from 0 to 1 as x goes from 3 to 44, so y falls from 10 to 1. Each column is
        // joined to the previous one by a Line, so steep parts leave no gaps.
        const double t = double(x - 3) / 41.0;
        const double s = t * t * (3 - 2 * t); // an S-shaped rise
        const int y = int(std::lround(10 - 9 * s));
        c.Line(x - 1, lastY, x, y, curve);
        lastY = y;
    }
    // Three knot marks, at both ends and in the middle, each a 2 x 2 red block. At k 23: t = 20 /
    // 41 ≈ 0.488, s ≈ 0.482 and y = round(5.66) = 6, so the block covers x 22..23, y 5..6.
    for (int k : {3, 23, 44}) {
        const double t = double(k - 3) / 41.0;
        const int y = int(std::lround(10 - 9 * t * t * (3 - 2 * t)));
        c.Fill(k - 1, y - 1, k, y, knot);
    }
    return c;
}

// ---- The controller's mode icons, 12 x 12 ---------------------------------

const std::vector<std::string> kAge = {
    "...kkkkk....", "..kwwwwwk...", ".kwwwkwwwk..", "kwwwwkwwwwk.", "kwwwwkwwwwk.", "kwwwwkkkrwk.",
    "kwwwwwwwwwk.", "kwwwwwwwwwk.", ".kwwwwwwwk..", "..kwwwwwk...", "...kkkkk....", "............",
};
const std::vector<std::string> kVelocity = {
    "............", "......kk....", "......kbk...", "gg....kbbk..", "..kkkkkbbbk.", "gg.kbbbbbbbk",
    "...kbbbbbbbk", "gg.kkkkkbbk.", "......kbbk..", "......kbk...", "......kk....", "............",
};
const std::vector<std::string> kEmitterDistance = {
    "............", "oo.......k..", "oo.......k..", "...........k", "..k.....k..k", ".kk.....kk.k",
    "kkkkkkkkkkkk", ".kk.....kk.k", "..k.....k..k", "oo.........k", "oo.......k..", "............",
};
const std::vector<std::string> kObjectDistance = {
    "............", ".......kkkk.", "......kcckk.", ".....kkkkck.", "oo...kccckk.", "oo...kccck..",
    "..k..kkkkk..", ".kk.........", "kkkkkkkkkk..", ".kk.......k.", "..k.......k.", "............",
};
const std::vector<std::string> kExpression = {
    "............", "...kkk......", "..k.........", "..k.........", ".kkkk.......", "..k...b...b.",
    "..k....b.b..", "..k.....b...", "..k....b.b..", "..k...b...b.", "kk..........", "............",
};

// ---- Editor buttons, 16 x 16 pictures on 23 x 22 -------------------------

const std::vector<std::string> kCopy = {
    "................", ".kkkkkkkk.......", ".klllllllk......", ".klgggglllk.....",
    ".kllllllllk.....", ".klggkkkkkkkk...", ".klllkllllllk...", ".klggklgggglkk..",
    ".kllllklllllllk.", ".kkkkkklggggglk.", ".....kllllllllk.", ".....klgggggglk.",
    ".....kllllllllk.", ".....kkkkkkkkkk.", "................", "................",
};
const std::vector<std::string> kPaste = {
    "......kkkk......", "..kkkkkssskkkk..", ".knnnkkkkkknnnk.", ".knnnnnnnnnnnnk.",
    ".knnnkkkkkkkkkk.", ".knnnkllllllllk.", ".knnnklggggglk..", ".knnnkllllllllk.",
    ".knnnklggggglk..", ".knnnkllllllllk.", ".knnnklgggglllk.", ".knnnkllllllllk.",
    ".kkkkkkkkkkkkkk.", "................", "................", "................",
};
const std::vector<std::string> kDeleteKnot = {
    "................", "................", "..rr........rr..", "...rr......rr...",
    "....rr....rr....", ".....rr..rr.....", "......kkkk......", "......kbbk......",
    "......kbbk......", "......kkkk......", ".....rr..rr.....", "....rr....rr....",
    "...rr......rr...", "..rr........rr..", "................", "................",
};
const std::vector<std::string> kResetCurve = {
    "................", ".g..........kkk.", ".g.........kbbk.", ".g........kb.kk.",
    ".g.......kb.....", ".g......kb......", ".g.....kb.......", ".g....kb........",
    ".g...kb.........", ".g..kb..........", ".g.kb....eee....", ".gkb....e...e...",
    ".gkkkk..e..eee..", ".gggggg.e...e...", "........eeeee...", "................",
};

// ---- Pick and remove buttons, 25 x 22 --------------------------------------

const std::vector<std::string> kPick = {
    "k...............", "kk..............", "kwk.............", "kwwk............",
    "kwwwk...........", "kwwwwk..........", "kwwwwwk.........", "kwwkkkkk........",
    "kwk.kw..........", "kk...kw...kkkkk.", "k....kw..kcccck.", "......kwkkkkkbk.",
    ".........kcccbk.", ".........kcccbk.", ".........kccck..", ".........kkkkk..",
};
const std::vector<std::string> kRemove = {
    "................", "................", "......kkkkkkk...", ".....kcccccbk...",
    "....kkkkkkkbk...", "....kcccccbbk...", "....kcccccbbk...", "....kcccccbk....",
    "....kcccccbk....", "....kkkkkkkk....", "................", "...rr......rr...",
    "....rr....rr....", ".....rr..rr.....", "......rrrr......", ".....rr..rr.....",
};

// The 24-bit picture, the blend map (0 picture, 255 background) and the hover
// map (255 untouched, lower tints the background) of an image button.
void WriteImageButton(const std::string& dir, const char* picture, const char* blend, const char* hover,
                      const std::vector<std::string>& pattern) {
    // The 16 x 16 pattern is placed at (4, 3) inside the 25 x 22 button.
    Canvas art(25, 22);
    art.Paste(FromPattern(pattern), 4, 3);
    Canvas image(25, 22), alpha(25, 22), glow(25, 22);
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 25; ++x) {
            const Rgba p = art.Get(x, y);
            // Around the picture the image carries a fixed background colour, because this 24-bit
            // file has no alpha.
            image.Set(x, y, p.a ? Solid(p.r, p.g, p.b) : Solid(212, 208, 200));
            // Soft edge: a background pixel beside the picture is half blended.
            bool beside = false;
            // The !p.a in the loop condition limits the neighbour scan to transparent pixels. Each
            // of the eight neighbours is bounds-checked before Get.
            for (int j = -1; j <= 1 && !p.a; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (x + i >= 0 && y + j >= 0 && x + i < 25 && y + j < 22 && art.Get(x + i, y + j).a)
                        beside = true;
            // The blend value is 0 on the picture, 200 on a transparent pixel touching it, and 255
            // elsewhere.
            const std::uint8_t a = p.a ? 0 : beside ? 200 : 255;
            alpha.Set(x, y, Solid(a, a, a));
            // The hover tint fills a rounded rectangle one pixel inside the button.
            const bool corner = (x <= 1 || x >= 23) && (y <= 1 || y >= 20);
            // The hover value is 255 on the outer one-pixel border and on 2 x 2 blocks at the four
            // corners, and 200 inside. Those blocks cut the corners to round them.
            const std::uint8_t h = (x == 0 || y == 0 || x == 24 || y == 21 || corner) ? 255 : 200;
            glow.Set(x, y, Solid(h, h, h));
        }
    }
    Write(dir, picture, image, false);
    Write(dir, blend, alpha, false);
    Write(dir, hover, glow, false);
}

// ---- Cursors and the icon, 32 x 32 with transparency ----------------------

// Draws `c` with a one-pixel white outline around its dark pixels.
Canvas Outlined(const Canvas& shape) {
    // Each opaque pixel stamps a white 3 x 3 block, clipped at the edges. Pasting the shape back
    // over it leaves a white ring one pixel wide around the dark strokes.
    Canvas out(shape.width, shape.height);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            if (!shape.Get(x, y).a) continue;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) out.Set(x + i, y + j, Solid(255, 255, 255));
        }
    out.Paste(shape, 0, 0);
    return out;
}

Canvas MoveCursor() { // four arrows around the hot spot (15, 15)
    Canvas s(32, 32);
    const Rgba k = Solid(0, 0, 0);
    s.Line(15, 4, 15, 26, k);
    s.Line(4, 15, 26, 15, k);
    // At step i, a bar 2i + 1 wide crosses each shaft i pixels in from its tip. Each arrow head is
    // thus a solid triangle three rows deep.
    for (int i = 1; i <= 3; ++i) {
        s.Line(15 - i, 4 + i, 15 + i, 4 + i, k);
        s.Line(15 - i, 26 - i, 15 + i, 26 - i, k);
        s.Line(4 + i, 15 - i, 4 + i, 15 + i, k);
        s.Line(26 - i, 15 - i, 26 - i, 15 + i, k);
    }
    // A 3 x 3 block marks the hot spot at its centre.
    s.Fill(14, 14, 16, 16, k);
    return Outlined(s);
}

Canvas InsertCursor() { // a cross hair with a plus beside it; hot spot (15, 15)
    Canvas s(32, 32);
    const Rgba k = Solid(0, 0, 0);
    // The arms stop at 12 and start again at 18, leaving a gap around the single hot-spot pixel.
    s.Line(15, 6, 15, 12, k);
    s.Line(15, 18, 15, 24, k);
    s.Line(6, 15, 12, 15, k);
    s.Line(18, 15, 24, 15, k);
    s.Set(15, 15, k);
    // The plus is centred at (25, 22), with arms of three pixels each way.
    s.Fill(22, 22, 28, 22, k);
    s.Fill(25, 19, 25, 25, k);
    return Outlined(s);
}

Canvas NewsIcon() { // a folded newspaper
    Canvas c(32, 32);
    const Rgba outline = Solid(24, 24, 32), paper = Solid(244, 244, 236), text = Solid(120, 120, 128),
               title = Solid(40, 96, 208), photo = Solid(208, 120, 40);
    c.Fill(4, 5, 27, 27, paper);
    c.Line(4, 5, 27, 5, outline);
    c.Line(4, 27, 27, 27, outline);
    c.Line(4, 5, 4, 27, outline);
    c.Line(27, 5, 27, 27, outline);
    // The shadow strips lie below and to the right of the border.
    c.Fill(28, 7, 29, 28, Solid(96, 96, 104)); // its shadow
    c.Fill(6, 28, 29, 29, Solid(96, 96, 104));
    c.Fill(7, 8, 24, 10, title);
    c.Fill(7, 13, 14, 19, photo);
    // Text lines fill every other row from 13 to 25. Rows before 21 start at x 17 to clear the
    // photo block (x 7..14, rows 13..19); later rows run the full width.
    for (int y = 13; y <= 25; y += 2) c.Line(y < 21 ? 17 : 7, y, 24, y, text);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    // The exit status is 2 for wrong usage, 1 if any write counted in ok failed, and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // ok &= gathers failures without stopping, so every file is still attempted.
    bool ok = true;

    // Curve swatch strips (enabled 109 + mask 130, disabled 110 + mask 111).
    const Canvas curve = SwatchCurve(false), flat = SwatchCurve(true);
    // In each swatch strip, the disabled frame is that strip's own art greyed.
    ok &= WriteMasked(dir, "swatch-enabled.png", "swatch-enabled-mask.png",
                      Strip(curve, Greyed(curve), 48, 13, 0, 0));
    ok &= WriteMasked(dir, "swatch-disabled.png", "swatch-disabled-mask.png",
                      Strip(flat, Greyed(flat), 48, 13, 0, 0));

    // Controller mode strips: the enabled strip in colour, the disabled one
    // greyed; one mask serves both, so the pressed frame keeps its offset.
    struct Mode {
        const char* enabled;
        const char* disabled;
        const char* mask;
        const std::vector<std::string>* pattern;
    };
    const Mode modes[] = {
        {"mode-age.png", "mode-age-disabled.png", "mode-age-mask.png", &kAge},
        {"mode-velocity.png", "mode-velocity-disabled.png", "mode-velocity-mask.png", &kVelocity},
        {"mode-emitter.png", "mode-emitter-disabled.png", "mode-emitter-mask.png", &kEmitterDistance},
        {"mode-object.png", "mode-object-disabled.png", "mode-object-mask.png", &kObjectDistance},
        {"mode-expression.png", "mode-expression-disabled.png", "mode-expression-mask.png", &kExpression},
    };
    for (const Mode& m : modes) {
        // Greyed keeps alpha, so the enabled and disabled strips are opaque in the same places.
        // The mask taken from the enabled strip therefore fits both.
        const Canvas icon = FromPattern(*m.pattern), grey = Greyed(icon);
        // Each strip holds three 12-pixel frames, 36 pixels wide in all.
        Canvas enabled(36, 12), disabled(36, 12);
        enabled.Paste(icon, 0, 0);
        enabled.Paste(icon, 12 + 0, 0); // pressed: the bevel moves, the icon stays inside 12 x 12
        enabled.Paste(grey, 24, 0);
        disabled.Paste(grey, 0, 0);
        disabled.Paste(grey, 12, 0);
        disabled.Paste(grey, 24, 0);
        ok &= Write(dir, m.enabled, ImageOf(enabled), false);
        ok &= Write(dir, m.disabled, ImageOf(disabled), false);
        ok &= Write(dir, m.mask, MaskOf(enabled), false);
    }

    // Curve editor buttons, 23 x 22, image and mask.
    struct Button {
        const char* image;
        const char* mask;
        const std::vector<std::string>* pattern;
    };
    const Button buttons[] = {
        {"button-copy.png", "button-copy-mask.png", &kCopy},
        {"button-paste.png", "button-paste-mask.png", &kPaste},
        {"button-delete-knot.png", "button-delete-knot-mask.png", &kDeleteKnot},
        {"button-reset-curve.png", "button-reset-curve-mask.png", &kResetCurve},
    };
    for (const Button& b : buttons) {
        // The 16 x 16 pattern sits at (3, 3) in a 23 x 22 canvas. The rest stays transparent, so
        // it turns black in the image and white in the mask.
        Canvas c(23, 22);
        c.Paste(FromPattern(*b.pattern), 3, 3);
        ok &= WriteMasked(dir, b.image, b.mask, c);
    }

    WriteImageButton(dir, "pick.png", "pick-blend.png", "pick-hover.png", kPick);
    WriteImageButton(dir, "remove.png", "remove-blend.png", "remove-hover.png", kRemove);

    // The cursors and the icon keep real alpha (RGBA) instead of an image and mask pair.
    ok &= Write(dir, "cursor-move.png", MoveCursor(), true);
    ok &= Write(dir, "cursor-insert.png", InsertCursor(), true);
    ok &= Write(dir, "icon-news.png", NewsIcon(), true);
    return ok ? 0 : 1;
}

/*
 * Encodes frames into a looping animated GIF and decodes GIFs back into full RGB frames, both
 * through giflib. Quantize counts a frame's pixels into a 15-bit colour histogram, splits the
 * occupied bins into boxes by median cut and gives each pixel its box's mean colour.
 * GifWriter::Open writes the screen descriptor and the loop block. Each Add compares the frame
 * with the stored previous frame and quantizes only the changed rectangle, pointing unchanged
 * pixels at the transparent index; PutImage writes that rectangle and Close finishes the file.
 * Failed closes the file, so an Add after a write error reports that no file is open.
 */
#include "GifImage.h"
#include <fcntl.h>
#include <unistd.h>
#include <gif_lib.h>
#include <algorithm>
#include <array>
#include <numeric>

namespace {
// Five bits a channel gives kLevels = 32 levels and 32 × 32 × 32 = 32768 histogram bins.
constexpr int kBits = 5; // histogram resolution per channel
constexpr int kLevels = 1 << kBits;
// The GIF palette limit; Add also uses kMaxColours - 1 as its transparent index.
constexpr int kMaxColours = 256;

// Packs the top five bits of red, green and blue into one key, red highest: (255, 128, 0) gives
// levels 31, 16 and 0, so the key is 31·1024 + 16·32 + 0 = 32256.
int BinOf(const std::uint8_t* px) {
    return (px[0] >> (8 - kBits)) << (2 * kBits) | (px[1] >> (8 - kBits)) << kBits | (px[2] >> (8 - kBits));
}

// Undoes BinOf for one channel (0 red, 1 green, 2 blue): Channel(32256, 0) is 31 and
// Channel(32256, 1) is 16.
int Channel(int bin, int c) {
    return (bin >> ((2 - c) * kBits)) & (kLevels - 1);
}

// The key travels with the counts because Split reorders the bins, and binColour is still looked
// up by key afterwards.
struct Bin {
    int key;
    std::uint32_t count;
    std::array<std::uint64_t, 3> sum; // of the 8-bit values, for the box means
};

// A run of `bins` [begin, end) with its pixel count and widest channel.
struct Box {
    // Indices into the `bins` vector that Split sorts in place, so a box is only meaningful as a
    // contiguous run of that vector.
    size_t begin, end;
    std::uint64_t count;
    // extent is the widest spread in 5-bit levels and axis is its channel; a single bin gives
    // extent 0 and axis 0.
    int axis, extent;
};

Box MakeBox(const std::vector<Bin>& bins, size_t begin, size_t end) {
    Box box{begin, end, 0, 0, 0};
    // lo starts above and hi below every level, so the first bin sets both.
    int lo[3] = {kLevels, kLevels, kLevels}, hi[3] = {-1, -1, -1};
    for (size_t i = begin; i < end; ++i) {
        box.count += bins[i].count;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(bins[i].key, c));
            hi[c] = std::max(hi[c], Channel(bins[i].key, c));
        }
    }
    // Only a strictly wider spread replaces the axis, so on a tie the earlier channel wins (red
    // before green before blue).
    for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > box.extent) box.extent = hi[c] - lo[c], box.axis = c;
    return box;
}

// Splits `box` at the bin where half of its pixels lie on either side along
// its widest channel; both halves keep at least one bin.
std::pair<Box, Box> Split(std::vector<Bin>& bins, const Box& box) {
    const int axis = box.axis;
    // Only [begin, end) is sorted, so the runs of the other boxes stay in place; ties on the axis
    // fall back to the key, which keeps the order deterministic.
    std::sort(bins.begin() + std::ptrdiff_t(box.begin), bins.begin() + std::ptrdiff_t(box.end),
              [axis](const Bin& a, const Bin& b) {
                  const int ca = Channel(a.key, axis), cb = Channel(b.key, axis);
                  return ca != cb ? ca < cb : a.key < b.key;
              });
    std::uint64_t below = 0;
    // The loop stops before the last bin, so cut ends between begin + 1 and end - 1.
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
        below += bins[i].count;
        cut = i + 1;
        // Stops at the first bin that brings half the pixels below the cut. Counts 6, 2, 2 (total
        // 10) break at once with cut after the 6. Counts 1, 1, 8 never reach half inside the loop,
        // so cut ends before the last bin, giving {1, 1} and {8}.
        if (2 * below >= box.count) break;
    }
    return {MakeBox(bins, box.begin, cut), MakeBox(bins, cut, box.end)};
}
} // namespace

// An invalid size or an rgb buffer of the wrong length returns the dimensions with an empty
// palette and no indices.
IndexedImage Quantize(const RgbImage& frame, int maxColours, const std::vector<std::uint8_t>* use) {
    IndexedImage out;
    out.width = frame.width;
    out.height = frame.height;
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() != pixels * 3) return out;
    // With a mask the cap is 255, so the index maxColours stays free of every box and fits in a
    // byte.
    maxColours = std::clamp(maxColours, 1, use ? kMaxColours - 1 : kMaxColours);
    // A mask of the wrong length is ignored: every pixel is counted and none is made transparent.
    const bool masked = use && use->size() == pixels;

    std::vector<Bin> histogram(size_t(kLevels * kLevels * kLevels));
    // Each bin's key equals its position, so the copy below keeps the occupied bins in key order.
    for (int k = 0; k < int(histogram.size()); ++k) histogram[size_t(k)] = Bin{k, 0, {0, 0, 0}};
    for (size_t i = 0; i < pixels; ++i) {
        if (masked && !(*use)[i]) continue;
        const std::uint8_t* px = &frame.rgb[i * 3];
        Bin& bin = histogram[size_t(BinOf(px))];
        ++bin.count;
        for (int c = 0; c < 3; ++c) bin.sum[size_t(c)] += px[c];
    }
    std::vector<Bin> bins;
    std::copy_if(histogram.begin(), histogram.end(), std::back_inserter(bins),
                 [](const Bin& b) { return b.count > 0; });

    std::vector<Box> boxes;
    // When every pixel is masked out there are no bins and no boxes: the palette is empty and
    // every pixel gets index maxColours.
    if (!bins.empty()) boxes.push_back(MakeBox(bins, 0, bins.size()));
    while (!boxes.empty() && boxes.size() < size_t(maxColours)) {
        // Weighting the pixel count by the extent keeps a few colours for
        // small bright particles beside the large smooth sky and ground.
        size_t best = boxes.size();
        std::uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box of 1000 pixels and extent 2 scores 2000, while one of 100 pixels and extent 31
            // scores 3100, so the smaller, wider box is split first.
            const std::uint64_t score = boxes[i].count * std::uint64_t(boxes[i].extent);
            if (boxes[i].end - boxes[i].begin > 1 && score > bestScore) best = i, bestScore = score;
        }
        // best stays out of range when every box is a single bin, so splitting stops with fewer
        // than maxColours colours.
        if (best == boxes.size()) break;
        auto [a, b] = Split(bins, boxes[best]);
        // The left half takes the old slot and the right half is appended, so the runs stay
        // disjoint and together still cover all bins.
        boxes[best] = a;
        boxes.push_back(b);
    }

    // Maps every histogram key to its box index. Keys of empty bins keep 0, but a counted pixel
    // never has one, and masked pixels take maxColours instead.
    std::vector<std::uint8_t> binColour(histogram.size(), 0);
    out.palette.resize(boxes.size() * 3);
    for (size_t i = 0; i < boxes.size(); ++i) {
        std::array<std::uint64_t, 3> sum{0, 0, 0};
        for (size_t k = boxes[i].begin; k < boxes[i].end; ++k) {
            binColour[size_t(bins[k].key)] = std::uint8_t(i);
            for (int c = 0; c < 3; ++c) sum[size_t(c)] += bins[k].sum[size_t(c)];
        }
        // Rounded mean of the box's pixels: a red sum of 1275 over 10 pixels gives (1275 + 5) / 10
        // = 128. Every box holds at least one counted pixel, so the count is never 0.
        for (int c = 0; c < 3; ++c)
            out.palette[i * 3 + size_t(c)] =
                std::uint8_t((sum[size_t(c)] + boxes[i].count / 2) / boxes[i].count);
    }
    out.indices.resize(pixels);
    // Pixels flagged 0 in a valid mask get the transparent index; the rest get their bin's box.
    for (size_t i = 0; i < pixels; ++i)
        out.indices[i] =
            masked && !(*use)[i] ? std::uint8_t(maxColours) : binColour[size_t(BinOf(&frame.rgb[i * 3]))];
    return out;
}

// Passes no error code, so a failure while closing here goes unreported.
GifWriter::~GifWriter() {
    if (file) EGifCloseFile(static_cast<GifFileType*>(file), nullptr);
}

// Builds the message from giflib's text for `code`, then closes and clears the file so that later
// Adds fail. It always returns false, so callers can return it directly.
bool GifWriter::Failed(const char* what, int code, std::string& error) {
    const char* why = GifErrorString(code);
    error = "cannot " + std::string(what) + " " + path + ": " + (why ? why : "unknown error");
    if (file) EGifCloseFile(static_cast<GifFileType*>(file), nullptr);
    file = nullptr;
    return false;
}

bool GifWriter::Open(const std::string& gifPath, int w, int h, int frameDelay, std::string& error) {
    if (file) EGifCloseFile(static_cast<GifFileType*>(file), nullptr);
    path = gifPath;
    // An empty previous frame makes the first Add of this file write a whole frame.
    previous = RgbImage();
    width = w;
    height = h;
    delay = frameDelay;
    // Opened here rather than by giflib, which would make the file readable
    // by its owner only; the umask decides, as for the PNG files beside it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return Failed("create", E_GIF_ERR_OPEN_FAILED, error);
    int code = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &code); // closes fd when the file is closed
    // giflib did not take the descriptor on failure, so it is closed here.
    if (!gif) {
        ::close(fd);
        return Failed("create", code, error);
    }
    file = gif;
    EGifSetGifVersion(gif, true);
    // 8-bit colour resolution, background 0 and no global palette: each image block brings its
    // own.
    if (EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) != GIF_OK) return Failed("write", gif->Error, error);
    // The browsers' loop block: play forever.
    static const char kApplication[] = "NETSCAPE2.0";
    const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, kApplication) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
        return Failed("write", gif->Error, error);
    return true;
}

bool GifWriter::Add(const RgbImage& frame, std::string& error) {
    if (!file) {
        error = "no GIF file is open";
        return false;
    }
    // Every frame must match the size given to Open, since the change rectangle indexes both
    // frames with the same offsets.
    if (frame.width != width || frame.height != height ||
        frame.rgb.size() != size_t(width) * size_t(height) * 3) {
        error = path + ": every frame must be " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // The first frame is written whole, with all 256 colours and no transparency.
    if (previous.rgb.empty()) {
        previous = frame;
        return PutImage(Quantize(frame), 0, 0, -1, error);
    }
    // The rectangle around the pixels that changed since the last frame.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
            if (std::equal(&frame.rgb[at], &frame.rgb[at] + 3, &previous.rgb[at])) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // The 1×1 part at the origin is flagged unchanged, so Quantize gives it the transparent index
    // and the block only adds the delay.
    if (x1 < 0) x0 = y0 = x1 = y1 = 0; // nothing changed: one transparent pixel
    RgbImage part;
    part.width = x1 - x0 + 1;
    part.height = y1 - y0 + 1;
    part.rgb.resize(size_t(part.width) * size_t(part.height) * 3);
    std::vector<std::uint8_t> changed(size_t(part.width) * size_t(part.height));
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
            const size_t from = (size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 3;
            const size_t to = size_t(y) * size_t(part.width) + size_t(x);
            std::copy_n(&frame.rgb[from], 3, &part.rgb[to * 3]);
            // Changes at (2, 3) and (5, 7) give a 4×5 rectangle from (2, 3); within it only the
            // pixels that differ are flagged 1.
            changed[to] = !std::equal(&frame.rgb[from], &frame.rgb[from] + 3, &previous.rgb[from]);
        }
    // previous moves on before the write, so the next frame is compared against this one.
    previous = frame;
    constexpr int kTransparent = kMaxColours - 1;
    // Capping at 255 colours keeps the boxes at indices 0 to 254, and unchanged pixels take 255,
    // the same index the control block declares transparent.
    return PutImage(Quantize(part, kTransparent, &changed), x0, y0, kTransparent, error);
}

bool GifWriter::PutImage(const IndexedImage& indexed, int left, int top, int transparent,
                         std::string& error) {
    auto* gif = static_cast<GifFileType*>(file);
    // giflib wants a power-of-two palette; the unused entries stay black.
    ColorMapObject* map = GifMakeMapObject(kMaxColours, nullptr);
    if (!map) return Failed("write", E_GIF_ERR_NOT_ENOUGH_MEM, error);
    for (size_t i = 0; i * 3 < indexed.palette.size(); ++i)
        map->Colors[i] =
            GifColorType{indexed.palette[i * 3], indexed.palette[i * 3 + 1], indexed.palette[i * 3 + 2]};
    // Each frame is left in place for the next to draw over.
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay,
                             transparent < 0 ? NO_TRANSPARENT_COLOR : transparent};
    GifByteType control[4];
    // Packs the block into the four extension bytes, which must precede the image descriptor they
    // govern.
    EGifGCBToExtension(&gcb, control);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
              EGifPutImageDesc(gif, left, top, indexed.width, indexed.height, false, map) == GIF_OK;
    // Writes one row at a time from the row-major indices and stops at the first failing row.
    for (int y = 0; ok && y < indexed.height; ++y)
        ok = EGifPutLine(
                 gif, const_cast<GifPixelType*>(indexed.indices.data()) + size_t(y) * size_t(indexed.width),
                 indexed.width) == GIF_OK;
    // The map is freed on success and on failure alike, before any error is reported.
    GifFreeMapObject(map);
    return ok || Failed("write", gif->Error, error);
}

bool GifWriter::Close(std::string& error) {
    // With no open file (never opened, already closed, or closed by Failed) this reports success.
    // file is cleared before closing, so the destructor never closes it a second time.
    auto* gif = static_cast<GifFileType*>(file);
    if (!gif) return true;
    file = nullptr;
    int code = 0;
    if (EGifCloseFile(gif, &code) != GIF_OK) {
        const char* why = GifErrorString(code);
        error = "cannot finish " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    return true;
}

// width and height may be set even when a later frame fails; `frames` is only replaced on success.
bool ReadGif(const std::string& path, std::vector<RgbImage>& frames, int& width, int& height,
             std::string& error) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    auto fail = [&](int why) {
        const char* text = GifErrorString(why);
        error = path + ": " + (text ? text : "not a GIF");
        if (gif) DGifCloseFile(gif, nullptr);
        return false;
    };
    if (!gif) return fail(code);
    // DGifSlurp reads every image into memory before any pixel is drawn.
    if (DGifSlurp(gif) != GIF_OK) return fail(gif->Error);
    width = gif->SWidth;
    height = gif->SHeight;
    std::vector<RgbImage> out;
    RgbImage canvas;
    canvas.width = width;
    canvas.height = height;
    // The canvas starts black and is copied into `out` after each image, so each frame is the
    // composite so far. Only the transparent index is taken from the control block; the disposal
    // is not applied.
    canvas.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        // A local palette is preferred to the global one; with neither the frame is rejected.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &gcb); // a frame without one has no transparent colour
        // An image reaching past the logical screen is rejected before any pixel is written.
        if (!map || d.Left < 0 || d.Top < 0 || d.Left + d.Width > width || d.Top + d.Height > height)
            return fail(D_GIF_ERR_IMAGE_DEFECT);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                // Without a control block TransparentColor stays NO_TRANSPARENT_COLOR, which no
                // raster index equals.
                if (index == gcb.TransparentColor) continue;
                // An index past the palette's end is rejected rather than read.
                if (index >= map->ColorCount) return fail(D_GIF_ERR_IMAGE_DEFECT);
                const GifColorType& c = map->Colors[index];
                std::uint8_t* px = &canvas.rgb[(size_t(d.Top + y) * size_t(width) + size_t(d.Left + x)) * 3];
                px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue;
            }
        out.push_back(canvas);
    }
    DGifCloseFile(gif, nullptr);
    frames = std::move(out);
    return true;
}

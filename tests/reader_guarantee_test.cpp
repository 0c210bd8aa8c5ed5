// Every reader of outside input either takes the input whole or leaves its
// object exactly as it was (the object's saved scene is byte for byte the
// same) and tells the caller. Also: counts read from a file never size an
// allocation beyond what the file can hold.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <random>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "Library.h"
#include "platform/Profile.h"
#include "platform/Responder.h"

using nimbrel::platform::ScopedResponder;
using nimbrel::platform::ScriptedResponder;

namespace {

// Saves just this one object into a fresh byte vector; equal bytes from two calls are how the
// tests show that a refused read changed nothing.
std::vector<std::uint8_t> Saved(ReferenceTarget* object) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(SaveScene({object}, bytes), IO_OK);
    return bytes;
}

// The process id in the name keeps test processes that share the temporary directory from
// overwriting each other's files.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "guarantee_" + std::to_string(getpid()) + "_" + name;
}

// Opening with "wb" truncates the file, so a zero size leaves an empty file and the write is
// skipped.
void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (size) {
        ASSERT_EQ(std::fwrite(data, 1, size, f), size);
    }
    std::fclose(f);
}

// Reads byte by byte until EOF; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// Adds two knots, makes one of them Bezier and attaches an expression controller, so a saved scene
// carries knots, knot types, a controller and expression text.
AFCCtl* MakeCurve() {
    auto* c = new AFCCtl(0.0f, 1.0f, 0.0f, 2.0f, "Size");
    c->AddKnot(0.3f, 1.5f);
    c->AddKnot(0.7f, 0.2f);
    c->SetKnotType(1, Bezier);
    c->SetController();
    c->controller->mode = AFCMODE_EXPRESSION;
    c->controller->expr.load("Page*2 + comp(PposW, 1)");
    return c;
}

// Adds two keys, sets TCB mode and attaches a controller, so a saved gradient carries keys, a mode
// and a controller.
GradCtl* MakeGradient() {
    auto* g = new GradCtl(0.0f, 1.0f, Color(1, 1, 1), Color(0, 0, 0), "Colour");
    g->AddKey(0.3f, Color(1.0f, 0.5f, 0.0f));
    g->AddKey(0.6f, Color(0.0f, 0.2f, 1.0f));
    g->SetMode(GRAD_TCB);
    g->SetController();
    return g;
}

// Writes the first four data bytes of the first chunk found along `path`
// (chunk ids from the top of a scene file down).
bool PatchChunk(std::vector<std::uint8_t>& bytes, std::vector<std::uint16_t> path, std::uint32_t value) {
    // Offset 8 skips the file's leading bytes. Every chunk starts with a six-byte header: a
    // two-byte id, then a four-byte length that counts the header itself and whose top bit is
    // masked off.
    std::size_t pos = 8, end = bytes.size();
    std::size_t depth = 0;
    while (pos + 6 <= end) {
        std::uint16_t id;
        std::uint32_t word;
        std::memcpy(&id, &bytes[pos], 2);
        std::memcpy(&word, &bytes[pos + 2], 4);
        const std::size_t length = word & 0x7FFFFFFFu;
        // A length shorter than its own header, or one that runs past the enclosing chunk, ends
        // the walk; this also keeps a zero length from stalling the loop.
        if (length < 6 || pos + length > end) return false;
        // Only the first chunk matching each id is entered, and the walk never backs out of it.
        // Example: path {0x0010, 0x0013} enters the first top-level 0x0010 chunk, then overwrites
        // bytes 6 to 9 of the first 0x0013 chunk inside it.
        if (id != path[depth]) {
            pos += length;
            continue;
        }
        if (++depth == path.size()) {
            // The matched chunk must hold at least four data bytes after its header for the write.
            if (length < 10) return false;
            std::memcpy(&bytes[pos + 6], &value, 4);
            return true;
        }
        // Narrows the search to this chunk's children, which start right after its header.
        end = pos + length;
        pos += 6;
    }
    return false;
}

// Each object of a scene file: the first word of its class id and the
// offset of its reference list (the first index).
struct ObjectRecord {
    std::uint32_t classA = 0;
    std::size_t refs = 0;
};

// Walks the top-level chunks from offset 8 and the inner chunks of each 0x0010 chunk. Chunk 0x0011
// gives classA from bytes 10 to 13, and 0x0013 gives refs, the offset ten bytes in: past the
// six-byte header and four more bytes. Records come in file order.
std::vector<ObjectRecord> Objects(const std::vector<std::uint8_t>& bytes) {
    std::vector<ObjectRecord> objects;
    std::size_t pos = 8;
    while (pos + 6 <= bytes.size()) {
        std::uint16_t id;
        std::uint32_t word;
        std::memcpy(&id, &bytes[pos], 2);
        std::memcpy(&word, &bytes[pos + 2], 4);
        const std::size_t end = pos + (word & 0x7FFFFFFFu);
        if (id == 0x0010) {
            ObjectRecord o;
            for (std::size_t in = pos + 6; in + 6 <= end;) {
                std::uint16_t inner;
                std::uint32_t innerWord;
                std::memcpy(&inner, &bytes[in], 2);
                std::memcpy(&innerWord, &bytes[in + 2], 4);
                if (inner == 0x0011) std::memcpy(&o.classA, &bytes[in + 10], 4);
                if (inner == 0x0013) o.refs = in + 10;
                in += innerWord & 0x7FFFFFFFu;
            }
            objects.push_back(o);
        }
        pos = end;
    }
    return objects;
}

// SetUpTestSuite runs once before the suite's first test, so the controls are registered before
// any scene loads. boxes is declared before scoped, so it is built first and outlives it; the
// tests read the message boxes shown during a load from boxes.messageBoxes.
class ReaderGuarantee : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterNimbrelControls(); }
    ScriptedResponder boxes;
    ScopedResponder scoped{boxes};
};

// Scene chunks of the module's classes. Loading goes into fresh objects, so
// a refused scene must leave nothing behind (the leak checker watches) and
// return no roots; the objects already in memory are untouched.
TEST_F(ReaderGuarantee, DamagedScenesAreRefusedWhole) {
    AFCCtl* curve = MakeCurve();
    GradCtl* grad = MakeGradient();
    auto* control = new AFCControl();
    control->mode = AFCMODE_OBJECT_DISTANCE;
    const std::vector<ReferenceTarget*> live{curve, grad, control};
    std::vector<std::uint8_t> scene;
    ASSERT_EQ(SaveScene(live, scene), IO_OK);
    // A copy of the live objects' save, compared at the end with a fresh save.
    const std::vector<std::uint8_t> before = scene;

    std::vector<std::vector<std::uint8_t>> damaged;
    // Every seventh prefix length from 0, so the cuts fall inside headers and data alike.
    for (std::size_t n = 0; n < scene.size(); n += 7) damaged.emplace_back(scene.begin(), scene.begin() + n);
    // A fixed seed gives the same 300 damaged copies on every run. Each copy has three random
    // bytes overwritten, and a copy can end up unchanged when a write repeats the old value.
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> d = scene;
        for (int k = 0; k < 3; ++k) d[rng() % d.size()] = std::uint8_t(rng());
        damaged.push_back(std::move(d));
    }
    for (const auto& d : damaged) {
        std::vector<ReferenceTarget*> roots;
        // A damaged scene may still load. It must then save again, and its roots are deleted,
        // skipping any that another object still depends on.
        if (LoadScene(d.data(), d.size(), roots) == IO_OK) {
            std::vector<std::uint8_t> again;
            EXPECT_EQ(SaveScene(roots, again), IO_OK);
            for (ReferenceTarget* r : roots)
                if (r->NumDependents() == 0) r->DeleteThis();
        } else {
            EXPECT_TRUE(roots.empty());
        }
    }
    std::vector<std::uint8_t> after;
    ASSERT_EQ(SaveScene(live, after), IO_OK);
    // The live objects were never handed to LoadScene, so their save must match, byte for byte,
    // the one taken before any load.
    EXPECT_EQ(after, before);
    for (ReferenceTarget* r : live) r->DeleteThis();
}

// A damaged object table can hand a curve's knot slot a gradient key and the
// other way round; the classes refuse what is not theirs, and what loads
// evaluates, saves and goes without a leak.
TEST_F(ReaderGuarantee, ReferencesToTheWrongClassAreMendedOrRefused) {
    AFCCtl* curve = MakeCurve();
    GradCtl* grad = MakeGradient();
    std::vector<std::uint8_t> scene;
    ASSERT_EQ(SaveScene({curve, grad}, scene), IO_OK);
    // These counts are read before the originals are deleted; they give the index of the first
    // reference after the knots and the keys.
    const int curveKnots = curve->numKnots, gradKeys = grad->count;
    curve->DeleteThis();
    grad->DeleteThis();

    // objects[0] must be the curve; the gradient's record is found by its class word.
    const std::vector<ObjectRecord> objects = Objects(scene);
    ASSERT_GE(objects.size(), 2u);
    ASSERT_EQ(objects[0].classA, AFCCTL_CLASS_ID.PartA());
    std::size_t gradAt = 0;
    while (gradAt < objects.size() && objects[gradAt].classA != GRADCTL_CLASS_ID.PartA()) ++gradAt;
    ASSERT_LT(gradAt, objects.size());
    // A knot slot with a key slot, then the controller slots (equal classes:
    // only the owners change), then a knot slot with the gradient's controller.
    const std::pair<int, int> swaps[] = {{0, 0}, {curveKnots, gradKeys}, {0, gradKeys}};
    for (auto [curveSlot, gradSlot] : swaps) {
        std::vector<std::uint8_t> d = scene;
        // Reference entries are four bytes each, so slot n starts 4 * n bytes past refs;
        // swap_ranges trades the two entries in place within the copy.
        std::uint8_t* a = &d[objects[0].refs + 4 * std::size_t(curveSlot)];
        std::uint8_t* b = &d[objects[gradAt].refs + 4 * std::size_t(gradSlot)];
        std::swap_ranges(a, a + 4, b);
        std::vector<ReferenceTarget*> roots;
        // A refused load must leave no roots; a load that succeeds is assumed to give the curve
        // first and then the gradient.
        if (LoadScene(d.data(), d.size(), roots) != IO_OK) {
            EXPECT_TRUE(roots.empty());
            continue;
        }
        ASSERT_EQ(roots.size(), 2u);
        auto* c = static_cast<AFCCtl*>(roots[0]);
        auto* g = static_cast<GradCtl*>(roots[1]);
        // Update and GetValue run only to show that the loaded objects evaluate; their results are
        // not checked.
        Interval valid = FOREVER;
        c->Update(0, valid);
        c->GetValue(0, 0.5f);
        g->Update(0);
        g->GetValue(0, 0.5f);
        std::vector<std::uint8_t> again;
        EXPECT_EQ(SaveScene(roots, again), IO_OK);
        for (ReferenceTarget* r : roots) r->DeleteThis();
    }
}

// Counts claimed by a file are checked against what the file can hold
// before anything is sized by them.
TEST_F(ReaderGuarantee, HugeCountsInScenesFailFast) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> path;
    } cases[] = {
        {"objects", {0x0001}},
        {"roots", {0x0002}},
        {"references", {0x0010, 0x0013}},
        {"curve knots", {0x0010, 0x0012, 0x0010}},
    };
    AFCCtl* curve = MakeCurve();
    std::vector<std::uint8_t> scene = Saved(curve);
    curve->DeleteThis();
    for (const Case& k : cases) {
        // Each path's chunk gets three huge counts, including the largest signed 32-bit value and
        // the all-ones word, and every one must fail with IO_ERROR.
        for (std::uint32_t count : {1000000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<std::uint8_t> d = scene;
            // A false return means the saved scene has no chunk along this path, so the case could
            // not be built and the test stops.
            ASSERT_TRUE(PatchChunk(d, k.path, count)) << k.what;
            std::vector<ReferenceTarget*> roots;
            EXPECT_EQ(LoadScene(d.data(), d.size(), roots), IO_ERROR) << k.what << " " << count;
        }
    }
    GradCtl* grad = MakeGradient();
    scene = Saved(grad);
    grad->DeleteThis();
    std::vector<std::uint8_t> d = scene;
    // The gradient's count chunk lies inside its own object, so it needs a separately saved
    // gradient scene.
    ASSERT_TRUE(PatchChunk(d, {0x0010, 0x0012, GRADCTL_COUNT_CHUNK}, 1000000000u));
    std::vector<ReferenceTarget*> roots;
    EXPECT_EQ(LoadScene(d.data(), d.size(), roots), IO_ERROR);
}

// Gradient files: every truncation, an unknown version and absurd key
// counts leave the gradient as it was and show the loading error.
TEST_F(ReaderGuarantee, RefusedGradientFilesChangeNothingAndAreShown) {
    GradCtl* source = MakeGradient();
    const std::string path = TempPath("good.vrd");
    ASSERT_TRUE(source->SaveGrad(const_cast<char*>(path.c_str())));
    source->DeleteThis();
    const std::vector<std::uint8_t> good = ReadBytes(path);
    // More than ten bytes are needed because the count patched below fills bytes 6 to 9.
    ASSERT_GT(good.size(), 10u);

    std::vector<std::vector<std::uint8_t>> bad;
    // Every prefix length from 0 up to one byte short of the whole file.
    for (std::size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
    // Each of these counts, from 0 and 1 up to huge, is written at offset 6 of an otherwise good
    // copy, and each must be refused.
    for (std::uint32_t count : {0u, 1u, 101u, 1000000000u, 0xFFFFFFFFu}) {
        std::vector<std::uint8_t> d = good;
        std::memcpy(&d[6], &count, 4);
        bad.push_back(d);
    }
    std::vector<std::uint8_t> version = good;
    // Overwriting the first byte with 21 makes the unknown-version case.
    version[0] = 21;
    bad.push_back(version);

    const std::string file = TempPath("bad.vrd");
    for (std::size_t i = 0; i < bad.size(); ++i) {
        WriteBytes(file, bad[i].data(), bad[i].size());
        // A fresh gradient for each case, so a partial load in an earlier case cannot reach this
        // comparison.
        GradCtl* grad = MakeGradient();
        const std::vector<std::uint8_t> before = Saved(grad);
        // Cleared for each case so the check below sees exactly the one error box from this file.
        boxes.messageBoxes.clear();
        std::FILE* f = std::fopen(file.c_str(), "rb");
        EXPECT_FALSE(grad->LoadGradFromFile(f)) << "case " << i;
        std::fclose(f);
        EXPECT_EQ(Saved(grad), before) << "case " << i;
        ASSERT_EQ(boxes.messageBoxes.size(), 1u) << "case " << i;
        EXPECT_EQ(boxes.messageBoxes[0].caption, "Gradient Loading Error");
        grad->DeleteThis();
    }
}

struct PresetCase {
    const char* what;
    const char* text; // the section "Preset"
};

// Shared by both preset tests. Each case's text becomes the whole INI file; a fresh control must
// refuse it and keep its saved bytes. Unlike refused gradient files, no message box may appear in
// any case.
template <typename Control>
void ExpectPresetsRefused(Control* (*make)(), const std::vector<PresetCase>& cases,
                          ScriptedResponder& boxes) {
    const std::string file = TempPath("preset.ini");
    for (const PresetCase& k : cases) {
        WriteBytes(file, k.text, std::strlen(k.text));
        Control* control = make();
        const std::vector<std::uint8_t> before = Saved(control);
        CStr section("Preset");
        EXPECT_FALSE(control->LoadFromINIFile(const_cast<char*>(file.c_str()), section)) << k.what;
        EXPECT_EQ(Saved(control), before) << k.what;
        control->DeleteThis();
    }
    EXPECT_TRUE(boxes.messageBoxes.empty());
}

TEST_F(ReaderGuarantee, RefusedCurvePresetsChangeNothing) {
    // Each case spoils one part of a two-knot preset made of a Knots count, a Ranges line and
    // numbered knot lines; the bad-type case shows that the type is the first number of a knot
    // line.
    const std::vector<PresetCase> cases = {
        {"no section", "[Other]\nKnots=2\n"},
        {"one knot", "[Preset]\nKnots=1\nRanges=0 1 0 1\n0=0 0 0\n"},
        {"a billion knots", "[Preset]\nKnots=1000000000\nRanges=0 1 0 1\n0=0 0 0\n1=0 1 1\n"},
        {"count not a number", "[Preset]\nKnots=two\nRanges=0 1 0 1\n0=0 0 0\n1=0 1 1\n"},
        {"no ranges", "[Preset]\nKnots=2\n0=0 0 0\n1=0 1 1\n"},
        {"ranges cut short", "[Preset]\nKnots=2\nRanges=0 1\n0=0 0 0\n1=0 1 1\n"},
        {"a knot missing", "[Preset]\nKnots=3\nRanges=0 1 0 1\n0=0 0 0\n1=0 1 1\n"},
        {"a knot cut short", "[Preset]\nKnots=2\nRanges=0 1 0 1\n0=0 0 0\n1=0 1\n"},
        {"a bad knot type", "[Preset]\nKnots=2\nRanges=0 1 0 1\n0=7 0 0\n1=0 1 1\n"},
        {"knots out of order", "[Preset]\nKnots=2\nRanges=0 1 0 1\n0=0 1 0\n1=0 0 1\n"},
        {"not a number", "[Preset]\nKnots=2\nRanges=0 1 0 1\n0=0 nan 0\n1=0 1 1\n"},
    };
    ExpectPresetsRefused<AFCCtl>(&MakeCurve, cases, boxes);
}

TEST_F(ReaderGuarantee, RefusedGradientPresetsChangeNothing) {
    // The last two cases cover keys out of order when no exact keys follow, and an exact-key line,
    // written in hexadecimal floats, with one field set to nan.
    const std::vector<PresetCase> cases = {
        {"no section", "[Other]\nKnots=2\n"},
        {"one key", "[Preset]\nKnots=1\nRanges=0 1 0 0\n0=0 1 1 1\n"},
        {"a billion keys", "[Preset]\nKnots=1000000000\nRanges=0 1 0 0\n0=0 1 1 1\n1=1 0 0 0\n"},
        {"count not a number", "[Preset]\nKnots=x\nRanges=0 1 0 0\n0=0 1 1 1\n1=1 0 0 0\n"},
        {"no ranges", "[Preset]\nKnots=2\n0=0 1 1 1\n1=1 0 0 0\n"},
        {"a key missing", "[Preset]\nKnots=3\nRanges=0 1 0 0\n0=0 1 1 1\n1=1 0 0 0\n"},
        {"a key cut short", "[Preset]\nKnots=2\nRanges=0 1 0 0\n0=0 1 1 1\n1=1 0\n"},
        {"keys out of order without exact keys",
         "[Preset]\nKnots=4\nRanges=0 1 0 0\n0=0 1 1 1\n1=0.8 1 0 0\n2=0.6 0 1 0\n3=1 0 0 0\n"},
        {"an exact key not finite",
         "[Preset]\nKnots=3\nRanges=0 1 0 0\n0=0 1 1 1\n1=0.5 1 0 0\n2=1 0 0 0\nMode=1\n"
         "Exact Ranges=0x0p+0 0x1p+0\nExact 0=0x0p+0 0x1p+0 0x1p+0 0x1p+0 0 0 0 0 0\n"
         "Exact 1=0x1p-1 0x1p+0 0 0 0 nan 0 0 0\nExact 2=0x1p+0 0 0 0 0 0 0 0 0\n"},
    };
    ExpectPresetsRefused<GradCtl>(&MakeGradient, cases, boxes);
}

} // namespace

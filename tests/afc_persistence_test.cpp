// The flow curve outside memory: scene chunks (through the host's scene
// files and chunk by chunk), initialisation-file presets, the copy
// constructor, restoring from a copy and the curve clipboard.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "AFC/CurveEditorView.h"
#include "AFC/CurveSwatchView.h"
#include "Controller/AFCControl.h"
#include "Library.h"
#include "TestSupport.h"
#include "platform/Window.h"
#include "host/SceneIO.h"

namespace {

// Holds a curve as its reference, as a client plug-in does.
class Client : public ReferenceMaker {
public:
    // The reference keeps the curve alive. The destructor drops it, after which the host may
    // delete the curve when no other reference remains.
    explicit Client(AFCCtl* c) { MakeRefByID(FOREVER, 0, c); }
    ~Client() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? curve : nullptr; }
    // Slot 0 is the only one. The host calls this both to fill it and to clear it.
    void SetReference(int i, RefTargetHandle r) override {
        if (i == 0) curve = static_cast<AFCCtl*>(r);
    }
    // Every message from the curve is recorded, so tests can check what a load or paste sent.
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    AFCCtl* curve = nullptr;
    std::vector<RefMessage> messages;
};

// Chunks handed to AFCCtl::Load one by one, as the host's reader would.
class ChunkLoad : public ILoad {
public:
    struct Chunk {
        USHORT id;
        std::vector<std::uint8_t> data;
    };
    // The callbacks the curve registers during Load are owned here and freed with DeleteThis when
    // the reader goes.
    ~ChunkLoad() override {
        for (PostLoadCallback* cb : callbacks) cb->DeleteThis();
    }
    // Stores the raw bytes of value, so the chunk is exactly sizeof(T) long, as in a binary scene
    // file.
    template <typename T> ChunkLoad& Add(USHORT id, T value) {
        Chunk c{id, std::vector<std::uint8_t>(sizeof value)};
        std::memcpy(c.data.data(), &value, sizeof value);
        chunks.push_back(c);
        return *this;
    }
    ChunkLoad& AddText(USHORT id, const char* text) {
        // The terminating zero is included, because ReadCStringChunk requires one.
        chunks.push_back(Chunk{id, std::vector<std::uint8_t>(text, text + std::strlen(text) + 1)});
        return *this;
    }
    ChunkLoad& AddBytes(USHORT id, std::vector<std::uint8_t> bytes) {
        chunks.push_back(Chunk{id, std::move(bytes)});
        return *this;
    }
    // Runs the registered callbacks in order, as the host does once the whole scene has been read.
    void RunCallbacks() {
        for (PostLoadCallback* cb : callbacks) cb->proc(this);
    }

    // Each call opens the next chunk and rewinds the read position. IO_END after the last chunk
    // ends the curve's loop. Bytes left unread in a chunk are skipped when the next one opens.
    IOResult OpenChunk() override {
        if (next_ >= chunks.size()) return IO_END;
        open_ = next_++;
        pos_ = 0;
        return IO_OK;
    }
    USHORT CurChunkID() override { return chunks[open_].id; }
    ULONG CurChunkLength() override { return ULONG(chunks[open_].data.size()); }
    IOResult CloseChunk() override { return IO_OK; }
    // Copies at most what remains of the open chunk. A short read still reports the bytes copied
    // but returns IO_ERROR, which is how a truncated chunk reaches the curve.
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override {
        const auto& d = chunks[open_].data;
        const ULONG n = std::min<ULONG>(nbytes, ULONG(d.size() - pos_));
        std::memcpy(buf, d.data() + pos_, n);
        pos_ += n;
        *nread = n;
        return n == nbytes ? IO_OK : IO_ERROR;
    }
    // Fails when the chunk holds no zero byte. Otherwise it hands back a pointer into the chunk's
    // own storage, valid as long as this reader lives.
    IOResult ReadCStringChunk(char** buf) override {
        auto& d = chunks[open_].data;
        if (std::find(d.begin(), d.end(), 0) == d.end()) return IO_ERROR;
        *buf = reinterpret_cast<char*>(d.data());
        return IO_OK;
    }
    void RegisterPostLoadCallback(PostLoadCallback* cb) override { callbacks.push_back(cb); }

    std::vector<Chunk> chunks;
    std::vector<PostLoadCallback*> callbacks;

private:
    size_t next_ = 0, open_ = 0, pos_ = 0;
};

// The knots of a curve as they stand at time 0.
struct KnotState {
    int type;
    float x, y;
    Point3 in, out;
    // Floats are compared exactly: a load or copy must give back the same bits, not merely close
    // values.
    bool operator==(const KnotState& o) const {
        return type == o.type && x == o.x && y == o.y && in == o.in && out == o.out;
    }
};
// Reads each knot's type, position and both handles at time 0 from its parameter block.
std::vector<KnotState> Knots(AFCCtl* c) {
    std::vector<KnotState> out;
    for (int i = 0; i < c->numKnots; ++i) {
        AFCKnot* k = c->knots[i];
        out.push_back({k->GetKType(), k->GetX(0), k->GetY(0), k->pblock->GetPoint3(afcknot_invec, 0),
                       k->pblock->GetPoint3(afcknot_outvec, 0)});
    }
    return out;
}

// A curve of four knots with a Bezier knot, enabled.
AFCCtl* SampleCurve() {
    // A new curve has two end knots, as the tests below expect, so the two AddKnot calls bring
    // this one to four.
    auto* c = new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f, "Flow");
    c->AddKnot(0.25f, 0.75f);
    c->AddKnot(0.6f, 0.4f);
    c->SetKnotType(2, Bezier);
    c->SetInVec(2, Point3(-0.1f, 0.05f, 0.0f)); // mirrored by the knot constraint
    c->SetMode(1);
    return c;
}

std::string TempPath(const char* name) {
    // A file name per test in gtest's temporary directory, ending in .ini.
    return ::testing::TempDir() + "afc_persistence_" + name + ".ini";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Carriage returns are stripped, so the text compares the same whatever line endings were
    // written. A missing file reads as "".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    // Truncates and rewrites the whole file; the temporary stream closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << text;
}

class AFCPersistence : public ::testing::Test {
protected:
    // Runs once for the whole suite, before its first test.
    static void SetUpTestSuite() { RegisterNimbrelControls(); }
};

} // namespace

TEST_F(AFCPersistence, SceneRoundTripWithController) {
    Client source(SampleCurve());
    AFCCtl* c = source.curve;
    // The controller takes reference slot numKnots, here 4, as checked after the load.
    c->SetController();
    c->controller->mode = AFCMODE_EMITTER_DISTANCE;
    c->controller->emMax = 50.0f;
    c->SetLimits(5, 50, 0.0f, 2.0f);
    c->xmax = 1.0f;
    c->ymin = -0.5f;
    c->SetMode(3);

    std::vector<std::uint8_t> bytes;
    // Writes the curve through the host's scene writer into memory, then reads it back as a new
    // root object, held by a second Client.
    ASSERT_EQ(SaveScene({c}, bytes), IO_OK);
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    auto* loaded = dynamic_cast<AFCCtl*>(roots[0]);
    ASSERT_NE(loaded, nullptr);
    Client owner(loaded);

    EXPECT_EQ(loaded->numKnots, 4);
    EXPECT_EQ(loaded->name, "Flow");
    EXPECT_EQ(loaded->ymin, -0.5f);
    EXPECT_EQ(loaded->xmax, 1.0f);
    EXPECT_EQ(loaded->GetMode(), 3);
    EXPECT_EQ(loaded->hasController, 1);
    ASSERT_NE(loaded->controller, nullptr);
    EXPECT_EQ(loaded->GetReference(4), loaded->controller);
    EXPECT_EQ(loaded->controller->mode, AFCMODE_EMITTER_DISTANCE);
    EXPECT_EQ(loaded->controller->emMax, 50.0f);
    EXPECT_TRUE(Knots(loaded) == Knots(c));
    // Display ranges and base box are not saved: the constructor's stand.
    EXPECT_EQ(loaded->xRangeHi, 100);
    EXPECT_EQ(loaded->yRangeHi, 1.1f);
    EXPECT_EQ(loaded->baseY1, 1.0f);
    // Points on both sides of each knot, including both ends, must evaluate exactly as in the
    // source curve.
    for (float x : {0.0f, 0.1f, 0.3f, 0.55f, 0.6f, 0.9f, 1.0f})
        EXPECT_EQ(loaded->GetValue(0, x), c->GetValue(0, x));
    EXPECT_FLOAT_EQ(loaded->GetControllerValue(0, 0.1f, nullptr, 0, Point3(0, 0, 0), 25.0f, Point3(0, 0, 0)),
                    0.5f);
}

TEST_F(AFCPersistence, SceneChunksAreReadAndUnknownOnesSkipped) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    ChunkLoad load;
    // Each value goes in as its own chunk and reappears in the expectations below. 0x0999 is an id
    // the curve does not read, and loading still succeeds past it.
    load.Add<int>(0x0010, 3)
        .AddText(0x0100, "Speed")
        .Add<float>(0x0110, -1.0f)
        .Add<float>(0x0120, 2.0f)
        .Add<float>(0x0130, -3.0f)
        .Add<float>(0x0140, 4.0f)
        .Add<int>(0x0999, 77)
        .Add<int>(0x0150, 2)
        .Add<int>(0x0170, 1);
    ASSERT_EQ(c->Load(&load), IO_OK);
    // The count chunk sizes the knot array: three knot slots plus the controller slot give NumRefs
    // 4, and all three knots start selected.
    EXPECT_EQ(c->numKnots, 3);
    EXPECT_EQ(c->name, "Speed");
    EXPECT_EQ(c->xmin, -1.0f);
    EXPECT_EQ(c->xmax, 2.0f);
    EXPECT_EQ(c->ymin, -3.0f);
    EXPECT_EQ(c->ymax, 4.0f);
    EXPECT_EQ(c->GetMode(), 2);
    EXPECT_EQ(c->hasController, 1);
    EXPECT_EQ(c->NumRefs(), 4);
    EXPECT_EQ(c->selection.GetSize(), 3);
    // The host fills the slots; a scene that leaves them empty is mended once
    // it is read: the curve falls back to its base box and drops the flag.
    load.RunCallbacks();
    EXPECT_EQ(c->numKnots, 2);
    EXPECT_EQ(c->hasController, 0);
    ASSERT_NE(c->knots[0], nullptr);
    ASSERT_NE(c->knots[1], nullptr);
    EXPECT_EQ(c->knots[1]->GetX(0), 1.0f);
    EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
}

TEST_F(AFCPersistence, KnotCountOutsideTheArrayFailsAndKeepsTheCurve) {
    // Every count tried must be rejected. The xmin chunk after the bad count is never applied,
    // while the name read before it is kept.
    for (int count : {-5, 0, 1, 101, 1 << 20}) {
        Client client(new AFCCtl());
        AFCCtl* c = client.curve;
        c->SetMode(1);
        AFCKnot* k0 = c->knots[0];
        ChunkLoad load;
        load.AddText(0x0100, "Kept").Add<int>(0x0010, count).Add<float>(0x0110, 0.5f);
        EXPECT_EQ(c->Load(&load), IO_ERROR) << count;
        EXPECT_EQ(c->numKnots, 2);
        // The same knot object is still in place, so nothing was rebuilt.
        EXPECT_EQ(c->knots[0], k0);
        EXPECT_EQ(c->name, "Kept"); // what came before the bad chunk stays
        EXPECT_EQ(c->xmin, 0.0f);
        EXPECT_FLOAT_EQ(c->GetValue(0, 0.5f), 0.5f);
    }
}

TEST_F(AFCPersistence, ShortChunkEndsLoadingWithTheError) {
    Client client(new AFCCtl());
    AFCCtl* c = client.curve;
    ChunkLoad load;
    // The middle chunk is two bytes where a float needs four. Read returns IO_ERROR and loading
    // stops: the ymax before it stays, and the mode chunk after it is never read.
    load.Add<float>(0x0140, 3.0f).AddBytes(0x0110, {1, 2}).Add<int>(0x0150, 1);
    EXPECT_EQ(c->Load(&load), IO_ERROR);
    EXPECT_EQ(c->ymax, 3.0f);
    EXPECT_EQ(c->xmin, 0.0f);
    EXPECT_EQ(c->GetMode(), 0);
}

TEST_F(AFCPersistence, PresetSectionTextAndRoundTrip) {
    // A file left by an earlier run is removed first, so the checked text is the whole file.
    const std::string path = TempPath("roundtrip");
    std::remove(path.c_str());
    Client source(new AFCCtl());
    AFCCtl* c = source.curve;
    c->AddKnot(0.5f, 0.2f);
    CStr section("Preset");
    // The curve has three knots: the default two plus the one added above. Each is written as
    // type, x and y with six decimals.
    ASSERT_TRUE(c->SaveToINIFile(const_cast<char*>(path.c_str()), section));
    // The keys every reader knows, byte for byte, then the exact ones.
    const std::string rounded = "[Preset]\n"
                                "Knots=3\n"
                                "Ranges=0.000000 1.000000 0.000000 1.000000\n"
                                "0=1 0.000000 0.000000\n"
                                "1=0 0.500000 0.200000\n"
                                "2=1 1.000000 1.000000\n";
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, rounded.size()), rounded);
    const std::string exact = text.substr(std::min(rounded.size(), text.size()));
    // The exact keys follow as hexadecimal floats, so a value that six decimals round, such as the
    // y of 0.2f, comes back bit for bit.
    EXPECT_EQ(exact.rfind("Exact Ranges=0x0p+0 0x1p+0 0x0p+0 0x1p+0\nExact 0=1 0x0p+0 0x0p+0 ", 0), 0u)
        << exact;
    EXPECT_NE(exact.find("\nExact 1=0 0x1p-1 0x1.99999ap-3 "), std::string::npos) << exact;
    EXPECT_NE(exact.find("\nExact 2=1 0x1p+0 0x1p+0 "), std::string::npos) << exact;

    // A Bezier knot keeps its handles; the limits are replaced.
    c->SetKnotType(1, Bezier);
    c->SetOutVec(1, Point3(0.1f, 0.1f, 0.0f));
    CStr other("Other");
    ASSERT_TRUE(c->SaveToINIFile(const_cast<char*>(path.c_str()), other));
    // The target differs in limits and knot count, so every value checked below must come from the
    // file.
    Client target(new AFCCtl(-1.0f, 2.0f, -1.0f, 3.0f));
    AFCCtl* t = target.curve;
    t->AddKnot(0.1f, 0.1f);
    t->AddKnot(0.2f, 0.1f);
    target.messages.clear();
    ASSERT_TRUE(t->LoadFromINIFile(const_cast<char*>(path.c_str()), other));
    // Loading a preset sends nothing to dependents. It does invalidate the curve's cached
    // interval, as checked below.
    EXPECT_TRUE(target.messages.empty());
    ASSERT_EQ(t->numKnots, 3);
    EXPECT_EQ(t->xmin, 0.0f);
    EXPECT_EQ(t->ymax, 1.0f);
    EXPECT_EQ(t->GetKnotType(1), Bezier);
    EXPECT_EQ(t->knots[1]->GetX(0), 0.5f);
    EXPECT_EQ(t->knots[1]->GetY(0), 0.2f);
    EXPECT_EQ(t->knots[1]->pblock->GetPoint3(afcknot_outvec, 0), Point3(0.1f, 0.1f, 0.0f));
    EXPECT_EQ(t->selection.GetSize(), 3);
    EXPECT_FALSE(t->ivalid.InInterval(0));

    // A section without the exact keys loads as it always has: a Bezier knot
    // comes back with zero handles.
    std::remove(path.c_str());
    // Knot type 2 in a section with only the rounded keys loads as Bezier with zero handles.
    const std::string old = "[Old]\nKnots=3\nRanges=0 1 0 1\n0=1 0 0\n1=2 0.5 0.2\n2=1 1 1\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
    CStr oldSection("Old");
    ASSERT_TRUE(t->LoadFromINIFile(const_cast<char*>(path.c_str()), oldSection));
    EXPECT_EQ(t->GetKnotType(1), Bezier);
    EXPECT_EQ(t->knots[1]->pblock->GetPoint3(afcknot_outvec, 0), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->selection.GetSize(), 3);
    EXPECT_FALSE(t->ivalid.InInterval(0));
    std::remove(path.c_str());
}

TEST_F(AFCPersistence, UnusableSectionLeavesTheCurveAsItWas) {
    const std::string path = TempPath("bad");
    const std::string good = "Knots=3\nRanges=0 1 0 1\n0=1 0 0\n1=0 0.5 0.5\n2=1 1 1\n";
    // Each case is the good text with one substring replaced.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no section", ""},
        {"no count", replace("Knots=3\n", "")},
        {"count 1", replace("Knots=3", "Knots=1")},
        {"count 101", replace("Knots=3", "Knots=101")},
        {"count text", replace("Knots=3", "Knots=three")},
        {"count trailing", replace("Knots=3", "Knots=3x")},
        {"count huge", replace("Knots=3", "Knots=99999999999999999999")},
        {"no ranges", replace("Ranges=0 1 0 1\n", "")},
        {"three ranges", replace("Ranges=0 1 0 1", "Ranges=0 1 0")},
        {"nan range", replace("Ranges=0 1 0 1", "Ranges=0 nan 0 1")},
        {"missing knot", replace("2=1 1 1\n", "")},
        {"short knot", replace("1=0 0.5 0.5", "1=0 0.5")},
        {"long knot", replace("1=0 0.5 0.5", "1=0 0.5 0.5 7")},
        {"type 3", replace("1=0 0.5 0.5", "1=3 0.5 0.5")},
        {"type -1", replace("1=0 0.5 0.5", "1=-1 0.5 0.5")},
        {"x backwards", replace("1=0 0.5 0.5", "1=0 -0.5 0.5")},
        {"x repeated", replace("1=0 0.5 0.5", "1=0 1 0.5")},
        {"infinite y", replace("1=0 0.5 0.5", "1=0 0.5 inf")},
    };
    for (const auto& [what, body] : cases) {
        // An empty body becomes a file whose only section has another name, so the Preset section
        // is absent.
        WriteFile(path, body.empty() ? "[Elsewhere]\nKnots=3\n" : "[Preset]\n" + body);
        Client client(new AFCCtl(0.0f, 2.0f, 0.0f, 1.0f));
        AFCCtl* c = client.curve;
        c->AddKnot(0.5f, 0.5f);
        const std::vector<KnotState> before = Knots(c);
        // Failure must be all or nothing: the same knot objects, the same knot values and the same
        // limits as before.
        AFCKnot* const k1 = c->knots[1];
        CStr section("Preset");
        EXPECT_FALSE(c->LoadFromINIFile(const_cast<char*>(path.c_str()), section)) << what;
        EXPECT_EQ(c->knots[1], k1) << what;
        EXPECT_TRUE(Knots(c) == before) << what;
        EXPECT_EQ(c->xmax, 2.0f) << what;
    }
    // The untouched text loads.
    WriteFile(path, "[Preset]\n" + good);
    Client client(new AFCCtl());
    CStr section("preset"); // section names ignore case
    EXPECT_TRUE(client.curve->LoadFromINIFile(const_cast<char*>(path.c_str()), section));
    EXPECT_EQ(client.curve->numKnots, 3);
    // A null path fails as well.
    EXPECT_FALSE(client.curve->LoadFromINIFile(nullptr, section));
    std::remove(path.c_str());
}

// The views' state of a curve, empty where it has no view.
HWND SwatchWindow(const AFCCtl* c) {
    // Swatch() and Editor() return null for a curve without that view, hence the fallbacks.
    return c->Swatch() ? c->Swatch()->Window() : nullptr;
}
RECT PlottingArea(const AFCCtl* c) {
    return c->Editor() ? c->Editor()->PlottingArea() : RECT{0, 0, 0, 0};
}

TEST_F(AFCPersistence, CopyConstructorTakesEverythingButTheWindows) {
    Client source(SampleCurve());
    AFCCtl* c = source.curve;
    c->SetController();
    c->controller->mode = AFCMODE_VELOCITY;
    c->SetLimits(10, 20, 0.5f, 1.5f);
    c->xFormat = "%.1f";
    c->selection.Set(1);
    // A fake window handle and plotting area are set on the source's views; the copy must start
    // with neither.
    c->SwatchView().hSwatch = reinterpret_cast<HWND>(0x1234);
    c->EditorView().SetPlottingArea(RECT{1, 2, 3, 4});

    Client copy(new AFCCtl(c));
    AFCCtl* d = copy.curve;
    EXPECT_EQ(d->numKnots, c->numKnots);
    EXPECT_TRUE(Knots(d) == Knots(c));
    // The knots are new objects with equal values, not shared pointers.
    for (int i = 0; i < d->numKnots; ++i) EXPECT_NE(d->knots[i], c->knots[i]);
    EXPECT_EQ(d->GetMode(), 1);
    EXPECT_EQ(d->xRangeLo, 10);
    EXPECT_EQ(d->yRangeHi, 1.5f);
    EXPECT_EQ(d->xFormat, "%.1f");
    EXPECT_EQ(d->name, "Flow");
    EXPECT_TRUE(d->selection == c->selection);
    EXPECT_EQ(SwatchWindow(d), nullptr);
    EXPECT_EQ(PlottingArea(d).right, 0);
    ASSERT_NE(d->controller, nullptr);
    // The controller is a separate object in the reference slot after the knots.
    EXPECT_NE(d->controller, c->controller);
    EXPECT_EQ(d->controller->mode, AFCMODE_VELOCITY);
    EXPECT_EQ(d->GetReference(d->numKnots), d->controller);
    EXPECT_FALSE(d->ivalid.InInterval(0));
    // The fake handle is cleared before the values are compared and the source curve is released.
    c->Swatch()->hSwatch = nullptr;
    for (float x : {0.1f, 0.4f, 0.7f}) EXPECT_EQ(d->GetValue(0, x), c->GetValue(0, x));
}

TEST_F(AFCPersistence, PasteKeepsTheTargetLimitsAndOutlivesTheSource) {
    Client target(new AFCCtl(0.0f, 1.0f, -2.0f, 2.0f, "Target"));
    AFCCtl* t = target.curve;
    t->SetController();
    std::vector<KnotState> copied;
    std::vector<float> values;
    {
        Client source(SampleCurve());
        AFCCtl* s = source.curve;
        s->SetController();
        s->controller->mode = AFCMODE_EXPRESSION;
        // Copy fills the class-wide clipboard. The block then ends the source's life, so Paste
        // must read from the clipboard's own copy.
        s->Copy();
        ASSERT_NE(AFCCtl::GetClipboard(), nullptr);
        for (float x : {0.1f, 0.4f, 0.7f}) values.push_back(s->GetValue(0, x));
        copied = Knots(s); // with the handles of the tangent pass
    }                      // the source goes; the clipboard keeps its copy
    target.messages.clear();
    t->Paste();
    // Paste takes the source's knots, mode and controller settings but keeps the target's y limits
    // and name. The new controller is enabled, and the validity interval covers the current time.
    EXPECT_TRUE(Knots(t) == copied);
    EXPECT_EQ(t->ymin, -2.0f);
    EXPECT_EQ(t->ymax, 2.0f);
    EXPECT_EQ(t->name, "Target");
    EXPECT_EQ(t->GetMode(), 1);
    ASSERT_NE(t->controller, nullptr);
    EXPECT_EQ(t->controller->mode, AFCMODE_EXPRESSION);
    EXPECT_EQ(t->controller->enabled, 1);
    EXPECT_EQ(t->GetReference(t->numKnots), t->controller);
    EXPECT_TRUE(t->ivalid.InInterval(GetCOREInterface()->GetTime()));
    // The exchange of knots and controller is announced with REFMSG_SUBANIM_STRUCTURE_CHANGED.
    EXPECT_NE(std::find(target.messages.begin(), target.messages.end(), REFMSG_SUBANIM_STRUCTURE_CHANGED),
              target.messages.end());
    int i = 0;
    for (float x : {0.1f, 0.4f, 0.7f}) EXPECT_EQ(t->GetValue(0, x), values[size_t(i++)]);
}

// A paste exchanges the controller: the strip window moves to the new one
// and never names the one that went.
TEST_F(AFCPersistence, PasteMovesTheStripToTheNewController) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AFCPersistenceStrip";
    // A plain window stands in as the controller's strip. owner() reads the controller back from
    // the window's GWLP_USERDATA.
    RegisterClassA(&wc);
    HWND strip =
        CreateWindowExA(0, "AFCPersistenceStrip", "", 0, 0, 0, 40, 12, nullptr, nullptr, nullptr, nullptr);
    auto owner = [&] { return reinterpret_cast<AFCControl*>(GetWindowLongPtrA(strip, GWLP_USERDATA)); };
    testsupport::Holder<AFCCtl> target(new AFCCtl());
    target->SetController();
    target->SetControllerUI(strip);
    EXPECT_EQ(owner(), target->controller);
    AFCControl* first = target->controller;
    target->SetController(); // a panel opened again: nothing changes
    EXPECT_EQ(target->controller, first);
    {
        testsupport::Holder<AFCCtl> source(new AFCCtl());
        source->SetController();
        source->Copy();
    }
    target->Paste();
    ASSERT_NE(target->controller, nullptr);
    EXPECT_EQ(target->controller->StripWindow(), strip);
    EXPECT_EQ(owner(), target->controller);
    // Dropping the holder's reference must leave the window's user data empty, so that it names no
    // controller.
    target.DeleteAllRefsFromMe();
    EXPECT_EQ(owner(), nullptr);
    // Both clipboards still hold copies from this test; they are emptied before the window goes.
    AFCCtl::ClearClipboard();
    AFCControl::ClearClipboard();
    DestroyWindow(strip);
}

TEST_F(AFCPersistence, RestoreKeepsAControllerTheSourceLacks) {
    Client target(new AFCCtl());
    AFCCtl* t = target.curve;
    t->SetController();
    AFCControl* ctl = t->controller;
    Client source(SampleCurve());
    // The source has four knots and no controller. The target takes the knots, keeps its own
    // controller, and now holds it in reference slot 4, after the knots.
    t->RestoreFromSaved(source.curve);
    EXPECT_EQ(t->numKnots, 4);
    EXPECT_EQ(t->controller, ctl);
    EXPECT_EQ(t->GetReference(4), ctl);

    const std::vector<KnotState> before = Knots(t);
    // A null source and the curve itself are both ignored, leaving the knots unchanged.
    t->RestoreFromSaved(nullptr);
    t->RestoreFromSaved(t);
    EXPECT_TRUE(Knots(t) == before);
}

/*
 * These tests check how a gradient control is stored and brought back in four ways: scene chunks
 * through SaveScene and LoadScene, binary gradient files through SaveGrad and LoadGradFromFile,
 * text presets through SaveToINIFile and LoadFromINIFile, and copy, paste and RestoreFromSaved.
 * Each gradient is held by a Client, which keeps a reference the way a real client does and
 * records the notices it hears. A Snapshot records what a rejected input must leave unchanged.
 * Message boxes go to a ScriptedResponder through a ScopedResponder, so the tests can check their
 * text, icon and owner. Around each test the fixture resets animation, time and both clipboards,
 * and it deletes the temporary files it handed out.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "Gradient/GradEditorView.h"
#include "Library.h"
#include "platform/Profile.h"
#include "platform/Responder.h"
#include "platform/Window.h"

using nimbrel::platform::ScopedResponder;
using nimbrel::platform::ScriptedResponder;

namespace {
const Color kWhite(1.0f, 1.0f, 1.0f), kBlack(0.0f, 0.0f, 0.0f);
const Color kRed(1.0f, 0.0f, 0.0f), kGreen(0.0f, 1.0f, 0.0f), kBlue(0.0f, 0.0f, 1.0f);

// Holds a gradient the way a client does and records the notices it hears.
class Client : public ReferenceTarget {
public:
    // The reference is taken through MakeRefByID, so grad is filled in by SetReference rather than
    // assigned here.
    explicit Client(GradCtl* g) { MakeRefByID(FOREVER, 0, g); }
    // Dropping the reference here releases the gradient once no other holder keeps it. The last
    // test relies on this same call to make the gradient close its dialog.
    ~Client() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return grad; }
    void SetReference(int, RefTargetHandle r) override { grad = static_cast<GradCtl*>(r); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    // Counts a message among those heard since messages was last cleared. Tests clear it just
    // before the step they measure.
    int Count(RefMessage m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    GradCtl* operator->() { return grad; }
    GradCtl* grad = nullptr;
    std::vector<RefMessage> messages;
};

std::string Fixture(const char* name) {
    return std::string(NIMBREL_FIXTURES_DIR) + "/" + name;
}

std::string TempPath(const std::string& name) {
    // The process id keeps concurrent runs of this binary from writing to the same temporary file.
    return ::testing::TempDir() + "gradfile_" + std::to_string(getpid()) + "_" + name;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The file is read in binary mode so the bytes are compared exactly as SaveGrad wrote them.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything of a gradient that a rejected input must leave alone.
struct Snapshot {
    // Both the key pointers and their stored positions are kept, so Expect catches keys that were
    // replaced as well as keys that were moved.
    explicit Snapshot(GradCtl* g) : count(g->count), mode(g->mode), start(g->start), end(g->end) {
        for (int i = 0; i < g->count; ++i) {
            keys.push_back(g->keys[i]);
            xs.push_back(g->keys[i]->pblock->GetFloat(gradkey_pos));
        }
    }
    void Expect(GradCtl* g) const {
        // This is an ASSERT so that, when the count differs, the loop below never indexes past
        // either key list.
        ASSERT_EQ(g->count, count);
        EXPECT_EQ(g->mode, mode);
        EXPECT_EQ(g->start, start);
        EXPECT_EQ(g->end, end);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(g->keys[i], keys[size_t(i)]) << i;
            EXPECT_EQ(g->keys[i]->pblock->GetFloat(gradkey_pos), xs[size_t(i)]) << i;
        }
    }
    int count, mode;
    float start, end;
    std::vector<GradKey*> keys;
    std::vector<float> xs;
};

// A three-key gradient with shaping on the middle key.
GradCtl* MakeShaped() {
    // Each shaping value is nonzero and distinct from the others, so a field read into the wrong
    // slot shows up in ExpectShapedKeys.
    auto* g = new GradCtl(0.0f, 1.0f, kRed, kBlue, CStr("Shaped"));
    g->AddKey(0.4f, kGreen);
    GradKey* k = g->keys[1];
    k->SetTens(0, 0.5f);
    k->SetCont(0, -0.25f);
    k->SetBias(0, 0.125f);
    k->SetEaseFrom(0, 0.2f);
    k->SetEaseTo(0, 0.7f);
    g->SetMode(GRAD_TCB);
    return g;
}

// Checks exactly the state that MakeShaped builds. It is reused after a binary save and load,
// after loading the hand-written version 20 file, and after a paste.
void ExpectShapedKeys(GradCtl* g) {
    ASSERT_EQ(g->count, 3);
    EXPECT_EQ(g->mode, GRAD_TCB);
    IParamBlock2* pb = g->keys[1]->pblock;
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_pos), 0.4f);
    EXPECT_EQ(pb->GetColor(gradkey_color), kGreen);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_tens), 0.5f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_cont), -0.25f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_bias), 0.125f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_easefrom), 0.2f);
    EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_easeto), 0.7f);
    EXPECT_EQ(g->keys[0]->pblock->GetColor(gradkey_color), kRed);
    EXPECT_EQ(g->keys[2]->pblock->GetColor(gradkey_color), kBlue);
    // The stored position of the last key is 1.0 even when the gradient's range ends elsewhere;
    // the paste test shows this with a range of 0.2 to 0.8.
    EXPECT_EQ(g->keys[2]->pblock->GetFloat(gradkey_pos), 1.0f);
}

class GradFileTest : public ::testing::Test {
protected:
    // Clearing both clipboards keeps a copy left by an earlier test from letting Paste succeed or
    // from supplying controller settings to RestoreFromSaved.
    void SetUp() override {
        AnimateOff();
        GetCOREInterface()->SetTime(0);
        ASSERT_TRUE(RegisterNimbrelControls());
        GradCtl::ClearClipboard();
        AFCControl::ClearClipboard();
    }
    void TearDown() override {
        GradCtl::ClearClipboard();
        AFCControl::ClearClipboard();
        // Only files handed out by Temp are removed; fixture files are never touched.
        for (const std::string& p : temps) std::remove(p.c_str());
    }
    std::string Temp(const std::string& name) {
        temps.push_back(TempPath(name));
        return temps.back();
    }
    // Reads a gradient file into g; the message boxes shown go to `boxes`.
    static BOOL LoadFile(GradCtl* g, const std::string& path, ScriptedResponder& boxes) {
        // The responder scope covers only the load, so any box the load raises is captured in
        // boxes.
        ScopedResponder scope(boxes);
        FILE* f = std::fopen(path.c_str(), "rb");
        // A missing fixture is reported here, and FALSE is returned so the caller's own
        // expectation fails as well.
        EXPECT_NE(f, nullptr) << path;
        if (!f) return FALSE;
        BOOL ok = g->LoadGradFromFile(f);
        std::fclose(f);
        return ok;
    }
    std::vector<std::string> temps;
};
} // namespace

// ---------------------------------------------------------------------------
// Scene chunks

TEST_F(GradFileTest, SceneRoundTripKeepsSettingsAndKeys) {
    // The range 0.1 to 0.9 and the reset colours differ from what a default gradient would have,
    // so the round trip must really carry them.
    auto* g = new GradCtl(0.1f, 0.9f, kRed, kBlue, CStr("Smoke"));
    g->AddKey(0.5f, kGreen);
    g->keys[1]->SetEaseFrom(0, 0.2f);
    g->keys[1]->SetEaseTo(0, 0.7f);
    g->SetMode(GRAD_TCB);
    g->SetResetCol(kGreen, kWhite);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({g}, bytes), IO_OK);
    // The source is deleted before loading, so the loaded gradient cannot be sharing any of its
    // objects.
    g->DeleteThis();

    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(roots[0]->ClassID(), GRADCTL_CLASS_ID);
    // Nothing else owns the loaded root, so the Client holds it and releases it at the end of the
    // test.
    Client c(static_cast<GradCtl*>(roots[0]));
    GradCtl* back = c.grad;
    EXPECT_EQ(back->count, 3);
    EXPECT_STREQ(back->name.data(), "Smoke");
    EXPECT_FLOAT_EQ(back->start, 0.1f);
    EXPECT_FLOAT_EQ(back->end, 0.9f);
    // The test expects red to pack into 255 and blue into 255 << 16.
    EXPECT_EQ(back->startColWord, 255.0f);
    EXPECT_EQ(back->endColWord, float(255 << 16));
    EXPECT_EQ(back->mode, GRAD_TCB);
    EXPECT_EQ(back->resetCol[0], kGreen);
    EXPECT_EQ(back->resetCol[1], kWhite);
    // After loading there is one selection entry per key, and an empty validity interval forces
    // the first Update to recompute.
    EXPECT_EQ(back->sel.GetSize(), 3);
    EXPECT_TRUE(back->ivalid.Empty());
    EXPECT_EQ(back->hasController, 0);
    EXPECT_EQ(back->NumRefs(), 3);
    for (int i = 0; i < 3; ++i) ASSERT_NE(back->keys[i], nullptr);
    EXPECT_FLOAT_EQ(back->keys[1]->pblock->GetFloat(gradkey_easefrom), 0.2f);
    EXPECT_FLOAT_EQ(back->keys[1]->pblock->GetFloat(gradkey_easeto), 0.7f);
    // Update must run before GetValue because the loaded gradient's validity is empty.
    back->Update(0);
    EXPECT_EQ(back->GetValue(0, 0.5f), kGreen);
    // 0.1 is the start of the range, where the first key (red) lies.
    EXPECT_EQ(back->GetValue(0, 0.1f), kRed);
}

TEST_F(GradFileTest, SceneRoundTripKeepsTheController) {
    // The controller path needs descriptor 5 to build an object; the test is skipped when it
    // returns null.
    ReferenceTarget* probe = static_cast<ReferenceTarget*>(LibClassDesc(5)->Create(TRUE));
    if (!probe) GTEST_SKIP() << "descriptor 5 does not build controllers in this build";
    probe->DeleteThis();
    auto* g = new GradCtl(0.0f, 1.0f, kRed, kBlue);
    g->AddKey(0.5f, kGreen);
    g->SetController();
    g->controller->mode = AFCMODE_EMITTER_DISTANCE;
    g->controller->emMax = 42.0f;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({g}, bytes), IO_OK);
    g->DeleteThis();

    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    Client c(static_cast<GradCtl*>(roots[0]));
    GradCtl* back = c.grad;
    ASSERT_EQ(back->hasController, 1);
    ASSERT_NE(back->controller, nullptr);
    EXPECT_EQ(back->GetReference(3), back->controller);
    EXPECT_EQ(back->controller->mode, AFCMODE_EMITTER_DISTANCE);
    EXPECT_EQ(back->controller->emMax, 42.0f);
    // In emitter-distance mode with emMax 42, a distance of 21 is half of the maximum, so the
    // expected value is 0.5.
    EXPECT_FLOAT_EQ(back->GetControllerValue(0, 0.0f, nullptr, 0, Point3(0, 0, 0), 21.0f, Point3(0, 0, 0)),
                    0.5f);
}

TEST_F(GradFileTest, SceneWithAnImpossibleKeyCountIsRejected) {
    // Three bad counts are tried: 101 is above what the key table holds, 1 is below the two end
    // keys, and -3 is negative.
    for (int bad : {101, 1, -3}) {
        auto* g = new GradCtl(0.0f, 1.0f, kRed, kBlue);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(SaveScene({g}, bytes), IO_OK);
        g->DeleteThis();
        // The count chunk: id 0x0010, length 10 (header included), the count 2.
        const std::uint8_t pattern[] = {0x10, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
        // The count chunk is found by its exact bytes, and the ASSERT stops the test if the layout
        // ever changes so that no match exists.
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
        ASSERT_NE(at, bytes.end());
        // Offset 6 skips the 2-byte id and the 4-byte length and lands on the count.
        std::memcpy(&*(at + 6), &bad, 4);
        std::vector<ReferenceTarget*> roots;
        EXPECT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_ERROR) << bad;
        // A failed load must hand back no roots, so the caller has nothing left to own or delete.
        EXPECT_TRUE(roots.empty());
    }
}

// ---------------------------------------------------------------------------
// Gradient files

TEST_F(GradFileTest, SavedFileHasTheDocumentedLayoutAndReadsBack) {
    Client src(MakeShaped());
    std::string path = Temp("shaped.vrd");
    ScriptedResponder boxes;
    {
        ScopedResponder scope(boxes);
        ASSERT_TRUE(src->SaveGrad(path.data()));
    }
    EXPECT_TRUE(boxes.messageBoxes.empty());
    std::vector<unsigned char> bytes = ReadAll(path);
    // The file is a 10-byte header followed by one 36-byte record per key; for three keys that is
    // 10 + 108 = 118 bytes.
    ASSERT_EQ(bytes.size(), 10u + 3u * 36u);
    // The version word 20 is written as two little-endian bytes.
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[1], 0);
    std::int32_t mode, count;
    // In the header, the mode is at offset 2 and the key count is at offset 6.
    std::memcpy(&mode, &bytes[2], 4);
    std::memcpy(&count, &bytes[6], 4);
    EXPECT_EQ(mode, GRAD_TCB);
    EXPECT_EQ(count, 3);
    float rec[9];
    // This is the second record, the middle key. The expected values show the record order: red,
    // green and blue, then position, tension, continuity, bias, ease from, ease to.
    std::memcpy(rec, &bytes[10 + 36], 36);
    const float expected[] = {0.0f, 1.0f, 0.0f, 0.4f, 0.5f, -0.25f, 0.125f, 0.2f, 0.7f};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(rec[i], expected[i]) << i;

    // The file carries neither a name nor a range, so the test expects the default gradient's name
    // and its end of 1.1 to survive the load.
    Client dst(new GradCtl());
    EXPECT_TRUE(LoadFile(dst.grad, path, boxes));
    EXPECT_TRUE(boxes.messageBoxes.empty());
    ExpectShapedKeys(dst.grad);
    EXPECT_STREQ(dst->name.data(), "Gradient"); // the name is not in the file
    EXPECT_FLOAT_EQ(dst->end, 1.1f);
    EXPECT_EQ(dst->sel.GetSize(), 3);
    EXPECT_TRUE(dst->ivalid.Empty());
}

TEST_F(GradFileTest, EndKeysAreWrittenAtTheRangeEnds) {
    Client src(new GradCtl(0.2f, 0.8f, kRed, kBlue));
    std::string path = Temp("ends.vrd");
    ASSERT_TRUE(src->SaveGrad(path.data()));
    std::vector<unsigned char> bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 10u + 2u * 36u);
    float x0, x1;
    // Offset 12 in a record is the position, after the three colour floats. The end keys are
    // written at the range ends, 0.2 and 0.8, not at 0 and 1.
    std::memcpy(&x0, &bytes[10 + 12], 4);
    std::memcpy(&x1, &bytes[10 + 36 + 12], 4);
    EXPECT_FLOAT_EQ(x0, 0.2f);
    EXPECT_FLOAT_EQ(x1, 0.8f);
}

TEST_F(GradFileTest, HandWrittenVersionFilesLoad) {
    ScriptedResponder boxes;
    // Version 20: mode 2, keys red at 0, green at 0.4 (T 0.5, C -0.25, B 0.125,
    // ease from 0.2, ease to 0.7), blue at 1.
    Client a(new GradCtl());
    EXPECT_TRUE(LoadFile(a.grad, Fixture("gradient_v20.vrd"), boxes));
    ExpectShapedKeys(a.grad);

    // Version 12: mode 1, the same three colours and positions, no shaping.
    Client b(new GradCtl());
    // Switching to TCB first proves that the mode comes from the file, since version 12 must bring
    // back linear.
    b->SetMode(GRAD_TCB);
    EXPECT_TRUE(LoadFile(b.grad, Fixture("gradient_v12.vrd"), boxes));
    ASSERT_EQ(b->count, 3);
    EXPECT_EQ(b->mode, GRAD_LINEAR);
    const float xs[] = {0.0f, 0.4f, 1.0f};
    const Color cs[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        IParamBlock2* pb = b->keys[i]->pblock;
        EXPECT_FLOAT_EQ(pb->GetFloat(gradkey_pos), xs[i]);
        EXPECT_EQ(pb->GetColor(gradkey_color), cs[i]);
        // Version 12 records hold no shaping, so every shaping parameter must be zero.
        for (ParamID id : {gradkey_tens, gradkey_cont, gradkey_bias, gradkey_easeto, gradkey_easefrom})
            EXPECT_EQ(pb->GetFloat(id), 0.0f);
    }
    EXPECT_TRUE(boxes.messageBoxes.empty());
    b->Update(0);
    EXPECT_EQ(b->GetValue(0, 0.4f), kGreen);
}

TEST_F(GradFileTest, OtherVersionsAndDamagedFilesChangeNothing) {
    // Each case names a fixture, the box text it should raise (null means no box is shown) and a
    // fragment expected in GetLastGradFileError.
    struct Case {
        const char* file;
        const char* text;   // null: no message
        const char* reason; // GetLastGradFileError holds it
    } cases[] = {
        {"gradient_v80.vrd", nullptr, "offset 0: version word 80"},
        {"gradient_v92.vrd", nullptr, "offset 0: version word 92"},
        {"gradient_v13.vrd", "Obsolete Fumara Gradient file found ! Not Loading.",
         "version word 13 is obsolete"},
        {"gradient_v20_count0.vrd", "Damaged Fumara Gradient file found ! Not Loading.",
         "offset 6: key count 0"},
        {"gradient_v20_count101.vrd", "Damaged Fumara Gradient file found ! Not Loading.",
         "offset 6: key count 101"},
        {"gradient_v20_truncated.vrd", "Damaged Fumara Gradient file found ! Not Loading.",
         "larger than the"},
    };
    // Opening with "wb" and closing at once leaves a zero-length file. The test expects it to be
    // reported as truncated.
    std::string empty = Temp("empty.vrd");
    std::fclose(std::fopen(empty.c_str(), "wb"));
    for (const Case& k : cases) {
        Client c(MakeShaped());
        // The controller is added so the check below also proves that a rejected load leaves
        // reference 3 pointing at the controller.
        c->SetController();
        Snapshot before(c.grad);
        ScriptedResponder boxes;
        EXPECT_FALSE(LoadFile(c.grad, Fixture(k.file), boxes)) << k.file;
        // A substring is matched, so the error text may carry more detail than the fragment.
        EXPECT_NE(std::string(GradCtl::GetLastGradFileError()).find(k.reason), std::string::npos)
            << k.file << ": " << GradCtl::GetLastGradFileError();
        before.Expect(c.grad);
        EXPECT_EQ(c->GetReference(3), c->controller);
        if (!k.text) {
            EXPECT_TRUE(boxes.messageBoxes.empty()) << k.file;
            continue;
        }
        ASSERT_EQ(boxes.messageBoxes.size(), 1u) << k.file;
        const auto& box = boxes.messageBoxes[0];
        EXPECT_EQ(box.caption, "Gradient Loading Error");
        EXPECT_EQ(box.text, k.text);
        EXPECT_EQ(box.Icon(), MB_ICONERROR);
        EXPECT_EQ(box.Buttons(), UINT(MB_OK));
        // The box has no owner because no edit dialog is open for this gradient.
        EXPECT_EQ(box.owner, nullptr); // no edit dialog open
    }
    Client c(new GradCtl());
    Snapshot before(c.grad);
    ScriptedResponder boxes;
    EXPECT_FALSE(LoadFile(c.grad, empty, boxes));
    EXPECT_NE(std::string(GradCtl::GetLastGradFileError()).find("truncated"), std::string::npos);
    before.Expect(c.grad);
    EXPECT_EQ(boxes.messageBoxes.size(), 1u);
    // A null file fails with the error "no file".
    EXPECT_FALSE(c->LoadGradFromFile(nullptr));
    EXPECT_STREQ(GradCtl::GetLastGradFileError(), "no file");
    EXPECT_TRUE(LoadFile(c.grad, Fixture("gradient_v12.vrd"), boxes));
    // A successful load resets the last error to an empty string.
    EXPECT_STREQ(GradCtl::GetLastGradFileError(), "");
}

TEST_F(GradFileTest, ControllerFollowsTheLoadedKeyCount) {
    Client c(new GradCtl());
    c->SetController();
    AFCControl* ctl = c->controller;
    ScriptedResponder boxes;
    ASSERT_TRUE(LoadFile(c.grad, Fixture("gradient_v12.vrd"), boxes));
    // After loading three keys, the test expects four references, with the same controller object
    // in slot 3.
    EXPECT_EQ(c->NumRefs(), 4);
    EXPECT_EQ(c->GetReference(3), ctl);
    EXPECT_EQ(c->controller, ctl);
}

TEST_F(GradFileTest, SaveThatCannotWriteTellsTheUser) {
    Client c(new GradCtl());
    std::string path = "/nonexistent-nimbrel-dir/out.vrd";
    ScriptedResponder boxes;
    {
        ScopedResponder scope(boxes);
        EXPECT_FALSE(c->SaveGrad(path.data()));
        // A null path fails without raising a box, which is why exactly one box is expected below.
        EXPECT_FALSE(c->SaveGrad(nullptr)); // the dialog's path: nothing to write yet
    }
    ASSERT_EQ(boxes.messageBoxes.size(), 1u);
    EXPECT_EQ(boxes.messageBoxes[0].caption, "Save Gradient");
    // The box names the path that could not be written.
    EXPECT_NE(boxes.messageBoxes[0].text.find(path), std::string::npos);
    EXPECT_EQ(boxes.messageBoxes[0].Icon(), MB_ICONERROR);
}

// ---------------------------------------------------------------------------
// Initialisation-file presets

TEST_F(GradFileTest, PresetRoundTripWithItsTextLayout) {
    // The range ends at 1.1, so the text must show the end key written at the range end rather
    // than at 1.0.
    Client src(new GradCtl(0.0f, 1.1f, kWhite, kBlack));
    src->AddKey(0.5f, Color(1.0f, 0.5f, 0.25f));
    std::string file = Temp("presets.ini");
    CStr section("Fire");
    ASSERT_TRUE(src->SaveToINIFile(file.data(), section));
    std::string text = ReadText(file);
    EXPECT_NE(text.find("[Fire]"), std::string::npos) << text;
    EXPECT_NE(text.find("Knots=3"), std::string::npos) << text;
    // The Ranges line holds the start and end, followed by two zeros.
    EXPECT_NE(text.find("Ranges=0.000000 1.100000 0.000000 0.000000"), std::string::npos) << text;
    // Each key line, keyed by its index, holds position, red, green and blue, printed with six
    // decimals.
    EXPECT_NE(text.find("0=0.000000 1.000000 1.000000 1.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("1=0.500000 1.000000 0.500000 0.250000"), std::string::npos) << text;
    EXPECT_NE(text.find("2=1.100000 0.000000 0.000000 0.000000"), std::string::npos) << text;

    Client dst(new GradCtl(0.25f, 0.75f, kRed, kBlue));
    // The controller is set so the test can check that a preset load changing the count from 2 to
    // 3 keeps it as reference 3.
    dst->SetController();
    AFCControl* ctl = dst->controller;
    ASSERT_TRUE(dst->LoadFromINIFile(file.data(), section));
    EXPECT_EQ(dst->count, 3);
    EXPECT_FLOAT_EQ(dst->start, 0.0f);
    EXPECT_FLOAT_EQ(dst->end, 1.1f);
    EXPECT_EQ(dst->GetReference(3), ctl);
    EXPECT_EQ(dst->sel.GetSize(), 3);
    dst->Update(0);
    EXPECT_EQ(dst->GetValue(0, 0.5f), Color(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(dst->keys[2]->color, kBlack);
}

TEST_F(GradFileTest, PresetSectionsThatDoNotDescribeAGradientAreRejected) {
    std::string file = Temp("bad.ini");
    // WritePrivateProfileStringA comes from platform/Profile.h. An ASSERT inside the lambda ends
    // only the lambda, but the failure is still recorded.
    auto write = [&](const char* section, const char* key, const char* value) {
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, file.c_str()));
    };
    // One key only.
    write("One", "Knots", "1");
    write("One", "Ranges", "0.0 1.0 0.0 0.0");
    write("One", "0", "0.0 1.0 1.0 1.0");
    // More than the table holds.
    write("Many", "Knots", "101");
    write("Many", "Ranges", "0.0 1.0 0.0 0.0");
    for (int i = 0; i < 101; ++i) write("Many", std::to_string(i).c_str(), "0.5 1.0 1.0 1.0");
    // A declared key line missing.
    write("Short", "Knots", "3");
    write("Short", "Ranges", "0.0 1.0 0.0 0.0");
    write("Short", "0", "0.0 1.0 1.0 1.0");
    write("Short", "1", "0.5 1.0 1.0 1.0");
    // A key line with too few numbers.
    write("Partial", "Knots", "2");
    write("Partial", "Ranges", "0.0 1.0 0.0 0.0");
    write("Partial", "0", "0.0 1.0 1.0 1.0");
    write("Partial", "1", "1.0 0.5");
    // No range line.
    write("NoRange", "Knots", "2");
    write("NoRange", "0", "0.0 1.0 1.0 1.0");
    write("NoRange", "1", "1.0 0.0 0.0 0.0");
    // "Missing" is a section that was never written. Every case must fail and leave MakeShaped's
    // gradient unchanged.
    for (const char* name : {"One", "Many", "Short", "Partial", "NoRange", "Missing"}) {
        Client c(MakeShaped());
        Snapshot before(c.grad);
        CStr section(name);
        EXPECT_FALSE(c->LoadFromINIFile(file.data(), section)) << name;
        before.Expect(c.grad);
    }
}

// ---------------------------------------------------------------------------
// Restore, copy and paste

TEST_F(GradFileTest, PasteTakesModeAndKeysAndKeepsRangeAndName) {
    Client a(MakeShaped());
    // The middle key is selected so the test can check that the selection moves with the paste.
    a->sel.Set(1);
    Client b(new GradCtl(0.2f, 0.8f, kWhite, kBlack, CStr("Target")));
    // These limits belong to the target and must survive the paste.
    b->SetLimits(-10, 10);
    EXPECT_EQ(GradCtl::GetClipboard(), nullptr);
    // With an empty clipboard, Paste fails and the target keeps its two keys.
    EXPECT_FALSE(b->Paste());
    EXPECT_EQ(b->count, 2);

    a->Copy();
    ASSERT_NE(GradCtl::GetClipboard(), nullptr);
    // Changing the source after Copy must not reach the clipboard, because ExpectShapedKeys still
    // expects green.
    a->keys[1]->SetY(0, kWhite); // the clipboard holds a copy, not the source
    // Messages are cleared so the counts below reflect the paste alone.
    b.messages.clear();
    ASSERT_TRUE(b->Paste());
    EXPECT_GE(b.Count(REFMSG_CHANGE), 1);
    EXPECT_GE(b.Count(REFMSG_SUBANIM_STRUCTURE_CHANGED), 1);
    ExpectShapedKeys(b.grad);
    EXPECT_STREQ(b->name.data(), "Target");
    EXPECT_FLOAT_EQ(b->start, 0.2f);
    EXPECT_FLOAT_EQ(b->end, 0.8f);
    EXPECT_EQ(b->minLimit, -10);
    // The reset colour stays the target's own.
    EXPECT_EQ(b->resetCol[0], kWhite);
    EXPECT_TRUE(b->sel[1]);
    // The pasted keys are new objects, not the clipboard's keys.
    for (int i = 0; i < 3; ++i) EXPECT_NE(b->keys[i], GradCtl::GetClipboard()->keys[i]);
    // Updated at the last time: the range is the target's.
    EXPECT_FLOAT_EQ(b->keys[0]->x, 0.2f);
    EXPECT_FLOAT_EQ(b->keys[2]->x, 0.8f);

    // Restoring from null leaves the gradient as it is. Restoring from itself keeps its three
    // keys.
    b->RestoreFromSaved(nullptr);
    b->RestoreFromSaved(b.grad);
    EXPECT_EQ(b->count, 3);
}

TEST_F(GradFileTest, RestoreKeepsTheControllerFlagInStepWithTheReferences) {
    // Both have a controller: the target's becomes a copy of the saved one.
    Client a(new GradCtl(0.0f, 1.0f, kRed, kBlue));
    a->AddKey(0.5f, kGreen);
    a->SetController();
    a->controller->mode = AFCMODE_VELOCITY;
    Client b(new GradCtl());
    b->SetController();
    b->RestoreFromSaved(a.grad);
    ASSERT_NE(b->controller, nullptr);
    // The target gets its own copy of the controller, a distinct object with the saved mode.
    EXPECT_NE(b->controller, a->controller);
    EXPECT_EQ(b->controller->mode, AFCMODE_VELOCITY);
    EXPECT_EQ(b->NumRefs(), 4);
    EXPECT_EQ(b->GetReference(3), b->controller);

    // A controller on the clipboard of controllers gives its settings.
    AFCControl* other = new AFCControl();
    other->mode = AFCMODE_EXPRESSION;
    // Once another controller is on the controller clipboard, RestoreFromSaved takes its settings
    // (expression mode) instead of the saved gradient's velocity mode.
    other->Copy();
    other->DeleteThis();
    b->RestoreFromSaved(a.grad);
    EXPECT_EQ(b->controller->mode, AFCMODE_EXPRESSION);

    // The saved gradient has none: the target keeps a fresh one.
    Client plain(new GradCtl());
    // The saved gradient has two keys and no controller. The target keeps a controller reset to
    // age mode, found at reference 2.
    b->RestoreFromSaved(plain.grad);
    EXPECT_EQ(b->hasController, 1);
    ASSERT_NE(b->controller, nullptr);
    EXPECT_EQ(b->controller->mode, AFCMODE_AGE);
    EXPECT_EQ(b->NumRefs(), 3);
    EXPECT_EQ(b->GetReference(2), b->controller);

    // The target has none: it stays without.
    Client d(new GradCtl());
    // A target without a controller does not gain one, even though the saved gradient has one.
    d->RestoreFromSaved(a.grad);
    EXPECT_EQ(d->hasController, 0);
    EXPECT_EQ(d->controller, nullptr);
    EXPECT_EQ(d->NumRefs(), 3);
}

namespace {
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}
} // namespace

TEST_F(GradFileTest, MessagesBelongToTheOpenEditDialog) {
    // RegisterClassA fails if a class name is registered twice, so the class is registered once
    // per process.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "GradFileTestDialog";
        ASSERT_NE(RegisterClassA(&wc), 0);
        registered = true;
    }
    // A bare window is created to be adopted as the gradient's edit dialog.
    HWND dialog = CreateWindowExA(0, "GradFileTestDialog", "Gradient", 0, 0, 0, 100, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    Client c(new GradCtl());
    // Adopting the window into the editor view makes it the owner of the boxes the gradient
    // raises.
    c->EditorView().Adopt(dialog, nullptr);
    ScriptedResponder boxes;
    // The obsolete version 13 file is used because it is known to raise exactly one box.
    EXPECT_FALSE(LoadFile(c.grad, Fixture("gradient_v13.vrd"), boxes));
    ASSERT_EQ(boxes.messageBoxes.size(), 1u);
    EXPECT_EQ(boxes.messageBoxes[0].owner, dialog);
    // The gradient closes its dialog when it goes.
    c.DeleteAllRefsFromMe();
    EXPECT_FALSE(IsWindow(dialog));
}

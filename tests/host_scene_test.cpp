/*
 * Tests the chunked scene format in memory and on disk. Thing is a target with a name chunk and a
 * value chunk, registered by SceneTest under kThingID so that LoadScene can recreate it, and a
 * live-object counter lets every teardown prove nothing leaked. The tests drive the chunk writer
 * and reader directly, then save a small graph with a shared target. That graph is loaded back
 * intact, cut short, randomly damaged, and patched with huge counts, unknown classes, loops,
 * throwing loaders and post-load callbacks. The last group checks files: which paths are refused,
 * the reasons GetLastSceneError gives, and that a failed save leaves an existing file untouched.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include "host/Host.h"

namespace {
constexpr Class_ID kThingID(0x7E570001, 0x00000001);
// Counts Things alive; the fixture zeroes it in SetUp and expects zero at TearDown.
int liveThings = 0;

// A target with a name chunk, a value chunk and up to three references.
class Thing : public ReferenceTarget {
public:
    Thing() { ++liveThings; }
    ~Thing() override {
        DeleteAllRefsFromMe();
        --liveThings;
    }
    Class_ID ClassID() override { return kThingID; }
    int NumRefs() override { return numRefs; }
    // Only three slots exist, so indices from 3 up read as empty and are ignored on set.
    RefTargetHandle GetReference(int i) override { return i < 3 ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i < 3) refs[i] = r;
    }
    // Chunk 0x10 holds the name; 0x20 holds the value and the reference count, four bytes each.
    IOResult Save(ISave* isave) override {
        ULONG n;
        isave->BeginChunk(0x10);
        isave->WriteCString(name.c_str());
        isave->EndChunk();
        isave->BeginChunk(0x20);
        isave->Write(&value, 4, &n);
        isave->Write(&numRefs, 4, &n);
        isave->EndChunk();
        return IO_OK;
    }
    IOResult Load(ILoad* iload) override {
        IOResult res;
        // Reads child chunks until OpenChunk stops returning IO_OK; unknown chunk ids are skipped
        // by closing them unread.
        while ((res = iload->OpenChunk()) == IO_OK) {
            ULONG n;
            if (iload->CurChunkID() == 0x10) {
                char* text = nullptr;
                if (iload->ReadCStringChunk(&text) != IO_OK) return IO_ERROR;
                name = text;
            } else if (iload->CurChunkID() == 0x20) {
                int count = 0;
                if (iload->Read(&value, 4, &n) != IO_OK || iload->Read(&count, 4, &n) != IO_OK)
                    return IO_ERROR;
                // The count sizes the three-entry refs array, so anything outside 0 to 3 is
                // refused as damage.
                if (count < 0 || count > 3) return IO_ERROR;
                numRefs = count;
            }
            iload->CloseChunk();
        }
        // IO_END only means the chunks ran out and counts as success; a reader error fails the
        // load.
        return res == IO_ERROR ? IO_ERROR : IO_OK;
    }
    std::string name;
    float value = 0.0f;
    int numRefs = 0;
    ReferenceTarget* refs[3] = {nullptr, nullptr, nullptr};
};

class ThingDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new Thing()); }
    const char* ClassName() override { return "Thing"; }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    Class_ID ClassID() override { return kThingID; }
    const char* Category() override { return "test"; }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Added for each test and removed after, because some tests swap in other descriptors or
        // take this one out.
        GetClassRegistry().AddClass(&desc);
        liveThings = 0;
    }
    void TearDown() override {
        GetClassRegistry().RemoveClass(&desc);
        EXPECT_EQ(liveThings, 0);
    }
    // The new Thing has no dependents; the caller must reference it or delete it.
    static Thing* Make(const char* name, float value, int refs = 0) {
        auto* t = new Thing();
        t->name = name;
        t->value = value;
        t->numRefs = refs;
        return t;
    }
    // root -> {a, b}, a -> b (b shared): three objects.
    std::vector<std::uint8_t> SavedGraph() {
        Thing* root = Make("root", 1.0f, 2);
        Thing* a = Make("a", 2.0f, 1);
        Thing* b = Make("b", 3.5f);
        // b ends up with two dependents, root and a, so saving must write it once and loading must
        // rebuild the sharing.
        root->MakeRefByID(FOREVER, 0, a);
        root->MakeRefByID(FOREVER, 1, b);
        a->MakeRefByID(FOREVER, 0, b);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(SaveScene({root}, bytes), IO_OK);
        // Deleting root frees a and then b as each loses its last reference, which is why no Thing
        // is left.
        root->DeleteThis();
        return bytes;
    }
    ThingDesc desc;
};
} // namespace

TEST(Chunks, NestedChunksTextAndShortReads) {
    auto save = CreateMemorySave();
    ULONG n = 0;
    int word = 0x1234;
    save->BeginChunk(0x100);
    save->BeginChunk(0x110);
    save->Write(&word, 4, &n);
    save->EndChunk();
    save->BeginChunk(0x120);
    save->WriteCString("AFC");
    save->EndChunk();
    save->EndChunk();
    save->BeginChunk(0x200);
    save->EndChunk();
    std::vector<std::uint8_t> bytes = TakeSavedBytes(save.get());
    // Container bit on the outer chunk only; lengths include the 6-byte header.
    std::uint32_t outer;
    // After the 2-byte id comes the length: 6 for its header, 10 for the first child (6 + 4) and
    // 10 for the second, whose string takes 3 characters plus a terminator, 26 in all.
    std::memcpy(&outer, bytes.data() + 2, 4);
    EXPECT_EQ(outer, 0x80000000u | 26u);

    auto load = CreateMemoryLoad(bytes.data(), bytes.size());
    char* text = nullptr;
    int back = 0;
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 0x100);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 0x110);
    EXPECT_EQ(load->CurChunkLength(), 4u);
    EXPECT_EQ(load->Read(&back, 4, &n), IO_OK);
    EXPECT_EQ(back, 0x1234);
    // A read past the chunk's end fails with zero bytes read instead of taking bytes from the next
    // chunk.
    EXPECT_EQ(load->Read(&back, 1, &n), IO_ERROR); // nothing left in the chunk
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->ReadCStringChunk(&text), IO_OK);
    EXPECT_STREQ(text, "AFC");
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    // 0x100 has no third child, so OpenChunk reports IO_END and CloseChunk then leaves 0x100.
    EXPECT_EQ(load->OpenChunk(), IO_END);
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 0x200);
    EXPECT_EQ(load->OpenChunk(), IO_END); // a chunk of data holds no chunks
    // 0x200 is empty, so no string can be read from it.
    EXPECT_EQ(load->ReadCStringChunk(&text), IO_ERROR);
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    EXPECT_EQ(load->OpenChunk(), IO_END);
    EXPECT_EQ(load->CloseChunk(), IO_ERROR); // nothing open

    // A header claiming more than its parent holds is damage.
    std::vector<std::uint8_t> bad = bytes;
    // Overwrites the outer chunk's length with a size far past the end of the data.
    std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + 2, &huge, 4);
    auto badLoad = CreateMemoryLoad(bad.data(), bad.size());
    EXPECT_EQ(badLoad->OpenChunk(), IO_ERROR);
}

TEST_F(SceneTest, RoundTripRestoresObjectsChunksAndSharedReferences) {
    std::vector<std::uint8_t> bytes = SavedGraph();
    EXPECT_EQ(liveThings, 0);
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    auto* root = static_cast<Thing*>(roots[0]);
    EXPECT_EQ(liveThings, 3);
    EXPECT_EQ(root->name, "root");
    auto* a = static_cast<Thing*>(root->GetReference(0));
    auto* b = static_cast<Thing*>(root->GetReference(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(b->value, 3.5f);
    EXPECT_EQ(a->GetReference(0), b);
    EXPECT_EQ(b->NumDependents(), 2);
    root->DeleteThis();
}

TEST_F(SceneTest, EveryTruncationFailsCleanly) {
    std::vector<std::uint8_t> bytes = SavedGraph();
    // Every proper prefix, from empty to one byte short, must fail with no roots and no partly
    // built object left alive.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::vector<ReferenceTarget*> roots;
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(LoadScene(cut.data(), cut.size(), roots), IO_ERROR) << size;
        EXPECT_TRUE(roots.empty());
        EXPECT_EQ(liveThings, 0) << size;
    }
}

TEST_F(SceneTest, RandomDamageNeverCrashesOrLeaks) {
    std::vector<std::uint8_t> bytes = SavedGraph();
    // A fixed seed damages the same bytes on every run.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        // One to four random bytes are overwritten per round.
        int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) damaged[rng() % damaged.size()] = std::uint8_t(rng());
        std::vector<ReferenceTarget*> roots;
        // Damage may still load; the roots may then repeat an object or list one that another root
        // refers to.
        if (LoadScene(damaged.data(), damaged.size(), roots) == IO_OK) {
            // Roots that nothing refers to own the rest; find them before freeing any.
            std::sort(roots.begin(), roots.end());
            roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
            std::vector<ReferenceTarget*> owners;
            for (ReferenceTarget* r : roots)
                if (r->NumDependents() == 0) owners.push_back(r);
            // Deleting an owner frees whatever it alone referred to, so only unreferenced roots
            // are deleted.
            for (ReferenceTarget* r : owners) r->DeleteThis();
        } else {
            EXPECT_TRUE(roots.empty());
        }
        EXPECT_EQ(liveThings, 0) << round;
    }
}

namespace {
// Patches the 32-bit word that follows the first occurrence of chunk `id`'s header.
void PatchFirstWord(std::vector<std::uint8_t>& bytes, USHORT id, std::uint32_t word) {
    // The search starts at byte 8, where the damage-report test expects chunk 0x0001, and stops
    // where an id, a length and a word would no longer fit.
    for (std::size_t i = 8; i + 10 <= bytes.size(); ++i) {
        USHORT at;
        std::memcpy(&at, bytes.data() + i, 2);
        if (at == id) {
            // i + 6 is just past the 6-byte header: the first word of the chunk's data, where the
            // count is.
            std::memcpy(bytes.data() + i + 6, &word, 4);
            return;
        }
    }
    FAIL() << "chunk not found";
}
} // namespace

// Each patched count is far beyond the bytes that follow, so the loader must refuse it instead of
// allocating for it.
TEST_F(SceneTest, HugeCountsFailFast) {
    std::vector<std::uint8_t> bytes = SavedGraph();
    std::vector<ReferenceTarget*> roots;
    std::vector<std::uint8_t> billion = bytes;
    PatchFirstWord(billion, 0x0001, 1000000000u); // object count
    EXPECT_EQ(LoadScene(billion.data(), billion.size(), roots), IO_ERROR);
    std::vector<std::uint8_t> manyRoots = bytes;
    PatchFirstWord(manyRoots, 0x0002, 0xFFFFFFFFu); // root count
    EXPECT_EQ(LoadScene(manyRoots.data(), manyRoots.size(), roots), IO_ERROR);
    std::vector<std::uint8_t> manyRefs = bytes;
    PatchFirstWord(manyRefs, 0x0013, 0x7FFFFFFFu); // reference count of the first object
    EXPECT_EQ(LoadScene(manyRefs.data(), manyRefs.size(), roots), IO_ERROR);
}

TEST_F(SceneTest, UnknownClassesAndLoopsAreErrors) {
    std::vector<std::uint8_t> bytes = SavedGraph();
    std::vector<ReferenceTarget*> roots;
    // Without the descriptor the saved class id matches nothing.
    GetClassRegistry().RemoveClass(&desc);
    EXPECT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_ERROR);
    GetClassRegistry().AddClass(&desc);

    // b (object 2) made to refer back to root through its count and table:
    // hand-built file where object 1 refers to object 0.
    Thing* root = Make("root", 0.0f, 1);
    root->MakeRefByID(FOREVER, 0, Make("child", 0.0f, 1));
    std::vector<std::uint8_t> loop;
    ASSERT_EQ(SaveScene({root}, loop), IO_OK);
    root->DeleteThis();
    // The child's reference slot holds -1; point it at object 0.
    std::int32_t minusOne = -1, zero = 0;
    auto it = std::search(loop.begin(), loop.end(), reinterpret_cast<std::uint8_t*>(&minusOne),
                          reinterpret_cast<std::uint8_t*>(&minusOne) + 4);
    ASSERT_NE(it, loop.end());
    // Pointing the slot at object 0 makes the child refer back to root, a loop that must fail and
    // leave no roots.
    std::memcpy(&*it, &zero, 4);
    EXPECT_EQ(LoadScene(loop.data(), loop.size(), roots), IO_ERROR);
    EXPECT_TRUE(roots.empty());
}

TEST_F(SceneTest, PostLoadCallbacksRunByPriorityAfterReferences) {
    // Static so the local Callback type can append to it without capturing.
    static std::vector<std::string> order;
    order.clear();
    struct Callback : PostLoadCallback {
        Callback(const char* n, int p, Thing* t) : name(n), priority(p), thing(t) {}
        void proc(ILoad*) override {
            order.push_back(name + (thing->GetReference(0) ? " after refs" : " before refs"));
        }
        int Priority() override { return priority; }
        void DeleteThis() override { delete this; }
        std::string name;
        int priority;
        Thing* thing;
    };
    class Registering : public Thing {
    public:
        IOResult Load(ILoad* iload) override {
            // Registered late first; the expected order shows callbacks run by Priority, lower
            // first, not by registration order.
            iload->RegisterPostLoadCallback(new Callback("late", 7, this));
            iload->RegisterPostLoadCallback(new Callback("early", 2, this));
            return Thing::Load(iload);
        }
    };
    class RegisteringDesc : public ThingDesc {
        void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new Registering()); }
    } registering;
    GetClassRegistry().RemoveClass(&desc);
    GetClassRegistry().AddClass(&registering);
    std::vector<std::uint8_t> bytes = SavedGraph();
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    // Three objects, each registering two callbacks; all early ones first.
    ASSERT_EQ(order.size(), 6u);
    // Six callbacks: positions 0 to 2 hold the priority-2 ones and 3 to 5 the priority-7 ones.
    EXPECT_EQ(order[0].rfind("early", 0), 0u);
    EXPECT_EQ(order[2].rfind("early", 0), 0u);
    EXPECT_EQ(order[3].rfind("late", 0), 0u);
    EXPECT_EQ(order[0], "early after refs"); // the root has its reference by then
    roots[0]->DeleteThis();
    GetClassRegistry().RemoveClass(&registering);
    GetClassRegistry().AddClass(&desc);
}

TEST_F(SceneTest, LongChainsLoadAndGoWithoutDeepRecursion) {
    // A chain this long would exhaust the stack if saving, loading or the cascade of deletions
    // recursed once per link.
    constexpr int kLength = 100000;
    std::vector<Thing*> chain;
    for (int i = 0; i < kLength; ++i) chain.push_back(Make("link", float(i), i + 1 < kLength ? 1 : 0));
    for (int i = 0; i + 1 < kLength; ++i) chain[size_t(i)]->MakeRefByID(FOREVER, 0, chain[size_t(i) + 1]);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(SaveScene({chain[0]}, bytes), IO_OK);
    // Deleting the head frees the whole chain, each link losing its only reference in turn.
    chain[0]->DeleteThis();
    EXPECT_EQ(liveThings, 0);
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
    EXPECT_EQ(liveThings, kLength);
    roots[0]->DeleteThis();
}

TEST_F(SceneTest, FilesOnDisk) {
    Thing* root = Make("disk", 4.0f);
    std::string path = std::string(NIMBREL_BINARY_DIR) + "/host_scene_test.nbs";
    ASSERT_EQ(SaveSceneFile(path.c_str(), {root}), IO_OK);
    root->DeleteThis();
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadSceneFile(path.c_str(), roots), IO_OK);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(static_cast<Thing*>(roots[0])->name, "disk");
    roots[0]->DeleteThis();
    // A path that does not exist gives IO_ERROR.
    EXPECT_EQ(LoadSceneFile((path + ".missing").c_str(), roots), IO_ERROR);
}

// --- What the readers refuse, and the reasons they leave -------------------

namespace {
std::string ScratchDir() {
    // The process id keeps concurrent runs apart; mkdir's result is ignored, so an existing
    // directory is reused.
    std::string dir = std::string(NIMBREL_BINARY_DIR) + "/host_scene_test_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0777);
    return dir;
}

// Names other than . and .. come back sorted so they can be compared with a fixed list; an
// unreadable directory gives none.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The whole file as bytes, or empty when it cannot be opened.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}
} // namespace

// Not one of these may abort, hang or throw: a directory once aborted the
// process with an escaped stream exception, and a device was read forever.
TEST(SceneFiles, OnlyRegularFilesAreRead) {
    const std::string dir = ScratchDir();
    const std::string fifo = dir + "/pipe";
    // Opening a named pipe for reading blocks until a writer appears, so the reader must refuse it
    // before opening.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir, "is a directory"},
        {"/dev/zero", "is a character device"},
        {fifo, "is a pipe"},
        {dir + "/missing.nbs", "cannot open"},
    };
    for (const auto& c : cases) {
        std::vector<ReferenceTarget*> roots;
        EXPECT_EQ(LoadSceneFile(c.path.c_str(), roots), IO_ERROR) << c.path;
        EXPECT_TRUE(roots.empty());
        // Each refusal must also leave a reason containing the expected phrase.
        EXPECT_NE(std::string(GetLastSceneError()).find(c.reason), std::string::npos)
            << c.path << ": " << GetLastSceneError();
    }
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

TEST_F(SceneTest, DamageIsReportedWithChunkOffsetAndCause) {
    const std::vector<std::uint8_t> good = SavedGraph();
    std::vector<ReferenceTarget*> roots;
    ASSERT_EQ(LoadScene(good.data(), good.size(), roots), IO_OK);
    // A successful load leaves no reason behind.
    EXPECT_STREQ(GetLastSceneError(), "");
    roots[0]->DeleteThis();

    // Patches a copy so that good stays intact for the other cases.
    auto patched = [&](USHORT id, std::uint32_t word) {
        std::vector<std::uint8_t> b = good;
        PatchFirstWord(b, id, word);
        return b;
    };
    std::vector<std::uint8_t> loop;
    {
        Thing* root = Make("root", 0.0f, 1);
        root->MakeRefByID(FOREVER, 0, Make("child", 0.0f, 1));
        EXPECT_EQ(SaveScene({root}, loop), IO_OK);
        root->DeleteThis();
        std::int32_t minusOne = -1, zero = 0;
        auto it = std::search(loop.begin(), loop.end(), reinterpret_cast<std::uint8_t*>(&minusOne),
                              reinterpret_cast<std::uint8_t*>(&minusOne) + 4);
        // The same loop file as before: the child's empty slot, -1, now points at object 0.
        std::memcpy(&*it, &zero, 4);
    }
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<std::uint8_t> unknownClass = good;
    {
        // The first class chunk's class id A.
        std::uint32_t id = kThingID.PartA(), other = 0x0BADC1A5;
        auto it = std::search(unknownClass.begin(), unknownClass.end(), reinterpret_cast<std::uint8_t*>(&id),
                              reinterpret_cast<std::uint8_t*>(&id) + 4);
        // The replacement id is what the unknown-class message must quote back.
        std::memcpy(&*it, &other, 4);
    }
    // Every listed phrase must appear in the reason; several cases also require the chunk id and
    // the byte offset of the damage.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<const char*> words;
    } cases[] = {
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 5), {"truncated"}},
        {"not a scene", badMagic, {"NBSC"}},
        {"cut in an object",
         std::vector<std::uint8_t>(good.begin(), good.end() - 7),
         {"offset", "truncated"}},
        {"object count",
         patched(0x0001, 1000000000u),
         {"chunk 0x0001 at offset 8", "larger than", "bytes left"}},
        {"root count", patched(0x0002, 0xFFFFFFFFu), {"chunk 0x0002 at offset", "root count", "bytes left"}},
        {"reference count", patched(0x0013, 0x7FFFFFFFu), {"object 0", "chunk 0x0013", "reference count"}},
        {"unknown class", unknownClass, {"object 0", "unknown class id 0x0BADC1A5"}},
        {"loop", loop, {"reference loop"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadScene(c.bytes.data(), c.bytes.size(), roots), IO_ERROR) << c.name;
        const std::string reason = GetLastSceneError();
        for (const char* word : c.words)
            EXPECT_NE(reason.find(word), std::string::npos) << c.name << ": " << reason;
    }
}

TEST_F(SceneTest, ExceptionsOfAClassNeverLeaveTheReader) {
    class Throwing : public Thing {
    public:
        // Every Load throws, so the reader must catch it, free what it made, and pass the message
        // on as the reason.
        IOResult Load(ILoad*) override { throw std::runtime_error("class trouble"); }
    };
    class ThrowingDesc : public ThingDesc {
        void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new Throwing()); }
    } throwing;
    std::vector<std::uint8_t> bytes = SavedGraph();
    // The graph is saved with the plain descriptor before the throwing one replaces it.
    GetClassRegistry().RemoveClass(&desc);
    GetClassRegistry().AddClass(&throwing);
    std::vector<ReferenceTarget*> roots;
    EXPECT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_ERROR);
    EXPECT_TRUE(roots.empty());
    EXPECT_NE(std::string(GetLastSceneError()).find("class trouble"), std::string::npos)
        << GetLastSceneError();
    GetClassRegistry().RemoveClass(&throwing);
    GetClassRegistry().AddClass(&desc);
}

// A file that could not be read back is not written: the old file stays as
// it was and no temporary is left behind.
TEST_F(SceneTest, SavingAClassWithoutDescriptorFailsAndKeepsTheOldFile) {
    const std::string dir = ScratchDir();
    const std::string path = dir + "/scene.nbs";
    Thing* root = Make("old", 1.0f);
    ASSERT_EQ(SaveSceneFile(path.c_str(), {root}), IO_OK);
    root->DeleteThis();
    const std::vector<std::uint8_t> before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    // SimpleParticle has no descriptor registered here, so a save fails both when it is the root
    // and when it is reached through holder.
    auto* particles = new SimpleParticle();
    Thing* holder = Make("holder", 2.0f, 1);
    holder->MakeRefByID(FOREVER, 0, particles);
    for (const std::vector<ReferenceTarget*>& roots :
         {std::vector<ReferenceTarget*>{particles}, std::vector<ReferenceTarget*>{holder}}) {
        EXPECT_EQ(SaveSceneFile(path.c_str(), roots), IO_ERROR);
        EXPECT_NE(std::string(GetLastSceneError()).find("SimpleParticle"), std::string::npos)
            << GetLastSceneError();
        EXPECT_NE(std::string(GetLastSceneError()).find("no class descriptor"), std::string::npos);
        std::vector<std::uint8_t> memory;
        EXPECT_EQ(SaveScene(roots, memory), IO_ERROR);
        // A failed save into memory leaves the output vector empty.
        EXPECT_TRUE(memory.empty());
    }
    // Deleting holder also frees particles, whose only dependent it was.
    holder->DeleteThis();
    EXPECT_EQ(FileBytes(path), before);
    // Only the original file remains; no temporary is left beside it.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"scene.nbs"});

    // Nor does a failed save into a directory that is not there leave anything.
    EXPECT_EQ(SaveSceneFile((dir + "/no/such/dir.nbs").c_str(), {}), IO_ERROR);
    EXPECT_NE(std::string(GetLastSceneError()).find("temporary"), std::string::npos);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// Chunk writer and reader, and the scene file's object table.
// Layout: docs/scene-file.md.
#include "host/SceneIO.h"
#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include "host/Assert.h"
#include "host/ClassDesc.h"
#include "host/Reference.h"
#include "ReferenceInternal.h"

namespace {
constexpr char kMagic[4] = {'N', 'B', 'S', 'C'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::uint32_t kContainerBit = 0x80000000u;
constexpr std::uint32_t kHeaderBytes = 6; // u16 id, u32 length (header included)

// Scene chunks.
constexpr USHORT kObjectCountChunk = 0x0001; // u32 object count
constexpr USHORT kRootsChunk = 0x0002;       // u32 count, then u32 object indices
constexpr USHORT kObjectChunk = 0x0010;      // container: class, data, references
constexpr USHORT kClassChunk = 0x0011;       // u32 super class, u32 class a, u32 class b
constexpr USHORT kDataChunk = 0x0012;        // the object's own chunks
constexpr USHORT kRefsChunk = 0x0013;        // u32 count, then i32 object index or -1 per reference
// The smallest object record: its chunk header, a class chunk, an empty data
// chunk and a reference chunk with a count of zero.
constexpr std::size_t kMinObjectBytes =
    kHeaderBytes + (kHeaderBytes + 12) + kHeaderBytes + (kHeaderBytes + 4);

class MemorySave : public ISave {
public:
    MemorySave() = default;

    void BeginChunk(USHORT id) override {
        if (!open_.empty()) {
            if (open_.back().hasData) broken_ = true; // data and chunks mixed in one chunk
            open_.back().hasChildren = true;
        }
        open_.push_back({bytes_.size()});
        Put(&id, 2);
        std::uint32_t zero = 0;
        Put(&zero, 4);
    }
    void EndChunk() override {
        if (open_.empty()) {
            broken_ = true;
            DbgAssert(!"EndChunk without BeginChunk");
            return;
        }
        Open o = open_.back();
        open_.pop_back();
        std::size_t length = bytes_.size() - o.at;
        if (length > 0x7FFFFFFF) broken_ = true;
        std::uint32_t word = std::uint32_t(length) | (o.hasChildren ? kContainerBit : 0u);
        std::memcpy(bytes_.data() + o.at + 2, &word, 4);
    }
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override {
        if (!open_.empty()) {
            if (open_.back().hasChildren) broken_ = true;
            open_.back().hasData = true;
        }
        if (nbytes && !buf) {
            if (nwrit) *nwrit = 0;
            return IO_ERROR;
        }
        Put(buf, nbytes);
        if (nwrit) *nwrit = nbytes;
        return IO_OK;
    }
    IOResult WriteCString(const char* str) override {
        if (!str) str = "";
        ULONG n = 0;
        return Write(str, ULONG(std::strlen(str) + 1), &n);
    }

    bool Good() const { return !broken_ && open_.empty(); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    void PutRaw(const void* p, std::size_t n) { Put(p, n); }

private:
    struct Open {
        std::size_t at;
        bool hasChildren = false;
        bool hasData = false;
    };
    void Put(const void* p, std::size_t n) {
        auto* b = static_cast<const std::uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    std::vector<std::uint8_t> bytes_;
    std::vector<Open> open_;
    bool broken_ = false;
};

class MemoryLoad : public ILoad {
public:
    MemoryLoad(const std::uint8_t* data, std::size_t size) : data_(data) {
        frames_.push_back({0, size, 0, 0, true, {}});
    }
    ~MemoryLoad() override {
        for (PostLoadCallback* cb : callbacks_) cb->DeleteThis();
    }

    IOResult OpenChunk() override {
        Frame& f = frames_.back();
        if (!f.container || f.pos == f.end) return IO_END;
        if (f.end - f.pos < kHeaderBytes) return IO_ERROR;
        USHORT id;
        std::uint32_t word;
        std::memcpy(&id, data_ + f.pos, 2);
        std::memcpy(&word, data_ + f.pos + 2, 4);
        std::size_t length = word & ~kContainerBit;
        if (length < kHeaderBytes || length > f.end - f.pos) return IO_ERROR;
        std::size_t begin = f.pos + kHeaderBytes;
        frames_.push_back({begin, f.pos + length, begin, id, (word & kContainerBit) != 0, {}});
        return IO_OK;
    }
    USHORT CurChunkID() override { return frames_.size() > 1 ? frames_.back().id : 0; }
    ULONG CurChunkLength() override { return ULONG(frames_.back().end - frames_.back().begin); }
    IOResult CloseChunk() override {
        if (frames_.size() <= floor_ + 1) return IO_ERROR;
        std::size_t end = frames_.back().end;
        frames_.pop_back();
        frames_.back().pos = end;
        return IO_OK;
    }
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override {
        Frame& f = frames_.back();
        std::size_t n = std::min<std::size_t>(nbytes, f.end - f.pos);
        if (n && buf) std::memcpy(buf, data_ + f.pos, n);
        f.pos += n;
        if (nread) *nread = ULONG(n);
        return n == nbytes && (buf || !nbytes) ? IO_OK : IO_ERROR;
    }
    IOResult ReadCStringChunk(char** buf) override {
        Frame& f = frames_.back();
        const std::uint8_t* begin = data_ + f.pos;
        const std::uint8_t* end = data_ + f.end;
        const std::uint8_t* zero = std::find(begin, end, std::uint8_t(0));
        if (zero == end || !buf) return IO_ERROR;
        f.text.assign(reinterpret_cast<const char*>(begin), std::size_t(zero - begin));
        f.pos = f.end;
        *buf = f.text.data();
        return IO_OK;
    }
    void RegisterPostLoadCallback(PostLoadCallback* cb) override {
        if (cb) callbacks_.push_back(cb);
    }

    // While an object reads its data chunk, it can neither close nor leave the
    // chunk; whatever it left open is closed afterwards.
    std::size_t EnterObject() {
        std::size_t saved = floor_;
        floor_ = frames_.size() - 1;
        return saved;
    }
    void LeaveObject(std::size_t saved) {
        while (frames_.size() > floor_ + 1) CloseChunk();
        floor_ = saved;
    }
    std::size_t Remaining() const { return frames_.front().end - frames_.front().pos; }
    std::vector<PostLoadCallback*> TakeCallbacks() { return std::move(callbacks_); }

private:
    struct Frame {
        std::size_t begin, end, pos;
        USHORT id;
        bool container;
        std::string text; // the last string read from the chunk
    };
    const std::uint8_t* data_;
    std::deque<Frame> frames_; // a deque keeps each frame's text in place
    std::size_t floor_ = 0;
    std::vector<PostLoadCallback*> callbacks_;
};

IOResult ReadU32(ILoad* iload, std::uint32_t& v) {
    ULONG n = 0;
    return iload->Read(&v, 4, &n);
}

struct LoadedObject {
    ReferenceTarget* object = nullptr;
    std::vector<std::int32_t> refs;
};

// Reads one object record; the object is created through the registry.
IOResult ReadObject(MemoryLoad& load, std::uint32_t count, LoadedObject& out) {
    bool haveRefs = false, haveData = false;
    IOResult res;
    while ((res = load.OpenChunk()) == IO_OK) {
        switch (load.CurChunkID()) {
        case kClassChunk: {
            std::uint32_t words[3];
            ULONG n = 0;
            if (out.object || load.Read(words, sizeof words, &n) != IO_OK) return IO_ERROR;
            ClassDesc* cd = GetClassRegistry().Find(words[0], Class_ID(words[1], words[2]));
            if (!cd) return IO_ERROR;
            out.object = static_cast<ReferenceTarget*>(cd->Create(TRUE));
            if (!out.object) return IO_ERROR;
            break;
        }
        case kDataChunk: {
            if (!out.object || haveData) return IO_ERROR;
            haveData = true;
            std::size_t saved = load.EnterObject();
            IOResult r = out.object->Load(&load);
            load.LeaveObject(saved);
            if (r == IO_ERROR) return IO_ERROR;
            break;
        }
        case kRefsChunk: {
            std::uint32_t n = 0;
            if (haveRefs || ReadU32(&load, n) != IO_OK || n > (load.CurChunkLength() - 4) / 4)
                return IO_ERROR;
            haveRefs = true;
            out.refs.resize(n);
            for (std::int32_t& r : out.refs) {
                ULONG got = 0;
                if (load.Read(&r, 4, &got) != IO_OK || r < -1 || r >= std::int64_t(count)) return IO_ERROR;
            }
            break;
        }
        default:
            break;
        }
        if (load.CloseChunk() != IO_OK) return IO_ERROR;
    }
    if (res == IO_ERROR || !out.object || !haveData || !haveRefs) return IO_ERROR;
    // The class decides how many references it has, now that its data is read.
    if (int(out.refs.size()) != out.object->NumRefs()) return IO_ERROR;
    return IO_OK;
}

// True when the references of the table close a loop.
bool HasLoop(const std::vector<LoadedObject>& objects) {
    enum : char { kNew, kOnPath, kDone };
    std::vector<char> state(objects.size(), kNew);
    for (std::size_t start = 0; start < objects.size(); ++start) {
        if (state[start] != kNew) continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
        state[start] = kOnPath;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const auto& refs = objects[node].refs;
            if (next == refs.size()) {
                state[node] = kDone;
                stack.pop_back();
                continue;
            }
            std::int32_t r = refs[next++];
            if (r < 0) continue;
            if (state[size_t(r)] == kOnPath) return true;
            if (state[size_t(r)] == kNew) {
                state[size_t(r)] = kOnPath;
                stack.push_back({size_t(r), 0});
            }
        }
    }
    return false;
}
} // namespace

std::unique_ptr<ISave> CreateMemorySave() {
    return std::make_unique<MemorySave>();
}

std::vector<std::uint8_t> TakeSavedBytes(ISave* isave) {
    auto* m = dynamic_cast<MemorySave*>(isave);
    return m && m->Good() ? m->Take() : std::vector<std::uint8_t>();
}

std::unique_ptr<ILoad> CreateMemoryLoad(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<MemoryLoad>(data, size);
}

void RunPostLoadCallbacks(ILoad* iload) {
    auto* m = dynamic_cast<MemoryLoad*>(iload);
    if (!m) return;
    std::vector<PostLoadCallback*> callbacks = m->TakeCallbacks();
    std::stable_sort(callbacks.begin(), callbacks.end(),
                     [](PostLoadCallback* a, PostLoadCallback* b) { return a->Priority() < b->Priority(); });
    for (PostLoadCallback* cb : callbacks) cb->proc(iload);
    for (PostLoadCallback* cb : callbacks) cb->DeleteThis();
}

IOResult SaveScene(const std::vector<ReferenceTarget*>& roots, std::vector<std::uint8_t>& out) {
    out.clear();
    // Number every target reachable from the roots, depth first.
    std::vector<ReferenceTarget*> objects;
    std::map<ReferenceTarget*, std::int32_t> index;
    std::vector<ReferenceTarget*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        ReferenceTarget* t = stack.back();
        stack.pop_back();
        if (!t) return IO_ERROR;
        if (index.count(t)) continue;
        index[t] = std::int32_t(objects.size());
        objects.push_back(t);
        for (int i = t->NumRefs() - 1; i >= 0; --i)
            if (ReferenceTarget* r = t->GetReference(i)) stack.push_back(r);
    }

    MemorySave s;
    s.PutRaw(kMagic, 4);
    s.PutRaw(&kFormatVersion, 4);
    ULONG n = 0;
    std::uint32_t count = std::uint32_t(objects.size());
    s.BeginChunk(kObjectCountChunk);
    s.Write(&count, 4, &n);
    s.EndChunk();
    s.BeginChunk(kRootsChunk);
    std::uint32_t rootCount = std::uint32_t(roots.size());
    s.Write(&rootCount, 4, &n);
    for (ReferenceTarget* r : roots) s.Write(&index[r], 4, &n);
    s.EndChunk();
    for (ReferenceTarget* t : objects) {
        s.BeginChunk(kObjectChunk);
        Class_ID cid = t->ClassID();
        std::uint32_t words[3] = {t->SuperClassID(), cid.PartA(), cid.PartB()};
        s.BeginChunk(kClassChunk);
        s.Write(words, sizeof words, &n);
        s.EndChunk();
        s.BeginChunk(kDataChunk);
        if (t->Save(&s) == IO_ERROR) return IO_ERROR;
        s.EndChunk();
        s.BeginChunk(kRefsChunk);
        std::uint32_t numRefs = std::uint32_t(std::max(t->NumRefs(), 0));
        s.Write(&numRefs, 4, &n);
        for (int i = 0; i < int(numRefs); ++i) {
            ReferenceTarget* r = t->GetReference(i);
            std::int32_t at = r ? index[r] : -1;
            s.Write(&at, 4, &n);
        }
        s.EndChunk();
        s.EndChunk();
    }
    if (!s.Good()) return IO_ERROR;
    out = s.Take();
    return IO_OK;
}

IOResult SaveSceneFile(const char* path, const std::vector<ReferenceTarget*>& roots) {
    std::vector<std::uint8_t> bytes;
    if (!path || SaveScene(roots, bytes) != IO_OK) return IO_ERROR;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return IO_ERROR;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.good() ? IO_OK : IO_ERROR;
}

IOResult LoadScene(const std::uint8_t* data, std::size_t size, std::vector<ReferenceTarget*>& roots) {
    roots.clear();
    std::uint32_t version = 0;
    if (!data || size < 8 || std::memcmp(data, kMagic, 4) != 0) return IO_ERROR;
    std::memcpy(&version, data + 4, 4);
    if (version != kFormatVersion) return IO_ERROR;

    MemoryLoad load(data + 8, size - 8);
    std::vector<LoadedObject> objects;
    std::vector<std::uint32_t> rootIndex;
    bool haveCount = false, haveRoots = false;
    std::uint32_t count = 0;

    auto fail = [&]() {
        // Nothing references anything of the file yet: each object goes alone.
        for (LoadedObject& o : objects)
            if (o.object) o.object->DeleteThis();
        for (PostLoadCallback* cb : load.TakeCallbacks()) cb->DeleteThis();
        objects.clear();
        return IO_ERROR;
    };

    IOResult res;
    while ((res = load.OpenChunk()) == IO_OK) {
        switch (load.CurChunkID()) {
        case kObjectCountChunk:
            if (haveCount || ReadU32(&load, count) != IO_OK) return fail();
            // Every object needs a record of its own in the rest of the file.
            if (count > load.Remaining() / kMinObjectBytes) return fail();
            haveCount = true;
            objects.reserve(count);
            break;
        case kRootsChunk: {
            std::uint32_t n = 0;
            if (!haveCount || haveRoots || ReadU32(&load, n) != IO_OK || n > (load.CurChunkLength() - 4) / 4)
                return fail();
            haveRoots = true;
            rootIndex.resize(n);
            for (std::uint32_t& r : rootIndex)
                if (ReadU32(&load, r) != IO_OK || r >= count) return fail();
            break;
        }
        case kObjectChunk:
            if (!haveCount || objects.size() >= count) return fail();
            objects.emplace_back();
            if (ReadObject(load, count, objects.back()) != IO_OK) return fail();
            break;
        default:
            break;
        }
        if (load.CloseChunk() != IO_OK) return fail();
    }
    if (res == IO_ERROR || !haveCount || !haveRoots || objects.size() != count) return fail();

    // Every object must be a root or referenced, and references may not loop.
    std::vector<char> owned(count, 0);
    for (std::uint32_t r : rootIndex) owned[r] = 1;
    for (const LoadedObject& o : objects)
        for (std::int32_t r : o.refs)
            if (r >= 0) owned[size_t(r)] = 1;
    if (std::find(owned.begin(), owned.end(), 0) != owned.end() || HasLoop(objects)) return fail();

    // From here on nothing can fail: restore the references, then let the
    // classes finish (converters of old layouts and the like).
    for (LoadedObject& o : objects)
        for (std::size_t i = 0; i < o.refs.size(); ++i) {
            std::int32_t r = o.refs[i];
            if (r >= 0)
                o.object->ReplaceReference(int(i), objects[size_t(r)].object);
            else if (o.object->GetReference(int(i)))
                o.object->DeleteReference(int(i));
        }
    RunPostLoadCallbacks(&load);
    for (std::uint32_t r : rootIndex) roots.push_back(objects[r].object);
    return IO_OK;
}

IOResult LoadSceneFile(const char* path, std::vector<ReferenceTarget*>& roots) {
    roots.clear();
    if (!path) return IO_ERROR;
    std::ifstream file(path, std::ios::binary);
    if (!file) return IO_ERROR;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return LoadScene(bytes.data(), bytes.size(), roots);
}

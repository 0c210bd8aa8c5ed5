// Chunk writer and reader, and the scene file's object table.
// Layout: docs/scene-file.md.
#include "host/SceneIO.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include "host/Assert.h"
#include "host/ClassDesc.h"
#include "host/Reference.h"
#include "ReferenceInternal.h"

namespace {
// The first four bytes of every scene file; LoadScene rejects data that starts any other way.
constexpr char kMagic[4] = {'N', 'B', 'S', 'C'};
// LoadScene accepts only this exact version.
constexpr std::uint32_t kFormatVersion = 1;
// Set in a chunk's length word when the chunk holds child chunks instead of raw data; the low 31
// bits carry the length.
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

// The reason of the calling thread's latest failure (GetLastSceneError).
thread_local std::string gLastError;

// Formats into a fixed 512-byte buffer; vsnprintf cuts longer text short instead of overrunning
// it.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Keeps `reason` as the thread's latest failure and answers IO_ERROR.
IOResult Fail(const std::string& reason) {
    // Assigning may allocate and throw, and the IO_ERROR result must come back even then.
    try {
        gLastError = reason;
    } catch (...) {
        gLastError.clear(); // out of memory for the words: the result still says it
    }
    return IO_ERROR;
}

class MemorySave : public ISave {
public:
    MemorySave() = default;

    // Writes the id and a zero length placeholder that EndChunk patches once the size is known.
    // Opening a child in a chunk that already holds data breaks the save.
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
        // The length includes the 6-byte header: a chunk holding 4 data bytes gets length 10.
        std::size_t length = bytes_.size() - o.at;
        // A length needing 32 bits would overlap the container bit.
        if (length > 0x7FFFFFFF) broken_ = true;
        std::uint32_t word = std::uint32_t(length) | (o.hasChildren ? kContainerBit : 0u);
        std::memcpy(bytes_.data() + o.at + 2, &word, 4);
    }
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override {
        if (!open_.empty()) {
            // Raw data after a child chunk breaks the save, because a chunk is either a container
            // or data, never both.
            if (open_.back().hasChildren) broken_ = true;
            open_.back().hasData = true;
        }
        // A null buffer with a nonzero size fails without writing anything and without breaking
        // the save.
        if (nbytes && !buf) {
            if (nwrit) *nwrit = 0;
            return IO_ERROR;
        }
        Put(buf, nbytes);
        if (nwrit) *nwrit = nbytes;
        return IO_OK;
    }
    IOResult WriteCString(const char* str) override {
        // A null string is written as an empty one, that is, just the terminating zero.
        if (!str) str = "";
        ULONG n = 0;
        return Write(str, ULONG(std::strlen(str) + 1), &n);
    }

    // The bytes are usable only when no chunk rule was broken and every chunk was closed.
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
    // `base`: the offset of data[0] in the file, for the reasons of failures.
    MemoryLoad(const std::uint8_t* data, std::size_t size, std::size_t base = 0) : data_(data), base_(base) {
        // The bottom frame stands for the whole buffer as a container with id 0, so top-level
        // chunks open exactly like children.
        frames_.push_back({0, size, 0, 0, true, {}});
    }
    ~MemoryLoad() override {
        for (PostLoadCallback* cb : callbacks_) cb->DeleteThis();
    }

    IOResult OpenChunk() override {
        Frame& f = frames_.back();
        // Answers IO_END at the end of the current chunk, and also inside a data chunk, which has
        // no children to open.
        if (!f.container || f.pos == f.end) return IO_END;
        if (f.end - f.pos < kHeaderBytes) {
            detail_ = Format("chunk header at offset %zu: truncated, %zu bytes left for a 6-byte header",
                             base_ + f.pos, f.end - f.pos);
            return IO_ERROR;
        }
        USHORT id;
        std::uint32_t word;
        std::memcpy(&id, data_ + f.pos, 2);
        std::memcpy(&word, data_ + f.pos + 2, 4);
        // The container bit is stripped first; the length must then cover at least the header and
        // fit inside what the parent has left.
        std::size_t length = word & ~kContainerBit;
        if (length < kHeaderBytes || length > f.end - f.pos) {
            detail_ = Format("chunk 0x%04X at offset %zu: length %zu %s", unsigned(id), base_ + f.pos, length,
                             length < kHeaderBytes ? "is shorter than its own header"
                                                   : Format("is larger than the %zu bytes left in its "
                                                            "parent (truncated or damaged)",
                                                            f.end - f.pos)
                                                         .c_str());
            return IO_ERROR;
        }
        std::size_t begin = f.pos + kHeaderBytes;
        // The new frame's begin and pos sit just after the header, and its end is one past the
        // chunk's last byte.
        frames_.push_back({begin, f.pos + length, begin, id, (word & kContainerBit) != 0, {}});
        return IO_OK;
    }
    USHORT CurChunkID() override { return frames_.size() > 1 ? frames_.back().id : 0; }
    ULONG CurChunkLength() override { return ULONG(frames_.back().end - frames_.back().begin); }
    IOResult CloseChunk() override {
        // floor_ stops an object's Load from closing its data chunk or anything above it, and the
        // bottom frame can never be popped.
        if (frames_.size() <= floor_ + 1) return IO_ERROR;
        std::size_t end = frames_.back().end;
        frames_.pop_back();
        // Closing skips whatever the chunk's reader left unread, so readers may ignore trailing or
        // unknown content.
        frames_.back().pos = end;
        return IO_OK;
    }
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override {
        Frame& f = frames_.back();
        // Reads at most what the current chunk has left. A short read still copies and steps over
        // those bytes, then answers IO_ERROR.
        std::size_t n = std::min<std::size_t>(nbytes, f.end - f.pos);
        if (n < nbytes)
            detail_ =
                Format("chunk 0x%04X at offset %zu: truncated, %lu bytes wanted at offset %zu, %zu left",
                       unsigned(f.id), ChunkOffset(), (unsigned long)nbytes, base_ + f.pos, n);
        if (n && buf) std::memcpy(buf, data_ + f.pos, n);
        f.pos += n;
        if (nread) *nread = ULONG(n);
        // A null buffer succeeds only for a zero-byte read.
        return n == nbytes && (buf || !nbytes) ? IO_OK : IO_ERROR;
    }
    IOResult ReadCStringChunk(char** buf) override {
        Frame& f = frames_.back();
        const std::uint8_t* begin = data_ + f.pos;
        const std::uint8_t* end = data_ + f.end;
        // The string ends at the first zero, and the rest of the chunk is skipped.
        const std::uint8_t* zero = std::find(begin, end, std::uint8_t(0));
        if (zero == end)
            detail_ = Format("chunk 0x%04X at offset %zu: text without its terminating zero", unsigned(f.id),
                             ChunkOffset());
        if (zero == end || !buf) return IO_ERROR;
        // The text is copied into the frame, so the returned pointer stays valid until the next
        // string read from this chunk or until the chunk closes.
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
        // The data chunk's frame becomes the floor; the previous floor is returned so that nested
        // objects restore it.
        floor_ = frames_.size() - 1;
        return saved;
    }
    void LeaveObject(std::size_t saved) {
        while (frames_.size() > floor_ + 1) CloseChunk();
        floor_ = saved;
    }
    // Bytes not yet consumed at the top level of the buffer.
    std::size_t Remaining() const { return frames_.front().end - frames_.front().pos; }
    // File offset of the open chunk's header (of the data, at the top level).
    std::size_t ChunkOffset() const {
        return base_ + (frames_.size() > 1 ? frames_.back().begin - kHeaderBytes : frames_.back().pos);
    }
    // What the latest failed OpenChunk, Read or ReadCStringChunk met.
    const std::string& Detail() const { return detail_; }
    void ClearDetail() { detail_.clear(); }
    std::vector<PostLoadCallback*> TakeCallbacks() { return std::move(callbacks_); }

private:
    struct Frame {
        std::size_t begin, end, pos;
        USHORT id;
        bool container;
        std::string text; // the last string read from the chunk
    };
    const std::uint8_t* data_;
    std::size_t base_;
    std::string detail_;
    std::deque<Frame> frames_; // a deque keeps each frame's text in place
    // With floor_ at 0, CloseChunk refuses only to pop the bottom frame.
    std::size_t floor_ = 0;
    std::vector<PostLoadCallback*> callbacks_;
};

IOResult ReadU32(ILoad* iload, std::uint32_t& v) {
    ULONG n = 0;
    return iload->Read(&v, 4, &n);
}

// An object as created from its record, with its reference slots still held as file indices (-1
// for an empty slot). The links are made only after the whole table checks out.
struct LoadedObject {
    ReferenceTarget* object = nullptr;
    std::vector<std::int32_t> refs;
};

// "object 3 (chunk 0x0013 at offset 120)": where a failure inside an object
// record was met.
std::string Where(std::size_t objectIndex, MemoryLoad& load) {
    return Format("object %zu, chunk 0x%04X at offset %zu", objectIndex, unsigned(load.CurChunkID()),
                  load.ChunkOffset());
}

// The loader's own words for a failed read, or `what` when it has none.
IOResult FailRead(const std::string& where, MemoryLoad& load, const char* what) {
    return Fail(where + ": " + (load.Detail().empty() ? std::string(what) : load.Detail()));
}

// Reads one object record; the object is created through the registry.
IOResult ReadObject(MemoryLoad& load, std::size_t objectIndex, std::uint32_t count, LoadedObject& out) {
    // A record's chunks may come in any order, except that data needs the class first. Each known
    // kind may appear only once, and unknown ids are skipped.
    bool haveRefs = false, haveData = false;
    IOResult res;
    while ((res = load.OpenChunk()) == IO_OK) {
        // Clears the loader's detail so that a later failure is not described by words left from
        // an earlier chunk.
        load.ClearDetail();
        switch (load.CurChunkID()) {
        case kClassChunk: {
            std::uint32_t words[3];
            ULONG n = 0;
            if (out.object) return Fail(Where(objectIndex, load) + ": a second class chunk");
            if (load.Read(words, sizeof words, &n) != IO_OK)
                return FailRead(Where(objectIndex, load), load, "truncated class id");
            ClassDesc* cd = GetClassRegistry().Find(words[0], Class_ID(words[1], words[2]));
            if (!cd)
                return Fail(Where(objectIndex, load) +
                            Format(": unknown class id 0x%08X, 0x%08X (super class 0x%08X): no such class "
                                   "is registered",
                                   words[1], words[2], words[0]));
            // From here on the object exists; on any later failure the caller's Discard deletes it
            // through `out`.
            out.object = static_cast<ReferenceTarget*>(cd->Create(TRUE));
            if (!out.object)
                return Fail(Where(objectIndex, load) + ": the class " +
                            (cd->ClassName() ? cd->ClassName() : "") + " made no object");
            break;
        }
        case kDataChunk: {
            if (!out.object) return Fail(Where(objectIndex, load) + ": data before the class chunk");
            if (haveData) return Fail(Where(objectIndex, load) + ": a second data chunk");
            haveData = true;
            // The location is captured before the object's Load moves the reader.
            const std::string where = Where(objectIndex, load);
            std::size_t saved = load.EnterObject();
            IOResult r = out.object->Load(&load);
            // Runs even after a failed Load, so the reader is back at the data chunk's level
            // before the result is judged.
            load.LeaveObject(saved);
            if (r == IO_ERROR) {
                CStr name;
                out.object->GetClassName(name);
                return FailRead(
                    where, load,
                    (std::string("the ") + name.data() + " object's Load answered IO_ERROR").c_str());
            }
            break;
        }
        case kRefsChunk: {
            std::uint32_t n = 0;
            if (haveRefs) return Fail(Where(objectIndex, load) + ": a second reference chunk");
            if (ReadU32(&load, n) != IO_OK)
                return FailRead(Where(objectIndex, load), load, "truncated reference count");
            // The count has already been read, so the chunk holds at least 4 bytes. Example: a
            // chunk of 12 data bytes leaves 8 after the count, room for 2 references, so a count
            // of 3 fails.
            if (n > (load.CurChunkLength() - 4) / 4)
                return Fail(Where(objectIndex, load) +
                            Format(": reference count %u larger than the %lu bytes left can hold", n,
                                   (unsigned long)(load.CurChunkLength() - 4)));
            haveRefs = true;
            out.refs.resize(n);
            for (std::int32_t& r : out.refs) {
                ULONG got = 0;
                if (load.Read(&r, 4, &got) != IO_OK)
                    return FailRead(Where(objectIndex, load), load, "truncated reference");
                // -1 marks an empty slot; any other value must index an object of the file, even
                // one whose record comes later.
                if (r < -1 || r >= std::int64_t(count))
                    return Fail(
                        Where(objectIndex, load) +
                        Format(": reference to object %d, outside the %u objects of the file", r, count));
            }
            break;
        }
        default:
            break;
        }
        if (load.CloseChunk() != IO_OK) return Fail(Where(objectIndex, load) + ": chunk cannot be closed");
    }
    const std::string record = Format("object %zu", objectIndex);
    if (res == IO_ERROR) return FailRead(record, load, "damaged chunk");
    if (!out.object) return Fail(record + ": no class chunk");
    if (!haveData) return Fail(record + ": no data chunk");
    if (!haveRefs) return Fail(record + ": no reference chunk");
    // The class decides how many references it has, now that its data is read.
    if (int(out.refs.size()) != out.object->NumRefs())
        return Fail(record + Format(": %zu references saved, its class has %d", out.refs.size(),
                                    out.object->NumRefs()));
    return IO_OK;
}

// An object on a loop of references, or -1 when the references close none.
long FindLoop(const std::vector<LoadedObject>& objects) {
    // Iterative depth-first search with three states. Meeting an object that is still on the
    // current path means a loop, and finished objects are never searched again.
    enum : char { kNew, kOnPath, kDone };
    std::vector<char> state(objects.size(), kNew);
    for (std::size_t start = 0; start < objects.size(); ++start) {
        if (state[start] != kNew) continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
        state[start] = kOnPath;
        while (!stack.empty()) {
            // The binding is renewed every turn, because push_back may move the entries it refers
            // to.
            auto& [node, next] = stack.back();
            const auto& refs = objects[node].refs;
            if (next == refs.size()) {
                state[node] = kDone;
                stack.pop_back();
                continue;
            }
            // Example: with 0 -> 1 and 1 -> 0, the search from 0 puts 1 on the path, then 1's
            // reference finds 0 still on the path, and 0 is answered.
            std::int32_t r = refs[next++];
            if (r < 0) continue;
            if (state[size_t(r)] == kOnPath) return long(r);
            if (state[size_t(r)] == kNew) {
                state[size_t(r)] = kOnPath;
                stack.push_back({size_t(r), 0});
            }
        }
    }
    return -1;
}

// Steps 1 to 3 of reading (docs/scene-file.md): every object created and
// loaded, the table checked. On IO_ERROR the caller deletes what `objects`
// holds.
IOResult ReadTable(MemoryLoad& load, std::vector<LoadedObject>& objects,
                   std::vector<std::uint32_t>& rootIndex) {
    // The count must come before the roots and the object records; other top-level chunk ids are
    // skipped.
    bool haveCount = false, haveRoots = false;
    std::uint32_t count = 0;
    IOResult res;
    while ((res = load.OpenChunk()) == IO_OK) {
        load.ClearDetail();
        const std::string where =
            Format("chunk 0x%04X at offset %zu", unsigned(load.CurChunkID()), load.ChunkOffset());
        switch (load.CurChunkID()) {
        case kObjectCountChunk:
            if (haveCount) return Fail(where + ": a second object count");
            // After the count, each announced object needs at least 40 bytes (6 + 18 + 6 + 10).
            // Example: a count of 3 with 100 bytes left fails, since 100 / 40 is 2.
            if (ReadU32(&load, count) != IO_OK) return FailRead(where, load, "truncated object count");
            // Every object needs a record of its own in the rest of the file.
            if (count > load.Remaining() / kMinObjectBytes)
                return Fail(where + Format(": object count %u larger than the %zu bytes left can hold", count,
                                           load.Remaining()));
            haveCount = true;
            objects.reserve(count);
            break;
        case kRootsChunk: {
            std::uint32_t n = 0;
            if (!haveCount) return Fail(where + ": roots before the object count");
            if (haveRoots) return Fail(where + ": a second root list");
            if (ReadU32(&load, n) != IO_OK) return FailRead(where, load, "truncated root count");
            if (n > (load.CurChunkLength() - 4) / 4)
                return Fail(where + Format(": root count %u larger than the %lu bytes left can hold", n,
                                           (unsigned long)(load.CurChunkLength() - 4)));
            haveRoots = true;
            rootIndex.resize(n);
            for (std::uint32_t& r : rootIndex) {
                // Roots are checked only against the count, so they may name objects whose records
                // come later.
                if (ReadU32(&load, r) != IO_OK) return FailRead(where, load, "truncated root");
                if (r >= count)
                    return Fail(where + Format(": root %u outside the %u objects of the file", r, count));
            }
            break;
        }
        case kObjectChunk:
            if (!haveCount) return Fail(where + ": object record before the object count");
            // More records than announced fail at once, before another object is created.
            if (objects.size() >= count)
                return Fail(where + Format(": more object records than the count %u", count));
            objects.emplace_back();
            if (ReadObject(load, objects.size() - 1, count, objects.back()) != IO_OK) {
                // ReadObject normally leaves the reason; this covers a failure that left none.
                if (gLastError.empty()) Fail(where + ": damaged object record");
                return IO_ERROR;
            }
            break;
        default:
            break;
        }
        if (load.CloseChunk() != IO_OK) return Fail(where + ": chunk cannot be closed");
    }
    if (res == IO_ERROR) return FailRead("top level", load, "damaged chunk");
    if (!haveCount) return Fail("no object count chunk (0x0001)");
    if (!haveRoots) return Fail("no root list chunk (0x0002)");
    if (objects.size() != count)
        return Fail(Format("truncated: %zu object records for an object count of %u", objects.size(), count));

    // Every object must be a root or referenced, and references may not loop.
    std::vector<char> owned(count, 0);
    // Marks each index that is a root or referenced, and the first unmarked one is reported.
    // Example: with 3 objects, root 0 and object 0 referencing 1, object 2 is an orphan.
    for (std::uint32_t r : rootIndex) owned[r] = 1;
    for (const LoadedObject& o : objects)
        for (std::int32_t r : o.refs)
            if (r >= 0) owned[size_t(r)] = 1;
    auto orphan = std::find(owned.begin(), owned.end(), 0);
    if (orphan != owned.end())
        return Fail(
            Format("object %zu is neither a root nor referenced", std::size_t(orphan - owned.begin())));
    // Rejecting loops here guarantees an acyclic graph before any object is linked.
    long loop = FindLoop(objects);
    if (loop >= 0) return Fail(Format("reference loop through object %ld", loop));
    return IO_OK;
}

// Nothing references anything of the file yet: each object goes alone.
void Discard(std::vector<LoadedObject>& objects, MemoryLoad* load) {
    for (LoadedObject& o : objects)
        if (o.object) o.object->DeleteThis();
    objects.clear();
    // Callbacks registered by the objects' Load calls are deleted without being run.
    if (load)
        for (PostLoadCallback* cb : load->TakeCallbacks()) cb->DeleteThis();
}

// Whether the registry can recreate `t` when the file is read.
bool IsRegistered(ReferenceTarget* t) {
    return GetClassRegistry().Find(t->SuperClassID(), t->ClassID()) != nullptr;
}

// Objects are numbered in depth-first preorder, with references visited in slot order. Roots are
// pushed reversed, so the first root gets index 0.
IOResult SaveTable(const std::vector<ReferenceTarget*>& roots, std::vector<std::uint8_t>& out) {
    // Number every target reachable from the roots, depth first.
    std::vector<ReferenceTarget*> objects;
    std::map<ReferenceTarget*, std::int32_t> index;
    std::vector<ReferenceTarget*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        ReferenceTarget* t = stack.back();
        stack.pop_back();
        if (!t) return Fail("a null root");
        // Shared targets and repeated roots are numbered once, and later references reuse that
        // index.
        if (index.count(t)) continue;
        // Fails before any bytes are produced, so a file the registry could not recreate is never
        // written.
        if (!IsRegistered(t)) {
            CStr name;
            t->GetClassName(name);
            Class_ID cid = t->ClassID();
            return Fail(Format("object %zu (%s, class id 0x%08lX, 0x%08lX, super class 0x%08lX): no class "
                               "descriptor is registered, so the file could not be read back",
                               objects.size(), name.data(), (unsigned long)cid.PartA(),
                               (unsigned long)cid.PartB(), (unsigned long)t->SuperClassID()));
        }
        index[t] = std::int32_t(objects.size());
        objects.push_back(t);
        for (int i = t->NumRefs() - 1; i >= 0; --i)
            if (ReferenceTarget* r = t->GetReference(i)) stack.push_back(r);
    }

    MemorySave s;
    // The 8-byte header, magic and then format version, stands outside any chunk.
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
    // Every root has an index, because the walk started from all of them.
    for (ReferenceTarget* r : roots) s.Write(&index[r], 4, &n);
    s.EndChunk();
    for (std::size_t o = 0; o < objects.size(); ++o) {
        ReferenceTarget* t = objects[o];
        s.BeginChunk(kObjectChunk);
        Class_ID cid = t->ClassID();
        std::uint32_t words[3] = {t->SuperClassID(), cid.PartA(), cid.PartB()};
        s.BeginChunk(kClassChunk);
        s.Write(words, sizeof words, &n);
        s.EndChunk();
        s.BeginChunk(kDataChunk);
        // The object writes its own chunks inside the data chunk, and an error from it aborts the
        // whole save.
        if (t->Save(&s) == IO_ERROR) return Fail(Format("object %zu: its Save answered IO_ERROR", o));
        s.EndChunk();
        s.BeginChunk(kRefsChunk);
        // A negative NumRefs is written as zero references.
        std::uint32_t numRefs = std::uint32_t(std::max(t->NumRefs(), 0));
        s.Write(&numRefs, 4, &n);
        for (int i = 0; i < int(numRefs); ++i) {
            ReferenceTarget* r = t->GetReference(i);
            // -1 stands for an empty slot; every non-null reference was numbered by the walk
            // above.
            std::int32_t at = r ? index[r] : -1;
            s.Write(&at, 4, &n);
        }
        s.EndChunk();
        s.EndChunk();
    }
    // Chunk-rule breaks made by any object's Save surface only here, after all objects have
    // written.
    if (!s.Good()) return Fail("an object's Save left its chunks unbalanced or mixed data and chunks");
    out = s.Take();
    return IO_OK;
}

// Why an operating-system call failed, for the reasons.
std::string SystemError(const char* what, const char* path) {
    // Reads errno, so it must be called straight after the failing call.
    return Format("%s %s: %s", what, path, std::strerror(errno));
}

// Writes all of `bytes` to `fd`.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Retries after EINTR; a write that moves zero bytes counts as failure and ends the loop.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

IOResult WriteFileReplacing(const char* path, const std::vector<std::uint8_t>& bytes) {
    // The temporary lives beside the file so that the rename stays on one file system.
    std::string temp = std::string(path) + ".XXXXXX";
    // mkstemp replaces the six X's with a unique name and creates the file.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(SystemError("cannot create a temporary file beside", path));
    bool ok = WriteAll(fd, bytes);
    // The write failure is recorded, but the descriptor is still closed and the temporary removed
    // below.
    if (!ok) Fail(SystemError("cannot write", temp.c_str()));
    // A new file gets the permissions an ordinary create would give it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // An existing file keeps its permission bits; a new one gets 0666 less the umask, for example
    // 0644 under umask 022.
    struct stat old;
    const mode_t mode = ::stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask);
    if (ok && ::fchmod(fd, mode) != 0)
        ok = false, Fail(SystemError("cannot set the permissions of", temp.c_str()));
    // close can report a deferred write error, so its failure counts too.
    if (::close(fd) != 0 && ok) ok = false, Fail(SystemError("cannot write", temp.c_str()));
    // rename replaces the old file in one step, so readers see either the old or the new contents,
    // never a partial file.
    if (ok && ::rename(temp.c_str(), path) != 0) ok = false, Fail(SystemError("cannot replace", path));
    // On any failure the temporary is removed and the old file is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok ? IO_OK : IO_ERROR;
}

// The whole regular file at `path`, read up to the size it had when opened.
IOResult ReadRegularFile(const char* path, std::vector<std::uint8_t>& bytes) {
    // Non-blocking, so that opening a pipe without a writer does not wait.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Fail(SystemError("cannot open", path));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        IOResult r = Fail(SystemError("cannot examine", path));
        ::close(fd);
        return r;
    }
    // Only regular files are read, and the reason names the kind of file met.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISFIFO(st.st_mode) ? "a pipe"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "not a regular file";
        return Fail(Format("%s is %s, not a scene file", path, kind));
    }
    // The size at open bounds the read, so a file that grows meanwhile is read only up to that
    // size.
    const std::size_t size = std::size_t(st.st_size);
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            IOResult r = Fail(SystemError("cannot read", path));
            ::close(fd);
            return r;
        }
        // End of file before the expected size means the file shrank; this is reported after the
        // loop.
        if (n == 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (done != size) return Fail(Format("%s: shrank while being read: %zu of %zu bytes", path, done, size));
    return IO_OK;
}

// What an exception that reached a reader or writer becomes.
IOResult FailException() {
    // Rethrows the current exception to classify it, so this must only be called inside a catch
    // block.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        return Fail("unexpected failure");
    }
}
} // namespace

// Points into the calling thread's own buffer, which stays valid until that thread's next scene
// call sets or clears it.
const char* GetLastSceneError() {
    return gLastError.c_str();
}

std::unique_ptr<ISave> CreateMemorySave() {
    return std::make_unique<MemorySave>();
}

// Answers empty when `isave` is not a MemorySave or its chunks broke the rules; otherwise the
// bytes are moved out.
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
    // Lower priority values run first; stable_sort keeps registration order among callbacks of
    // equal priority.
    std::stable_sort(callbacks.begin(), callbacks.end(),
                     [](PostLoadCallback* a, PostLoadCallback* b) { return a->Priority() < b->Priority(); });
    for (PostLoadCallback* cb : callbacks) cb->proc(iload);
    // Every callback runs before any of them is deleted.
    for (PostLoadCallback* cb : callbacks) cb->DeleteThis();
}
IOResult SaveScene(const std::vector<ReferenceTarget*>& roots, std::vector<std::uint8_t>& out) {
    gLastError.clear();
    out.clear();
    try {
        return SaveTable(roots, out);
    } catch (...) {
        // No partial bytes are handed back after an exception.
        out.clear();
        return FailException();
    }
}

IOResult SaveSceneFile(const char* path, const std::vector<ReferenceTarget*>& roots) {
    gLastError.clear();
    if (!path) return Fail("no file name");
    try {
        std::vector<std::uint8_t> bytes;
        // SaveScene leaves the reason, and no file is touched when it fails.
        if (SaveScene(roots, bytes) != IO_OK) return IO_ERROR;
        return WriteFileReplacing(path, bytes);
    } catch (...) {
        return FailException();
    }
}

IOResult LoadScene(const std::uint8_t* data, std::size_t size, std::vector<ReferenceTarget*>& roots) {
    roots.clear();
    gLastError.clear();
    // The header is 8 bytes: 4 of magic, then a 4-byte version.
    if (!data || size < 8)
        return Fail(Format("file of %zu bytes: truncated, shorter than the 8-byte header", data ? size : 0));
    if (std::memcmp(data, kMagic, 4) != 0) return Fail("not a scene file: no \"NBSC\" at offset 0");
    std::uint32_t version = 0;
    std::memcpy(&version, data + 4, 4);
    if (version != kFormatVersion)
        return Fail(
            Format("header at offset 4: format version %u, this reader knows %u", version, kFormatVersion));

    std::vector<LoadedObject> objects;
    std::unique_ptr<MemoryLoad> load;
    std::vector<std::uint32_t> rootIndex;
    try {
        // The loader's offsets start after the header, with base 8 so that reasons report file
        // offsets.
        load = std::make_unique<MemoryLoad>(data + 8, size - 8, 8);
        if (ReadTable(*load, objects, rootIndex) != IO_OK) {
            // The objects read so far are still unlinked, so each is deleted alone, along with any
            // pending callbacks.
            Discard(objects, load.get());
            return IO_ERROR;
        }
        roots.reserve(rootIndex.size());
    } catch (...) {
        Discard(objects, load.get());
        return FailException();
    }

    // From here on nothing can fail but memory: restore the references, then
    // let the classes finish (converters of old layouts and the like).
    try {
        // An object's Load may already have set references. A -1 slot clears such a reference, and
        // any other slot is replaced by the file's target.
        for (LoadedObject& o : objects)
            for (std::size_t i = 0; i < o.refs.size(); ++i) {
                std::int32_t r = o.refs[i];
                if (r >= 0)
                    o.object->ReplaceReference(int(i), objects[size_t(r)].object);
                else if (o.object->GetReference(int(i)))
                    o.object->DeleteReference(int(i));
            }
        // Callbacks run only once every reference is in place.
        RunPostLoadCallbacks(load.get());
    } catch (...) {
        // Half-linked objects cannot be told apart safely any more: they are
        // left to the process rather than deleted twice.
        return FailException();
    }
    // The root list is not checked for repeats, so a repeated index yields the same object more
    // than once.
    for (std::uint32_t r : rootIndex) roots.push_back(objects[r].object);
    return IO_OK;
}

IOResult LoadSceneFile(const char* path, std::vector<ReferenceTarget*>& roots) {
    roots.clear();
    gLastError.clear();
    if (!path) return Fail("no file name");
    std::vector<std::uint8_t> bytes;
    try {
        if (ReadRegularFile(path, bytes) != IO_OK) return IO_ERROR;
    } catch (...) {
        return FailException();
    }
    if (LoadScene(bytes.data(), bytes.size(), roots) == IO_OK) return IO_OK;
    // Puts the path in front of LoadScene's reason.
    return Fail(std::string(path) + ": " + gLastError);
}

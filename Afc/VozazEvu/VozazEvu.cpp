// VozazEvu: scene capture, build on demand, face buffers and the module's one
// instance.
#include "VozazEvu/VozazEvuInternal.h"
#include <algorithm>
#include <mutex>
#include <cstring>
#include <new>
#include <vector>
#include "ModuleServices.h"
#include "VozazEvu/LargeBlock.h"

// Gives a thread's face buffers back when the thread ends. Every accelerator
// is listed while it lives; a thread remembers the accelerators it took a
// buffer from and, at its exit, releases the slots it still owns in those
// that are still alive.
struct FaceBufferRegistry {
    static std::mutex& Mutex() {
        static auto* m = new std::mutex; // outlives every thread
        return *m;
    }
    static std::vector<VozazEvu*>& Live() {
        static auto* v = new std::vector<VozazEvu*>;
        return *v;
    }
    struct ThreadClaims {
        std::vector<VozazEvu*> claimedIn;
        ~ThreadClaims() {
            if (claimedIn.empty()) return;
            const uint64_t me = uint64_t(GetCurrentThreadId());
            std::lock_guard<std::mutex> guard(Mutex());
            auto& live = Live();
            for (VozazEvu* v : claimedIn)
                if (std::find(live.begin(), live.end(), v) != live.end()) v->ReleaseSlotsOf(me);
        }
        void Note(VozazEvu* v) {
            if (std::find(claimedIn.begin(), claimedIn.end(), v) == claimedIn.end()) claimedIn.push_back(v);
        }
    };
    static ThreadClaims& Claims() {
        thread_local ThreadClaims claims;
        return claims;
    }
    static void Add(VozazEvu* v) {
        std::lock_guard<std::mutex> guard(Mutex());
        Live().push_back(v);
    }
    static void Remove(VozazEvu* v) {
        std::lock_guard<std::mutex> guard(Mutex());
        auto& live = Live();
        live.erase(std::remove(live.begin(), live.end(), v), live.end());
    }
};

namespace {

bool IsIdentity(const Matrix3& m) {
    const Matrix3 id;
    for (int r = 0; r < 4; ++r)
        if (m[r] != id[r]) return false;
    return true;
}

inline Point3 Transform(const ObjectRecord& o, const Point3& p) {
    return o.identity ? p : o.objToWorld.PointTransform(p);
}

// A face buffer, all 0 (see FaceBufferLayout); large ones sit on large pages.
unsigned char* NewFaceBuffer(int faceCount) {
    const size_t bytes = FaceBufferLayout::Bytes(faceCount);
    auto* buffer = static_cast<unsigned char*>(AllocateLarge(bytes));
    if (buffer) std::memset(buffer, 0, bytes);
    return buffer;
}

// Everything of face f of object o but the two-sided flag.
void FillRecord(FaceRecord& r, const ObjectRecord& o, int f) {
    const Face& face = o.meshFaces[f];
    r.face = f;
    r.object = &o;
    for (int v = 0; v < 3; ++v) r.world[v] = Transform(o, o.meshVerts[face.v[v]]);
}

} // namespace

namespace {

// The build parameters: three integers, not animated, ids 0, 1, 2.
const ParamBlockDesc kParamDesc[3] = {
    {TYPE_INT, nullptr, FALSE}, {TYPE_INT, nullptr, FALSE}, {TYPE_INT, nullptr, FALSE}};
constexpr DWORD kParamVersion = 1;
constexpr int kParamDefaults[3] = {3, 20, 30};

} // namespace

VozazEvu::VozazEvu()
    : rootGrid(new VoxelGrid), walkArena(nullptr), objects(nullptr), objectCount(0), faces(nullptr),
      faceCount(0), pblock(nullptr), buildLock(new BuildLock), built(0) {
    IParamBlock* block = CreateParameterBlock(kParamDesc, 3, kParamVersion);
    MakeRefByID(FOREVER, 0, block);
    if (pblock)
        for (int id = 0; id < 3; ++id) pblock->SetValue(id, 0, kParamDefaults[id]);
    FaceBufferRegistry::Add(this);
    RegisterRenderNotify(this);
}

int VozazEvu::ReadParam(int id) const {
    int v = kParamDefaults[id];
    Interval valid = FOREVER;
    if (pblock) pblock->GetValue(id, 0, v, valid);
    return v;
}

void VozazEvu::GetClassName(CStr& s) {
    s = GetString(IDS_VOZAZEVU_CLASS_NAME);
}

Class_ID VozazEvu::ClassID() {
    return VOZAZEVU_CLASS_ID;
}

VozazEvu::~VozazEvu() {
    UnRegisterRenderNotify(this);
    FaceBufferRegistry::Remove(this);
    Empty();
    ReleaseBuffers(true);
    rootGrid->Reset();
    DeleteAllRefsFromMe();
}

void VozazEvu::FaceWorldVertices(int g, Point3& p0, Point3& p1, Point3& p2) const {
    const FaceRecord& r = faces[g];
    p0 = r.world[0];
    p1 = r.world[1];
    p2 = r.world[2];
}

Box3 VozazEvu::FaceWorldBox(int g) const {
    Point3 p0, p1, p2;
    FaceWorldVertices(g, p0, p1, p2);
    Box3 b(p0, p0);
    b += p1;
    b += p2;
    return b;
}

void VozazEvu::ReleaseBuffers(bool freeFixed) {
    for (int s = 0; s < kMaxFaceBuffers; ++s) {
        if (s >= kFixedFaceBuffers || freeFixed) {
            FreeLarge(slots[s].buffer);
            slots[s].buffer = nullptr;
        }
        slotOwners[s].store(0, std::memory_order_relaxed);
        slots[s].stamp = 0;
    }
}

void VozazEvu::Empty() {
    DropWalk();
    FreeLarge(faces);
    faces = nullptr;
    delete[] objects;
    objects = nullptr;
    for (int s = 0; s < kMaxFaceBuffers; ++s) {
        slotOwners[s].store(0, std::memory_order_relaxed);
        slots[s].stamp = 0;
    }
}

namespace {

bool Captured(RenderInstance* inst) {
    if (!inst || !inst->mesh || inst->mesh->getNumFaces() < 1) return false;
    INode* node = inst->GetINode();
    return node && node->Renderable() != 0;
}

} // namespace

void VozazEvu::Build(RenderGlobalContext* rgc) {
    DropWalk();
    const int instanceCount = rgc ? rgc->NumRenderInstances() : 0;
    int captured = 0;
    long long total = 0;
    for (int i = 0; i < instanceCount; ++i) {
        RenderInstance* inst = rgc->GetRenderInstance(i);
        if (!Captured(inst)) continue;
        ++captured;
        total += inst->mesh->getNumFaces();
    }
    // The face index is an int throughout the tree.
    if (total > 0x7FFFFFFF) total = 0;
    faceCount = int(total);
    if (faceCount == 0) {
        objectCount = 0;
        return;
    }

    delete[] objects;
    FreeLarge(faces);
    objects = new (std::nothrow) ObjectRecord[size_t(captured)];
    faces = NewLargeArray<FaceRecord>(size_t(faceCount));
    ReleaseBuffers(true);
    bool buffersOk = true;
    for (int s = 0; s < kFixedFaceBuffers; ++s) {
        slots[s].buffer = NewFaceBuffer(faceCount);
        buffersOk = buffersOk && slots[s].buffer;
    }
    if (!objects || !faces || !buffersOk) {
        // Out of memory: leave an accelerator that reports no hit.
        delete[] objects;
        FreeLarge(faces);
        objects = nullptr;
        faces = nullptr;
        faceCount = 0;
        objectCount = 0;
        rootGrid->Reset();
        return;
    }

    rootGrid->owner = this;
    rootGrid->maxDepth = ReadParam(kDepthParam);
    rootGrid->maxFacesPerVoxel = ReadParam(kFacesParam);
    rootGrid->maxWidth = ReadParam(kWidthParam);
    rootGrid->Reset();
    rootGrid->UseOwnArena();

    // Object records first: the bounds pass reads vertices through them.
    int k = 0;
    for (int i = 0; i < instanceCount; ++i) {
        RenderInstance* inst = rgc->GetRenderInstance(i);
        if (!Captured(inst)) continue;
        ObjectRecord& o = objects[k++];
        o.instance = inst;
        o.hitProperty = inst->GetINode()->GetPrimaryVisibility();
        o.nodeID = inst->nodeID;
        o.meshFaces = inst->mesh->faces;
        o.meshVerts = inst->mesh->verts;
        o.objToWorld = inst->objToWorld;
        o.identity = IsIdentity(inst->objToWorld);
        o.insideOut = (inst->flags & INST_INSIDE_OUT) != 0;
    }

    // The records first, world vertices included; the bounds come from them.
    int g = 0;
    for (int obj = 0; obj < captured; ++obj) {
        const ObjectRecord& o = objects[obj];
        const int n = o.instance->mesh->getNumFaces();
        Mtl* mtl = o.instance->GetINode()->GetMtl();
        const int subCount = mtl ? mtl->NumSubMtls() : 0;
        for (int f = 0; f < n; ++f, ++g) {
            FaceRecord& r = faces[g];
            r.twoSided = 0;
            if (mtl) {
                int m = o.meshFaces[f].getMatID();
                int s = subCount != 0 ? m % subCount : m;
                r.twoSided = int(mtl->Requirements(s) & MTLREQ_2SIDE);
            }
            FillRecord(r, o, f);
        }
    }
    Box3& bounds = rootGrid->bounds;
    for (int f = 0; f < faceCount; ++f)
        for (const Point3& p : faces[f].world) bounds += p;

    if (rootGrid->Setup(faceCount) == 0) {
        // Out of memory for the lists: the records stay whole, the tree empty.
        if (rootGrid->FillWithFaces(faceCount) == 0) rootGrid->Subdivide(0);
        // Out of memory for the walk's tables: an accelerator that reports no hit.
        if (!LayOutWalk()) rootGrid->Reset();
    }
    // Without cells every query misses, but the records stay consistent.
    objectCount = captured;
}

void VozazEvu::NeedOctree(ShadeContext& sc) {
    buildLock->Enter();
    if (built.load(std::memory_order_relaxed) == 0) {
        built.store(1, std::memory_order_relaxed);
        Empty();
        Build(sc.globContext);
    }
    buildLock->Leave();
}

int VozazEvu::Update(int) {
    built.store(0, std::memory_order_relaxed);
    return 0;
}

int VozazEvu::RenderBegin(TimeValue, ULONG) {
    built.store(0, std::memory_order_relaxed);
    return 0;
}

int VozazEvu::RenderEnd(TimeValue) {
    built.store(0, std::memory_order_relaxed);
    return 0;
}

unsigned char* VozazEvu::ClaimBuffer(int s) {
    BufferSlot& slot = slots[s];
    if (s >= kFixedFaceBuffers && !slot.buffer) {
        slot.buffer = NewFaceBuffer(faceCount);
        slot.stamp = 0;
    }
    return slot.buffer;
}

void VozazEvu::ReleaseSlotsOf(uint64_t token) {
    for (std::atomic<uint64_t>& slotOwner : slotOwners) {
        uint64_t owner = token;
        // The stamp stays: the next owner counts on from it, so no byte of the
        // buffer can equal its first stamp.
        slotOwner.compare_exchange_strong(owner, 0, std::memory_order_acq_rel);
    }
}

void FaceBufferLayout::Clear(unsigned char* buffer, int faceCount) {
    unsigned char* marks = Marks(buffer, faceCount);
    const size_t faces = size_t(faceCount);
    for (size_t r = 0, runs = Runs(faceCount); r < runs; ++r) {
        if (!marks[r]) continue;
        const size_t first = r * kRun;
        if (first < faces) std::memset(buffer + first, 0, std::min(kRun, faces - first));
        marks[r] = 0;
    }
}

// Next stamp of a slot the caller owns; the buffer is cleared once every 255.
static unsigned char NextStamp(unsigned char& stamp, unsigned char* buffer, int faceCount) {
    if (stamp < 255) {
        ++stamp;
    } else {
        if (buffer) FaceBufferLayout::Clear(buffer, faceCount);
        stamp = 1;
    }
    return stamp;
}

unsigned char VozazEvu::GetFaceBufferID(unsigned char& buffer) {
    const uint64_t me = uint64_t(GetCurrentThreadId());
    for (int s = 0; s < kMaxFaceBuffers; ++s) {
        BufferSlot& slot = slots[s];
        uint64_t owner = slotOwners[s].load(std::memory_order_acquire);
        if (owner == me) {
            buffer = (unsigned char)s;
            return NextStamp(slot.stamp, slot.buffer, faceCount);
        }
        if (owner == 0) {
            // Two threads may race for a free slot; exactly one wins it.
            if (!slotOwners[s].compare_exchange_strong(owner, me, std::memory_order_acq_rel)) continue;
            FaceBufferRegistry::Claims().Note(this);
            ClaimBuffer(s);
            buffer = (unsigned char)s;
            return NextStamp(slot.stamp, slot.buffer, faceCount);
        }
    }
    buffer = 0xFF; // no slot left: the query is refused
    return 0;
}

namespace {

// Storage of the module's one accelerator, constructed by the module's
// start-up step (or on first use, whichever comes first).
alignas(VozazEvu) unsigned char theStorage[sizeof(VozazEvu)];
std::atomic<VozazEvu*> theInstance{nullptr};
std::mutex theInstanceMutex;

} // namespace

VozazEvu* VozazEvuStartup() {
    std::lock_guard<std::mutex> guard(theInstanceMutex);
    VozazEvu* v = theInstance.load(std::memory_order_acquire);
    if (!v) {
        v = new (theStorage) VozazEvu;
        theInstance.store(v, std::memory_order_release);
    }
    return v;
}

void VozazEvuShutdown() {
    std::lock_guard<std::mutex> guard(theInstanceMutex);
    if (VozazEvu* v = theInstance.exchange(nullptr)) v->~VozazEvu();
}

VozazEvu* GetNewRRay() {
    VozazEvu* v = theInstance.load(std::memory_order_acquire);
    return v ? v : VozazEvuStartup();
}

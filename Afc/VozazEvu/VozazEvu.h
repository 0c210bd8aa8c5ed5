#pragma once
// VozazEvu: the ray accelerator shared by the render threads of the family's
// plug-ins. On the first NeedOctree of a render it captures the renderable
// triangle meshes of the render (one record per face, holding the face's
// world-space vertices) and sorts them into a hierarchy of uniform voxel
// grids. Intersect then walks the grids front to back along a world-space ray
// and reports the first, the nearest or every face hit.
//
// Threads: NeedOctree builds under a lock while other callers wait; queries
// afterwards only read the tree and write the caller's RapidHitData and the
// calling thread's face buffer. Every querying thread gets a face buffer of
// its own on its first query after a build: four are kept ready, and further
// threads are handed extra buffers (allocated on their first query) up to
// kMaxFaceBuffers in all. A thread that ends gives its buffers back, so a
// render that starts fresh threads keeps finding buffers; a query from a
// thread beyond kMaxFaceBuffers live ones reports no hit.
//
// The build's own records (captured objects and faces, the grids, the walk's
// layout, the build lock) are internal: VozazEvuInternal.h, WalkLayout.h.
#include <atomic>
#include <cstdint>
#include <memory>
#include "NimbrelExport.h"
#include "host/Box3.h"
#include "host/ParamBlock.h"
#include "host/Point3.h"
#include "host/Reference.h"
#include "host/Render.h"
#include "host/SceneIO.h"
#include "host/Types.h"

class BuildLock;
class VoxelGrid;
class ISpinnerControl;
struct FaceRecord;
struct ObjectRecord;
struct QueryContext;

// One cell of a voxel grid: either a list of global face indices or a finer
// grid (sub-grid) that replaces the list.
class NIMBREL_EXPORT Cell {
public:
    Cell();
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    VoxelGrid* subGrid; // owned; null for a leaf
    int* faces;         // owned by the grid holding the cell
    int count;
};

// Hit record of one query, owned by the caller. All-hits queries chain further
// records through next (owned) and tail.
class NIMBREL_EXPORT RapidHitData {
public:
    RapidHitData();
    ~RapidHitData();
    RapidHitData(const RapidHitData&) = delete;
    RapidHitData& operator=(const RapidHitData&) = delete;

    Cell* cell;               // cell of the last hit; first-hit queries try it first
    float t;                  // ray parameter of the hit; -1 = none recorded
    int back;                 // 1 when a two-sided face was hit from behind
    RenderInstance* instance; // instance of the face hit
    int face;                 // face index in the instance's mesh
    Point3 bary;              // weights of the test vertices P0, P1, P2
    Point3 spare;             // the caller's
    int flip;                 // nonzero: exchange the second and third test vertex
    int nearest;              // 0: stop at the first hit found; else find the nearest
    RapidHitData* tail;       // last record of the hit list
    RapidHitData* next;       // next record of the hit list (owned)
    int excludeNode;          // faces of the instance with this node id are skipped
    int excludeFace;          // -1: the whole node; else only this face of it
};

class NIMBREL_EXPORT VozazEvu : public ReferenceTarget {
public:
    enum : int { kDepthParam = 0, kFacesParam = 1, kWidthParam = 2 };
    static constexpr int kFixedFaceBuffers = 4;
    static constexpr int kMaxFaceBuffers = 255;

    VozazEvu();
    ~VozazEvu() override;
    VozazEvu(const VozazEvu&) = delete;
    VozazEvu& operator=(const VozazEvu&) = delete;

    // Capture and tree.
    void Build(RenderGlobalContext* rgc);
    void Empty();
    int NumObjects() const { return objectCount; }
    int NumFaces() const { return faceCount; }

    // Build on demand and invalidation.
    void NeedOctree(ShadeContext& sc);
    int Update(int);
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;

    // Host glue: the parameter block is reference 0 and the one sub-animatable.
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return pblock; }
    void SetReference(int, RefTargetHandle target) override { pblock = dynamic_cast<IParamBlock*>(target); }
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int) override { return pblock; }
    CStr SubAnimName(int) override { return CStr(); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    // The limits live for the run of the host only.
    IOResult Save(ISave*) override { return IO_OK; }
    IOResult Load(ILoad*) override { return IO_OK; }
    // The module's static instance is never freed by the host.
    void DeleteThis() override {}

    // Queries.
    int Intersect(Ray& ray, RapidHitData* hit, int allHits, bool objectTest);
    unsigned char GetFaceBufferID(unsigned char& buffer);

    IParamBlock* ParamBlock() const { return pblock; }

    // The "VozazEvu Parameters" dialog, modeless, owned by `parent`; while one
    // is open a second call only brings it to the front.
    void OpenDialog(HWND parent);

    // Read access for white-box checks and tools.
    const VoxelGrid& RootGrid() const { return *rootGrid; }
    const FaceRecord* Faces() const { return faces; }
    const ObjectRecord* Objects() const { return objects; }
    // The three world-space vertices of face g, in face order.
    void FaceWorldVertices(int g, Point3& p0, Point3& p1, Point3& p2) const;
    Box3 FaceWorldBox(int g) const;
    // The face buffer of a slot (null when it has none).
    const unsigned char* FaceBuffer(int slot) const {
        return slot >= 0 && slot < kMaxFaceBuffers ? slots[slot].buffer : nullptr;
    }

private:
    friend struct QueryContext;
    friend struct FaceBufferRegistry;
    friend struct ParamsDialog;
    // What the owner of a slot writes on every query, a line pair of its own:
    // sharing a line with what other threads read would move it between
    // cores on every ray.
    struct alignas(128) BufferSlot {
        unsigned char stamp = 0;
        unsigned char* buffer = nullptr;
    };
    // Lays the finished tree out for the walk; false when out of memory.
    bool LayOutWalk();
    void DropWalk();
    unsigned char* ClaimBuffer(int slot);
    void ReleaseSlotsOf(uint64_t token);
    void ReleaseBuffers(bool freeFixed);
    int ReadParam(int id) const;

    // The root grid and the build lock are held behind pointers so that their
    // layouts stay inside the module.
    std::unique_ptr<VoxelGrid> rootGrid;
    // The tree as the walk reads it (see WalkLayout.h), the root grid first.
    unsigned char* walkArena;
    ObjectRecord* objects;
    int objectCount;
    FaceRecord* faces;
    int faceCount;
    IParamBlock* pblock;
    std::unique_ptr<BuildLock> buildLock;
    std::atomic<int> built;
    // Thread owning each slot (0: free), packed together for the scan of a
    // query; written only when a slot is claimed or given back.
    alignas(64) std::atomic<uint64_t> slotOwners[kMaxFaceBuffers];
    BufferSlot slots[kMaxFaceBuffers];
    // The parameter dialog's spinners (depth, faces per voxel, width) while it is open.
    ISpinnerControl* spinners[3] = {nullptr, nullptr, nullptr};
};

// The module's one accelerator; the same object on every call.
NIMBREL_EXPORT VozazEvu* GetNewRRay();

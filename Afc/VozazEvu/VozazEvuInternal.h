#pragma once
// The accelerator's build records as the module lays them out: one record per
// captured object and per captured face, the voxel grids of the tree and the
// lock around the build. Inside the module only; clients see VozazEvu.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "VozazEvu/VozazEvu.h"
#include "host/Box3.h"
#include "host/Matrix3.h"
#include "host/Mesh.h"
#include "host/Point3.h"
#include "host/Render.h"
#include "platform/Sync.h"

struct FaceQuad;
struct WalkGrid;
class BuildArena;

// One captured render instance, with what the hot path needs of the host's
// instance copied next to it so that a face test touches one record.
struct ObjectRecord {
    RenderInstance* instance;
    int hitProperty; // 0: skipped by queries with the object test on
    int nodeID;
    const Face* meshFaces;
    const Point3* meshVerts;
    Matrix3 objToWorld;
    bool identity;  // the transform can be skipped
    bool insideOut; // the instance flags carry INST_INSIDE_OUT
};

// One captured face, with its world-space vertices, which the build reads
// for the face's box and the walk's copy of it.
struct FaceRecord {
    int twoSided;
    int face;
    const ObjectRecord* object;
    Point3 world[3]; // world-space vertices, in face order
};

// One level of the voxel tree. Cell (i, j, k) sits at i * strideX + j * strideY + k.
class VoxelGrid {
public:
    VoxelGrid();
    ~VoxelGrid();
    VoxelGrid(const VoxelGrid&) = delete;
    VoxelGrid& operator=(const VoxelGrid&) = delete;

    void Reset();
    // Sizes the grid for n faces over its current bounds; -1 if the cell array
    // cannot be allocated (the grid then has no cells).
    int Setup(int n);
    // Appends face g to every cell its world box overlaps; -1 on a failed allocation.
    int InsertFace(int g, const Box3& box);
    // Inserts faces 0 .. n - 1 of the owner, in order, with their world boxes:
    // the lists InsertFace would give, already compact. On a failed allocation
    // -1 and no cell is filled.
    int FillWithFaces(int n);
    // Trims every cell list to its count (one contiguous block per grid).
    void Compact();
    void Subdivide(int depth);
    // Takes this grid's tables and those of its finer grids from an arena of
    // its own from now on (rewound by Reset); the heap when it cannot be had.
    void UseOwnArena();

    VozazEvu* owner;
    int nx, ny, nz;
    Point3 cellSize;
    int maxDepth;
    int maxFacesPerVoxel;
    int maxWidth;
    int strideX;
    int strideY;
    Cell** cells;
    int cellCount;
    Box3 bounds;
    const WalkGrid* walk; // this grid as the walk reads it; null before the layout

    // Where the walk's copy of leaf cell c's list starts, kept beside the cell
    // (set by the layout): the quad holding its first face and that face's
    // lane. A first-hit query starts from the cell it remembers.
    static void SetLeafQuads(const Cell* c, const FaceQuad* quad, int lane);
    static const FaceQuad* LeafQuads(const Cell* c, int& lane);

private:
    Cell* NewCell();
    void FreeCells();
    // Inserts n faces in order, face f being faceOf(f) with box boxOf(f),
    // counting every cell's entries first so that all lists are laid out in
    // one block without growing.
    template <typename FaceOf, typename BoxOf> int Fill(int n, FaceOf&& faceOf, BoxOf&& boxOf);
    // The cells a box overlaps, per axis, as InsertFace finds them.
    void CellRange(const Box3& box, int lo[3], int hi[3]) const;
    void Subdivide(int depth, std::vector<Box3>& boxes);
    // Cells are carved from blocks so that neighbours sit close in memory.
    struct CellBlock;
    CellBlock* cellBlocks;
    int* listPool; // all cell lists after Compact, else null
    // Where the tables come from: the heap, or a build arena (the root's own,
    // shared by its finer grids), whose tables are not freed one by one.
    BuildArena* arena;
    std::unique_ptr<BuildArena> ownArena;
    bool tablesInArena; // the cell table, cells and lists were taken from it
    struct CellSlot;
    CellSlot* slotArray; // the cells Fill took from the arena
    int slotCount;
};

// A face buffer's block: one byte per face, a spare byte (read by the unused
// lanes of a face quad, never stamped), then one mark byte per run of kRun
// faces, set when a face of the run may have been stamped. The clearing every
// 255 rays then wipes only the runs those rays marked, not the whole buffer:
// a render thread's rays keep to a few regions of the scene, and a whole
// buffer of a big scene is megabytes per 255 rays of memory traffic. A mark
// is a plain store of 1, not a read-modify-write of a shared word: the four
// lanes of a quad mark their runs without waiting on each other.
struct FaceBufferLayout {
    static constexpr int kRunShift = 10;
    static constexpr size_t kRun = size_t(1) << kRunShift;

    static size_t MarksAt(int faceCount) { return (size_t(faceCount) + 1 + 63) & ~size_t(63); }
    // One mark per run of the faces and the spare byte.
    static size_t Runs(int faceCount) { return (size_t(faceCount) >> kRunShift) + 1; }
    static size_t Bytes(int faceCount) { return MarksAt(faceCount) + ((Runs(faceCount) + 63) & ~size_t(63)); }
    static unsigned char* Marks(unsigned char* buffer, int faceCount) { return buffer + MarksAt(faceCount); }
    // Notes that face g's byte may now be nonzero.
    static void Note(unsigned char* marks, int g) { marks[g >> kRunShift] = 1; }
    // Every face byte back to 0, and the marks with them.
    static void Clear(unsigned char* buffer, int faceCount);
};

// The lock around the build: the platform's critical section.
class BuildLock {
public:
    BuildLock() { InitializeCriticalSection(&section); }
    ~BuildLock() { DeleteCriticalSection(&section); }
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;
    void Enter() { EnterCriticalSection(&section); }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

// The module's start-up step that constructs the one accelerator, and the
// shut-down step that destroys it (run by the module's start-up order).
VozazEvu* VozazEvuStartup();
void VozazEvuShutdown();

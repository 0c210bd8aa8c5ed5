// Voxel grid levels: sizing, insertion of face boxes, compaction of the cell
// lists and the refinement of crowded cells into finer grids.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <new>
#include "VozazEvu/GridMath.h"
#include "VozazEvu/LargeBlock.h"
#include "VozazEvu/VozazEvuInternal.h"
#include "VozazEvu/WalkLayout.h"

namespace {

// Margin that puts a face lying on a cell border into the cells on both sides.
constexpr float kBorderMargin = 0.00001f;
// Lists grow whenever their count reaches a multiple of this.
constexpr int kListStep = 100;

Box3 EmptyBox() {
    return Box3(Point3(kEmptyBoxMin, kEmptyBoxMin, kEmptyBoxMin),
                Point3(-kEmptyBoxMin, -kEmptyBoxMin, -kEmptyBoxMin));
}

int AppendFace(Cell* cell, int g) {
    if (cell->count % kListStep == 0) {
        int capacity = cell->count == 0 ? kListStep : 2 * cell->count;
        int* grown = new (std::nothrow) int[size_t(capacity)];
        if (!grown) return -1;
        if (cell->count > 0) std::memcpy(grown, cell->faces, sizeof(int) * size_t(cell->count));
        delete[] cell->faces;
        cell->faces = grown;
    }
    cell->faces[cell->count++] = g;
    return 0;
}

} // namespace

Cell::Cell() : subGrid(nullptr), faces(nullptr), count(0) {}

Cell::~Cell() {
    delete subGrid;
    subGrid = nullptr;
    faces = nullptr;
    count = 0;
}

// Each cell sits in a slot with what the walk's layout keeps beside it, in
// the same cache line; a cell's address is its slot's.
struct VoxelGrid::CellSlot {
    Cell cell;
    // The quad holding the leaf's first face, its lane in the low bits
    // (quads are 16-byte aligned).
    uintptr_t leafQuads = 0;
};

struct VoxelGrid::CellBlock {
    static constexpr int kCells = 64;
    CellSlot slots[kCells];
    int used = 0;
    CellBlock* next = nullptr;
};

void VoxelGrid::SetLeafQuads(const Cell* c, const FaceQuad* quad, int lane) {
    static_assert(std::is_standard_layout_v<CellSlot>, "a cell's address is its slot's");
    static_assert(alignof(FaceQuad) >= 4, "two low bits free for the lane");
    reinterpret_cast<CellSlot*>(const_cast<Cell*>(c))->leafQuads =
        reinterpret_cast<uintptr_t>(quad) | uintptr_t(lane);
}

const FaceQuad* VoxelGrid::LeafQuads(const Cell* c, int& lane) {
    const uintptr_t at = reinterpret_cast<const CellSlot*>(c)->leafQuads;
    lane = int(at & 3);
    return reinterpret_cast<const FaceQuad*>(at & ~uintptr_t(3));
}

VoxelGrid::VoxelGrid()
    : owner(nullptr), nx(0), ny(0), nz(0), cellSize(0.0f, 0.0f, 0.0f), maxDepth(0), maxFacesPerVoxel(0),
      maxWidth(0), strideX(0), strideY(0), cells(nullptr), cellCount(0), bounds(EmptyBox()), walk(nullptr),
      cellBlocks(nullptr), listPool(nullptr), arena(nullptr), tablesInArena(false), slotArray(nullptr),
      slotCount(0) {}

VoxelGrid::~VoxelGrid() {
    Reset();
}

Cell* VoxelGrid::NewCell() {
    if (!cellBlocks || cellBlocks->used == CellBlock::kCells) {
        auto* block = new (std::nothrow) CellBlock;
        if (!block) return nullptr;
        block->next = cellBlocks;
        cellBlocks = block;
    }
    return &cellBlocks->slots[cellBlocks->used++].cell;
}

void VoxelGrid::FreeCells() {
    if (cells) {
        for (int i = 0; i < cellCount; ++i) {
            Cell* c = cells[i];
            // Before compaction every list is its own allocation.
            if (c && !listPool) delete[] c->faces;
        }
    }
    if (!tablesInArena) FreeLarge(listPool);
    listPool = nullptr;
    // The cells' destructors free their sub-grids.
    if (tablesInArena) {
        for (int i = 0; i < slotCount; ++i) slotArray[i].~CellSlot();
    } else {
        delete[] slotArray;
    }
    slotArray = nullptr;
    slotCount = 0;
    while (cellBlocks) {
        CellBlock* next = cellBlocks->next;
        delete cellBlocks;
        cellBlocks = next;
    }
    if (!tablesInArena) delete[] cells;
    cells = nullptr;
    tablesInArena = false;
}

void VoxelGrid::UseOwnArena() {
    if (!ownArena) ownArena.reset(new (std::nothrow) BuildArena);
    arena = ownArena.get();
}

void VoxelGrid::Reset() {
    FreeCells();
    // Nothing below this grid holds arena tables any longer.
    if (ownArena) ownArena->Rewind();
    walk = nullptr;
    cellCount = 0;
    nx = ny = nz = 0;
    bounds = EmptyBox();
}

int VoxelGrid::Setup(int n) {
    Point3 d = bounds.pmax - bounds.pmin;
    float volume = d.x * d.y * d.z;
    int counts[3] = {1, 1, 1};
    // A block holding a width below 1 still gets one cell per axis.
    const int width = maxWidth < 1 ? 1 : maxWidth;
    // A flat or empty region (or no face) has no usable cube edge: one cell.
    if (volume > 0.0f && n > 0 && std::isfinite(volume)) {
        float h = std::cbrt(volume / float(n));
        for (int a = 0; a < 3; ++a) {
            float cellsAlong = d[a] / h;
            int c = cellsAlong >= float(width) ? width : int(cellsAlong);
            counts[a] = c < 1 ? 1 : c;
        }
    }
    nx = counts[0];
    ny = counts[1];
    nz = counts[2];
    strideX = ny * nz;
    strideY = nz;
    cellSize = Point3(d.x / float(nx), d.y / float(ny), d.z / float(nz));
    cellCount = nx * ny * nz;
    if (arena) {
        cells = static_cast<Cell**>(arena->Take(sizeof(Cell*) * size_t(cellCount)));
        if (cells) std::memset(cells, 0, sizeof(Cell*) * size_t(cellCount));
        tablesInArena = cells != nullptr;
    } else {
        cells = new (std::nothrow) Cell*[size_t(cellCount)]();
    }
    if (!cells) {
        cellCount = 0;
        return -1;
    }
    return 0;
}

void VoxelGrid::CellRange(const Box3& box, int lo[3], int hi[3]) const {
    const int n[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
        lo[a] = CellIndex((box.pmin[a] - bounds.pmin[a]) / cellSize[a] - kBorderMargin, n[a]);
        hi[a] = CellIndex((box.pmax[a] - bounds.pmin[a]) / cellSize[a] + kBorderMargin, n[a]);
    }
}

int VoxelGrid::InsertFace(int g, const Box3& box) {
    if (!cells) return -1;
    int lo[3], hi[3];
    CellRange(box, lo, hi);
    for (int i = lo[0]; i <= hi[0]; ++i) {
        for (int j = lo[1]; j <= hi[1]; ++j) {
            Cell** row = cells + i * strideX + j * strideY;
            for (int k = lo[2]; k <= hi[2]; ++k) {
                Cell*& c = row[k];
                if (!c) {
                    c = NewCell();
                    if (!c) return -1;
                }
                if (AppendFace(c, g) != 0) return -1;
            }
        }
    }
    return 0;
}

template <typename FaceOf, typename BoxOf> int VoxelGrid::Fill(int n, FaceOf&& faceOf, BoxOf&& boxOf) {
    if (!cells || listPool) return -1;
    // First pass: the entries of each cell, counted; then one list block,
    // each present cell's list at its place in it; second pass: each face
    // appended to its cells' lists, in order.
    int* counts = new (std::nothrow) int[size_t(cellCount)]();
    if (!counts) return -1;
    size_t total = 0;
    for (int f = 0; f < n; ++f) {
        int lo[3], hi[3];
        CellRange(boxOf(f), lo, hi);
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j) {
                int* row = counts + i * strideX + j * strideY;
                for (int k = lo[2]; k <= hi[2]; ++k) ++row[k];
            }
        total += size_t(hi[0] - lo[0] + 1) * size_t(hi[1] - lo[1] + 1) * size_t(hi[2] - lo[2] + 1);
    }
    int* pool = nullptr;
    CellSlot* slots = nullptr;
    int used = 0;
    for (int c = 0; c < cellCount; ++c) used += counts[c] != 0;
    if (total > 0) {
        if (tablesInArena) {
            pool = static_cast<int*>(arena->Take(sizeof(int) * total));
            slots = static_cast<CellSlot*>(arena->Take(sizeof(CellSlot) * size_t(used)));
        } else {
            pool = NewLargeArray<int>(total);
            slots = new (std::nothrow) CellSlot[size_t(used)];
        }
    }
    if (total > 0 && (!pool || !slots)) {
        if (!tablesInArena) {
            FreeLarge(pool);
            delete[] slots;
        }
        delete[] counts;
        return -1;
    }
    size_t at = 0;
    int slot = 0;
    for (int c = 0; c < cellCount; ++c) {
        if (counts[c] == 0) continue;
        Cell* cell = tablesInArena ? &(new (slots + slot) CellSlot)->cell : &slots[slot].cell;
        ++slot;
        cell->faces = pool + at;
        cells[c] = cell;
        at += size_t(counts[c]);
    }
    delete[] counts;
    for (int f = 0; f < n; ++f) {
        int lo[3], hi[3];
        CellRange(boxOf(f), lo, hi);
        const int g = faceOf(f);
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j) {
                Cell** row = cells + i * strideX + j * strideY;
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    Cell* cell = row[k];
                    cell->faces[cell->count++] = g;
                }
            }
    }
    listPool = pool;
    slotArray = slots;
    slotCount = used;
    return 0;
}

int VoxelGrid::FillWithFaces(int n) {
    return Fill(
        n, [](int f) { return f; }, [this](int f) { return owner->FaceWorldBox(f); });
}

void VoxelGrid::Compact() {
    if (!cells || listPool) return;
    size_t total = 0;
    for (int i = 0; i < cellCount; ++i)
        if (cells[i]) total += size_t(cells[i]->count);
    if (total == 0) return;
    int* pool = NewLargeArray<int>(total);
    if (!pool) return; // the lists stay as they are: larger, still correct
    size_t at = 0;
    for (int i = 0; i < cellCount; ++i) {
        Cell* c = cells[i];
        if (!c) continue;
        if (c->count > 0) std::memcpy(pool + at, c->faces, sizeof(int) * size_t(c->count));
        delete[] c->faces;
        c->faces = c->count > 0 ? pool + at : nullptr;
        at += size_t(c->count);
    }
    listPool = pool;
}

void VoxelGrid::Subdivide(int depth) {
    std::vector<Box3> boxes;
    Subdivide(depth, boxes);
}

// boxes: room for the world boxes of one cell's faces, shared by the whole
// refinement (each cell is done with it before its sub-grid refines).
void VoxelGrid::Subdivide(int depth, std::vector<Box3>& boxes) {
    if (!cells || depth + 1 > maxDepth) return;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            for (int k = 0; k < nz; ++k) {
                Cell* c = cells[i * strideX + j * strideY + k];
                if (!c || c->count <= maxFacesPerVoxel) continue;
                Point3 ijk(i, j, k);
                Point3 margin(kBorderMargin, kBorderMargin, kBorderMargin);
                Box3 cellBox(bounds.pmin + ijk * cellSize - margin,
                             bounds.pmin + (ijk + Point3(1, 1, 1)) * cellSize + margin);
                float diagonal = (cellBox.pmax - cellBox.pmin).Length();

                Box3 united = EmptyBox();
                int small = 0;
                if (boxes.size() < size_t(c->count)) boxes.resize(size_t(c->count));
                for (int f = 0; f < c->count; ++f) {
                    const Box3 fb = owner->FaceWorldBox(c->faces[f]);
                    boxes[size_t(f)] = fb;
                    united += fb.pmin;
                    united += fb.pmax;
                    if ((fb.pmax - fb.pmin).Length() < diagonal * 0.5f) ++small;
                }
                if (float(small) / float(c->count) < 0.5f) continue;

                auto* sub = new (std::nothrow) VoxelGrid;
                if (!sub) continue;
                sub->maxDepth = maxDepth;
                sub->maxFacesPerVoxel = maxFacesPerVoxel;
                sub->maxWidth = maxWidth;
                sub->owner = owner;
                sub->Reset();
                sub->arena = arena;
                for (int a = 0; a < 3; ++a) {
                    sub->bounds.pmax[a] = std::min(united.pmax[a], cellBox.pmax[a]);
                    sub->bounds.pmin[a] = std::max(united.pmin[a], cellBox.pmin[a]);
                }
                if (sub->Setup(c->count) != 0) {
                    delete sub;
                    continue;
                }
                const int* list = c->faces;
                if (sub->Fill(
                        c->count, [list](int f) { return list[f]; },
                        [&boxes](int f) -> const Box3& { return boxes[size_t(f)]; }) != 0) {
                    delete sub; // keep the cell a leaf rather than lose faces
                    continue;
                }
                // The list lives in this grid's pool (or alone before compaction).
                if (!listPool) delete[] c->faces;
                c->faces = nullptr;
                c->count = 0;
                c->subGrid = sub;
                sub->Subdivide(depth + 1, boxes);
            }
        }
    }
}

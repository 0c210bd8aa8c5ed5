// Copies the finished voxel tree into the walk's block (see WalkLayout.h).
#include "VozazEvu/WalkLayout.h"
#include "VozazEvu/LargeBlock.h"
#include <utility>

namespace {

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// The leaves of a grid follow each other lane by lane, so only the grid's
// last quad has unused lanes.
size_t LanesOf(const VoxelGrid& g) {
    size_t lanes = 0;
    for (int i = 0; i < g.cellCount; ++i)
        if (const Cell* c = g.cells[i]; c && !c->subGrid) lanes += size_t(c->count);
    return lanes;
}

size_t QuadsOf(const VoxelGrid& g) {
    return (LanesOf(g) + 3) / 4;
}

size_t HeaderAndCells(const VoxelGrid& g) {
    return RoundUp(sizeof(WalkGrid) + sizeof(WalkCell) * size_t(g.cellCount), alignof(FaceQuad));
}

// Adds the bytes of a grid's part of the block, sub-grids included; false
// when a grid's quads or offsets do not fit the int fields of its header and cells.
bool Measure(const VoxelGrid& g, size_t& bytes) {
    constexpr size_t kMax = 0x7FFFFFFF;
    const size_t head = HeaderAndCells(g), quads = QuadsOf(g);
    // A leaf's start is a lane index.
    if (head > kMax || quads > kMax / 4) return false;
    bytes += RoundUp(head + sizeof(FaceQuad) * quads, sizeof(WalkGrid));
    for (int i = 0; i < g.cellCount; ++i)
        if (const Cell* c = g.cells[i]; c && c->subGrid && !Measure(*c->subGrid, bytes)) return false;
    return true;
}

// Lane `lane` of quad q: the face of record r, listed as g (the spare face
// count for an unused lane, which then repeats r's geometry).
void FillLane(FaceQuad& q, int lane, const FaceRecord& r, int g) {
    const ObjectRecord& o = *r.object;
    Point3 p0 = r.world[0], p2 = r.world[2];
    if (o.insideOut) std::swap(p0, p2);
    const Point3 e1 = r.world[1] - p0, e2 = p2 - p0;
    for (int a = 0; a < 3; ++a) {
        q.p0[a][lane] = p0[a];
        q.e1[a][lane] = e1[a];
        q.e2[a][lane] = e2[a];
    }
    q.g[lane] = g;
    q.nodeID[lane] = o.nodeID;
    q.flags[lane] = (r.twoSided ? FaceQuad::kTwoSided : 0) | (o.hitProperty == 0 ? FaceQuad::kHidden : 0);
}

// Writes grid g at block + at and its sub-grids after it; returns the end.
size_t Lay(VoxelGrid& g, unsigned char* block, size_t at, const VozazEvu& acc) {
    auto* header = new (block + at) WalkGrid;
    header->bounds = g.bounds;
    header->cellSize = g.cellSize;
    header->n[0] = g.nx;
    header->n[1] = g.ny;
    header->n[2] = g.nz;
    header->quadOffset = int(HeaderAndCells(g));
    header->voxels = &g;
    g.walk = header;
    auto* cells = reinterpret_cast<WalkCell*>(header + 1);
    auto* quads = reinterpret_cast<FaceQuad*>(block + at + size_t(header->quadOffset));
    size_t end = RoundUp(at + size_t(header->quadOffset) + sizeof(FaceQuad) * QuadsOf(g), sizeof(WalkGrid));
    const FaceRecord* records = acc.Faces();
    int lane = 0; // the next free lane of the grid's quads
    for (int i = 0; i < g.cellCount; ++i) {
        const Cell* c = g.cells[i];
        WalkCell& w = cells[i];
        w.at = lane;
        w.count = 0;
        if (!c) continue;
        if (c->subGrid) {
            w.count = WalkCell::kSubGrid;
            w.at = int(end / sizeof(WalkGrid));
            end = Lay(*c->subGrid, block, end, acc);
            continue;
        }
        w.count = c->count;
        VoxelGrid::SetLeafQuads(c, quads + (lane >> 2), lane & 3);
        for (int f = 0; f < c->count; ++f, ++lane)
            FillLane(quads[lane >> 2], lane & 3, records[c->faces[f]], c->faces[f]);
    }
    // The last quad's unused lanes.
    for (; lane & 3; ++lane)
        FillLane(quads[lane >> 2], lane & 3, records[quads[lane >> 2].g[0]], acc.NumFaces());
    for (int qi = 0; qi < lane / 4; ++qi) {
        FaceQuad& q = quads[qi];
        const int run = q.g[0] >> FaceBufferLayout::kRunShift;
        bool oneRun = true;
        for (int l = 1; l < 4; ++l) oneRun = oneRun && (q.g[l] >> FaceBufferLayout::kRunShift) == run;
        if (oneRun) q.flags[0] |= FaceQuad::kOneRun;
    }
    return end;
}

} // namespace

bool VozazEvu::LayOutWalk() {
    DropWalk();
    if (!rootGrid->cells) return true;
    size_t bytes = 0;
    // Sub-grid links count in grid headers, in ints too.
    if (!Measure(*rootGrid, bytes) || bytes / sizeof(WalkGrid) > size_t(0x7FFFFFFF)) return false;
    void* block = AllocateLarge(bytes);
    if (!block) return false;
    walkArena = static_cast<unsigned char*>(block);
    Lay(*rootGrid, walkArena, 0, *this);
    return true;
}

void VozazEvu::DropWalk() {
    FreeLarge(walkArena);
    walkArena = nullptr;
    rootGrid->walk = nullptr;
}

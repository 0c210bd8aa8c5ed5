#pragma once
// The voxel tree as the walk reads it. After a build the tree is copied into
// one block of memory, grid by grid in depth-first order: each grid's header,
// then its cell table, then its faces in quads, so that a walk entering a
// grid finds everything it reads next to each other, and the leaf lists are
// streamed instead of gathered from the face table.
#include <cstddef>
#include "VozazEvu/VozazEvuInternal.h"
#include "host/Box3.h"
#include "host/Point3.h"

// What the walk reads of one cell.
struct WalkCell {
    static constexpr int kSubGrid = -1;
    // Leaf: the lane of the cell's first face in its grid's quads (lane l is
    // lane l % 4 of quad l / 4). Sub-grid: where the finer grid's header
    // sits in the block, in 64-byte units.
    int at;
    int count; // faces of the cell; 0: nothing to test; kSubGrid: a finer grid
};

// Four faces side by side, tested four at once: each face's test vertex P0
// and the edges to its other two test vertices (the inside-out order
// applied, the query's flip not), then what the filters read; the face's
// index in its mesh stays in its face record, read only for a hit and for a
// single left-out face. The leaf lists of a grid follow each other lane by
// lane, so a quad may hold the end of one list and the start of the next;
// the unused lanes of a grid's last quad carry the spare face index (the
// face count), whose buffer byte is read but never stamped.
struct alignas(16) FaceQuad {
    static constexpr int kTwoSided = 1;
    static constexpr int kHidden = 2; // the object's hit property is 0
    // On lane 0 only: the quad's four faces lie in one run of the face
    // buffers (FaceBufferLayout), so one mark notes them all.
    static constexpr int kOneRun = 4;
    float p0[3][4];
    float e1[3][4]; // P1 - P0
    float e2[3][4]; // P2 - P0
    int g[4];
    int nodeID[4];
    int flags[4];
};

// Header of one grid in the block, followed by its cells and its quads.
struct alignas(64) WalkGrid {
    Box3 bounds;
    Point3 cellSize;
    int n[3];                // cells per axis; cell (i, j, k) at (i * n[1] + j) * n[2] + k
    int quadOffset;          // bytes from this header to the first quad
    const VoxelGrid* voxels; // the grid itself, whose cells a hit reports

    const WalkCell* Cells() const { return reinterpret_cast<const WalkCell*>(this + 1); }
    const FaceQuad* Quads() const {
        return reinterpret_cast<const FaceQuad*>(reinterpret_cast<const unsigned char*>(this) + quadOffset);
    }
    const WalkGrid* SubGrid(const WalkCell& c, const unsigned char* block) const {
        return reinterpret_cast<const WalkGrid*>(block + size_t(c.at) * sizeof(WalkGrid));
    }
};
static_assert(sizeof(WalkGrid) == 64, "a grid header is one cache line");

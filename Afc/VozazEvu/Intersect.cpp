// Ray queries: the front-to-back walk through the voxel grids, the test of
// the remembered cell, the triangle test and the hit records.
#include <immintrin.h>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>
#include <utility>
#include "VozazEvu/GridMath.h"
#include "VozazEvu/VozazEvuInternal.h"
#include "VozazEvu/WalkLayout.h"

namespace {

// Distance limit of every query: beyond any scene.
constexpr float kQueryLimit = 1e28f;
// No pruning of far hits (first-hit and all-hits queries).
constexpr float kNoPruning = 3e38f;
// Cell crossing distance along an axis the ray does not move on.
constexpr float kNoCrossing = 1e25f;

// The hit fields a nearest search keeps while it looks on; the others do not
// change during a query.
struct SavedHit {
    float t;
    int back;
    RenderInstance* instance;
    int face;
    Point3 bary;
};

// Outcome of the faces of one leaf cell for the walk.
enum class LeafOutcome { None, Hit, StopFirst };

// Four lanes of floats or ints, as one register holds them.
typedef float F4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

inline F4 LoadF4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline I4 LoadI4(const int* p) {
    I4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline F4 Splat(float f) {
    return F4{f, f, f, f};
}
inline I4 Splat(int i) {
    return I4{i, i, i, i};
}
inline F4 Select(I4 mask, F4 a, F4 b) {
    return F4((mask & I4(a)) | (~mask & I4(b)));
}
inline F4 Abs(F4 a) {
    return F4(I4(a) & Splat(0x7FFFFFFF));
}
// Bit l set when lane l of the mask is set.
inline int Bits(I4 mask) {
    return _mm_movemask_ps(__m128(mask));
}

// How many lanes a lane mask has set.
constexpr int kLanesSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The ray, each coordinate in all four lanes.
struct RayLanes {
    F4 ox, oy, oz, dx, dy, dz;
};

// What the quad test reports, lane by lane.
struct QuadHits {
    float t[4], w0[4], w1[4], w2[4];
    int back[4];
};

// The triangle test on the four faces of a quad at once: every lane does the
// written test's operations in its order (no fused multiply-adds: see
// vozaz.cmake), so each lane gives the figures of the test on that one face.
// Every condition is evaluated and combined, so the usual answer (no hit)
// costs one branch. Bit l of the result is set when face l is hit.
inline int HitQuad(const RayLanes& r, const FaceQuad& q, bool flip, I4 twoSided, float beyond, QuadHits& h) {
    const F4 p0x = LoadF4(q.p0[0]), p0y = LoadF4(q.p0[1]), p0z = LoadF4(q.p0[2]);
    const float(*first)[4] = flip ? q.e2 : q.e1;
    const float(*second)[4] = flip ? q.e1 : q.e2;
    const F4 e1x = LoadF4(first[0]), e1y = LoadF4(first[1]), e1z = LoadF4(first[2]);
    const F4 e2x = LoadF4(second[0]), e2y = LoadF4(second[1]), e2z = LoadF4(second[2]);
    const F4 nx = e1y * e2z - e1z * e2y;
    const F4 ny = e1z * e2x - e1x * e2z;
    const F4 nz = e1x * e2y - e1y * e2x;
    const F4 d = nx * r.dx + ny * r.dy + nz * r.dz;
    const F4 zero = Splat(0.0f), one = Splat(1.0f);
    // Front when d < 0; the back of a two-sided face when d > 0, with N and d
    // negated (which leaves t as it is). A one-sided back, or a ray in the
    // face's plane (no single point), is no hit.
    const I4 front = d < zero;
    I4 ok = front | ((d > zero) & twoSided);
    const F4 t = (nx * (p0x - r.ox) + ny * (p0y - r.oy) + nz * (p0z - r.oz)) / d;
    // A nearest search drops a hit at or beyond its best so far: it would be
    // recorded, then replaced by the saved best anyway.
    ok &= (t >= zero) & (t < Splat(beyond)) & (t <= Splat(kQueryLimit));

    const F4 wx = r.ox + r.dx * t - p0x;
    const F4 wy = r.oy + r.dy * t - p0y;
    const F4 wz = r.oz + r.dz * t - p0z;
    // The axis of the largest |N| component (ties to the lower axis); only
    // that component of each cross product is used.
    const F4 ax = Abs(nx), ay = Abs(ny), az = Abs(nz);
    const I4 xOverY = ax >= ay;
    const I4 kx = xOverY & (ax >= az);
    const I4 ky = ~xOverY & (ay >= az);
    const F4 nk = Select(kx, nx, Select(ky, ny, nz));
    const F4 a1 = Select(kx, wy * e2z - wz * e2y, Select(ky, wz * e2x - wx * e2z, wx * e2y - wy * e2x));
    const F4 a2 = Select(kx, e1y * wz - e1z * wy, Select(ky, e1z * wx - e1x * wz, e1x * wy - e1y * wx));
    const F4 w1 = a1 / nk;
    const F4 w2 = a2 / nk;
    const F4 w0 = one - w1 - w2;
    ok &= (nk != zero) & ~(w1 < zero) & ~(w1 > one) & ~(w0 < zero) & ~(w0 > one) & ~(w0 + w1 > one);
    const int bits = Bits(ok);
    if (bits == 0) return 0;
    std::memcpy(h.t, &t, sizeof h.t);
    std::memcpy(h.w0, &w0, sizeof h.w0);
    std::memcpy(h.w1, &w1, sizeof h.w1);
    std::memcpy(h.w2, &w2, sizeof h.w2);
    const I4 back = ~front & Splat(1);
    std::memcpy(h.back, &back, sizeof h.back);
    return bits;
}

} // namespace

RapidHitData::RapidHitData()
    : cell(nullptr), t(-1.0f), back(0), instance(nullptr), face(0), bary(0.0f, 0.0f, 0.0f),
      spare(0.0f, 0.0f, 0.0f), flip(1), nearest(0), tail(nullptr), next(nullptr), excludeNode(-1),
      excludeFace(-1) {}

RapidHitData::~RapidHitData() {
    // Unlink the list before freeing it, one record at a time, so that a long
    // all-hits list does not recurse once per record.
    RapidHitData* rest = next;
    next = nullptr;
    while (rest) {
        RapidHitData* after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
    t = 1.0f;
}

struct QueryContext {
    Point3 origin;
    Point3 dir;
    int sign[3];
    RapidHitData* hit;
    const FaceRecord* faces;
    unsigned char* buffer;
    unsigned char* runMarks; // the buffer's runs of faces stamped (FaceBufferLayout)
    unsigned char stamp;
    int allHits;
    bool objectTest;
    int flip;
    bool stopFirst;
    Cell* skipCell;
    int excludeNode;
    int excludeFace;
    RayLanes lanes;
    int tested = 0;
    int hits = 0;

    void Record(float t, int back, const ObjectRecord& o, int face, float w0, float w1, float w2);
    Cell* TestRememberedCell(Cell* cell);
    const unsigned char* arena;

    Cell* Walk(const WalkGrid& grid, float limit);
    LeafOutcome TestLeaf(const FaceQuad* quad, int lane, int count, float& current, SavedHit& saved,
                         bool& haveSaved, bool hideHidden, int excludeOnly);
};

void QueryContext::Record(float t, int back, const ObjectRecord& o, int face, float w0, float w1, float w2) {
    RapidHitData* rec = hit;
    if (allHits && hit->t != -1.0f) {
        rec = new (std::nothrow) RapidHitData;
        if (!rec) return; // out of memory: this hit is not listed
        RapidHitData* last = hit->tail ? hit->tail : hit;
        last->next = rec;
        hit->tail = rec;
    } else {
        hit->tail = hit;
    }
    rec->t = t;
    rec->back = back;
    rec->instance = o.instance;
    rec->face = face;
    rec->bary = Point3(w0, w1, w2);
}

Cell* QueryContext::TestRememberedCell(Cell* cell) {
    if (cell->subGrid) return cell->subGrid->walk ? Walk(*cell->subGrid->walk, kQueryLimit) : nullptr;
    // Here the hidden faces are skipped whatever the object test says, and the
    // excluded node is skipped whole whatever the excluded face says.
    int lane = 0;
    const FaceQuad* quads = VoxelGrid::LeafQuads(cell, lane);
    if (!quads) return nullptr;
    float current = kQueryLimit;
    SavedHit saved{};
    bool haveSaved = false;
    const LeafOutcome outcome = TestLeaf(quads, lane, cell->count, current, saved, haveSaved, true, -1);
    return outcome == LeafOutcome::None ? nullptr : cell;
}

// Kept out of the walk's loop, whose stepping state then stays in registers.
// The cell's count faces start at lane `lane` (0..3) of quad[0].
// hideHidden: skip the faces of objects whose hit property is 0; faces of the
// excluded node are skipped when excludeOnly is -1 or their face index.
__attribute__((noinline)) LeafOutcome QueryContext::TestLeaf(const FaceQuad* quad, int lane, int count,
                                                             float& current, SavedHit& saved, bool& haveSaved,
                                                             bool hideHidden, int excludeOnly) {
    const bool pruneNearest = !allHits && !stopFirst;
    const int end = lane + count; // past the last face, in lanes from quad[0]
    const int quadCount = (end + 3) >> 2;
    const int headLanes = (0xF << lane) & 0xF;
    const int tailLanes = (end & 3) ? (1 << (end & 3)) - 1 : 0xF;
    unsigned char* const buf = buffer;
    unsigned char* const marks = runMarks;
    const unsigned char st = stamp;
    LeafOutcome outcome = LeafOutcome::None;
    for (int qi = 0; qi < quadCount; ++qi) {
        const FaceQuad& q = quad[qi];
        // Lanes of the neighbouring lists sharing the first and last quads drop out.
        int live = (qi == 0 ? headLanes : 0xF) & (qi + 1 == quadCount ? tailLanes : 0xF);
        // The filters come first: a face they skip keeps its buffer byte, so
        // that the walk after the remembered cell, whose filters differ, still
        // tests it.
        const I4 flags = LoadI4(q.flags);
        int excluded = live & Bits(LoadI4(q.nodeID) == Splat(excludeNode));
        if (excluded && excludeOnly != -1) {
            // Only one face of the excluded node is left out; its index is in
            // the face records (rarely read: only for the excluded node's faces).
            int only = 0;
            for (int m = excluded; m; m &= m - 1) {
                const int l = __builtin_ctz(unsigned(m));
                if (faces[q.g[l]].face == excludeOnly) only |= 1 << l;
            }
            excluded = only;
        }
        live &= ~excluded;
        if (hideHidden) live &= ~Bits((flags & Splat(FaceQuad::kHidden)) != Splat(0));
        // A face is tested at most once per ray: the lanes already stamped by
        // this ray drop out.
        for (int l = 0; l < 4; ++l) {
            unsigned char& b = buf[q.g[l]];
            const bool mine = (live >> l) & 1;
            live &= ~(int(b == st) << l);
            b = mine ? st : b;
        }
        if (q.flags[0] & FaceQuad::kOneRun) {
            FaceBufferLayout::Note(marks, q.g[0]);
        } else {
            for (int l = 0; l < 4; ++l) FaceBufferLayout::Note(marks, q.g[l]);
        }
        if (live == 0) continue;
        tested += kLanesSet[live];

        QuadHits h;
        int hitLanes = live & HitQuad(lanes, q, flip != 0, (flags & Splat(FaceQuad::kTwoSided)) != Splat(0),
                                      pruneNearest ? current : kNoPruning, h);
        while (hitLanes) {
            const int l = __builtin_ctz(unsigned(hitLanes));
            hitLanes &= hitLanes - 1;
            // An earlier lane of this quad may have found a nearer face.
            if (pruneNearest && !(h.t[l] < current)) continue;
            ++hits;
            const FaceRecord& r = faces[q.g[l]];
            Record(h.t[l], h.back[l], *r.object, r.face, h.w0[l], h.w1[l], h.w2[l]);
            if (allHits) {
                outcome = LeafOutcome::Hit;
            } else if (stopFirst) {
                return LeafOutcome::StopFirst;
            } else if (hit->t < current) {
                current = hit->t;
                saved = SavedHit{hit->t, hit->back, hit->instance, hit->face, hit->bary};
                haveSaved = true;
                outcome = LeafOutcome::Hit;
            }
        }
    }
    return outcome;
}

Cell* QueryContext::Walk(const WalkGrid& grid, float limit) {
    const Box3& b = grid.bounds;

    // Entry: slide the origin along the ray onto the grid's box, slab by slab.
    Point3 p = origin;
    float tEntry = 0.0f;
    for (int pass = 0; pass < 8; ++pass) {
        bool movedYZ = false;
        for (int a = 0; a < 3; ++a) {
            float target;
            if (p[a] < b.pmin[a]) {
                if (sign[a] <= 0) return nullptr;
                target = b.pmin[a];
            } else if (p[a] > b.pmax[a]) {
                if (sign[a] >= 0) return nullptr;
                target = b.pmax[a];
            } else {
                continue;
            }
            const float dt = (target - p[a]) / dir[a];
            p = p + dir * dt;
            p[a] = target;
            tEntry += dt;
            if (a > 0) movedYZ = true;
        }
        if (!movedYZ) break;
    }
    if (tEntry > limit) return nullptr;

    const int* const n = grid.n;
    const int stride[3] = {n[1] * n[2], n[2], 1};
    int c[3], step[3];
    float tNext[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        const float size = grid.cellSize[a];
        tDelta[a] = sign[a] != 0 ? size / (dir[a] < 0.0f ? -dir[a] : dir[a]) : kNoCrossing;
        const float u = size > 0.0f ? (p[a] - b.pmin[a]) / size : 0.0f;
        c[a] = CellIndex(u, n[a]);
        tNext[a] = (sign[a] > 0 ? (float(c[a] + 1) - u) : (u - float(c[a]))) * tDelta[a] + tEntry;
        step[a] = sign[a] * stride[a];
    }
    int index = c[0] * stride[0] + c[1] * stride[1] + c[2];

    const WalkCell* const walkCells = grid.Cells();
    Cell* const* const cells = grid.voxels->cells;
    const bool pruneNearest = !allHits && !stopFirst;
    // A nearest search may stop once the next cell begins clearly beyond its
    // best hit: a nearer hit lies in a cell already visited, whose list holds
    // the face (boxes are inserted with margins), so the answer is the same.
    // Half a cell of slack covers the rounding of the crossing distances.
    float stopSlack = kNoCrossing;
    for (int a = 0; a < 3; ++a)
        if (sign[a] != 0 && 0.5f * tDelta[a] < stopSlack) stopSlack = 0.5f * tDelta[a];
    float tCellEntry = tEntry;
    Cell* result = nullptr;
    float current = limit;
    SavedHit saved{};
    bool haveSaved = false;
    for (;;) {
        // Ties go to z over x and y, and to y over x; chosen without branches,
        // as the crossings of a ray alternate unpredictably.
        const int yOverX = int(!(tNext[0] < tNext[1]));
        const float tXY = tNext[0] < tNext[1] ? tNext[0] : tNext[1];
        const int zNext = int(!(tXY < tNext[2]));
        const int axis = yOverX + zNext * (2 - yOverX);
        const float tExit = tNext[axis];
        // The next cell's slot, while this cell is visited (harmless past the ends).
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(walkCells) +
                                                         sizeof(WalkCell) * uintptr_t(index + step[axis])));

        if (pruneNearest && tCellEntry > current + stopSlack) break;
        const WalkCell wc = walkCells[index];
        if (wc.count != 0 && !(skipCell && cells[index] == skipCell)) {
            if (wc.count == WalkCell::kSubGrid) {
                Cell* cell = cells[index];
                if (Cell* r = Walk(*grid.SubGrid(wc, arena), current)) {
                    if (allHits) {
                        result = cell;
                    } else if (stopFirst) {
                        return cell;
                    } else if (hit->t < current) {
                        current = hit->t;
                        saved = SavedHit{hit->t, hit->back, hit->instance, hit->face, hit->bary};
                        haveSaved = true;
                        result = cell;
                    } else {
                        result = r;
                    }
                }
            } else {
                switch (TestLeaf(grid.Quads() + (wc.at >> 2), wc.at & 3, wc.count, current, saved, haveSaved,
                                 objectTest, excludeFace)) {
                case LeafOutcome::StopFirst:
                    return cells[index];
                case LeafOutcome::Hit:
                    result = cells[index];
                    break;
                case LeafOutcome::None:
                    break;
                }
            }
        }

        c[axis] += sign[axis];
        if (unsigned(c[axis]) >= unsigned(n[axis])) break;
        tNext[axis] += tDelta[axis];
        index += step[axis];
        if (tExit > limit) break;
        tCellEntry = tExit;
    }
    if (haveSaved) {
        hit->t = saved.t;
        hit->back = saved.back;
        hit->instance = saved.instance;
        hit->face = saved.face;
        hit->bary = saved.bary;
    }
    return result;
}

int VozazEvu::Intersect(Ray& ray, RapidHitData* hit, int allHits, bool objectTest) {
    if (faceCount == 0 || !faces || !hit) return 0;
    // A ray that is not a ray (no direction, or not finite) hits nothing; the
    // walk could not advance along it.
    const Point3& o = ray.p;
    const Point3& d = ray.dir;
    if (!(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(d.x) &&
          std::isfinite(d.y) && std::isfinite(d.z)) ||
        (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f))
        return 0;
    unsigned char slot = 0;
    const unsigned char stamp = GetFaceBufferID(slot);
    if (stamp == 0 || slot >= kMaxFaceBuffers || !slots[slot].buffer) return 0;

    QueryContext q;
    q.origin = ray.p;
    q.dir = ray.dir;
    q.lanes = RayLanes{Splat(o.x), Splat(o.y), Splat(o.z), Splat(d.x), Splat(d.y), Splat(d.z)};
    for (int a = 0; a < 3; ++a) q.sign[a] = ray.dir[a] > 0.0f ? 1 : (ray.dir[a] < 0.0f ? -1 : 0);
    q.hit = hit;
    q.faces = faces;
    q.buffer = slots[slot].buffer;
    q.runMarks = FaceBufferLayout::Marks(q.buffer, faceCount);
    q.stamp = stamp;
    q.allHits = allHits;
    q.objectTest = objectTest;
    q.flip = hit->flip;
    q.stopFirst = hit->nearest == 0;
    // The remembered cell serves first-hit queries only: a nearest search must
    // not settle for the first hit there, and an all-hits query must see it.
    const bool useRemembered = hit->cell && !allHits && !hit->nearest;
    q.skipCell = useRemembered ? hit->cell : nullptr;
    q.excludeNode = hit->excludeNode;
    q.excludeFace = hit->excludeFace;
    q.arena = walkArena;

    if (!rootGrid->walk) return 0;
    if (useRemembered && q.TestRememberedCell(hit->cell)) return 1;
    if (Cell* r = q.Walk(*rootGrid->walk, kQueryLimit)) {
        hit->cell = r;
        return 1;
    }
    return 0;
}

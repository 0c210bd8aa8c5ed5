// Ray queries: the front-to-back walk through the voxel grids, the test of
// the remembered cell, the triangle test and the hit records.
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include "VozazEvu/GridMath.h"
#include "VozazEvu/VozazEvu.h"

namespace {

// Distance limit of every query: beyond any scene.
constexpr float kQueryLimit = 1e28f;
// No pruning of far hits (first-hit and all-hits queries).
constexpr float kNoPruning = 3e38f;
// How many faces of a cell list the walk fetches ahead of the one it tests.
constexpr int kPrefetchAhead = 4;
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
    unsigned char stamp;
    int allHits;
    bool objectTest;
    int flip;
    bool stopFirst;
    Cell* skipCell;
    int excludeNode;
    int excludeFace;
    int tested = 0;
    int hits = 0;

    bool TestFace(const FaceRecord& r, float beyond);
    void Record(float t, int back, const ObjectRecord& o, int face, float w0, float w1, float w2);
    Cell* TestRememberedCell(Cell* cell);
    Cell* Walk(const VoxelGrid& grid, float limit);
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

bool QueryContext::TestFace(const FaceRecord& r, float beyond) {
    Point3 p0 = r.world[0];
    Point3 x1 = r.world[1];
    Point3 x2 = r.world[2];
    if (r.insideOut) std::swap(p0, x2);
    if (flip) std::swap(x1, x2);
    const Point3 e1 = x1 - p0;
    const Point3 e2 = x2 - p0;
    const Point3 n = CrossProd(e1, e2);
    const float d = DotProd(n, dir);

    // Front when d < 0; the back of a two-sided face when d > 0, with N and d
    // negated (which leaves t as it is). A one-sided back, or a ray in the
    // face's plane (no single point), is no hit.
    const bool front = d < 0.0f;
    if (!front && !(d > 0.0f && r.twoSided)) return false;
    const int back = front ? 0 : 1;
    const float t = DotProd(n, p0 - origin) / d;
    // A nearest search drops a hit at or beyond its best so far before the
    // weights: it would be recorded, then replaced by the saved best anyway.
    if (!(t >= 0.0f) || t >= beyond) return false;

    const Point3 w = origin + dir * t - p0;
    // The axis of the largest |N| component (ties to the lower axis), chosen
    // without branches; only that component of each cross product is used.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const bool xy = ax >= ay;
    const int k = xy ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
    const Point3 c1 = CrossProd(w, e2);
    const Point3 c2 = CrossProd(e1, w);
    const float nk = k == 0 ? n.x : (k == 1 ? n.y : n.z);
    const float a1 = k == 0 ? c1.x : (k == 1 ? c1.y : c1.z);
    const float a2 = k == 0 ? c2.x : (k == 1 ? c2.y : c2.z);
    if (nk == 0.0f) return false;
    const float w1 = a1 / nk;
    const float w2 = a2 / nk;
    const float w0 = 1.0f - w1 - w2;
    if ((w1 < 0.0f) | (w1 > 1.0f) | (w0 < 0.0f) | (w0 > 1.0f) | (w0 + w1 > 1.0f) | (t > kQueryLimit))
        return false;

    Record(t, back, *r.object, r.face, w0, w1, w2);
    return true;
}

Cell* QueryContext::TestRememberedCell(Cell* cell) {
    if (cell->subGrid) return Walk(*cell->subGrid, kQueryLimit);
    bool any = false;
    for (int i = 0; i < cell->count; ++i) {
        const int g = cell->faces[i];
        const FaceRecord& r = faces[g];
        if (r.hitProperty == 0) continue;
        if (r.nodeID == excludeNode) continue;
        if (buffer[g] == stamp) continue;
        buffer[g] = stamp;
        ++tested;
        if (!TestFace(r, kNoPruning)) continue;
        ++hits;
        any = true;
        if (!allHits) return cell;
    }
    return any ? cell : nullptr;
}

Cell* QueryContext::Walk(const VoxelGrid& grid, float limit) {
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

    const int n[3] = {grid.nx, grid.ny, grid.nz};
    const int stride[3] = {grid.strideX, grid.strideY, 1};
    int c[3];
    float tNext[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        const float size = grid.cellSize[a];
        tDelta[a] = sign[a] != 0 ? size / (dir[a] < 0.0f ? -dir[a] : dir[a]) : kNoCrossing;
        const float u = size > 0.0f ? (p[a] - b.pmin[a]) / size : 0.0f;
        c[a] = CellIndex(u, n[a]);
        tNext[a] = (sign[a] > 0 ? (float(c[a] + 1) - u) : (u - float(c[a]))) * tDelta[a] + tEntry;
    }
    int index = c[0] * stride[0] + c[1] * stride[1] + c[2];

    Cell* const* cells = grid.cells;
    const bool pruneNearest = !allHits && !stopFirst;
    // A nearest search may stop once the next cell begins clearly beyond its
    // best hit: a nearer hit lies in a cell already visited, whose list holds
    // the face (boxes are inserted with margins), so the answer is the same.
    // Half a cell of slack covers the rounding of the crossing distances.
    float stopSlack = kNoCrossing;
    for (int a = 0; a < 3; ++a)
        if (sign[a] != 0 && 0.5f * tDelta[a] < stopSlack) stopSlack = 0.5f * tDelta[a];
    float tCellEntry = tEntry;
    unsigned char* const buf = buffer;
    const unsigned char st = stamp;
    const FaceRecord* const faceRecords = faces;
    const int exNode = excludeNode, exFace = excludeFace;
    const bool objTest = objectTest;
    Cell* result = nullptr;
    float current = limit;
    SavedHit saved{};
    bool haveSaved = false;
    for (;;) {
        int axis;
        if (tNext[0] < tNext[1])
            axis = tNext[0] < tNext[2] ? 0 : 2;
        else
            axis = tNext[1] < tNext[2] ? 1 : 2;
        const float tExit = tNext[axis];
        // The next cell's slot, while this cell is visited (harmless past the ends).
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(cells) +
                                          sizeof(Cell*) * uintptr_t(index + sign[axis] * stride[axis])));

        if (pruneNearest && tCellEntry > current + stopSlack) break;
        Cell* cell = cells[index];
        if (cell && cell != skipCell) {
            if (cell->subGrid) {
                if (Cell* r = Walk(*cell->subGrid, current)) {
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
                const int* list = cell->faces;
                const int count = cell->count;
                // The records of a list are scattered over the face table:
                // fetch a few ahead of the test.
                for (int i = 0; i < count && i < kPrefetchAhead; ++i) {
                    __builtin_prefetch(&faceRecords[list[i]]);
                    __builtin_prefetch(&buf[list[i]]);
                }
                for (int i = 0; i < count; ++i) {
                    const int g = list[i];
                    if (i + kPrefetchAhead < count) {
                        __builtin_prefetch(&faceRecords[list[i + kPrefetchAhead]]);
                        __builtin_prefetch(&buf[list[i + kPrefetchAhead]]);
                    }
                    // The exclusions are fixed for the whole walk, so a face may
                    // be stamped before they are checked.
                    if (buf[g] == st) continue;
                    buf[g] = st;
                    const FaceRecord& r = faceRecords[g];
                    if (objTest && r.hitProperty == 0) continue;
                    if (r.nodeID == exNode && (exFace == -1 || exFace == r.face)) continue;
                    ++tested;
                    if (!TestFace(r, pruneNearest ? current : kNoPruning)) continue;
                    ++hits;
                    if (allHits) {
                        result = cell;
                    } else if (stopFirst) {
                        return cell;
                    } else if (hit->t < current) {
                        current = hit->t;
                        saved = SavedHit{hit->t, hit->back, hit->instance, hit->face, hit->bary};
                        haveSaved = true;
                        result = cell;
                    }
                }
            }
        }

        c[axis] += sign[axis];
        if (c[axis] < 0 || c[axis] >= n[axis]) break;
        tNext[axis] += tDelta[axis];
        index += sign[axis] * stride[axis];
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
    for (int a = 0; a < 3; ++a) q.sign[a] = ray.dir[a] > 0.0f ? 1 : (ray.dir[a] < 0.0f ? -1 : 0);
    q.hit = hit;
    q.faces = faces;
    q.buffer = slots[slot].buffer;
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

    if (useRemembered && q.TestRememberedCell(hit->cell)) return 1;
    if (!rootGrid.cells) return 0;
    if (Cell* r = q.Walk(rootGrid, kQueryLimit)) {
        hit->cell = r;
        return 1;
    }
    return 0;
}

// VozazEvu white-box checks: grid sizing and insertion, refinement, capture
// records, the walk's entry, the three query styles, facing and exclusions,
// face buffers and stamps, build on demand.
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <thread>
#include "VozazEvu/VozazEvuInternal.h"
#include "vozaz_scene.h"

using namespace vozaz_test;

namespace {

Box3 MakeBox(const float (&lo)[3], const float (&hi)[3]) {
    return Box3(Point3(lo), Point3(hi));
}

Point3 P(float x, float y, float z) {
    return Point3(x, y, z);
}

// A grid over `bounds` sized for n faces.
struct GridFixture {
    VoxelGrid grid;
    GridFixture(const Box3& bounds, int n, int maxWidth = 30) {
        grid.maxWidth = maxWidth;
        grid.bounds = bounds;
        EXPECT_EQ(grid.Setup(n), 0);
    }
    Cell* At(int i, int j, int k) const { return grid.cells[i * grid.strideX + j * grid.strideY + k]; }
    std::set<int> CellsHolding(int g) const {
        std::set<int> out;
        for (int c = 0; c < grid.cellCount; ++c)
            if (Cell* cell = grid.cells[c])
                for (int f = 0; f < cell->count; ++f)
                    if (cell->faces[f] == g) out.insert(c);
        return out;
    }
};

TEST(VozazGrid, SetupSizesTheCellsForTheFaceCount) {
    GridFixture f(MakeBox({0, 0, 0}, {10.0f, 10.0f, 10.4f}), 1000);
    EXPECT_EQ(f.grid.nx, 9);
    EXPECT_EQ(f.grid.ny, 9);
    EXPECT_EQ(f.grid.nz, 10);
    EXPECT_FLOAT_EQ(f.grid.cellSize.x, 10.0f / 9.0f);
    EXPECT_FLOAT_EQ(f.grid.cellSize.y, 10.0f / 9.0f);
    EXPECT_FLOAT_EQ(f.grid.cellSize.z, 1.04f);
    EXPECT_EQ(f.grid.cellCount, 810);
    EXPECT_EQ(f.grid.strideX, 90);
    EXPECT_EQ(f.grid.strideY, 10);
    for (int c = 0; c < f.grid.cellCount; ++c) {
        EXPECT_EQ(f.grid.cells[c], nullptr);
    }
}

TEST(VozazGrid, DegenerateSizingGivesOneCellPerAxis) {
    struct Case {
        Box3 box;
        int n, width;
    } cases[] = {
        {MakeBox({0, 0, 0}, {10, 10, 10}), 1000, 1}, // max width 1
        {MakeBox({0, 0, 2}, {10, 10, 2}), 1000, 30}, // flat: zero volume
        {MakeBox({1, 1, 1}, {1, 1, 1}), 1, 30},      // a point
        {MakeBox({0, 0, 0}, {10, 10, 10}), 0, 30},   // no face
    };
    for (const Case& c : cases) {
        GridFixture f(c.box, c.n, c.width);
        EXPECT_EQ(f.grid.nx * f.grid.ny * f.grid.nz, 1);
        EXPECT_EQ(f.grid.cellSize, c.box.pmax - c.box.pmin);
        // Inserting into such a grid finds the one cell.
        EXPECT_EQ(f.grid.InsertFace(5, c.box), 0);
        ASSERT_NE(f.grid.cells[0], nullptr);
        EXPECT_EQ(f.grid.cells[0]->count, 1);
    }
}

TEST(VozazGrid, InsertUsesBorderMarginsAndClampsToTheGrid) {
    GridFixture f(MakeBox({0, 0, 0}, {10, 10, 10}), 1000); // 10 x 10 x 10 cells of 1
    ASSERT_EQ(f.grid.nx, 10);
    auto cell = [&](int i, int j, int k) { return i * f.grid.strideX + j * f.grid.strideY + k; };
    // A box on the border x = 3 goes into the cells on both sides.
    f.grid.InsertFace(0, MakeBox({3, 0.5f, 0.5f}, {3, 0.5f, 0.5f}));
    EXPECT_EQ(f.CellsHolding(0), (std::set<int>{cell(2, 0, 0), cell(3, 0, 0)}));
    // A box inside one cell goes into that cell only.
    f.grid.InsertFace(1, MakeBox({5.2f, 5.2f, 5.2f}, {5.8f, 5.8f, 5.8f}));
    EXPECT_EQ(f.CellsHolding(1), (std::set<int>{cell(5, 5, 5)}));
    // A box outside the bounds lands in the border cells.
    f.grid.InsertFace(2, MakeBox({-5, 12, 4.5f}, {-4, 13, 4.5f}));
    EXPECT_EQ(f.CellsHolding(2), (std::set<int>{cell(0, 9, 4)}));
    // Spanning boxes cover every cell they overlap, k innermost.
    f.grid.InsertFace(3, MakeBox({0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 2.5f}));
    EXPECT_EQ(f.CellsHolding(3).size(), 6u);
}

TEST(VozazGrid, ListsGrowPastHundredsAndCompactKeepsOrder) {
    GridFixture f(MakeBox({0, 0, 0}, {1, 1, 1}), 1, 1);
    for (int g = 0; g < 250; ++g)
        ASSERT_EQ(f.grid.InsertFace(g, MakeBox({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f})), 0);
    f.grid.Compact();
    Cell* c = f.grid.cells[0];
    ASSERT_EQ(c->count, 250);
    for (int g = 0; g < 250; ++g) {
        EXPECT_EQ(c->faces[g], g);
    }
}

TEST(VozazGrid, FillingAllAtOnceGivesTheListsOfInsertingOneByOne) {
    // Faces of every size, some spanning many cells, some on cell borders.
    Scene s;
    std::mt19937 rng(5u);
    Mesh* soup = s.NewMesh();
    RandomSoup(*soup, 3000, 0.4f, rng);
    AddTriangle(*soup, P(-1, -1, 0), P(1, -1, 0), P(-1, 1, 0));
    s.AddMesh(soup, false);
    VozazEvu acc;
    acc.Build(&s.rgc);
    const int n = acc.NumFaces();
    for (bool arena : {false, true}) {
        SCOPED_TRACE(arena ? "tables from an arena" : "tables from the heap");
        GridFixture one(acc.RootGrid().bounds, n), all(acc.RootGrid().bounds, n);
        for (int g = 0; g < n; ++g) ASSERT_EQ(one.grid.InsertFace(g, acc.FaceWorldBox(g)), 0);
        one.grid.Compact();
        all.grid.owner = &acc;
        if (arena) {
            all.grid.Reset();
            all.grid.UseOwnArena();
            all.grid.bounds = acc.RootGrid().bounds;
            ASSERT_EQ(all.grid.Setup(n), 0);
        }
        ASSERT_EQ(all.grid.FillWithFaces(n), 0);
        ASSERT_EQ(all.grid.cellCount, one.grid.cellCount);
        for (int c = 0; c < one.grid.cellCount; ++c) {
            const Cell* a = one.grid.cells[c];
            const Cell* b = all.grid.cells[c];
            ASSERT_EQ(a == nullptr, b == nullptr) << c;
            if (!a) continue;
            ASSERT_EQ(a->count, b->count) << c;
            for (int k = 0; k < a->count; ++k) ASSERT_EQ(a->faces[k], b->faces[k]) << c;
        }
    }
}

// One root cell (max width 1) holding `smallCount` tiny faces and
// `largeCount` faces that span the scene.
struct RefineScene {
    Scene s;
    RefineScene(int smallCount, int largeCount) {
        Mesh* m = s.NewMesh();
        for (int i = 0; i < largeCount; ++i)
            AddTriangle(*m, P(0, 0, 0.01f * float(i)), P(10, 0, 10), P(0, 10, 10));
        for (int i = 0; i < smallCount; ++i) {
            Point3 o(1.0f + 0.3f * float(i % 5), 1.0f + 0.3f * float(i / 5), 1.0f);
            AddTriangle(*m, o, o + P(0.1f, 0, 0), o + P(0, 0.1f, 0));
        }
        s.AddMesh(m, true);
    }
};

void CollectFaces(const VoxelGrid& g, std::set<int>& out) {
    for (int i = 0; i < g.cellCount; ++i) {
        if (Cell* c = g.cells[i]) {
            if (c->subGrid) CollectFaces(*c->subGrid, out);
            for (int k = 0; k < c->count; ++k) out.insert(c->faces[k]);
        }
    }
}

TEST(VozazGrid, CrowdedCellIsRefinedOnlyWhenHalfItsFacesAreSmall) {
    struct Case {
        int small, large, depth;
        bool refined;
    } cases[] = {{13, 12, 3, true}, {12, 13, 3, false}, {25, 0, 0, false}, {20, 0, 3, false}};
    for (const Case& c : cases) {
        RefineScene r(c.small, c.large);
        VozazEvu acc;
        acc.ParamBlock()->SetValue(VozazEvu::kDepthParam, 0, c.depth);
        acc.ParamBlock()->SetValue(VozazEvu::kWidthParam, 0, 1);
        acc.Build(&r.s.rgc);
        const VoxelGrid& root = acc.RootGrid();
        ASSERT_EQ(root.cellCount, 1);
        Cell* cell = root.cells[0];
        ASSERT_NE(cell, nullptr);
        SCOPED_TRACE(testing::Message() << c.small << " small, " << c.large << " large, depth " << c.depth);
        if (c.refined) {
            ASSERT_NE(cell->subGrid, nullptr);
            EXPECT_EQ(cell->count, 0);
            EXPECT_EQ(cell->faces, nullptr);
            // Every face is now below, and only there.
            const VoxelGrid& sub = *cell->subGrid;
            std::set<int> below;
            CollectFaces(sub, below);
            EXPECT_EQ(int(below.size()), c.small + c.large);
            // The sub-grid covers the faces' union, clipped to the cell.
            EXPECT_LE(sub.bounds.pmax.z, root.bounds.pmax.z + 0.0001f);
        } else {
            EXPECT_EQ(cell->subGrid, nullptr);
            EXPECT_EQ(cell->count, c.small + c.large);
        }
    }
}

// A square [-1, 1]^2 at height z, two triangles, wound so that its front
// (with the default flip) faces down, toward rays going up.
void AddSquare(Mesh& m, float z, uint16_t matId = 0) {
    int f = m.getNumFaces();
    AddTriangle(m, P(-1, -1, z), P(1, -1, z), P(1, 1, z));
    AddTriangle(m, P(-1, -1, z), P(1, 1, z), P(-1, 1, z));
    m.faces[f].setMatID(matId);
    m.faces[f + 1].setMatID(matId);
}

Ray UpRay(float x = 0.3f, float y = -0.2f, float z = -5.0f) {
    return Ray{Point3(x, y, z), P(0, 0, 1)};
}

TEST(VozazCapture, RecordsInstancesAndFacesInOrder) {
    Scene s;
    Mesh* a = s.NewMesh();
    Mesh* b = s.NewMesh();
    Mesh* empty = s.NewMesh();
    for (int i = 0; i < 6; ++i) AddSquare(*a, float(i));
    for (int i = 0; i < 4; ++i) AddSquare(*b, float(i));
    s.AddMesh(a, false);
    s.Add(empty, s.NewNode());   // no faces: not captured
    s.Add(nullptr, s.NewNode()); // no mesh
    s.Add(b, nullptr);           // no node
    INode* hidden = s.NewNode();
    hidden->SetRenderable(0);
    s.Add(a, hidden); // not renderable
    s.AddMesh(b, false, Matrix3(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(5, 0, 0)));

    VozazEvu acc;
    acc.Build(&s.rgc);
    EXPECT_EQ(acc.NumObjects(), 2);
    ASSERT_EQ(acc.NumFaces(), 20);
    for (int g = 12; g < 20; ++g) {
        EXPECT_EQ(acc.Faces()[g].object, &acc.Objects()[1]);
        EXPECT_EQ(acc.Faces()[g].face, g - 12);
    }
    EXPECT_EQ(acc.Objects()[1].instance, s.rgc.GetRenderInstance(5));
    // The root covers the world boxes of every captured face.
    EXPECT_EQ(acc.RootGrid().bounds.pmin, P(-1, -1, 0));
    EXPECT_EQ(acc.RootGrid().bounds.pmax, P(6, 1, 5));
}

TEST(VozazCapture, TwoSidedComesFromTheFacesSubMaterial) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f, 7); // material id 7 -> sub-material 7 mod 3 = 1
    AddSquare(*m, 1.0f, 5); // -> sub-material 2
    INode* withSubs = s.NewNode();
    Mtl* multi = s.NewMtl(0);
    multi->SetNumSubMtls(3);
    multi->SetSubMtl(0, s.NewMtl(0));
    multi->SetSubMtl(1, s.NewMtl(MTLREQ_2SIDE));
    multi->SetSubMtl(2, s.NewMtl(0));
    withSubs->SetMtl(multi);
    s.Add(m, withSubs);
    s.Add(m, s.NewNode()); // no material: one-sided
    INode* plain = s.NewNode();
    plain->SetMtl(s.NewMtl(MTLREQ_2SIDE)); // no sub-materials: index m itself
    s.Add(m, plain);

    VozazEvu acc;
    acc.Build(&s.rgc);
    ASSERT_EQ(acc.NumFaces(), 12);
    const int expected[12] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int g = 0; g < 12; ++g) {
        EXPECT_EQ(acc.Faces()[g].twoSided, expected[g]) << g;
    }
}

TEST(VozazCapture, ScenesWithoutFacesAnswerNoHit) {
    Scene s;
    s.Add(s.NewMesh(), s.NewNode());
    VozazEvu acc;
    acc.Build(&s.rgc);
    EXPECT_EQ(acc.NumFaces(), 0);
    EXPECT_EQ(acc.NumObjects(), 0);
    RapidHitData hit;
    Ray r = UpRay();
    EXPECT_EQ(acc.Intersect(r, &hit, 0, false), 0);
    EXPECT_EQ(hit.t, -1.0f);
    EXPECT_EQ(hit.cell, nullptr);
    acc.Build(nullptr);
    EXPECT_EQ(acc.Intersect(r, &hit, 1, true), 0);
    // Never built at all.
    VozazEvu fresh;
    EXPECT_EQ(fresh.Intersect(r, &hit, 0, false), 0);
}

TEST(VozazQuery, SingleFlatFaceIsHitWithItsWeights) {
    Scene s;
    Mesh* m = s.NewMesh();
    // One triangle: a flat scene of zero volume.
    AddTriangle(*m, P(0, 0, 2), P(4, 0, 2), P(0, 4, 2));
    s.AddMesh(m, false);
    VozazEvu acc;
    acc.Build(&s.rgc);
    ASSERT_EQ(acc.RootGrid().cellCount, 1);
    RapidHitData hit;
    Ray r{P(1, 2, -3), P(0, 0, 2)}; // not unit length: t in units of it
    ASSERT_EQ(acc.Intersect(r, &hit, 0, false), 1);
    EXPECT_FLOAT_EQ(hit.t, 2.5f);
    EXPECT_EQ(hit.back, 0);
    EXPECT_EQ(hit.face, 0);
    EXPECT_EQ(hit.instance, s.rgc.GetRenderInstance(0));
    // Default flip: the weights are those of X0, X2, X1.
    EXPECT_NEAR(hit.bary.x, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.bary.y, 0.5f, 1e-6f);
    EXPECT_NEAR(hit.bary.z, 0.25f, 1e-6f);
    EXPECT_NE(hit.cell, nullptr);
    // The same ray from the far side misses the one-sided face.
    RapidHitData back;
    Ray down{P(1, 2, 7), P(0, 0, -1)};
    EXPECT_EQ(acc.Intersect(down, &back, 0, false), 0);
}

TEST(VozazQuery, FacingFollowsFlipInsideOutAndTwoSided) {
    struct Case {
        bool twoSided;
        bool insideOut;
        int flip;
        bool upHits, upBack, downHits, downBack;
    } cases[] = {
        {false, false, 1, true, false, false, false}, {false, false, 0, false, false, true, false},
        {false, true, 1, false, false, true, false},  {false, true, 0, true, false, false, false},
        {true, false, 1, true, false, true, true},    {true, true, 1, true, true, true, false},
    };
    for (const Case& c : cases) {
        Scene s;
        Mesh* m = s.NewMesh();
        AddSquare(*m, 0.0f);
        s.AddMesh(m, c.twoSided)->flags = c.insideOut ? INST_INSIDE_OUT : 0;
        VozazEvu acc;
        acc.Build(&s.rgc);
        SCOPED_TRACE(testing::Message()
                     << "two-sided " << c.twoSided << " inside-out " << c.insideOut << " flip " << c.flip);
        RapidHitData up, down;
        up.flip = down.flip = c.flip;
        Ray ru = UpRay();
        Ray rd{P(0.3f, -0.2f, 5.0f), P(0, 0, -1)};
        EXPECT_EQ(acc.Intersect(ru, &up, 0, false), c.upHits ? 1 : 0);
        if (c.upHits) {
            EXPECT_EQ(up.back, c.upBack ? 1 : 0);
        }
        EXPECT_EQ(acc.Intersect(rd, &down, 0, false), c.downHits ? 1 : 0);
        if (c.downHits) {
            EXPECT_EQ(down.back, c.downBack ? 1 : 0);
        }
        if (c.upHits) {
            EXPECT_FLOAT_EQ(up.t, 5.0f);
        }
    }
}

// Three squares on one ray, listed far, near, middle in a single cell.
struct ThreeLayers {
    Scene s;
    VozazEvu acc;
    ThreeLayers() {
        Mesh* m = s.NewMesh();
        AddSquare(*m, 3.0f);
        AddSquare(*m, 1.0f);
        AddSquare(*m, 2.0f);
        s.AddMesh(m, false);
        acc.ParamBlock()->SetValue(VozazEvu::kWidthParam, 0, 1);
        acc.Build(&s.rgc);
    }
};

TEST(VozazQuery, TheThreeQueryStyles) {
    ThreeLayers l;
    Ray r = UpRay();
    // First hit: the first face hit in list order, though a nearer one follows.
    RapidHitData first;
    ASSERT_EQ(l.acc.Intersect(r, &first, 0, false), 1);
    EXPECT_FLOAT_EQ(first.t, 8.0f);
    // Nearest.
    RapidHitData nearest;
    nearest.nearest = 1;
    ASSERT_EQ(l.acc.Intersect(r, &nearest, 0, false), 1);
    EXPECT_FLOAT_EQ(nearest.t, 6.0f);
    EXPECT_EQ(nearest.next, nullptr);
    // All hits: the record and two list records, in the order found.
    RapidHitData all;
    ASSERT_EQ(l.acc.Intersect(r, &all, 1, false), 1);
    std::vector<float> ts;
    for (RapidHitData* h = &all; h; h = h->next) ts.push_back(h->t);
    EXPECT_EQ(ts, (std::vector<float>{8.0f, 6.0f, 7.0f}));
    EXPECT_EQ(all.tail, all.next->next);
    // A nearest query with a remembered cell still reports the nearest.
    nearest.cell = first.cell;
    ASSERT_EQ(l.acc.Intersect(r, &nearest, 0, false), 1);
    EXPECT_FLOAT_EQ(nearest.t, 6.0f);
}

TEST(VozazQuery, FirstHitTriesTheRememberedCellFirst) {
    ThreeLayers l;
    RapidHitData hit;
    Ray r = UpRay();
    ASSERT_EQ(l.acc.Intersect(r, &hit, 0, false), 1);
    Cell* remembered = hit.cell;
    ASSERT_NE(remembered, nullptr);
    Ray r2 = UpRay(-0.4f, 0.6f);
    ASSERT_EQ(l.acc.Intersect(r2, &hit, 0, false), 1);
    EXPECT_EQ(hit.cell, remembered);
    // A ray that misses everything leaves the remembered cell in place.
    Ray away{P(0, 0, -5), P(0, 0, -1)};
    EXPECT_EQ(l.acc.Intersect(away, &hit, 0, false), 0);
    EXPECT_EQ(hit.cell, remembered);
}

TEST(VozazQuery, TheRememberedCellLeavesWhatItSkipsToTheWalk) {
    // Two cells along z meeting at z = 2, where the square of a hidden object
    // sits in both lists.
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f);
    AddSquare(*m, 4.0f);
    RenderInstance* a = s.AddMesh(m, false);
    INode* ghost = s.NewNode();
    ghost->SetPrimaryVisibility(0);
    Mesh* mid = s.NewMesh();
    AddSquare(*mid, 2.0f);
    s.Add(mid, ghost);
    VozazEvu acc;
    acc.Build(&s.rgc);
    const VoxelGrid& root = acc.RootGrid();
    ASSERT_EQ(root.cellCount, 2);
    ASSERT_EQ(root.nz, 2);
    RapidHitData hit;
    Ray r = UpRay();
    ASSERT_EQ(acc.Intersect(r, &hit, 0, false), 1);
    EXPECT_FLOAT_EQ(hit.t, 5.0f);
    ASSERT_EQ(hit.cell, root.cells[0]);
    // The remembered lower cell skips the excluded node and the hidden square
    // without marking them tested; the walk passes that cell by and finds the
    // hidden square (the object test is off) in the upper one.
    hit.excludeNode = a->nodeID;
    Ray again = UpRay();
    ASSERT_EQ(acc.Intersect(again, &hit, 0, false), 1);
    EXPECT_FLOAT_EQ(hit.t, 7.0f);
    EXPECT_EQ(hit.cell, root.cells[1]);
}

TEST(VozazQuery, ExclusionsAndTheObjectTest) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 1.0f);
    AddSquare(*m, 2.0f);
    RenderInstance* a = s.AddMesh(m, false);
    INode* ghost = s.NewNode();
    ghost->SetPrimaryVisibility(0);
    Mesh* low = s.NewMesh();
    AddSquare(*low, 0.5f);
    s.Add(low, ghost);
    VozazEvu acc;
    acc.Build(&s.rgc);
    auto nearestT = [&](int excludeNode, int excludeFace, bool objectTest) {
        RapidHitData h;
        h.nearest = 1;
        h.excludeNode = excludeNode;
        h.excludeFace = excludeFace;
        Ray r = UpRay();
        return acc.Intersect(r, &h, 0, objectTest) ? h.t : -1.0f;
    };
    EXPECT_FLOAT_EQ(nearestT(-1, -1, false), 5.5f); // the invisible node counts without the object test
    EXPECT_FLOAT_EQ(nearestT(-1, -1, true), 6.0f);
    EXPECT_FLOAT_EQ(nearestT(a->nodeID, -1, true), -1.0f);
    // The ray at (0.3, -0.2) crosses face 0 (lower square) and face 2 (upper):
    // excluding face 0 skips only the lower hit.
    EXPECT_FLOAT_EQ(nearestT(a->nodeID, 0, true), 7.0f);
    EXPECT_FLOAT_EQ(nearestT(a->nodeID, 1, true), 6.0f);
}

TEST(VozazQuery, EntryEdgeCases) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f);
    AddSquare(*m, 4.0f);
    s.AddMesh(m, true);
    VozazEvu acc;
    acc.Build(&s.rgc);
    struct Case {
        Ray ray;
        int expected;
        float t;
    } cases[] = {
        {{P(5, 0, -1), P(0, 0, 1)}, 0, 0},                 // dir.x = 0, outside the x range
        {{P(0, 0, -1), P(0, 0, -1)}, 0, 0},                // outside, pointing away
        {{P(0.2f, 0.1f, 2), P(0, 0, 1)}, 1, 2.0f},         // inside the root: starts there
        {{P(0.2f, 0.1f, 0), P(0, 0, 1)}, 1, 0.0f},         // on a face: t = 0 counts
        {{P(-9, -9, -9), P(1, 1, 1.5f)}, 1, 13.0f / 1.5f}, // entry on x and y at once
    };
    for (const Case& c : cases) {
        RapidHitData h;
        h.nearest = 1;
        Ray r = c.ray;
        EXPECT_EQ(acc.Intersect(r, &h, 0, false), c.expected);
        if (c.expected && c.t != 0.0f) {
            EXPECT_FLOAT_EQ(h.t, c.t);
        }
        if (c.expected && c.ray.p.z == 0.0f) {
            EXPECT_EQ(h.t, 0.0f);
        }
    }
}

TEST(VozazQuery, DegenerateRaysReportNoHit) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f);
    s.AddMesh(m, true);
    VozazEvu acc;
    acc.Build(&s.rgc);
    const float nan = std::nanf(""), inf = INFINITY;
    const Ray rays[] = {
        {P(0, 0, -1), P(0, 0, 0)},   {P(0, 0, -1), P(nan, 0, 1)},  {P(nan, 0, -1), P(0, 0, 1)},
        {P(0, 0, -1), P(0, inf, 1)}, {P(-inf, 0, -1), P(1, 0, 0)},
    };
    for (const Ray& r0 : rays) {
        for (int style = 0; style < 3; ++style) {
            RapidHitData h;
            h.nearest = style == 1;
            Ray r = r0;
            EXPECT_EQ(acc.Intersect(r, &h, style == 2, false), 0);
            EXPECT_EQ(h.t, -1.0f);
        }
    }
}

TEST(VozazQuery, LongHitListsAreFreed) {
    auto* head = new RapidHitData;
    RapidHitData* tail = head;
    for (int i = 0; i < 200000; ++i) {
        tail->next = new RapidHitData;
        tail = tail->next;
    }
    delete head; // must not recurse once per record
}

TEST(VozazQuery, SharedEdgeReportsOneFace) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f);
    s.AddMesh(m, false);
    VozazEvu acc;
    acc.Build(&s.rgc);
    // Through the diagonal shared by the square's two triangles.
    RapidHitData h;
    Ray r{P(0.25f, 0.25f, -2), P(0, 0, 1)};
    ASSERT_EQ(acc.Intersect(r, &h, 0, false), 1);
    EXPECT_TRUE(h.face == 0 || h.face == 1);
    EXPECT_FLOAT_EQ(h.t, 2.0f);
}

TEST(VozazFaceBuffers, StampsCycleAndThe256thQueryClears) {
    ThreeLayers l;
    unsigned char slot = 9;
    EXPECT_EQ(l.acc.GetFaceBufferID(slot), 1);
    EXPECT_EQ(slot, 0);
    // A query stamps the faces it tests with its stamp (2).
    RapidHitData all;
    Ray r = UpRay();
    ASSERT_EQ(l.acc.Intersect(r, &all, 1, false), 1);
    const unsigned char* buf = l.acc.FaceBuffer(0);
    for (int g = 0; g < l.acc.NumFaces(); ++g) {
        EXPECT_EQ(buf[g], 2) << g;
    }
    for (int i = 3; i <= 255; ++i) {
        EXPECT_EQ(l.acc.GetFaceBufferID(slot), i);
    }
    EXPECT_EQ(l.acc.GetFaceBufferID(slot), 1);
    for (int g = 0; g < l.acc.NumFaces(); ++g) {
        EXPECT_EQ(buf[g], 0) << g;
    }
    // Another thread gets the next buffer.
    unsigned char other = 0, otherStamp = 0;
    std::thread([&] { otherStamp = l.acc.GetFaceBufferID(other); }).join();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(otherStamp, 1);
    // A rebuild frees every slot.
    l.acc.Build(&l.s.rgc);
    EXPECT_EQ(l.acc.GetFaceBufferID(slot), 1);
    EXPECT_EQ(slot, 0);
}

// Counts the captures a context serves.
class CountingContext : public RenderGlobalContext {
public:
    int NumRenderInstances() override {
        ++captures;
        return RenderGlobalContext::NumRenderInstances();
    }
    int captures = 0;
};

TEST(VozazFaceBuffers, ClearingWipesEveryStampOfABigScene) {
    // Faces in many runs of the buffer, stamped by 255 rays all over the scene.
    Scene s;
    std::mt19937 rng(99u);
    Mesh* soup = s.NewMesh();
    RandomSoup(*soup, 20000, 0.05f, rng);
    s.AddMesh(soup, true);
    VozazEvu acc;
    acc.Build(&s.rgc);
    const std::vector<Ray> rays = RandomRays(MakeBox({-1, -1, -1}, {1, 1, 1}), 255, rng);
    unsigned char slot = 9;
    std::set<int> stampedRuns;
    for (const Ray& ray : rays) {
        Ray r = ray;
        RapidHitData all;
        acc.Intersect(r, &all, 1, false);
        const unsigned char* buf = acc.FaceBuffer(0);
        for (int g = 0; g < acc.NumFaces(); ++g)
            if (buf[g] != 0) stampedRuns.insert(g / 1024);
    }
    EXPECT_GT(stampedRuns.size(), 10u); // the stamps are spread over the buffer
    EXPECT_EQ(acc.GetFaceBufferID(slot), 1);
    EXPECT_EQ(slot, 0);
    const unsigned char* buf = acc.FaceBuffer(0);
    int left = 0;
    for (int g = 0; g <= acc.NumFaces(); ++g) left += buf[g] != 0;
    EXPECT_EQ(left, 0);
}

TEST(VozazBuildOnDemand, OncePerRenderAndParametersAtTheNextRender) {
    Scene s;
    Mesh* m = s.NewMesh();
    for (int i = 0; i < 30; ++i) {
        Point3 o(0.1f * float(i), 0.0f, 0.0f);
        AddTriangle(*m, o, o + P(0.05f, 0, 0), o + P(0, 0.05f, 0.05f));
    }
    CountingContext rgc;
    rgc.AddInstance(m, s.NewNode(), Matrix3());
    ShadeContext sc(&rgc);

    VozazEvu acc;
    acc.NeedOctree(sc);
    acc.NeedOctree(sc);
    EXPECT_EQ(rgc.captures, 1);
    EXPECT_EQ(acc.NumFaces(), 30);
    // A parameter changed during the render waits for the next one.
    acc.ParamBlock()->SetValue(VozazEvu::kWidthParam, 0, 1);
    acc.NeedOctree(sc);
    EXPECT_GT(acc.RootGrid().cellCount, 1);
    acc.RenderEnd(0);
    acc.NeedOctree(sc);
    EXPECT_EQ(rgc.captures, 2);
    EXPECT_EQ(acc.RootGrid().cellCount, 1);
    acc.RenderBegin(0);
    acc.NeedOctree(sc);
    EXPECT_EQ(acc.Update(0), 0);
    acc.NeedOctree(sc);
    EXPECT_EQ(rgc.captures, 4);
    // Max depth 0: a single uniform grid.
    acc.ParamBlock()->SetValue(VozazEvu::kDepthParam, 0, 0);
    acc.ParamBlock()->SetValue(VozazEvu::kWidthParam, 0, 30);
    acc.Update(0);
    acc.NeedOctree(sc);
    for (int i = 0; i < acc.RootGrid().cellCount; ++i)
        if (Cell* c = acc.RootGrid().cells[i]) {
            EXPECT_EQ(c->subGrid, nullptr);
        }
}

TEST(VozazInstance, GetNewRRayIsTheOneAccelerator) {
    VozazEvu* a = GetNewRRay();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetNewRRay(), a);
    a->DeleteThis(); // does nothing
    EXPECT_EQ(GetNewRRay(), a);
}

TEST(VozazGlue, ParameterBlockIsReferenceZeroWithTheDefaults) {
    VozazEvu acc;
    IParamBlock* pb = acc.ParamBlock();
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(acc.NumRefs(), 1);
    EXPECT_EQ(acc.NumSubs(), 1);
    EXPECT_EQ(acc.GetReference(0), pb);
    EXPECT_EQ(acc.GetReference(7), pb);
    EXPECT_EQ(acc.SubAnim(3), pb);
    EXPECT_STREQ(acc.SubAnimName(0).data(), "");
    EXPECT_EQ(pb->NumParams(), 3);
    EXPECT_EQ(pb->GetVersion(), 1u);
    const int defaults[3] = {3, 20, 30};
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(pb->GetParameterType(id), TYPE_INT);
        EXPECT_FALSE(pb->IsAnimatable(id));
        int v = -1;
        Interval valid = FOREVER;
        EXPECT_TRUE(pb->GetValue(id, 0, v, valid));
        EXPECT_EQ(v, defaults[id]);
    }
    EXPECT_EQ(acc.SuperClassID(), 0x100u);
    EXPECT_EQ(acc.ClassID(), Class_ID(0x5C372AB9, 0x26C24E2C));
    PartID part = PART_ALL;
    EXPECT_EQ(acc.NotifyRefChanged(FOREVER, pb, part, REFMSG_CHANGE), REF_SUCCEED);
    EXPECT_EQ(acc.Save(nullptr), IO_OK);
    EXPECT_EQ(acc.Load(nullptr), IO_OK);
}

TEST(VozazGlue, RenderNoticesClearTheBuiltFlag) {
    Scene s;
    Mesh* m = s.NewMesh();
    AddSquare(*m, 0.0f);
    CountingContext rgc;
    rgc.AddInstance(m, s.NewNode(), Matrix3());
    ShadeContext sc(&rgc);
    VozazEvu acc;
    acc.NeedOctree(sc);
    NotifyRenderEnd(0);
    acc.NeedOctree(sc);
    NotifyRenderBegin(0);
    acc.NeedOctree(sc);
    acc.NeedOctree(sc);
    EXPECT_EQ(rgc.captures, 3);
    EXPECT_EQ(acc.RenderBegin(0), 0);
    EXPECT_EQ(acc.RenderEnd(0), 0);
}

} // namespace

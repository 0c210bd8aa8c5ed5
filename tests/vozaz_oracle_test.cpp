// VozazEvu against a brute-force test of every face: nearest hits (face and
// t) and all-hits sets on random triangle soups and the bunny.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include "VozazEvu/VozazEvu.h"
#include "vozaz_scene.h"

using namespace vozaz_test;

namespace {

// Barycentric distance from an edge below which either answer is right.
constexpr double kEdgeSlack = 1e-4;

struct OracleCase {
    const char* name;
    int faces;
    float maxEdge;
    bool twoSided;
    bool transformed;
    bool insideOut;
    int depth, facesPerVoxel, width;
};

class Oracle {
public:
    Oracle(Scene& s, const std::vector<bool>& twoSidedPerInstance,
           const std::vector<bool>& insideOutPerInstance)
        : tris(CollectTriangles(s.rgc)) {
        for (size_t i = 0; i < tris.a.size(); ++i) {
            int inst = 0;
            while (s.rgc.GetRenderInstance(inst) != tris.instance[i]) ++inst;
            twoSided.push_back(twoSidedPerInstance[size_t(inst)]);
            insideOut.push_back(insideOutPerInstance[size_t(inst)]);
        }
    }
    OracleHit Test(size_t i, const Ray& r) const {
        // An inside-out instance turns its faces around.
        return insideOut[i] ? OracleTest(tris.c[i], tris.b[i], tris.a[i], r, twoSided[i])
                            : OracleTest(tris.a[i], tris.b[i], tris.c[i], r, twoSided[i]);
    }
    WorldTriangles tris;
    std::vector<bool> twoSided, insideOut;
};

size_t GlobalIndex(const WorldTriangles& w, RenderInstance* inst, int face) {
    for (size_t i = 0; i < w.a.size(); ++i)
        if (w.instance[i] == inst && w.face[i] == face) return i;
    return w.a.size();
}

// Runs nearest and all-hits queries for every ray and returns the number of
// rays whose answer disagrees with the oracle beyond the edge slack.
int CompareWithOracle(VozazEvu& acc, const Oracle& oracle, const std::vector<Ray>& rays, int* hitRays) {
    const WorldTriangles& w = oracle.tris;
    int bad = 0;
    *hitRays = 0;
    for (const Ray& ray0 : rays) {
        Ray ray = ray0;
        // Brute force.
        double bestT = -1.0;
        size_t best = w.a.size();
        std::vector<OracleHit> all(w.a.size());
        for (size_t i = 0; i < w.a.size(); ++i) {
            all[i] = oracle.Test(i, ray);
            if (all[i].hit && (bestT < 0.0 || all[i].t < bestT)) {
                bestT = all[i].t;
                best = i;
            }
        }
        const bool borderline = best < w.a.size() && all[best].minWeight < kEdgeSlack;

        RapidHitData hit;
        hit.nearest = 1;
        int got = acc.Intersect(ray, &hit, 0, false);
        bool ok;
        if (!got) {
            ok = best == w.a.size() || borderline;
        } else {
            size_t mine = GlobalIndex(w, hit.instance, hit.face);
            double tol = 1e-4 * (1.0 + std::fabs(bestT));
            if (best == w.a.size()) {
                ok = mine < w.a.size() && all[mine].minWeight > -kEdgeSlack &&
                     all[mine].minWeight < kEdgeSlack;
            } else {
                bool sameT = std::fabs(double(hit.t) - bestT) <= tol;
                bool tie = mine < w.a.size() && std::fabs(all[mine].t - bestT) <= tol;
                ok = (mine == best && sameT) || (tie && sameT) || (borderline && all[mine].hit);
            }
        }
        if (best < w.a.size()) ++*hitRays;

        // All hits: the same set of faces, up to faces grazed at an edge.
        RapidHitData list;
        std::set<size_t> mineAll;
        if (acc.Intersect(ray, &list, 1, false)) {
            for (RapidHitData* r = &list; r; r = r->next)
                mineAll.insert(GlobalIndex(w, r->instance, r->face));
        }
        for (size_t i = 0; i < w.a.size(); ++i) {
            bool expected = all[i].hit;
            bool present = mineAll.count(i) != 0;
            if (expected != present && std::fabs(all[i].minWeight) >= kEdgeSlack) ok = false;
        }
        if (!ok) ++bad;
    }
    return bad;
}

class VozazOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(VozazOracle, NearestAndAllHitsMatchBruteForce) {
    const OracleCase& c = GetParam();
    std::mt19937 rng(1234u + unsigned(c.faces));
    Scene s;
    std::vector<bool> twoSided, insideOut;
    // Two instances of one soup when transformed, else one.
    Mesh* soup = s.NewMesh();
    RandomSoup(*soup, c.faces, c.maxEdge, rng);
    s.AddMesh(soup, c.twoSided);
    twoSided.push_back(c.twoSided);
    insideOut.push_back(false);
    if (c.transformed) {
        Matrix3 tm(Point3(0.0f, 0.8f, 0.6f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, -0.6f, 0.8f),
                   Point3(0.7f, -0.3f, 0.2f));
        if (c.insideOut) {
            // A mirroring transform, marked by the renderer as inside out: the
            // test turns such faces around (the oracle does the same).
            tm.SetRow(2, -tm.GetRow(2));
            s.AddMesh(soup, c.twoSided, tm)->flags = INST_INSIDE_OUT;
        } else {
            s.AddMesh(soup, c.twoSided, tm);
        }
        twoSided.push_back(c.twoSided);
        insideOut.push_back(c.insideOut);
    }

    VozazEvu acc;
    acc.ParamBlock()->SetValue(0, 0, c.depth);
    acc.ParamBlock()->SetValue(1, 0, c.facesPerVoxel);
    acc.ParamBlock()->SetValue(2, 0, c.width);
    acc.Build(&s.rgc);
    ASSERT_EQ(acc.NumFaces(), int(soup->getNumFaces() * s.rgc.NumRenderInstances()));

    Oracle oracle(s, twoSided, insideOut);
    Box3 box = SceneBox(oracle.tris);
    // Rays from a box a little larger than the scene, so some start outside.
    Point3 grow = (box.pmax - box.pmin) * 0.25f;
    Box3 rayBox(box.pmin - grow, box.pmax + grow);
    std::vector<Ray> rays = RandomRays(rayBox, 600, rng);
    int hitRays = 0;
    EXPECT_EQ(CompareWithOracle(acc, oracle, rays, &hitRays), 0);
    EXPECT_GT(hitRays, 100); // the comparison is not vacuous
}

INSTANTIATE_TEST_SUITE_P(
    Soups, VozazOracle,
    ::testing::Values(OracleCase{"small_two_sided", 300, 0.3f, true, false, false, 3, 20, 30},
                      OracleCase{"one_sided", 800, 0.2f, false, false, false, 3, 20, 30},
                      OracleCase{"fine_deep", 2000, 0.08f, true, false, false, 6, 4, 60},
                      OracleCase{"large_faces", 200, 0.9f, true, false, false, 3, 5, 30},
                      OracleCase{"uniform_grid", 1000, 0.1f, true, false, false, 0, 20, 30},
                      OracleCase{"single_cell", 400, 0.2f, true, false, false, 0, 20, 1},
                      OracleCase{"transformed", 600, 0.15f, false, true, false, 3, 10, 30},
                      OracleCase{"inside_out", 600, 0.15f, false, true, true, 3, 10, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VozazOracleBunny, RandomAndCameraRaysMatchBruteForce) {
    for (bool twoSided : {true, false}) {
        Scene s;
        Mesh* bunny = s.NewMesh();
        ASSERT_TRUE(LoadBunny(*bunny));
        s.AddMesh(bunny, twoSided);
        VozazEvu acc;
        acc.Build(&s.rgc);
        ASSERT_EQ(acc.NumFaces(), 3674);
        Oracle oracle(s, {twoSided}, {false});
        Box3 box = SceneBox(oracle.tris);
        std::mt19937 rng(99u);
        std::vector<Ray> rays = RandomRays(box, 700, rng);
        std::vector<Ray> camera = CameraRays(box, 24, 24);
        rays.insert(rays.end(), camera.begin(), camera.end());
        int hitRays = 0;
        EXPECT_EQ(CompareWithOracle(acc, oracle, rays, &hitRays), 0) << "two-sided " << twoSided;
        EXPECT_GT(hitRays, 200);
    }
}

// The triangle test as written, in single precision, one face at a time.
struct WrittenHit {
    bool hit = false;
    float t = 0.0f, w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    int back = 0;
};

WrittenHit WrittenTest(const Point3& x0, const Point3& x1, const Point3& x2, const Ray& ray, bool twoSided,
                       bool insideOut, bool flip) {
    Point3 p0 = insideOut ? x2 : x0, p1 = x1, p2 = insideOut ? x0 : x2;
    if (flip) std::swap(p1, p2);
    const Point3 e1 = p1 - p0, e2 = p2 - p0, cross = CrossProd(e1, e2);
    Point3 n = cross;
    float d = DotProd(n, ray.dir);
    WrittenHit h;
    if (!(d < 0.0f)) {
        if (!twoSided) return h;
        h.back = 1;
        n = -n;
        d = -d;
    }
    h.t = DotProd(n, p0 - ray.p) / d;
    if (h.t < 0.0f) return h;
    const Point3 w = ray.p + ray.dir * h.t - p0;
    const int k = MaxComponent(cross);
    if (cross[k] == 0.0f) return h;
    h.w1 = CrossProd(w, e2)[k] / cross[k];
    h.w2 = CrossProd(e1, w)[k] / cross[k];
    if (h.w1 < 0.0f || h.w1 > 1.0f) return h;
    h.w0 = 1.0f - h.w1 - h.w2;
    if (h.w0 < 0.0f || h.w0 > 1.0f || h.w0 + h.w1 > 1.0f || h.t > 1e28f) return h;
    h.hit = true;
    return h;
}

// Every hit reported carries the very figures of the written test (t, the
// weights, the side), with either flip, inside-out instances and two-sided
// faces; the all-hits list holds exactly the faces that test hits, and the
// nearest query the smallest t among them.
TEST(VozazOracleExact, ReportedHitsCarryTheWrittenTestsFigures) {
    std::mt19937 rng(4321u);
    Scene s;
    Mesh* soup = s.NewMesh();
    RandomSoup(*soup, 700, 0.25f, rng);
    s.AddMesh(soup, true);
    Matrix3 mirror(Point3(0.0f, 0.8f, 0.6f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, 0.6f, -0.8f),
                   Point3(0.4f, -0.3f, 0.2f));
    s.AddMesh(soup, false, mirror)->flags = INST_INSIDE_OUT;
    VozazEvu acc;
    acc.Build(&s.rgc);
    const WorldTriangles w = CollectTriangles(s.rgc);
    ASSERT_EQ(acc.NumFaces(), int(w.a.size()));
    const size_t half = w.a.size() / 2; // the second instance: one-sided, inside out
    std::vector<Ray> rays = RandomRays(SceneBox(w), 400, rng);

    int listed = 0;
    for (int flip : {0, 1}) {
        for (const Ray& ray0 : rays) {
            Ray ray = ray0;
            std::vector<WrittenHit> written(w.a.size());
            int expected = 0;
            float nearest = -1.0f;
            for (size_t i = 0; i < w.a.size(); ++i) {
                written[i] = WrittenTest(w.a[i], w.b[i], w.c[i], ray, i < half, i >= half, flip != 0);
                if (!written[i].hit) continue;
                ++expected;
                if (nearest < 0.0f || written[i].t < nearest) nearest = written[i].t;
            }
            RapidHitData all;
            all.flip = flip;
            int got = 0;
            if (acc.Intersect(ray, &all, 1, false)) {
                for (RapidHitData* r = &all; r; r = r->next, ++got) {
                    const WrittenHit& h = written[GlobalIndex(w, r->instance, r->face)];
                    ASSERT_TRUE(h.hit);
                    EXPECT_EQ(r->t, h.t);
                    EXPECT_EQ(r->bary, Point3(h.w0, h.w1, h.w2));
                    EXPECT_EQ(r->back, h.back);
                }
            }
            EXPECT_EQ(got, expected);
            listed += got;
            RapidHitData near;
            near.flip = flip;
            near.nearest = 1;
            ASSERT_EQ(acc.Intersect(ray, &near, 0, false), expected > 0 ? 1 : 0);
            if (expected > 0) {
                EXPECT_EQ(near.t, nearest);
            }
        }
    }
    EXPECT_GT(listed, 400); // the comparison is not vacuous
}

} // namespace

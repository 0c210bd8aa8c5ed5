// VozazEvu against Embree 3 on the bunny: the nearest hit (face and t) of
// rtcIntersect1, and every hit as Embree's intersection filter enumerates them.
#include <embree3/rtcore.h>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include "VozazEvu/VozazEvu.h"
#include "vozaz_scene.h"

using namespace vozaz_test;

namespace {

// Tolerance on OracleTest's smallest barycentric weight. A disagreement is forgiven only when that
// weight's magnitude is below 1e-4, meaning the ray grazes an edge. For example, 3e-5 is forgiven,
// while 0.2 counts as bad.
constexpr double kEdgeSlack = 1e-4;

// Intersection context that collects every hit and rejects it, so that Embree
// goes on to the next one.
struct CollectContext {
    // Must stay the first member. CollectAll casts args->context back to CollectContext, which
    // works only while context sits at the start of the struct.
    RTCIntersectContext context;
    std::set<unsigned>* faces;
};

// Records lane 0's primitive and marks the hit invalid. Embree then goes on along the ray and
// calls the filter for every triangle it crosses, so rtcIntersect1 reports no hit and the set
// holds every face. Repeated calls for one face collapse in the set.
void CollectAll(const RTCFilterFunctionNArguments* args) {
    auto* ctx = reinterpret_cast<const CollectContext*>(args->context);
    ctx->faces->insert(RTCHitN_primID(args->hit, args->N, 0));
    args->valid[0] = 0;
}

// Two Embree scenes built from the same mesh. One has the collecting filter, for All; the other
// has none, for Nearest. The world triangles are kept for OracleTest.
struct EmbreeBunny {
    Scene s;
    WorldTriangles tris;
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    EmbreeBunny() {
        Mesh* m = s.NewMesh();
        EXPECT_TRUE(LoadBunny(*m));
        s.AddMesh(m, true);
        tris = CollectTriangles(s.rgc);
        // The config string limits Embree to one thread.
        device = rtcNewDevice("threads=1");
        scene = MakeScene(*m, true);
        nearestScene = MakeScene(*m, false);
    }
    // One triangle geometry of the mesh; with `collect`, its intersection
    // filter lists and rejects every hit.
    RTCScene MakeScene(const Mesh& m, bool collect) {
        RTCScene sc = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), size_t(m.getNumVerts())));
        auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), size_t(m.getNumFaces())));
        for (int i = 0; i < m.getNumVerts(); ++i)
            for (int c = 0; c < 3; ++c) v[3 * i + c] = m.verts[i][c];
        for (int f = 0; f < m.getNumFaces(); ++f)
            for (int c = 0; c < 3; ++c) idx[3 * f + c] = m.faces[f].v[c];
        // Only the collecting scene gets the filter, so Nearest sees an ordinary closest hit.
        if (collect) rtcSetGeometryIntersectFilterFunction(g, CollectAll);
        rtcCommitGeometry(g);
        rtcAttachGeometry(sc, g);
        // Released after attaching; the scene keeps the geometry alive.
        rtcReleaseGeometry(g);
        rtcCommitScene(sc);
        return sc;
    }
    ~EmbreeBunny() {
        // Scenes are released before the device they were made on.
        rtcReleaseScene(scene);
        rtcReleaseScene(nearestScene);
        rtcReleaseDevice(device);
    }
    RTCRayHit MakeRay(const Ray& r) const {
        RTCRayHit rh;
        rh.ray.org_x = r.p.x;
        rh.ray.org_y = r.p.y;
        rh.ray.org_z = r.p.z;
        rh.ray.dir_x = r.dir.x;
        rh.ray.dir_y = r.dir.y;
        rh.ray.dir_z = r.dir.z;
        // With tnear 0 and tfar infinity, every hit at t ≥ 0 counts. The direction is used as
        // given, so tfar is in units of it, like hit.t.
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.time = 0.0f;
        rh.ray.flags = 0;
        // Stays invalid on a miss, which is what Nearest tests.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        return rh;
    }
    // Nearest hit, from the scene without the collecting filter.
    bool Nearest(const Ray& r, unsigned& face, float& t) const {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit rh = MakeRay(r);
        rtcIntersect1(nearestScene, &ctx, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        face = rh.hit.primID;
        // After a hit, tfar holds the hit's distance.
        t = rh.ray.tfar;
        return true;
    }
    std::set<unsigned> All(const Ray& r) const {
        std::set<unsigned> faces;
        CollectContext ctx;
        rtcInitIntersectContext(&ctx.context);
        ctx.faces = &faces;
        RTCRayHit rh = MakeRay(r);
        rtcIntersect1(scene, &ctx.context, &rh);
        // The ray's own hit is discarded; the faces come only from the filter.
        return faces;
    }
    RTCScene nearestScene = nullptr;
};

TEST(VozazEmbreeOracle, BunnyNearestAndAllHits) {
    EmbreeBunny e;
    VozazEvu acc;
    acc.Build(&e.s.rgc);
    Box3 box = SceneBox(e.tris);
    std::mt19937 rng(2024u);
    std::vector<Ray> rays = RandomRays(box, 1500, rng);
    std::vector<Ray> cam = CameraRays(box, 32, 32);
    rays.insert(rays.end(), cam.begin(), cam.end());

    auto weight = [&](unsigned f, const Ray& r) {
        // The oracle's minWeight and t for world triangle f on ray r.
        return OracleTest(e.tris.a[f], e.tris.b[f], e.tris.c[f], r, true);
    };
    int nearestBad = 0, allBad = 0, hitRays = 0;
    for (const Ray& r0 : rays) {
        Ray r = r0;
        unsigned eFace = 0;
        float eT = 0.0f;
        bool eHit = e.Nearest(r, eFace, eT);
        RapidHitData hit;
        hit.nearest = 1;
        bool oHit = acc.Intersect(r, &hit, 0, false) != 0;
        hitRays += eHit;
        // Only one side reports a hit. The face that was hit is checked, and the disagreement
        // counts unless the ray grazes that face's edge.
        if (eHit != oHit) {
            // Only a graze of an edge may differ.
            unsigned f = eHit ? eFace : unsigned(hit.face);
            if (std::fabs(weight(f, r).minWeight) >= kEdgeSlack) ++nearestBad;
        } else if (eHit) {
            // Relative tolerance: for eT = 10, tol = 1e-4 × 11 = 1.1e-3.
            double tol = 1e-4 * (1.0 + std::fabs(double(eT)));
            bool sameT = std::fabs(double(hit.t) - double(eT)) <= tol;
            bool sameFace = unsigned(hit.face) == eFace;
            // Another face is accepted when the oracle puts it at Embree's t, as when the ray
            // passes through a shared edge.
            bool tie = std::fabs(weight(unsigned(hit.face), r).t - double(eT)) <= tol;
            if (!sameT || !(sameFace || tie)) ++nearestBad;
        }

        std::set<unsigned> eAll = e.All(r);
        std::set<unsigned> oAll;
        RapidHitData all;
        // The list is the record itself, then its next chain.
        if (acc.Intersect(r, &all, 1, false))
            for (RapidHitData* h = &all; h; h = h->next) oAll.insert(unsigned(h->face));
        // Both differences count, each forgiven only for edge grazes.
        for (unsigned f : eAll)
            if (!oAll.count(f) && std::fabs(weight(f, r).minWeight) >= kEdgeSlack) ++allBad;
        for (unsigned f : oAll)
            if (!eAll.count(f) && std::fabs(weight(f, r).minWeight) >= kEdgeSlack) ++allBad;
    }
    EXPECT_EQ(nearestBad, 0);
    EXPECT_EQ(allBad, 0);
    // At least 500 rays must hit, so the comparisons are not passed by misses alone.
    EXPECT_GT(hitRays, 500);
}

} // namespace

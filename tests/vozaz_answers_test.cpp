// VozazEvu's answers, bit for bit: every figure of every hit record (and of
// every all-hits list) over thousands of rays per scene is folded into one
// digest and compared with the digest the accelerator gave before its build
// and walk were reorganised for speed. The build and the walk may change
// inside; what a query answers must not change by a single bit.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <random>
#include "VozazEvu/VozazEvu.h"
#include "vozaz_scene.h"

using namespace vozaz_test;

namespace {

// FNV-1a over the bytes of each value folded in.
class Digest {
public:
    template <typename T> void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            hash ^= b;
            hash *= 0x100000001b3ull;
        }
    }
    uint64_t Value() const { return hash; }

private:
    uint64_t hash = 0xcbf29ce484222325ull;
};

int InstanceIndex(RenderGlobalContext& rgc, RenderInstance* inst) {
    for (int i = 0; i < rgc.NumRenderInstances(); ++i)
        if (rgc.GetRenderInstance(i) == inst) return i;
    return -1;
}

void AddRecord(Digest& d, RenderGlobalContext& rgc, const RapidHitData& h) {
    d.Add(h.t);
    d.Add(h.back);
    d.Add(InstanceIndex(rgc, h.instance));
    d.Add(h.face);
    d.Add(h.bary.x);
    d.Add(h.bary.y);
    d.Add(h.bary.z);
}

// The three query styles for every ray: first hit through one record kept
// from ray to ray (so the remembered cell takes part), the nearest hit, every
// hit; then a first-hit query that leaves out one face of the ray's
// instance 0 and hides objects with the object test.
uint64_t AnswersDigest(VozazEvu& acc, RenderGlobalContext& rgc, const std::vector<Ray>& rays, int& hitRays) {
    Digest d;
    RapidHitData first;
    hitRays = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        Ray r = rays[i];
        first.t = -1.0f;
        const int gotFirst = acc.Intersect(r, &first, 0, false);
        d.Add(gotFirst);
        if (gotFirst) AddRecord(d, rgc, first);

        RapidHitData nearest;
        nearest.nearest = 1;
        const int gotNearest = acc.Intersect(r, &nearest, 0, false);
        d.Add(gotNearest);
        if (gotNearest) AddRecord(d, rgc, nearest);
        hitRays += gotNearest;

        RapidHitData all;
        const int gotAll = acc.Intersect(r, &all, 1, false);
        d.Add(gotAll);
        for (const RapidHitData* h = gotAll ? &all : nullptr; h; h = h->next) AddRecord(d, rgc, *h);

        RapidHitData excluding;
        excluding.nearest = int(i & 1);
        excluding.flip = int(i & 2) ? 0 : 1;
        excluding.excludeNode = rgc.GetRenderInstance(0)->nodeID;
        excluding.excludeFace = int(i % 7) == 0 ? -1 : int(i % 97);
        const int gotExcluding = acc.Intersect(r, &excluding, 0, true);
        d.Add(gotExcluding);
        if (gotExcluding) AddRecord(d, rgc, excluding);
    }
    return d.Value();
}

struct AnswersCase {
    const char* name;
    int faces;     // of the soup; 0: the bunny
    float maxEdge; // of the soup's faces
    int depth, facesPerVoxel, width;
    uint64_t digest; // the answers before the reorganisation
};

class VozazAnswers : public ::testing::TestWithParam<AnswersCase> {};

TEST_P(VozazAnswers, EveryFigureOfEveryHitIsUnchanged) {
    const AnswersCase& c = GetParam();
    std::mt19937 rng(4321u + unsigned(c.faces));
    Scene s;
    Mesh* mesh = s.NewMesh();
    if (c.faces == 0) {
        ASSERT_TRUE(LoadBunny(*mesh));
    } else {
        RandomSoup(*mesh, c.faces, c.maxEdge, rng);
    }
    // A two-sided instance, a turned and one-sided one, and an inside-out,
    // mirrored one whose object is hidden from object-tested queries.
    s.AddMesh(mesh, true);
    s.AddMesh(mesh, false,
              Matrix3(Point3(0.0f, 0.8f, 0.6f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, -0.6f, 0.8f),
                      Point3(0.7f, -0.3f, 0.2f)));
    Matrix3 mirror(Point3(0.6f, 0.0f, -0.8f), Point3(0.0f, 1.0f, 0.0f), Point3(-0.8f, 0.0f, -0.6f),
                   Point3(-0.4f, 0.5f, 0.1f));
    INode* hidden = s.NewNode("hidden");
    hidden->SetMtl(s.NewMtl(MTLREQ_2SIDE));
    hidden->SetPrimaryVisibility(0);
    s.Add(mesh, hidden, mirror, INST_INSIDE_OUT);

    VozazEvu acc;
    acc.ParamBlock()->SetValue(0, 0, c.depth);
    acc.ParamBlock()->SetValue(1, 0, c.facesPerVoxel);
    acc.ParamBlock()->SetValue(2, 0, c.width);
    acc.Build(&s.rgc);
    ASSERT_EQ(acc.NumFaces(), 3 * mesh->getNumFaces());

    const Box3 box = SceneBox(CollectTriangles(s.rgc));
    const Point3 grow = (box.pmax - box.pmin) * 0.25f;
    std::vector<Ray> rays = RandomRays(Box3(box.pmin - grow, box.pmax + grow), 3000, rng);
    const std::vector<Ray> camera = CameraRays(box, 48, 48);
    rays.insert(rays.end(), camera.begin(), camera.end());

    int hitRays = 0;
    const uint64_t digest = AnswersDigest(acc, s.rgc, rays, hitRays);
    EXPECT_GT(hitRays, 500); // the digest is not one of misses only
    EXPECT_EQ(digest, c.digest) << "answers changed: 0x" << std::hex << digest;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, VozazAnswers,
    ::testing::Values(AnswersCase{"soup_defaults", 3000, 0.15f, 3, 20, 30, 0xa2c4725bd8421218ull},
                      AnswersCase{"soup_fine_deep", 8000, 0.04f, 5, 6, 40, 0x6d0e64b85a62f9f4ull},
                      AnswersCase{"soup_uniform", 2000, 0.1f, 0, 20, 30, 0x1cf0ec7037364d4aull},
                      AnswersCase{"bunny_defaults", 0, 0.0f, 3, 20, 30, 0x486c59351f5b012aull}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

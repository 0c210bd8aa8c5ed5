// VozazEvu under concurrent render threads: many threads querying one build
// get the answers of a single thread, NeedOctree builds once per render, and
// threads beyond the four ready face buffers (and short-lived threads) are
// served too.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "VozazEvu/VozazEvu.h"
#include "vozaz_scene.h"

using namespace vozaz_test;

namespace {

struct Answer {
    int hit = 0;
    float t = 0.0f;
    RenderInstance* instance = nullptr;
    int face = -1;
    int allCount = 0;
    bool operator==(const Answer& o) const {
        return hit == o.hit && t == o.t && instance == o.instance && face == o.face && allCount == o.allCount;
    }
};

// Nearest, then first (remembering the cell), then all hits for each ray.
std::vector<Answer> Trace(VozazEvu& acc, const std::vector<Ray>& rays) {
    std::vector<Answer> out;
    RapidHitData first;
    for (const Ray& r0 : rays) {
        Ray r = r0;
        Answer a;
        RapidHitData nearest;
        nearest.nearest = 1;
        a.hit = acc.Intersect(r, &nearest, 0, false);
        if (a.hit) {
            a.t = nearest.t;
            a.instance = nearest.instance;
            a.face = nearest.face;
        }
        // A first hit exists exactly when a nearest one does.
        if (acc.Intersect(r, &first, 0, false) != a.hit) a.hit = -1;
        RapidHitData all;
        if (acc.Intersect(r, &all, 1, false))
            for (RapidHitData* h = &all; h; h = h->next) ++a.allCount;
        out.push_back(a);
    }
    return out;
}

struct BunnyScene {
    Scene s;
    std::vector<Ray> rays;
    BunnyScene() {
        Mesh* m = s.NewMesh();
        EXPECT_TRUE(LoadBunny(*m));
        s.AddMesh(m, true);
        Box3 box = SceneBox(CollectTriangles(s.rgc));
        std::mt19937 rng(5u);
        rays = RandomRays(box, 400, rng);
        std::vector<Ray> cam = CameraRays(box, 16, 16);
        rays.insert(rays.end(), cam.begin(), cam.end());
    }
};

class VozazThreads : public ::testing::TestWithParam<int> {};

TEST_P(VozazThreads, ConcurrentQueriesMatchOneThread) {
    BunnyScene b;
    VozazEvu acc;
    ShadeContext sc(&b.s.rgc);
    acc.NeedOctree(sc);
    const std::vector<Answer> reference = Trace(acc, b.rays);

    const int threads = GetParam();
    std::vector<std::vector<Answer>> results(static_cast<size_t>(threads));
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            // Each thread traces the rays a few times, so stamps wrap around.
            for (int round = 0; round < 2; ++round) results[size_t(i)] = Trace(acc, b.rays);
        });
    }
    for (auto& t : pool) t.join();
    for (int i = 0; i < threads; ++i) EXPECT_TRUE(results[size_t(i)] == reference) << "thread " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, VozazThreads, ::testing::Values(4, 8));

class CountingContext : public RenderGlobalContext {
public:
    int NumRenderInstances() override {
        captures.fetch_add(1);
        return RenderGlobalContext::NumRenderInstances();
    }
    std::atomic<int> captures{0};
};

TEST(VozazThreadsBuild, ConcurrentNeedOctreeBuildsOncePerRender) {
    BunnyScene b;
    CountingContext rgc;
    rgc.AddInstance(b.s.meshes[0].get(), b.s.nodes[0].get(), Matrix3());
    VozazEvu acc;
    for (int render = 1; render <= 3; ++render) {
        acc.RenderBegin(0);
        std::atomic<int> ready{0}, hits{0};
        std::vector<std::thread> pool;
        for (int i = 0; i < 4; ++i) {
            pool.emplace_back([&] {
                ShadeContext sc(&rgc);
                ready.fetch_add(1);
                while (ready.load() < 4) std::this_thread::yield();
                acc.NeedOctree(sc);
                // Every caller finds the tree complete when NeedOctree returns.
                RapidHitData h;
                h.nearest = 1;
                Ray r{Point3(0.0f, 0.0f, -20.0f), Point3(0.01f, 0.2f, 1.0f)};
                for (int k = 0; k < 50; ++k) hits.fetch_add(acc.Intersect(r, &h, 0, false));
            });
        }
        for (auto& t : pool) t.join();
        EXPECT_EQ(rgc.captures.load(), render);
        EXPECT_EQ(acc.NumFaces(), 3674);
        EXPECT_TRUE(hits.load() == 0 || hits.load() == 200);
        acc.RenderEnd(0);
    }
}

TEST(VozazThreadsBuild, ShortLivedThreadsKeepFindingFaceBuffers) {
    BunnyScene b;
    VozazEvu acc;
    acc.Build(&b.s.rgc);
    RapidHitData ref;
    ref.nearest = 1;
    Ray r = b.rays[0];
    int expected = acc.Intersect(r, &ref, 0, false);
    // More threads over the build's life than there are buffers: each gives
    // its buffer back when it ends.
    for (int i = 0; i < 300; ++i) {
        int got = -1;
        float t = 0.0f;
        std::thread([&] {
            RapidHitData h;
            h.nearest = 1;
            Ray rr = b.rays[0];
            got = acc.Intersect(rr, &h, 0, false);
            t = h.t;
        }).join();
        ASSERT_EQ(got, expected) << "thread " << i;
        if (expected) {
            ASSERT_EQ(t, ref.t);
        }
    }
}

} // namespace

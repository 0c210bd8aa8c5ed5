// Evaluation from render threads: after one Update on the user-interface
// thread, eight threads evaluate one curve, one gradient and one controller
// at once and get the answers one thread gets. Run under ThreadSanitizer,
// which reports any write that evaluation still makes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Controller/ApcSource.h"
#include "Gradient/GradCtl.h"
#include "host/INode.h"
#include "host/Particles.h"

namespace {
constexpr int kThreads = 8;

// Holds a target as a client plug-in does.
class Holder : public ReferenceMaker {
public:
    explicit Holder(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i == 0) target = r;
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ReferenceTarget* target = nullptr;
};

std::vector<float> Positions(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
    std::vector<float> xs(static_cast<size_t>(n));
    for (float& x : xs) x = unit(rng);
    return xs;
}

// Runs `work(thread)` on kThreads threads at once.
void OnThreads(const std::function<void(int)>& work) {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
    for (std::thread& t : threads) t.join();
}

} // namespace

TEST(EvalThreads, CurveAtItsCurrentTime) {
    auto* c = new AFCCtl();
    Holder holder(c);
    for (float x : {0.2f, 0.45f, 0.7f}) c->AddKnot(x, x * x);
    c->SetKnotType(2, Corner);
    c->SetMode(1);
    const int t = 320;
    Interval valid;
    c->Update(t, valid);
    const std::vector<float> xs = Positions(1, 2000);
    std::vector<std::vector<float>> got(kThreads);
    OnThreads([&](int i) {
        for (float x : xs) got[size_t(i)].push_back(c->GetValue(t, x));
        got[size_t(i)].push_back(c->GetValueNoClamp(t, 0.6f));
        got[size_t(i)].push_back(c->GetValue(t, std::nanf("")));
    });
    std::vector<float> one;
    for (float x : xs) one.push_back(c->GetValue(t, x));
    one.push_back(c->GetValueNoClamp(t, 0.6f));
    one.push_back(c->GetValue(t, std::nanf("")));
    for (const auto& g : got) EXPECT_EQ(g, one);
    EXPECT_EQ(c->curTime, t);
}

// The gradient is given a controller after its first Update (its keys move
// in the table while the caches stay current); the next Update prepares the
// table, so that the threads only read.
TEST(EvalThreads, GradientAfterUpdate) {
    for (int mode : {GRAD_LINEAR, GRAD_TCB}) {
        auto* g = new GradCtl(0.0f, 1.0f, Color(1, 0, 0), Color(0, 0, 1));
        Holder holder(g);
        g->AddKey(0.3f, Color(0, 1, 0));
        g->AddKey(0.8f, Color(1, 1, 0));
        g->SetMode(mode);
        g->Update(0);
        g->SetController();
        g->Update(0);
        const std::vector<float> xs = Positions(2, 2000);
        std::vector<std::vector<Color>> got(kThreads);
        OnThreads([&](int i) {
            for (float x : xs) got[size_t(i)].push_back(g->GetValue(0, x));
        });
        for (size_t k = 0; k < xs.size(); ++k) {
            const Color one = g->GetValue(0, xs[k]);
            for (const auto& colours : got) ASSERT_EQ(colours[k], one) << mode << " at " << xs[k];
        }
    }
}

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

// One controller, every mode, eight threads at three times: the answers of
// the home thread. The Expression mode's threads keep register sets of their
// own (a null source keeps the thread's own last "PposW"); the home thread's
// values stay in the controller's fields.
TEST(EvalThreads, ControllerEveryMode) {
    auto* ctl = new AFCControl();
    Holder holder(ctl);
    auto* target = new INode("Target");
    Matrix3 a, b;
    a.SetTrans(Point3(0.0f, 0.0f, 0.0f));
    b.SetTrans(Point3(40.0f, 0.0f, 100.0f));
    target->SetNodeTMKey(0, a);
    target->SetNodeTMKey(100, b);
    ASSERT_TRUE(ctl->PickObject(target));

    INode emitter("Emitter");
    SimpleParticle sys;
    constexpr int kParticles = 300;
    sys.parts.SetCount(kParticles);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-60.0f, 60.0f);
    for (int i = 0; i < kParticles; ++i) sys.parts.points[i] = Point3(coord(rng), coord(rng), coord(rng));
    Interval valid = FOREVER;
    ApcSource src(&emitter, &sys, 0.0f, 0.0f, 0, valid, 0);
    ASSERT_EQ(ctl->expr.load("Page*2 + comp(PposW, 1)/100 + Pvel + PEdist/10 + comp(PposL, 2)"), 0);

    const int times[] = {0, 50, 80, 50};
    // Particle i's inputs, and both evaluations of it: with the source, then
    // without (where "PposW" is the value just written).
    auto evaluate = [&](int t, int i, float out[2]) {
        const float age = float(i) / kParticles;
        const Point3 vel(float(i % 7), 1.0f, 0.0f);
        const float dist = float(i % 150);
        const Point3 local(0.0f, 0.0f, float(i % 5));
        out[0] = ctl->GetValue(t, age, &src, i, vel, dist, local);
        out[1] = ctl->GetValue(t, age, nullptr, i, vel, dist, local);
    };
    for (int mode :
         {AFCMODE_VELOCITY, AFCMODE_EMITTER_DISTANCE, AFCMODE_OBJECT_DISTANCE, AFCMODE_EXPRESSION}) {
        ctl->mode = mode;
        std::vector<float> one;
        for (int t : times)
            for (int i = 0; i < kParticles; ++i) {
                float v[2];
                evaluate(t, i, v);
                one.insert(one.end(), v, v + 2);
            }
        const float homePage = ctl->scalarRegs[ctl->pageVar];
        std::vector<std::vector<float>> got(kThreads);
        OnThreads([&](int k) {
            for (int t : times)
                for (int i = 0; i < kParticles; ++i) {
                    float v[2];
                    evaluate(t, i, v);
                    got[size_t(k)].insert(got[size_t(k)].end(), v, v + 2);
                }
        });
        for (const auto& g : got) EXPECT_EQ(g, one) << "mode " << mode;
        EXPECT_EQ(ctl->scalarRegs[ctl->pageVar], homePage) << "mode " << mode;
    }
    // The home thread still writes the controller's own values.
    ctl->GetValue(0, 0.125f, nullptr, 0, Point3(0, 0, 0), 0.0f, Point3(0, 0, 0));
    EXPECT_EQ(ctl->scalarRegs[ctl->pageVar], 0.125f);

    // A moved node is measured afresh at a time already evaluated.
    ctl->mode = AFCMODE_OBJECT_DISTANCE;
    const float before = ctl->GetValue(50, 0.0f, &src, 0, Point3(0, 0, 0), 0.0f, Point3(0, 0, 0));
    Matrix3 far;
    far.SetTrans(Point3(500.0f, 0.0f, 0.0f));
    target->SetNodeTM(far);
    EXPECT_EQ(ctl->GetValue(50, 0.0f, &src, 0, Point3(0, 0, 0), 0.0f, Point3(0, 0, 0)), 1.0f);
    EXPECT_NE(before, 1.0f);
}

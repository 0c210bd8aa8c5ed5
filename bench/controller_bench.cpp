// The controller's value per particle, in each mode, over an ApcSource of a
// SimpleParticle system of 100 000 particles, beside the same per-particle
// arithmetic written inline in C++ over the particle tables ("cpp_inline":
// the floor an adapter and a controller could approach).
//
// Names follow scripts/bench-ratios: <operation>/<implementation>/<size>,
// size = particles per iteration. Each iteration does what a client does per
// particle: reads age, velocity and position through the source, derives the
// emitter distance and the local position, asks for the parameter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "Controller/AFCControl.h"
#include "Controller/ApcSource.h"
#include "host/INode.h"
#include "host/Particles.h"

namespace {

// This is the particle count used in every benchmark name and in the items reported per iteration.
constexpr int kParticles = 100000;
// The life is in ticks, and ages are drawn from 0 .. kLife, so age * invLife falls in [0, 1].
constexpr int kLife = 4800;

// All benchmarks share one scene, so the controller runs and the inline runs read the same
// particles.
struct Scene {
    INode* emitter = new INode("Emitter");
    // The picked node is made per run: the controller's reference owns it.
    Point3 targetPos{40.0f, 10.0f, 0.0f};
    SimpleParticle system;
    Scene() {
        Matrix3 tm;
        tm.SetTrans(Point3(5.0f, -3.0f, 2.0f));
        emitter->SetNodeTM(tm);
        system.life = kLife;
        system.parts.SetCount(kParticles);
        // A fixed seed gives the same positions, velocities and ages on every run.
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
        std::uniform_real_distribution<float> speed(-12.0f, 12.0f);
        std::uniform_int_distribution<int> age(0, kLife);
        for (int i = 0; i < kParticles; ++i) {
            system.parts.points[i] = Point3(coordinate(random), coordinate(random), coordinate(random));
            system.parts.vels[i] = Point3(speed(random), speed(random), speed(random));
            system.parts.ages[i] = age(random);
        }
    }
};

Scene& TheScene() {
    // The scene is built on the first call. Each benchmark calls this before its timed loop, so
    // filling the tables is never timed.
    static Scene scene;
    return scene;
}

// The client's loop through the adapter and the controller.
void RunControllerLoop(benchmark::State& state, int mode, const char* text) {
    Scene& scene = TheScene();
    // Each run gets a fresh controller, and it is released on every way out: on a parse failure
    // and at the end.
    AFCControl* ctl = new AFCControl();
    ctl->mode = mode;
    ctl->objMax = 150.0f;
    if (text && ctl->expr.load(text) != 0) {
        state.SkipWithError("expression does not parse");
        ctl->DeleteThis();
        return;
    }
    // Only the object distance mode picks a target. It is placed at targetPos, the same point that
    // the inline object distance mapping measures against.
    if (mode == AFCMODE_OBJECT_DISTANCE) {
        INode* target = new INode("Target");
        Matrix3 tm;
        tm.SetTrans(scene.targetPos);
        target->SetNodeTM(tm);
        ctl->PickObject(target);
    }
    const TimeValue t = 0;
    Interval valid = FOREVER;
    ApcSource src(scene.emitter, &scene.system, 0.0f, 0.0f, t, valid, 0);
    const Point3 emitterPos = scene.emitter->GetNodeTM(t).GetTrans();
    const float invLife = 1.0f / float(kLife);
    // Each iteration walks all particles. Summing the results and passing the sum to DoNotOptimize
    // keeps the compiler from dropping the per-particle work.
    for (auto _ : state) {
        float sum = 0.0f;
        const int n = src.Count(t);
        for (int i = 0; i < n; ++i) {
            const float age = float(src.Ages(t, i)) * invLife;
            const Point3 vel = src.Velocity(t, i);
            const Point3 pos = src.Position(t, i);
            const float emitterDist = Length(pos - emitterPos);
            const Point3 local = pos * src.invNodeTM;
            sum += ctl->GetValue(t, age, &src, i, vel, emitterDist, local);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    ctl->DeleteThis();
}

// The same per-particle work, inline over the tables.
template <class Mapping> void RunInlineLoop(benchmark::State& state, Mapping mapping) {
    Scene& scene = TheScene();
    const TimeValue t = 0;
    // The inverse is computed once, before the timed loop. The controller loop reads it from
    // src.invNodeTM instead.
    const Matrix3 inv = Inverse(scene.emitter->GetNodeTM(t));
    const Point3 emitterPos = scene.emitter->GetNodeTM(t).GetTrans();
    const Point3 targetPos = scene.targetPos;
    const ParticleSys& parts = scene.system.parts;
    const float invLife = 1.0f / float(kLife);
    for (auto _ : state) {
        float sum = 0.0f;
        const int n = parts.points.Count();
        for (int i = 0; i < n; ++i) {
            const float age = float(parts.ages[i]) * invLife;
            const Point3 vel = parts.vels[i];
            const Point3 pos = parts.points[i];
            const float emitterDist = Length(pos - emitterPos);
            const Point3 local = pos * inv;
            // The mapping is a template parameter, so each lambda can be inlined into the loop.
            sum += mapping(age, vel, pos, emitterDist, local, targetPos);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

float Clamped(float d, float lo, float hi) {
    // This maps d linearly onto 0 .. 1 between lo and hi: d = 75 over 0 .. 150 gives 0.5, anything
    // below lo gives 0 and anything above hi gives 1.
    return d < lo ? 0.0f : d > hi ? 1.0f : (d - lo) / (hi - lo);
}

void RegisterAll() {
    struct Mode {
        const char* operation;
        int mode;
        const char* text;
    };
    const Mode modes[] = {
        {"GetValue_Age", AFCMODE_AGE, nullptr},
        {"GetValue_Velocity", AFCMODE_VELOCITY, nullptr},
        {"GetValue_EmitterDistance", AFCMODE_EMITTER_DISTANCE, nullptr},
        {"GetValue_ObjectDistance", AFCMODE_OBJECT_DISTANCE, nullptr},
        {"GetValue_Expression", AFCMODE_EXPRESSION, "Page*2+sin(Pvel)*0.5"},
        {"GetValue_ExpressionIf", AFCMODE_EXPRESSION, "if(Pvel > 10, Page, PEdist/100)"},
    };
    for (const Mode& m : modes) {
        // This builds names of the form GetValue_Age/ours/100000. The inline runs below use
        // /cpp_inline/ in place of /ours/.
        const std::string name = std::string(m.operation) + "/ours/" + std::to_string(kParticles);
        benchmark::RegisterBenchmark(
            name.c_str(), [m](benchmark::State& state) { RunControllerLoop(state, m.mode, m.text); });
    }
    const std::string size = "/cpp_inline/" + std::to_string(kParticles);
    benchmark::RegisterBenchmark(("GetValue_Age" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(state, [](float age, Point3, Point3, float, Point3, Point3) { return age; });
    });
    benchmark::RegisterBenchmark(("GetValue_Velocity" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(state,
                      [](float, Point3 v, Point3, float, Point3, Point3) { return Length(v) / 20.0f; });
    });
    benchmark::RegisterBenchmark(("GetValue_EmitterDistance" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(
            state, [](float, Point3, Point3, float d, Point3, Point3) { return Clamped(d, 0.0f, 100.0f); });
    });
    benchmark::RegisterBenchmark(("GetValue_ObjectDistance" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(state, [](float, Point3, Point3 p, float, Point3, Point3 target) {
            return Clamped(Length(target - p), 0.0f, 150.0f);
        });
    });
    benchmark::RegisterBenchmark(("GetValue_Expression" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(state, [](float age, Point3 v, Point3, float, Point3, Point3) {
            return age * 2.0f + std::sin(Length(v)) * 0.5f;
        });
    });
    benchmark::RegisterBenchmark(("GetValue_ExpressionIf" + size).c_str(), [](benchmark::State& state) {
        RunInlineLoop(state, [](float age, Point3 v, Point3, float d, Point3, Point3) {
            // The ternary chooses per particle: speed 12 returns the age, while speed 5 with
            // distance 40 returns 0.4.
            return Length(v) > 10.0f ? age : d / 100.0f;
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    // Registration comes before Initialize, so that the library's filter flags see every name.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // Arguments that neither the library nor main understands end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Expression evaluation per particle after one parse: ours, muparser, and the same
// arithmetic written in C++ (the floor an evaluator can approach).
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <muParser.h>

#include "host/Expr.h"

namespace {

// A fixed set of particles; each benchmark iteration evaluates the next one.
struct Particles {
    // With 1024 the mask is 1023, so (1023 + 1) & 1023 wraps the index back to 0 without a branch
    // or division.
    static constexpr size_t kCount = 1024; // power of two, for the wrap mask
    // Parallel arrays read at the same index: age in [0, 1), speed in [0, 20) and distance in [0,
    // 100), from the scalings below.
    std::vector<float> age, speed, distance;
    Particles() {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (size_t i = 0; i < kCount; ++i) {
            age.push_back(unit(rng));
            speed.push_back(unit(rng) * 20.0f);
            distance.push_back(unit(rng) * 100.0f);
        }
    }
};

// The function-local static is built once, from the fixed seed, on first use, so every
// implementation reads the same particle values.
const Particles& TheParticles() {
    static const Particles particles;
    return particles;
}

const char* const kSimpleOurs = "Page*2+sin(Pvel)*0.5";
const char* const kSimplePeer = "Page*2+sin(Pvel)*0.5";
// The same choice as kConditionalPeer, written in this evaluator's if(condition, then, else) form
// instead of muparser's ternary.
const char* const kConditionalOurs = "if(Page > 0.5, Pvel*2, PEdist)";
const char* const kConditionalPeer = "Page > 0.5 ? Pvel*2 : PEdist";

// The controller's setup: five variables, three scalar and two vector values.
void RunOurs(benchmark::State& state, const char* text) {
    const Particles& p = TheParticles();
    Expr expr;
    expr.defVar(SCALAR_VAR, "Page");
    expr.defVar(SCALAR_VAR, "Pvel");
    expr.defVar(SCALAR_VAR, "PEdist");
    expr.defVar(VECTOR_VAR, "PposW");
    expr.defVar(VECTOR_VAR, "PposL");
    // A text that fails to load ends the benchmark with an error before the timed loop starts.
    if (expr.load(text) != EXPR_NORMAL) {
        state.SkipWithError("parse failed");
        return;
    }
    float scalars[3] = {};
    Point3 vectors[2];
    size_t i = 0;
    float sum = 0.0f;
    // Only the three scalars change per particle; the two vectors stay as default-constructed for
    // the whole run.
    for (auto _ : state) {
        scalars[0] = p.age[i];
        scalars[1] = p.speed[i];
        scalars[2] = p.distance[i];
        float ans = 0.0f;
        // The scalars are filled in the order the variables were defined: Page, Pvel, PEdist.
        expr.eval(&ans, 3, scalars, 2, vectors);
        sum += ans;
        i = (i + 1) & (Particles::kCount - 1);
    }
    // Summing each answer and passing the sum here keeps the compiler from dropping evaluations
    // whose results would otherwise go unused.
    benchmark::DoNotOptimize(sum);
}

void RunMuparser(benchmark::State& state, const char* text) {
    const Particles& p = TheParticles();
    // muparser binds variables by address, so the loop only assigns these doubles and the next
    // Eval reads the new values.
    double age = 0, speed = 0, distance = 0;
    mu::Parser parser;
    try {
        parser.DefineVar("Page", &age);
        parser.DefineVar("Pvel", &speed);
        parser.DefineVar("PEdist", &distance);
        parser.SetExpr(text);
        // Evaluating once here moves parsing and any parse exception out of the timed loop.
        parser.Eval(); // parses
    } catch (const mu::Parser::exception_type&) {
        state.SkipWithError("parse failed");
        return;
    }
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        age = p.age[i];
        speed = p.speed[i];
        distance = p.distance[i];
        sum += parser.Eval();
        i = (i + 1) & (Particles::kCount - 1);
    }
    benchmark::DoNotOptimize(sum);
}

template <typename F> void RunNative(benchmark::State& state, F f) {
    const Particles& p = TheParticles();
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        float age = p.age[i], speed = p.speed[i], distance = p.distance[i];
        // Hiding the inputs from the optimizer stops it folding or hoisting the arithmetic across
        // iterations, so each iteration does the full computation.
        benchmark::DoNotOptimize(age);
        benchmark::DoNotOptimize(speed);
        benchmark::DoNotOptimize(distance);
        sum += f(age, speed, distance);
        i = (i + 1) & (Particles::kCount - 1);
    }
    benchmark::DoNotOptimize(sum);
}

void SimpleOurs(benchmark::State& state) {
    RunOurs(state, kSimpleOurs);
}
void SimpleMuparser(benchmark::State& state) {
    RunMuparser(state, kSimplePeer);
}
void SimpleNative(benchmark::State& state) {
    // The simple expression never reads distance, so its parameter goes unnamed.
    RunNative(state, [](float age, float speed, float) { return age * 2.0f + std::sin(speed) * 0.5f; });
}
void ConditionalOurs(benchmark::State& state) {
    RunOurs(state, kConditionalOurs);
}
void ConditionalMuparser(benchmark::State& state) {
    RunMuparser(state, kConditionalPeer);
}
void ConditionalNative(benchmark::State& state) {
    RunNative(state,
              [](float age, float speed, float distance) { return age > 0.5f ? speed * 2.0f : distance; });
}

// Parsing once, for scale: what a load costs against the evaluations it serves.
void ParseOurs(benchmark::State& state) {
    Expr expr;
    expr.defVar(SCALAR_VAR, "Page");
    expr.defVar(SCALAR_VAR, "Pvel");
    expr.defVar(SCALAR_VAR, "PEdist");
    // The variables are defined once outside the loop, so the timing covers only loading the text
    // again into the same Expr.
    for (auto _ : state) benchmark::DoNotOptimize(expr.load(kConditionalOurs));
}
void ParseMuparser(benchmark::State& state) {
    double age = 0, speed = 0, distance = 0;
    mu::Parser parser;
    parser.DefineVar("Page", &age);
    parser.DefineVar("Pvel", &speed);
    parser.DefineVar("PEdist", &distance);
    for (auto _ : state) {
        // Setting the text again each iteration makes the following Eval parse anew instead of
        // reusing the previous parse.
        parser.SetExpr(kConditionalPeer);
        benchmark::DoNotOptimize(parser.Eval()); // muparser parses on the first evaluation
    }
}

BENCHMARK(SimpleOurs)->Name("expr_simple/ours");
BENCHMARK(SimpleMuparser)->Name("expr_simple/muparser");
BENCHMARK(SimpleNative)->Name("expr_simple/native");
BENCHMARK(ConditionalOurs)->Name("expr_conditional/ours");
BENCHMARK(ConditionalMuparser)->Name("expr_conditional/muparser");
BENCHMARK(ConditionalNative)->Name("expr_conditional/native");
BENCHMARK(ParseOurs)->Name("expr_parse/ours");
BENCHMARK(ParseMuparser)->Name("expr_parse/muparser");

} // namespace

// Supplies main, which initializes the library and runs every benchmark registered above.
BENCHMARK_MAIN();

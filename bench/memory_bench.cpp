// Memory per object: what 1,000 curves (or gradients) of n knots (keys) add
// to the heap, host objects included (knots and keys, their parameter blocks
// and value caches, the reference lists), each object updated so that its
// evaluation tables are built, all held by one client as a plug-in holds
// them. Counted through the allocator (mallinfo2: bytes in use, chunk headers
// included, plus mapped blocks) in a child process forked for each figure,
// so that no earlier figure's freed memory is counted and every figure
// starts from the same heap; one object is made and dropped first, so that
// what the module builds once (class and block descriptions) is not counted.
//
// Names: <object>_memory/ours/<knots or keys>; the counters are
// "bytes_per_object" and "goal_bytes", which scripts/bench-ratios prints as
// the figure beside its goal (MISSED above it). The time is not a figure.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <random>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Gradient/GradCtl.h"

namespace {

constexpr int kObjects = 1000;

// Holds every object as a client plug-in does; they go with the holder.
class Holder : public ReferenceMaker {
public:
    Holder() { slots_.reserve(kObjects); }
    ~Holder() override { DeleteAllRefsFromMe(); }
    void Hold(ReferenceTarget* t) {
        slots_.push_back(nullptr);
        MakeRefByID(FOREVER, int(slots_.size()) - 1, t);
    }
    int NumRefs() override { return int(slots_.size()); }
    RefTargetHandle GetReference(int i) override { return slots_[size_t(i)]; }
    void SetReference(int i, RefTargetHandle r) override { slots_[size_t(i)] = r; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

private:
    std::vector<RefTargetHandle> slots_;
};

// A curve of n knots at random places over [0, 1], enabled and updated.
AFCCtl* MakeCurve(int n, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto* c = new AFCCtl();
    while (c->numKnots < n) c->AddKnot(0.002f + 0.996f * unit(rng), 0.1f + 0.8f * unit(rng));
    c->SetMode(1);
    Interval valid;
    c->Update(0, valid);
    return c;
}

// A gradient of n keys at random places and colours, updated.
GradCtl* MakeGradient(int n, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto colour = [&] { return Color(unit(rng), unit(rng), unit(rng)); };
    auto* g = new GradCtl(0.0f, 1.0f, colour(), colour());
    while (g->count < n) g->AddKey(unit(rng), colour());
    g->Update(0);
    return g;
}

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Bytes per object that kObjects objects of `make` add, measured in a
// child process; -1 when the child failed.
template <class Make> double BytesPerObject(Make make) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::mt19937 rng(17);
        {
            Holder warm;
            warm.Hold(make(rng));
        }
        Holder holder;
        const std::size_t before = HeapInUse();
        for (int i = 0; i < kObjects; ++i) holder.Hold(make(rng));
        const double bytes = double(HeapInUse() - before) / kObjects;
        const ssize_t written = write(fds[1], &bytes, sizeof bytes);
        _exit(written == sizeof bytes ? 0 : 1);
    }
    close(fds[1]);
    double bytes = -1.0;
    if (child < 0 || read(fds[0], &bytes, sizeof bytes) != sizeof bytes) bytes = -1.0;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return bytes;
}

template <class Make> void Memory(benchmark::State& state, Make make, double goal) {
    const int n = int(state.range(0));
    double bytes = -1.0;
    for (auto _ : state) bytes = BytesPerObject([&](std::mt19937& rng) { return make(n, rng); });
    if (bytes < 0.0) state.SkipWithError("the counting process failed");
    state.counters["bytes_per_object"] = bytes;
    if (goal > 0.0) state.counters["goal_bytes"] = goal;
}

void Register() {
    struct Figure {
        int size;
        double goal;
    };
    for (Figure f : {Figure{2, 4096}, Figure{10, 8192}, Figure{100, 40960}})
        benchmark::RegisterBenchmark("curve_memory/ours",
                                     [f](benchmark::State& s) { Memory(s, MakeCurve, f.goal); })
            ->Arg(f.size)
            ->Iterations(1);
    // The 2-key gradient has no goal of its own.
    for (Figure f : {Figure{2, 0}, Figure{10, 8192}, Figure{100, 40960}})
        benchmark::RegisterBenchmark("gradient_memory/ours",
                                     [f](benchmark::State& s) { Memory(s, MakeGradient, f.goal); })
            ->Arg(f.size)
            ->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole screen composed (RenderScreen) at the interactive backend's
// default size, 1600 x 1000, with a number of overlapping top-level windows
// of ten buttons each: what each change on the display costs before it is
// shown. Names follow scripts/bench-ratios: render_screen/ours/<windows>.
#include <benchmark/benchmark.h>

#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Windows.h"

namespace {

using namespace nimbrel::platform;

void RenderScreenWithWindows(benchmark::State& state) {
    SetScreenSize(1600, 1000);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        HWND w = CreateWindowExA(0, "Static", "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 + i * 120,
                                 30 + i * 70, 640, 480, nullptr, nullptr, nullptr, nullptr);
        for (int b = 0; b < 10; ++b)
            CreateWindowExA(0, "Button", "Button", WS_CHILD | WS_VISIBLE, 10, 10 + b * 30, 120, 25, w,
                            nullptr, nullptr, nullptr);
    }
    PaintPendingWindows();
    for (auto _ : state) {
        Image screen = RenderScreen();
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1000); // pixels
    DestroyAllWindows();
}
BENCHMARK(RenderScreenWithWindows)->Name("render_screen/ours")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

#include "Common/BatchPaths.h"
#include <atomic>

namespace {
// Atomic: evaluation threads read it while a test may set it between runs.
std::atomic<int> gPaths{int(BatchPaths::Best)};
} // namespace

void SetBatchPaths(BatchPaths paths) {
    gPaths.store(int(paths), std::memory_order_relaxed);
}

BatchPaths GetBatchPaths() {
    return BatchPaths(gPaths.load(std::memory_order_relaxed));
}

bool BatchMayUseAvx512() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has && GetBatchPaths() == BatchPaths::Best;
#else
    return false;
#endif
}

bool BatchMayUseAvx2() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && GetBatchPaths() != BatchPaths::Plain;
#else
    return false;
#endif
}

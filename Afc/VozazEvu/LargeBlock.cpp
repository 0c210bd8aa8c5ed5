// Large-page backed blocks for the build's big tables (see LargeBlock.h).
#include "VozazEvu/LargeBlock.h"
#include <sys/mman.h>
#include <cstdlib>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLine = 64;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > size_t(-1) - kLargePage) return nullptr;
    if (bytes < kLargePage) return std::aligned_alloc(kLine, RoundUp(bytes, kLine));
    const size_t rounded = RoundUp(bytes, kLargePage);
    void* block = std::aligned_alloc(kLargePage, rounded);
    if (block) madvise(block, rounded, MADV_HUGEPAGE); // a hint: refused means small pages
    return block;
}

void FreeLarge(void* block) {
    std::free(block);
}

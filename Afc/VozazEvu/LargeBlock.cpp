// Large-page backed blocks for the build's big tables (see LargeBlock.h).
#include "VozazEvu/LargeBlock.h"
#include <sys/mman.h>
#include <cstdlib>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLine = 64;
// A build arena grows by blocks of a few large pages.
constexpr size_t kArenaBlock = 4 * kLargePage;
constexpr size_t kArenaAlign = 16;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > size_t(-1) - kLargePage) return nullptr;
    // From half a large page up, one large-page fault beats hundreds of small ones.
    if (bytes < kLargePage / 2) return std::aligned_alloc(kLine, RoundUp(bytes, kLine));
    const size_t rounded = RoundUp(bytes, kLargePage);
    void* block = std::aligned_alloc(kLargePage, rounded);
    if (block) madvise(block, rounded, MADV_HUGEPAGE); // a hint: refused means small pages
    return block;
}

void FreeLarge(void* block) {
    std::free(block);
}

BuildArena::~BuildArena() {
    for (Block& b : blocks) FreeLarge(b.base);
}

void* BuildArena::Take(size_t bytes) {
    if (bytes > size_t(-1) - kArenaBlock) return nullptr;
    bytes = RoundUp(bytes == 0 ? 1 : bytes, kArenaAlign);
    while (current < blocks.size() && blocks[current].size - used < bytes) {
        ++current;
        used = 0;
    }
    if (current == blocks.size()) {
        const size_t size = bytes > kArenaBlock ? RoundUp(bytes, kLargePage) : kArenaBlock;
        void* base = AllocateLarge(size);
        if (!base) return nullptr;
        try {
            blocks.push_back(Block{static_cast<unsigned char*>(base), size});
        } catch (...) {
            FreeLarge(base);
            return nullptr;
        }
        used = 0;
    }
    void* p = blocks[current].base + used;
    used += bytes;
    return p;
}

void BuildArena::Rewind() {
    current = 0;
    used = 0;
}

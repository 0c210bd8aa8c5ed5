#pragma once
// Memory for the big tables of a build (face records, list pools, the walk's
// block, the face buffers). Tables of a megabyte and more are asked to sit on
// large pages: each fresh small page costs a fault when first touched, and a
// build of a million faces would otherwise take tens of thousands of them;
// the walk also jumps between distant parts of these tables, which small
// pages would turn into a translation miss on almost every jump.
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

// At least the cache line aligned; null when out of memory.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block);

// n default-constructed objects in one such block; null when out of memory.
template <typename T> T* NewLargeArray(size_t n) {
    static_assert(std::is_trivially_destructible_v<T>, "freed without destructors");
    if (n > size_t(-1) / sizeof(T)) return nullptr;
    T* a = static_cast<T*>(AllocateLarge(n * sizeof(T)));
    if (a)
        for (size_t i = 0; i < n; ++i) new (a + i) T;
    return a;
}

// Hands out the many small tables of a build (the finer grids' cell tables,
// cells and lists) from large blocks, so that they sit on large pages as
// well: a first build would otherwise fault in each small page of them one
// by one. What was taken is given back all at once by Rewind, which keeps
// the blocks for the next build.
class BuildArena {
public:
    BuildArena() = default;
    ~BuildArena();
    BuildArena(const BuildArena&) = delete;
    BuildArena& operator=(const BuildArena&) = delete;

    // 16-byte aligned, uninitialised; null when out of memory.
    void* Take(size_t bytes);
    void Rewind();

private:
    struct Block {
        unsigned char* base;
        size_t size;
    };
    std::vector<Block> blocks;
    size_t current = 0; // the block being carved
    size_t used = 0;    // bytes taken from it
};

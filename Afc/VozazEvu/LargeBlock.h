#pragma once
// Memory for the big tables of a build (face records, list pools, the walk's
// block). Tables of a couple of megabytes and more are asked to sit on large
// pages: each fresh small page costs a fault when first touched, and a build
// of a million faces would otherwise take tens of thousands of them; the walk
// also jumps between distant parts of these tables, which small pages would
// turn into a translation miss on almost every jump.
#include <cstddef>
#include <new>
#include <type_traits>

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

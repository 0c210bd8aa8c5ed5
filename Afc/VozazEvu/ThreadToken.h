#pragma once
// Identity of the calling thread for the face-buffer owners: nonzero and
// distinct for every live thread. The seam where the platform's thread id goes.
#include <atomic>
#include <cstdint>

inline uint64_t CurrentThreadToken() {
    static std::atomic<uint64_t> nextToken{1};
    thread_local const uint64_t token = nextToken.fetch_add(1, std::memory_order_relaxed);
    return token;
}

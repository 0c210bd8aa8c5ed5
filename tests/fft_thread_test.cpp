// The transform's tables are built by whichever call comes first: threads
// that all make their first calls at once, at sizes that read the twiddle
// table and the short reordering's pairs, get the answers one thread gets
// afterwards, bit for bit. Run under ThreadSanitizer, which reports a table
// written while another thread reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "Noise/FFT.h"

namespace {

struct Signal {
    std::vector<float> x, y;
};

Signal RandomSignal(long n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Signal s{std::vector<float>(size_t(n)), std::vector<float>(size_t(n))};
    for (float& v : s.x) v = value(random);
    for (float& v : s.y) v = value(random);
    return s;
}

TEST(FFTThreads, FirstCallsAtOnceGiveTheAnswersOfOneThread) {
    // Short (reordered from a copy), tiled, and past the twiddle table.
    const long sizes[] = {64, 1024, 4096, 131072};
    constexpr int kThreads = 8;
    std::vector<Signal> results(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const long n = sizes[t % 4];
            Signal s = RandomSignal(n, unsigned(t));
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            FFT(short(t / 4 % 2 ? -1 : 1), n, s.x.data(), s.y.data());
            results[size_t(t)] = std::move(s);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const long n = sizes[t % 4];
        Signal s = RandomSignal(n, unsigned(t));
        FFT(short(t / 4 % 2 ? -1 : 1), n, s.x.data(), s.y.data());
        EXPECT_EQ(results[size_t(t)].x, s.x);
        EXPECT_EQ(results[size_t(t)].y, s.y);
    }
}

} // namespace

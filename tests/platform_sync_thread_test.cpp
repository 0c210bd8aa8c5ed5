// Critical sections and thread ids under real threads.
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// Four threads each add 20000, so the total reaches 80000 only if no increment is lost. ++counter
// on a plain long is a read, an add and a write, and the section must keep these three steps
// together.
TEST(CriticalSection, SerialisesRenderThreads) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    long counter = 0; // unguarded but for the section
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&lock);
                ++counter;
                LeaveCriticalSection(&lock);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&lock);
}

// The section counts nested entries by its owner. After two enters, one leave still leaves it
// held, and only the second leave lets another thread in.
TEST(CriticalSection, TheOwnerMayEnterAgainOthersWait) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    BOOL otherGotIt = TRUE;
    // The probe runs on another thread, because the owning thread would simply enter again.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&lock); }).join();
    EXPECT_FALSE(otherGotIt);
    LeaveCriticalSection(&lock);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&lock); }).join();
    EXPECT_FALSE(otherGotIt) << "still held once";
    LeaveCriticalSection(&lock);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&lock);
        // A successful probe leaves at once, so the section is free when it is deleted.
        if (otherGotIt) LeaveCriticalSection(&lock);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&lock);
}

// Two kinds of misuse are reported on standard error without ending the process: a leave by a
// thread that does not own the section, and use of a zeroed section that was never initialised.
// The wrong leave does not release the section.
TEST(CriticalSection, MisuseIsReportedNotFatal) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    ::testing::internal::CaptureStderr();
    std::thread([&] { LeaveCriticalSection(&lock); }).join(); // not the owner
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("does not hold"), std::string::npos);
    BOOL otherGotIt = TRUE;
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&lock); }).join();
    EXPECT_FALSE(otherGotIt) << "the owner still holds it";
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);

    CRITICAL_SECTION never{};
    ::testing::internal::CaptureStderr();
    EnterCriticalSection(&never);
    LeaveCriticalSection(&never);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not initialised"), std::string::npos);
}

TEST(ThreadId, IsNonZeroStableAndDistinctPerThread) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    // Each thread writes only its own slot, chosen by index, so no write is shared. The four
    // worker ids plus the main thread's id must give five distinct values.
    std::vector<DWORD> ids(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ids.size(); ++t)
        threads.emplace_back([&ids, t] { ids[t] = GetCurrentThreadId(); });
    for (auto& t : threads) t.join();
    std::set<DWORD> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    EXPECT_EQ(distinct.size(), 5u);
}

} // namespace

// Handle checks from render threads while the user-interface thread creates
// and destroys windows.
#include "platform/Embedding.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Window procedure that passes every message to default handling; the first test registers a class
// with it only so that it can create windows.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowRegistryThreads, HandleLookupsAreSafeBesideCreationAndDestruction) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "ThreadTestPlain";
    ASSERT_NE(RegisterClassA(&wc), 0);

    // Eight handle slots shared between threads: the readers load a handle while this thread may
    // already be destroying that window.
    std::vector<std::atomic<HWND>> published(8);
    std::atomic<bool> done{false};
    std::atomic<long> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                for (auto& slot : published) {
                    // The result is ignored; the check is there to run IsWindow on possibly
                    // destroyed handles while creation and destruction go on.
                    IsWindow(slot.load());
                    ++lookups;
                }
            }
        });
    }
    for (int round = 0; round < 400; ++round) {
        for (auto& slot : published) {
            // The new window is published before the old one is destroyed, so a slot never holds a
            // handle that was freed without a replacement.
            HWND old = slot.exchange(CreateWindowExA(0, "ThreadTestPlain", "", 0, 0, 0, 10, 10, nullptr,
                                                     nullptr, nullptr, nullptr));
            DestroyWindow(old);
        }
    }
    done = true;
    for (auto& r : readers) r.join();
    // Only the last round's windows remain, so destroying them should bring the count to zero.
    for (auto& slot : published) DestroyWindow(slot.load());
    EXPECT_EQ(nimbrel::platform::CountWindows(), 0u);
    EXPECT_GT(lookups.load(), 0);
}

// A global counter, because a window procedure cannot capture test state.
std::atomic<long> received{0};
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) {
        ++received;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(WindowRegistryThreads, RenderThreadsPostToTheUserInterfaceThread) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "ThreadTestCounting";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND target =
        CreateWindowExA(0, "ThreadTestCounting", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([target] {
            for (int i = 0; i < 500; ++i) PostMessageA(target, WM_USER + 7, WPARAM(i), 0);
        });
    }
    long dispatched = 0;
    while (dispatched < 2000) dispatched += nimbrel::platform::DispatchPostedMessages();
    for (auto& p : posters) p.join();
    EXPECT_EQ(received.load(), 2000);
    DestroyWindow(target);
}

} // namespace

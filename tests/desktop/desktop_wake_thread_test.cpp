// Wake from a render thread: a Step waiting for events returns at once, and
// the message the thread posted is delivered in that Step.
#include "TestWindow.h"

#include "platform/Desktop.h"
#include "platform/Embedding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace nimbrel::platform;
using namespace desktoptest;

namespace {

TEST(DesktopWake, WakeFromAnotherThreadEndsTheWaitWithThePostedMessage) {
    DesktopOptions options;
    options.title = "Nimbrel Desktop Wake";
    options.width = 640;
    options.height = 480;
    options.headless = true;
    Desktop desktop(options);
    ASSERT_TRUE(desktop.Ok()) << desktop.Error();
    TestWindow t = OpenTestWindow("Wake", 20, 20);
    std::atomic<int> delivered{0};
    Heard().onApp = [&] { ++delivered; };
    desktop.Step(0);

    std::atomic<bool> posted{false};
    std::thread renderer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(t.window, WM_APP, 0, 0);
        posted = true;
        Desktop::Wake();
    });
    // Far longer than any test may take: only the wake ends this wait in time.
    constexpr int kLongWait = 60000;
    const auto start = std::chrono::steady_clock::now();
    while (delivered.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        desktop.Step(kLongWait);
    renderer.join();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    DestroyAllWindows();
}

TEST(DesktopWake, WakeWithoutADesktopDoesNothing) {
    Desktop::Wake(); // no desktop open: nothing to wake, nothing breaks
    DesktopOptions options;
    options.headless = true;
    Desktop desktop(options);
    ASSERT_TRUE(desktop.Ok()) << desktop.Error();
    Desktop::Wake();
    EXPECT_TRUE(desktop.Step(0));
}

} // namespace

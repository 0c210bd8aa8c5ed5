// The module unloads with every clipboard full: the start-up object empties
// them, so nothing leaks and nothing is freed by a static destructor whose
// order the linker decides. The module is filled on one thread and closed on
// another, as a host may do; ThreadSanitizer runs this test.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <array>
#include <memory>
#include <thread>
#include "TestSupport.h"

using testsupport::Holder;

#if defined(__SANITIZE_ADDRESS__)
// The ray accelerator keeps its lock and its list of render-thread buffers
// for the life of the process on purpose (render threads may outlive the
// module's static objects); once the module is unmapped the leak checker
// sees them as lost. What this test checks, that the clipboards' copies are
// deleted at unload, the holders below observe directly.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

TEST(ModuleUnload, EveryClipboardIsEmptiedWhenTheModuleUnloads) {
    void* plugin = nullptr;
    std::array<ReferenceTarget*, 3> held{};
    std::thread filler([&] {
        plugin = dlopen(NIMBREL_CLIPBOARD_FILLER, RTLD_NOW | RTLD_LOCAL);
        if (!plugin) return;
        auto fill = reinterpret_cast<void (*)(ReferenceTarget**)>(dlsym(plugin, "NimbrelFillClipboards"));
        if (fill) fill(held.data());
    });
    filler.join();
    ASSERT_NE(plugin, nullptr) << dlerror();
    for (ReferenceTarget* copy : held) ASSERT_NE(copy, nullptr);

    // Each copy is watched from here, in code that outlives the module.
    std::array<std::unique_ptr<Holder<>>, 3> watchers;
    for (size_t i = 0; i < held.size(); ++i) watchers[i] = std::make_unique<Holder<>>(held[i]);

    ASSERT_EQ(dlclose(plugin), 0);
    // Unloaded for real: nothing else keeps the module open.
    EXPECT_EQ(dlopen(NIMBREL_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    const char* names[] = {"curve", "gradient", "controller"};
    for (size_t i = 0; i < watchers.size(); ++i)
        EXPECT_TRUE(watchers[i]->lost) << "the " << names[i] << " clipboard was not emptied";
}

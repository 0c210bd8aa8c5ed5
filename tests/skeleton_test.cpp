/*
 * Checks that the module links and reports its expected description string.
 */
#include <gtest/gtest.h>
#include <cstring>
extern "C" const char* LibDescription();
TEST(Skeleton, ModuleLinks) {
    EXPECT_STREQ(LibDescription(), "Nimbrel Custom Controls");
}

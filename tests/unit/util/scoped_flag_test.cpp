/*
 * Checks that a guard sets a flag for its scope and puts back the earlier value, also when nested
 * or left by an exception.
 */
#include "util/scoped_flag.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarnix {
namespace {

TEST(ScopedFlag, SetWhileAliveAndRestoredOnEveryExit) {
    bool flag = false;
    {
        const ScopedFlag outer(flag);
        EXPECT_TRUE(flag);
        { const ScopedFlag inner(flag); }
        // The inner guard restores true, the value it found.
        EXPECT_TRUE(flag) << "a nested guard leaves the outer one in force";
    }
    EXPECT_FALSE(flag);
    try {
        const ScopedFlag guard(flag);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace quarnix

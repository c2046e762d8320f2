/*
 * Checks a callable holder with a fixed capacity: it calls the lambda put into it, passes the
 * capture on when moved, and destroys it when replaced. The use count of a captured shared_ptr
 * shows how many captures are alive, with one more for the test's own token.
 */
#include "platform/util/InplaceFunction.h"

#include <memory>

#include <gtest/gtest.h>

namespace gym {
namespace {

TEST(InplaceFunction, CallsWhatItHoldsAndMovesItWithoutCopiesOrLeaks) {
    auto                      token = std::make_shared<int>(5);
    InplaceFunction<int(int)> f     = [token](int x) { return *token + x; };
    EXPECT_EQ(token.use_count(), 2);
    EXPECT_EQ(f(2), 7);

    InplaceFunction<int(int)> g = std::move(f);
    EXPECT_FALSE(f) << "the moved-from one is empty";
    EXPECT_EQ(token.use_count(), 2) << "moved, not copied";
    EXPECT_EQ(g(1), 6);

    g = [](int x) { return -x; };
    EXPECT_EQ(token.use_count(), 1) << "replacing destroys the old capture";
    EXPECT_EQ(g(3), -3);
    g = nullptr;
    EXPECT_FALSE(g);
}

TEST(InplaceFunction, HoldsAsManyBytesAsItsCapacity) {
    struct Full {
        unsigned char bytes[InplaceFunction<void()>::kCapacity];
    };
    Full full{};
    // Marks the last byte, so a capture cut short would show in the result.
    full.bytes[sizeof(full.bytes) - 1] = 9;
    int                    seen        = 0;
    InplaceFunction<int()> f           = [full] { return int(full.bytes[sizeof(full.bytes) - 1]); };
    seen                               = f();
    EXPECT_EQ(seen, 9);
}

} // namespace
} // namespace gym

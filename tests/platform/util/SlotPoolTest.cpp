/*
 * Checks a pool that hands out slots under names made of an index and a generation, so that a name
 * kept past its release finds nothing even after the slot is used again. Take gives a name, Find
 * turns it into a payload pointer or null, and Release frees by index. Most tests run on both
 * storage kinds; the last covers the promise of fixed addresses, which it asks of Stable alone.
 */
#include "platform/util/SlotPool.h"

#include <vector>

#include <gtest/gtest.h>

namespace gym {
namespace {

template <class Pool>
class SlotPoolTest : public ::testing::Test {};

using Pools = ::testing::Types<SlotPool<int, SlotStorage::Packed>, SlotPool<int, SlotStorage::Stable>>;
TYPED_TEST_SUITE(SlotPoolTest, Pools);

TYPED_TEST(SlotPoolTest, AReleasedNameReadsNoneAndItsSlotComesBackUnderANewGeneration) {
    TypeParam    pool;
    const SlotId a = pool.Take();
    pool[a.index]  = 11;
    ASSERT_NE(pool.Find(a), nullptr);
    EXPECT_EQ(*pool.Find(a), 11);
    EXPECT_EQ(pool.LiveCount(), 1u);

    EXPECT_TRUE(pool.Release(a.index));
    EXPECT_EQ(pool.Find(a), nullptr) << "a released name reads as none";
    EXPECT_FALSE(pool.IsTaken(a.index));
    EXPECT_FALSE(pool.Release(a.index)) << "a free slot is not released twice";
    EXPECT_EQ(pool.LiveCount(), 0u);

    const SlotId b = pool.Take();
    EXPECT_EQ(b.index, a.index) << "the freed slot is reused";
    EXPECT_EQ(b.generation, a.generation + 1);
    // Reuse does not reset the payload, so whoever takes a slot must set it before relying on it.
    EXPECT_EQ(pool[b.index], 11) << "the payload is handed over as its last user left it";
    EXPECT_EQ(pool.Find(a), nullptr) << "the old name still reads none once its slot is reused";
    EXPECT_EQ(pool.Find(b), &pool[b.index]);
    EXPECT_EQ(pool.IdOf(b.index), b);
}

TYPED_TEST(SlotPoolTest, SlotZeroAndNamesNeverHandedOutReadNone) {
    TypeParam pool;
    EXPECT_EQ(pool.Find(SlotId{}), nullptr);
    const SlotId a = pool.Take();
    EXPECT_NE(a.index, 0u) << "slot 0 is none";
    EXPECT_NE(a.generation, 0u);
    EXPECT_EQ(pool.Find({0, 1}), nullptr);
    EXPECT_EQ(pool.Find({a.index + 1, a.generation}), nullptr) << "past the end";
    EXPECT_EQ(pool.Find({a.index, a.generation + 1}), nullptr) << "a generation not handed out";
    EXPECT_FALSE(pool.Release(0));
    EXPECT_FALSE(pool.Release(a.index + 5));
    pool.Release(a.index);
    // This is the very name the next Take of the slot would give; it must stay unknown until then.
    EXPECT_EQ(pool.Find({a.index, a.generation + 1}), nullptr) << "a free slot matches no name";
}

TYPED_TEST(SlotPoolTest, FreedSlotsComeBackLastInFirstOut) {
    TypeParam           pool;
    std::vector<SlotId> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(pool.Take());
    // Released in the order 3, 7, 5, so they return as 5, 7, 3.
    for (int i : {3, 7, 5}) pool.Release(ids[i].index);
    EXPECT_EQ(pool.Take().index, ids[5].index);
    EXPECT_EQ(pool.Take().index, ids[7].index);
    EXPECT_EQ(pool.Take().index, ids[3].index);
    const uint32_t end = pool.End();
    EXPECT_EQ(pool.Take().index, end) << "then a new slot at the end";
}

TYPED_TEST(SlotPoolTest, GrowingKeepsEveryNameAndPayload) {
    TypeParam           pool;
    std::vector<SlotId> ids;
    for (int i = 0; i < 1000; ++i) {
        ids.push_back(pool.Take());
        pool[ids.back().index] = i;
    }
    // Every second name is released after the growth, leaving 500. End stays at 1001, the 1000
    // slots taken plus the reserved slot 0, since releasing does not shrink the range.
    for (int i = 0; i < 1000; i += 2) pool.Release(ids[i].index);
    for (int i = 0; i < 1000; ++i) {
        const int* value = pool.Find(ids[i]);
        if (i % 2 == 0) {
            EXPECT_EQ(value, nullptr) << i;
        } else {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, i);
        }
    }
    EXPECT_EQ(pool.LiveCount(), 500u);
    EXPECT_EQ(pool.End(), 1001u);
}

TEST(SlotPool, StableStorageNeverMovesAPayload) {
    SlotPool<int, SlotStorage::Stable> pool;
    const SlotId                       first = pool.Take();
    // Keeps the raw address across 500 more takes, then compares it with what both the index and
    // the name lead to.
    const int*                         at    = &pool[first.index];
    for (int i = 0; i < 500; ++i) pool.Take();
    EXPECT_EQ(&pool[first.index], at);
    EXPECT_EQ(pool.Find(first), at);
}

} // namespace
} // namespace gym

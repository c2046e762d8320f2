/*
 * Exercises the process-wide settings front end in two states: with no store behind it and with an
 * in-memory store installed. Without one, reads fall back to the caller's default and saves report
 * failure. With one, values written through the front end can be read back through it and directly
 * from the store.
 */
#include "platform/store/StoredSettings.h"

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"

namespace gym {
namespace {

class StoredSettingsTest : public testing::Test {
protected:
    // The store in use is shared by the whole process, while a test's store is a local of its
    // body, so the pointer is cleared before another test runs.
    void TearDown() override { StoredSettings::Use(nullptr); }
};

TEST_F(StoredSettingsTest, WithoutAStoreReadsDefaultsAndReportsWritesOnce) {
    LogCapture log;
    EXPECT_EQ(StoredSettings::Current(), nullptr);
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 1);
    EXPECT_FALSE(StoredSettings::Has("CURRENT_LEVEL"));
    StoredSettings::Set("CURRENT_LEVEL", 2);
    EXPECT_FALSE(StoredSettings::Save());
    StoredSettings::Set("BALANCE", 3);
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 1);
    // Two writes and two failed saves share one error line.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

TEST_F(StoredSettingsTest, GoesToTheInstalledStore) {
    MemorySettingsStore store;
    StoredSettings::Use(&store);
    EXPECT_EQ(StoredSettings::Current(), &store);
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 1);
    EXPECT_EQ(StoredSettings::Get("BALANCE", 0), 0);

    StoredSettings::Set("CURRENT_LEVEL", 4);
    StoredSettings::Set("BALANCE", 0);
    EXPECT_TRUE(StoredSettings::Save());
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 4);
    EXPECT_TRUE(StoredSettings::Has("BALANCE")); // written, even though it equals the default
    EXPECT_FALSE(StoredSettings::Has("CASHIER"));
    EXPECT_EQ(store.Find("CURRENT_LEVEL"), 4);
}

} // namespace
} // namespace gym

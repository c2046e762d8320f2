// The browser's store: saves committed at once, flushed one at a time, a failed flush shown as
// the cannot-save problem until one works, and never a flush over progress that could not be read.
#include "platform/store/FlushedSettingsStore.h"

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"

namespace gym {
namespace {

// A copy that ends when the test says so.
struct ManualCopy final : DurableCopy {
    void Start(Done done) override { running.push_back(std::move(done)); }
    void End(bool ok, const std::string& reason = "") {
        ASSERT_FALSE(running.empty());
        Done done = std::move(running.front());
        running.erase(running.begin());
        done(ok, reason);
    }
    std::vector<Done> running;
};

struct FlushedStoreTest : testing::Test {
    ManualCopy           copy;
    LogCapture           log;
    FlushedSettingsStore store{std::make_unique<MemorySettingsStore>(), copy};

    bool SaveKey(const char* key, int32_t value) {
        store.Set(key, value);
        return store.Save();
    }
};

TEST_F(FlushedStoreTest, SavesAreFlushedOneAtATimeAndCountedDurableWhenTheFlushEnds) {
    EXPECT_TRUE(SaveKey("BALANCE", 5));
    EXPECT_TRUE(SaveKey("BALANCE", 6));
    EXPECT_FALSE(store.Synced());
    store.Flush(0.0);
    store.Flush(0.0); // coalesced: one flush runs at a time
    ASSERT_EQ(copy.running.size(), 1u);
    EXPECT_TRUE(SaveKey("BALANCE", 7)); // after the flush began: not covered by it
    copy.End(true);
    EXPECT_EQ(store.DurableSaves(), 2u);
    EXPECT_FALSE(store.Synced());
    store.Flush(0.016);
    copy.End(true);
    EXPECT_TRUE(store.Synced());
    store.Flush(0.032); // nothing waits: no flush
    EXPECT_TRUE(copy.running.empty());
    EXPECT_EQ(store.Find("BALANCE"), 7);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FlushedStoreTest, HiddenWhileAFlushRunsTheNextStartsWhenItEnds) {
    EXPECT_TRUE(SaveKey("BALANCE", 5));
    store.Flush(0.0);
    EXPECT_TRUE(SaveKey("BALANCE", 6));
    store.Flush(0.01, /*urgent=*/true); // the page is hidden: no frame may follow
    ASSERT_EQ(copy.running.size(), 1u);
    copy.End(true);
    ASSERT_EQ(copy.running.size(), 1u) << "the save made meanwhile is flushed at once";
    copy.End(true);
    EXPECT_TRUE(store.Synced());
}

TEST_F(FlushedStoreTest, AFailedFlushIsTheSaveProblemUntilOneWorks) {
    EXPECT_TRUE(SaveKey("BALANCE", 5));
    store.Flush(0.0);
    copy.End(false, "QuotaExceededError");
    EXPECT_NE(store.SaveProblem().find("QuotaExceededError"), std::string::npos);
    EXPECT_FALSE(SaveKey("BALANCE", 6)) << "a save after a failed flush is not acknowledged";
    EXPECT_EQ(store.Find("BALANCE"), 6) << "the value is kept in memory";
    store.Flush(1.0); // waits before trying again
    EXPECT_TRUE(copy.running.empty());
    store.Flush(FlushedSettingsStore::kRetrySeconds + 0.1);
    ASSERT_EQ(copy.running.size(), 1u);
    copy.End(false, "QuotaExceededError");
    store.Flush(2.5, /*urgent=*/true); // the page is being hidden: at once
    ASSERT_EQ(copy.running.size(), 1u);
    copy.End(true);
    EXPECT_TRUE(store.SaveProblem().empty());
    EXPECT_TRUE(store.Synced()) << "the flush that worked carried every save";
    EXPECT_TRUE(SaveKey("BALANCE", 7));
    ASSERT_EQ(log.Lines().size(), 2u) << "said once, and once when it works again";
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Info);
}

TEST(FlushedStore, ProgressThatCouldNotBeReadIsNeverFlushedOver) {
    ManualCopy           copy;
    LogCapture           log;
    FlushedSettingsStore store(std::make_unique<MemorySettingsStore>(), copy, "InvalidStateError");
    store.Set("CURRENT_LEVEL", 2);
    EXPECT_FALSE(store.Save());
    store.Flush(0.0, true);
    EXPECT_TRUE(copy.running.empty());
    EXPECT_NE(store.SaveProblem().find("could not be read"), std::string::npos);
    ASSERT_EQ(log.Lines().size(), 1u);
}

TEST(FlushedStore, AFlushEndingAfterTheStoreIsGoneIsIgnored) {
    ManualCopy copy;
    {
        FlushedSettingsStore store(std::make_unique<MemorySettingsStore>(), copy);
        store.Set("BALANCE", 1);
        store.Save();
        store.Flush(0.0);
    }
    copy.End(true); // no crash, nothing touched
}

} // namespace
} // namespace gym

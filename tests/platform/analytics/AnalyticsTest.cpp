/*
 * Checks how reports of started and finished games travel from static calls to whichever sink is
 * installed, and how one sink writes them to disk as JSON, one object per line. The first test
 * installs and removes an in-memory sink around the calls. The file tests drive the sink directly,
 * with a fixed clock so whole lines can be compared.
 */
#include "platform/analytics/Analytics.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

namespace fs = std::filesystem;
using Kind   = AnalyticsCall::Kind;

TEST(AnalyticsTest, CallsGoToTheInstalledSinkOnly) {
    RecordingAnalytics sink;
    Analytics::GameStarted(); // no sink: nothing happens
    Analytics::Use(&sink);
    EXPECT_EQ(Analytics::Current(), &sink);
    Analytics::GameStarted();
    Analytics::GameFinished(734.5f);
    // The sink is a local variable, so it is uninstalled before it goes out of scope. The 1.0
    // reported next must not show up in its calls.
    Analytics::Use(nullptr);
    Analytics::GameFinished(1.0f);
    const std::vector<AnalyticsCall> expected{{Kind::GameStarted, 0.0f}, {Kind::GameFinished, 734.5f}};
    EXPECT_EQ(sink.Calls(), expected);
}

class JsonLinesAnalyticsTest : public testing::Test {
protected:
    JsonLinesAnalyticsTest()
        : folder(fs::temp_directory_path() / ("gym_analytics_test_" + std::to_string(::getpid()))) {
        // The path depends only on the process id, so a folder left by an earlier test or run is
        // cleared first.
        fs::remove_all(folder);
    }
    ~JsonLinesAnalyticsTest() override {
        // With an error code, remove_all reports a failed delete there instead of throwing out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static std::vector<std::string> Lines(const fs::path& file) {
        std::ifstream            in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    const fs::path folder;
};

// 2026-12-23T07:40:00Z
const JsonLinesAnalytics::Clock kFixedClock = [] {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1798011600));
};

TEST_F(JsonLinesAnalyticsTest, AppendsOneObjectPerLine) {
    const fs::path file = folder / "data" / "analytics.jsonl";
    {
        JsonLinesAnalytics sink(file, kFixedClock);
        sink.GameStarted();
        sink.GameFinished(734.0f);
        sink.GameFinished(0.1f);
        // Read before the sink closes: every line is on disk as soon as it is reported.
        EXPECT_EQ(Lines(file).size(), 3u);
    }
    LogCapture log;
    // A second sink on the same file must append, so this becomes the fourth line. NaN has no JSON
    // form: the score is written as null and one line is logged.
    JsonLinesAnalytics(file, kFixedClock).GameFinished(std::nanf(""));
    EXPECT_EQ(log.Lines().size(), 1u);

    const std::vector<std::string> expected{
        R"({"event":"game_started","time":"2026-12-23T07:40:00Z"})",
        R"({"event":"game_finished","score":734.0,"time":"2026-12-23T07:40:00Z"})",
        R"({"event":"game_finished","score":0.1,"time":"2026-12-23T07:40:00Z"})",
        R"({"event":"game_finished","score":null,"time":"2026-12-23T07:40:00Z"})",
    };
    EXPECT_EQ(Lines(file), expected);
}

TEST_F(JsonLinesAnalyticsTest, FileThatCannotBeOpenedIsReportedOnceAndIgnored) {
    const fs::path file = folder / "analytics.jsonl";
    fs::create_directories(file); // a folder where the file should be
    LogCapture         log;
    JsonLinesAnalytics sink(file, kFixedClock);
    sink.GameStarted();
    sink.GameFinished(5.0f);
    EXPECT_FALSE(sink.IsOpen());
    // Two reports went to the unopened file, yet only one error is logged.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(log.Contains(file.string()));
}

} // namespace
} // namespace gym

#include "platform/log/Log.h"

#include <memory>

#include <gtest/gtest.h>

namespace gym {
namespace {

// Restores the default terminal settings of the log after each test.
class LogTest : public ::testing::Test {
protected:
    ~LogTest() override {
        Log::SetStderr(true);
        Log::SetStderrInfo(false);
    }
};

TEST_F(LogTest, NumberedLineReachesSinksWhole) {
    LogCapture capture;
    Log::Info("customers.Length: ", 12);
    Log::Info("customers.Length: ", -3);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0].text, "customers.Length: 12");
    EXPECT_EQ(capture.Lines()[1].text, "customers.Length: -3");
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
}

TEST_F(LogTest, InformationReachesTheTerminalOnlyWhenAsked) {
    Log::SetStderr(true);
    Log::SetStderrInfo(false);
    ::testing::internal::CaptureStderr();
    Log::Info("quiet line");
    Log::Error("loud line");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("quiet line"), std::string::npos);
    EXPECT_NE(out.find("loud line"), std::string::npos);
    EXPECT_FALSE(Log::Wants(LogLevel::Info)); // nobody listens: the line is not even formatted
    EXPECT_TRUE(Log::Wants(LogLevel::Error));

    Log::SetStderrInfo(true);
    ::testing::internal::CaptureStderr();
    Log::Info("asked for ", 7);
    out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[info] asked for 7"), std::string::npos);
}

// A game's sinks hear the lines written while they are installed (the engine installs its
// host's while it runs); the process's sinks hear every line.
TEST_F(LogTest, AGamesSinksHearOnlyItsOwnLines) {
    Log::SetStderr(false);
    LogCapture everything;
    auto       game = std::make_unique<LogSinks>();
    auto       own  = std::make_unique<LogCapture>(*game);
    Log::Info("outside any game");
    Log::Install(game.get());
    EXPECT_TRUE(Log::Wants(LogLevel::Info)) << "the game listens";
    Log::Info("in the game");
    Log::Install(nullptr);
    Log::Info("outside again");
    EXPECT_FALSE(own->Contains("outside"));
    EXPECT_TRUE(own->Contains("in the game"));
    EXPECT_EQ(everything.Lines().size(), 3u);

    // Removing by id finds the sink in the game's sinks, and the game's sinks may go first.
    const int id =
        game->Add([](LogLevel, std::string_view) { ADD_FAILURE() << "a removed sink heard a line"; });
    Log::RemoveSink(id);
    Log::Install(game.get());
    Log::Info("heard by the game");
    Log::Install(nullptr);
    game.reset();
    Log::Info("after the game");
    own.reset();
    EXPECT_EQ(everything.Lines().size(), 5u);
}

} // namespace
} // namespace gym

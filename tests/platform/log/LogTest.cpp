#include "platform/log/Log.h"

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

} // namespace
} // namespace gym

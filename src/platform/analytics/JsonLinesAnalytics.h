// JsonLinesAnalytics: the default sink. Appends one JSON object per notification to a file,
// one line each, flushed at once so a crash loses nothing already reported:
//   {"event":"game_started","time":"2026-12-23T07:40:00Z"}
//   {"event":"game_finished","score":734.0,"time":"2026-12-23T07:43:12Z"}
// A file that cannot be opened or written is reported once; the game carries on without it.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/analytics/AnalyticsSink.h"

namespace gym {

class JsonLinesAnalytics final : public AnalyticsSink {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The clock stamps each line (UTC, whole seconds); the system clock when none is given.
    explicit JsonLinesAnalytics(std::filesystem::path file, Clock clock = {});
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&)            = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void GameStarted() override;
    void GameFinished(float score) override;

    const std::filesystem::path& File() const { return m_file; }
    bool                         IsOpen() const { return m_out != nullptr; }

private:
    void AppendLine(const std::string& line);
    void Fail(const std::string& why);

    std::filesystem::path m_file;
    Clock                 m_clock;
    std::FILE*            m_out = nullptr;
};

} // namespace gym

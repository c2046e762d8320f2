/*
 * Turns each notification into a JSON object stamped by the clock and appends it as one line
 * through AppendLine. The open file handle doubles as the on/off state: Fail closes it and sets it
 * to null, after which AppendLine returns at once.
 */
#include "platform/analytics/JsonLinesAnalytics.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace gym {

namespace fs = std::filesystem;

namespace {

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // gmtime_r fills this local struct rather than a shared static one. The text takes 20
    // characters, as in 2026-12-23T07:40:00Z, so 32 bytes are enough.
    std::tm           utc{};
    gmtime_r(&seconds, &utc);
    char         text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}

// The shortest decimal that reads back as the same float, so 0.1f is written as 0.1 and not
// as the 0.10000000149011612 its widening to double would print.
double ShortestDecimal(float value) {
    char       text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double     result  = value;
    std::from_chars(text, written.ptr, result);
    return result;
}

} // namespace

JsonLinesAnalytics::JsonLinesAnalytics(fs::path file, Clock clock)
    : m_file(std::move(file)), m_clock(std::move(clock)) {
    // Calling an empty std::function throws, so the default is put in place before any
    // notification can use the clock.
    if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
    std::error_code ec;
    const fs::path  folder = m_file.parent_path();
    // An error from creating the folder is not looked at here; the open below then fails and
    // reports it.
    if (!folder.empty() && !fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    // Append mode keeps the lines of earlier sessions.
    m_out = std::fopen(m_file.c_str(), "ab");
    if (m_out == nullptr) Fail(std::strerror(errno));
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (m_out != nullptr) std::fclose(m_out);
}

void JsonLinesAnalytics::GameStarted() {
    AppendLine(nlohmann::json{{"event", "game_started"}, {"time", UtcTimestamp(m_clock())}}.dump());
}

void JsonLinesAnalytics::GameFinished(float score) {
    // JSON has no NaN or infinity, and the library's dump writes either as null, so the line stays
    // valid and the log tells why the score is lacking.
    if (!std::isfinite(score)) {
        Log::Error("analytics: game finished with a score that is not a number (" + std::to_string(score) +
                   "); written as null");
    }
    const nlohmann::json event{
        {"event", "game_finished"}, {"score", ShortestDecimal(score)}, {"time", UtcTimestamp(m_clock())}};
    AppendLine(event.dump());
}

void JsonLinesAnalytics::AppendLine(const std::string& line) {
    if (m_out == nullptr) return;
    // The first step that fails skips the rest. The flush is part of the test because a full disk
    // may show up only when the buffer is written out.
    if (std::fputs(line.c_str(), m_out) == EOF || std::fputc('\n', m_out) == EOF ||
        std::fflush(m_out) == EOF) {
        Fail(std::strerror(errno));
    }
}

// Reported once: after it the file is closed and later notifications are dropped.
void JsonLinesAnalytics::Fail(const std::string& why) {
    Log::Error("analytics: cannot write \"" + m_file.string() + "\" (" + why +
               "); analytics are off for this session");
    if (m_out != nullptr) std::fclose(m_out);
    m_out = nullptr;
}

} // namespace gym

// Log: information and error lines for the whole program. Lines go to standard error and to
// every attached sink (tests capture them, the headless driver echoes them as JSON).
//
// Error lines reach standard error always (unless turned off, as tests do). Information lines
// are debug output, some of them written every frame: they reach standard error only when
// asked (SetStderrInfo, or GYM_LOG=info in the environment), so a person's terminal is not
// flooded. Writing a line never allocates; a line nobody would see costs one test (Wants).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gym {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel    level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // `text` followed by `number` in decimal, formatted on the stack and only when somebody
    // listens: for debug lines written every frame.
    static void Info(std::string_view text, int64_t number);

    // Whether a line of `level` would reach anybody (standard error or a sink).
    static bool Wants(LogLevel level);

    // Sinks are called in the order they were added; the returned id removes one.
    static int  AddSink(Sink sink);
    static void RemoveSink(int id);

    // Standard error is on by default; tests and the driver turn it off.
    static void SetStderr(bool enabled);
    // Information lines on standard error: off by default, on with GYM_LOG=info.
    static void SetStderrInfo(bool enabled);
};

// Collects every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&)            = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return m_lines; }
    int                         Count(LogLevel level, std::string_view text) const;
    bool                        Contains(std::string_view fragment) const;
    void                        Clear() { m_lines.clear(); }

private:
    std::vector<LogLine> m_lines;
    int                  m_sink = 0;
};

} // namespace gym

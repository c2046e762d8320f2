// Log: information and error lines for the whole program. Lines go to standard error and to
// every attached sink (tests capture them, the headless driver echoes them as JSON).
#pragma once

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

    // Sinks are called in the order they were added; the returned id removes one.
    static int  AddSink(Sink sink);
    static void RemoveSink(int id);

    // Standard error is on by default; tests and the driver turn it off.
    static void SetStderr(bool enabled);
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

// Log: information and error lines. Lines go to standard error and to the sinks that listen:
// the process's own sinks hear every line, and each game (its host) has LogSinks of its own
// that hear only that game's lines. The engine installs its host's sinks while it runs a frame,
// a load or its teardown (and, between frames, while it is the newest engine); lines written
// outside any game reach standard error and the process's sinks only.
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

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Listeners of log lines, called in the order they were added. A sink may add or remove sinks
// while it runs.
class LogSinks {
public:
    LogSinks();
    ~LogSinks();
    LogSinks(const LogSinks&)            = delete;
    LogSinks& operator=(const LogSinks&) = delete;

    // The id removes it again (Log::RemoveSink finds it in whichever sinks hold it).
    int  Add(LogSink sink);
    bool Remove(int id);
    bool Empty() const { return m_sinks.empty(); }
    void Write(LogLevel level, std::string_view text) const;

private:
    friend class Log;
    struct Entry {
        int     id;
        LogSink sink;
    };
    std::vector<Entry> m_sinks;
    LogSinks*          m_nextLive = nullptr; // every live LogSinks, for RemoveSink
};

class Log {
public:
    using Sink = LogSink;

    static void Info(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);
    // `text` followed by `number` in decimal, formatted on the stack and only when somebody
    // listens: for debug lines written every frame.
    static void Info(std::string_view text, int64_t number);

    // Whether a line of `level` would reach anybody (standard error or a sink).
    static bool Wants(LogLevel level);

    // A sink of the process: it hears every line, whichever game writes it. The returned id
    // removes it, or any sink added to a game's LogSinks, wherever it is.
    static int       AddSink(Sink sink);
    static void      RemoveSink(int id);
    static LogSinks& ProcessSinks();

    // Standard error is the process's: on by default; tests and the driver turn it off.
    static void SetStderr(bool enabled);
    // Information lines on standard error: off by default, on with GYM_LOG=info.
    static void SetStderrInfo(bool enabled);

    // The game sinks that hear the lines written now, besides the process's; installed by the
    // engine (none: only the process's).
    static void Install(LogSinks* sinks);
};

// Collects every line written while it lives: every line of the process, or only the lines a
// game's sinks hear. For tests.
class LogCapture {
public:
    LogCapture();
    explicit LogCapture(LogSinks& sinks);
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

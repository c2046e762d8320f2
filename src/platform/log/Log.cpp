/*
 * Sends each log line to standard error, to the process's sinks and to the sinks of the active
 * game. Log::Write does the fan-out, while Wants applies the same conditions so that costly lines
 * can be skipped beforehand. Every LogSinks links itself into a global list while it lives, which
 * lets RemoveSink find a sink from its id alone. The lists and the id counter are plain globals
 * without a lock.
 */
#include "platform/log/Log.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gym {

namespace {

// Every live LogSinks, newest first, and the ids handed out so far (one count for the process,
// so that an id names one sink wherever it was added).
constinit LogSinks* g_live   = nullptr;
// Starts at 1, so the 0 that LogCapture's id begins with never names a sink.
constinit int       g_nextId = 1;
// The sinks of the game whose code runs now; none outside any game.
constinit LogSinks* g_active = nullptr;

struct ProcessLog {
    LogSinks sinks;
    bool     toStderr     = true;
    // The environment is read once, when this state is first built; SetStderrInfo overrides it
    // afterwards.
    bool     infoToStderr = InfoAskedFor();

    static bool InfoAskedFor() {
        const char* asked = std::getenv("GYM_LOG");
        return asked && std::strcmp(asked, "info") == 0;
    }
};

// Built on first use, so a line logged during static initialisation already finds its state. The
// list head its LogSinks joins is constant-initialised and therefore ready by then.
ProcessLog& Process() {
    static ProcessLog state;
    return state;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LogSinks

LogSinks::LogSinks() : m_nextLive(g_live) { g_live = this; }

LogSinks::~LogSinks() {
    // Without this, the next line written would go to a destroyed object.
    if (g_active == this) g_active = nullptr;
    // Walks the links rather than the objects, so unlinking the head and unlinking a middle entry
    // are the same assignment.
    for (LogSinks** at = &g_live; *at; at = &(*at)->m_nextLive) {
        if (*at == this) {
            *at = m_nextLive;
            break;
        }
    }
}

int LogSinks::Add(LogSink sink) {
    const int id = g_nextId++;
    m_sinks.push_back({id, std::move(sink)});
    return id;
}

bool LogSinks::Remove(int id) {
    return std::erase_if(m_sinks, [id](const Entry& e) { return e.id == id; }) > 0;
}

void LogSinks::Write(LogLevel level, std::string_view text) const {
    // Index loop: a sink may add or remove sinks while it runs.
    for (size_t i = 0; i < m_sinks.size(); ++i) m_sinks[i].sink(level, text);
}

// ---------------------------------------------------------------------------------------------
// Log

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    const ProcessLog& process = Process();
    if (process.toStderr && (level == LogLevel::Error || process.infoToStderr)) {
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
    process.sinks.Write(level, text);
    if (g_active) g_active->Write(level, text);
}

void Log::Info(std::string_view text, int64_t number) {
    if (!Wants(LogLevel::Info)) return;
    char   line[160];
    // Keeps 24 characters free for the number. The longest int64_t takes 20 with its sign, so
    // to_chars always fits; text beyond 136 characters is cut.
    size_t n = text.size() < sizeof line - 24 ? text.size() : sizeof line - 24;
    std::memcpy(line, text.data(), n);
    const std::to_chars_result end = std::to_chars(line + n, line + sizeof line, number);
    Write(LogLevel::Info, std::string_view(line, static_cast<size_t>(end.ptr - line)));
}

bool Log::Wants(LogLevel level) {
    const ProcessLog& process = Process();
    if (!process.sinks.Empty() || (g_active && !g_active->Empty())) return true;
    return process.toStderr && (level == LogLevel::Error || process.infoToStderr);
}

int Log::AddSink(Sink sink) { return Process().sinks.Add(std::move(sink)); }

void Log::RemoveSink(int id) {
    // Ids are unique across the process, so the first match is the only one. An unknown id, or one
    // whose LogSinks is already gone, matches nothing and is harmless.
    for (LogSinks* sinks = g_live; sinks; sinks = sinks->m_nextLive) {
        if (sinks->Remove(id)) return;
    }
}

LogSinks& Log::ProcessSinks() { return Process().sinks; }

void Log::SetStderr(bool enabled) { Process().toStderr = enabled; }

void Log::SetStderrInfo(bool enabled) { Process().infoToStderr = enabled; }

void Log::Install(LogSinks* sinks) {
    // The process's sinks hear every line already.
    g_active = sinks == &Process().sinks ? nullptr : sinks;
}

// ---------------------------------------------------------------------------------------------
// LogCapture

LogCapture::LogCapture() : LogCapture(Log::ProcessSinks()) {}

LogCapture::LogCapture(LogSinks& sinks) {
    // The sink holds this object's address, which is why the destructor has to remove it and why
    // copying is disabled.
    m_sink = sinks.Add([this](LogLevel level, std::string_view text) {
        m_lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(m_sink); }

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    for (const LogLine& line : m_lines) {
        n += (line.level == level && line.text == text) ? 1 : 0;
    }
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const LogLine& line : m_lines) {
        if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

} // namespace gym

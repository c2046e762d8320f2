#include "platform/log/Log.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gym {

namespace {

struct SinkEntry {
    int       id;
    Log::Sink sink;
};

struct LogState {
    std::vector<SinkEntry> sinks;
    int                    nextId       = 1;
    bool                   toStderr     = true;
    bool                   infoToStderr = InfoAskedFor();

    static bool InfoAskedFor() {
        const char* asked = std::getenv("GYM_LOG");
        return asked && std::strcmp(asked, "info") == 0;
    }
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    if (state.toStderr && (level == LogLevel::Error || state.infoToStderr)) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
    // Index loop: a sink may add or remove sinks while it runs.
    for (size_t i = 0; i < state.sinks.size(); ++i) {
        state.sinks[i].sink(level, text);
    }
}

void Log::Info(std::string_view text, int64_t number) {
    if (!Wants(LogLevel::Info)) return;
    char   line[160];
    size_t n = text.size() < sizeof line - 24 ? text.size() : sizeof line - 24;
    std::memcpy(line, text.data(), n);
    const std::to_chars_result end = std::to_chars(line + n, line + sizeof line, number);
    Write(LogLevel::Info, std::string_view(line, static_cast<size_t>(end.ptr - line)));
}

bool Log::Wants(LogLevel level) {
    const LogState& state = State();
    if (!state.sinks.empty()) return true;
    return state.toStderr && (level == LogLevel::Error || state.infoToStderr);
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    const int id    = state.nextId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetStderr(bool enabled) { State().toStderr = enabled; }

void Log::SetStderrInfo(bool enabled) { State().infoToStderr = enabled; }

LogCapture::LogCapture() {
    m_sink = Log::AddSink([this](LogLevel level, std::string_view text) {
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

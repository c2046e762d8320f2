#include "platform/log/Log.h"

#include <cstdio>
#include <utility>

namespace gym {

namespace {

struct SinkEntry {
    int       id;
    Log::Sink sink;
};

struct LogState {
    std::vector<SinkEntry> sinks;
    int                    nextId   = 1;
    bool                   toStderr = true;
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
    if (state.toStderr) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
    // Index loop: a sink may add or remove sinks while it runs.
    for (size_t i = 0; i < state.sinks.size(); ++i) {
        state.sinks[i].sink(level, text);
    }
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

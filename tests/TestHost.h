// TestHost: the set-up every game test shares. It gives one game an in-memory store and a seed
// (a GameHost's parts, or parts of its own lent to a bare engine: Engine engine{&test.Parts()}),
// hears that game's log lines and every raised event, and keeps standard error quiet while it
// lives. A fixture holds it beside its host and reads what it heard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/events/Event.h"
#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/time/Time.h"

namespace gym::test {

struct RaisedEvent {
    std::string  name;
    EventPayload payload;
    uint64_t     frame = 0; ///< the frame of the engine that raised it
};

class TestHost {
public:
    // Sets up `parts` (a GameHost's): seeded with `seed`, on a fresh store of its own or on
    // `shared` (a second game after a first, on the same progress).
    TestHost(HostParts& parts, uint64_t seed, SettingsStore* shared = nullptr)
        : m_parts(parts), log(parts.log) {
        if (s_quiet++ == 0) Log::SetStderr(false);
        m_parts.random.Seed(seed);
        m_parts.settings.Use(shared ? shared : &store);
        EventObserver::Set([this](std::string_view name, const EventPayload& payload) {
            events.push_back({std::string(name), payload, Time::Frame()});
        });
    }
    // The same with parts of its own, for an engine made without a GameHost.
    explicit TestHost(uint64_t seed, SettingsStore* shared = nullptr) : TestHost(m_own, seed, shared) {}
    ~TestHost() {
        EventObserver::Clear();
        // The host's teardown, after this, runs with no store: nothing it writes is kept.
        m_parts.settings.Use(nullptr);
        if (--s_quiet == 0) Log::SetStderr(true);
    }
    TestHost(const TestHost&)            = delete;
    TestHost& operator=(const TestHost&) = delete;

    HostParts& Parts() { return m_parts; }

    // The names of the events raised so far, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RaisedEvent& e : events) names.push_back(e.name);
        return names;
    }
    // Events raised so far of `name`.
    int Count(std::string_view name) const {
        int n = 0;
        for (const RaisedEvent& e : events) n += e.name == name ? 1 : 0;
        return n;
    }
    // The error lines this game wrote, one per line.
    int ErrorCount() const {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.level == LogLevel::Error ? 1 : 0;
        return n;
    }
    std::string Errors() const {
        std::string text;
        for (const LogLine& line : log.Lines()) {
            if (line.level == LogLevel::Error) text += line.text + "\n";
        }
        return text;
    }

private:
    inline static int s_quiet = 0; // test hosts alive: standard error is on again after the last
    HostParts         m_own;       // lent when no GameHost is given; first, it outlives the capture
    HostParts&        m_parts;

public:
    MemorySettingsStore      store;
    LogCapture               log; // this game's lines
    std::vector<RaisedEvent> events;
};

} // namespace gym::test

// RecordingAnalytics: a sink that keeps every notification in order, for tests and for the
// headless driver to report.
#pragma once

#include <vector>

#include "platform/analytics/AnalyticsSink.h"

namespace gym {

struct AnalyticsCall {
    enum class Kind { GameStarted, GameFinished };

    Kind  kind;
    float score = 0.0f; ///< Score of a finished game; 0 for a start.

    bool operator==(const AnalyticsCall&) const = default;
};

class RecordingAnalytics final : public AnalyticsSink {
public:
    void GameStarted() override { m_calls.push_back({AnalyticsCall::Kind::GameStarted, 0.0f}); }
    void GameFinished(float score) override { m_calls.push_back({AnalyticsCall::Kind::GameFinished, score}); }

    const std::vector<AnalyticsCall>& Calls() const { return m_calls; }
    void                              Clear() { m_calls.clear(); }

private:
    std::vector<AnalyticsCall> m_calls;
};

} // namespace gym

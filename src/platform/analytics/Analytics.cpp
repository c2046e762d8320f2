/*
 * Forwards each call to one global sink pointer, which is not owned: uninstall a sink before
 * destroying it.
 */
#include "platform/analytics/Analytics.h"

namespace gym {

namespace {
AnalyticsSink* g_sink = nullptr;
} // namespace

void Analytics::Use(AnalyticsSink* sink) { g_sink = sink; }

AnalyticsSink* Analytics::Current() { return g_sink; }

void Analytics::GameStarted() {
    if (g_sink != nullptr) g_sink->GameStarted();
}

void Analytics::GameFinished(float score) {
    if (g_sink != nullptr) g_sink->GameFinished(score);
}

} // namespace gym

// Analytics: the static calls game code makes. They go to the sink main has installed; with
// none installed they do nothing, so analytics can never stop the game.
#pragma once

#include "platform/analytics/AnalyticsSink.h"

namespace gym {

class Analytics {
public:
    // Installs the current sink (not owned; null uninstalls it).
    static void           Use(AnalyticsSink* sink);
    static AnalyticsSink* Current();

    static void GameStarted();
    static void GameFinished(float score);
};

} // namespace gym

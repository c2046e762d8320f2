// AnalyticsSink: where the game's analytics notifications go. The game reports two moments,
// a game started and a game finished with its score; a sink records them somewhere.
#pragma once

namespace gym {

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;

    virtual void GameStarted()             = 0;
    virtual void GameFinished(float score) = 0;
};

} // namespace gym

/*
 * Steers the runner round a loop: fetch one kind of drink, serve it at a machine, then switch to
 * the other kind and another machine. Step looks up the runner and the target anew on each call;
 * the phase, the arrival time and the counters carry over from frame to frame.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <vector>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace gym {

namespace {

SceneObject* Nearest(std::string_view tag, const Vec3& from, int skip = 0) {
    std::vector<SceneObject*> found;
    FindAllWithTag(tag, found);
    if (found.empty()) return nullptr;
    std::sort(found.begin(), found.end(), [&](SceneObject* a, SceneObject* b) {
        return glm::length(a->Position() - from) < glm::length(b->Position() - from);
    });
    // Skip wraps round the sorted list: with three zones, 4 gives index 1, the second nearest.
    return found[static_cast<size_t>(skip) % found.size()];
}

} // namespace

void Autoplay::Step(double now) {
    const GameManager* game = FindComponent<GameManager>();
    if (game && !game->IsGameStarted()) {
        if (now - m_lastTap > 1.0) {
            Input::ScriptTap();
            m_lastTap = now;
        }
        return;
    }
    SceneObject* runner = FindWithTag("Player");
    if (!runner) return;
    const Vec3   at     = runner->Position();
    SceneObject* target = m_phase == Phase::Fetch ? Nearest(m_water ? "WATERZONE" : "DRINKZONE", at)
                                                  : Nearest("WORKOUTZONE", at, m_machine);
    if (!target && m_phase == Phase::Fetch && m_water) {
        m_water = false; // a level without water
        return;
    }
    if (!target) {
        Input::ScriptJoystick(0.0f, 0.0f);
        return;
    }
    Vec3 to = target->Position() - at;
    // Height is dropped, so a zone set higher or lower than the runner still counts as reached.
    to.y    = 0.0f;
    const float distance = glm::length(to);
    if (distance > 0.9f && m_arrived < 0.0) {
        const Vec3 dir = to / distance;
        Input::ScriptJoystick(dir.x, dir.z);
        // Once m_arrived is set the walking branch is passed over, so the next call waits out the
        // stay wherever the runner stands.
        if (now - m_phaseFrom > 15.0) m_arrived = now; // stuck: move on
        return;
    }
    Input::ScriptJoystick(0.0f, 0.0f);
    if (m_arrived < 0.0) m_arrived = now;
    const double stay = m_phase == Phase::Fetch ? 3.0 : 2.0;
    if (now - m_arrived >= stay) {
        if (m_phase == Phase::Serve) {
            m_water = !m_water;
            ++m_machine;
        }
        m_phase     = m_phase == Phase::Fetch ? Phase::Serve : Phase::Fetch;
        m_arrived   = -1.0;
        m_phaseFrom = now;
    }
}

} // namespace gym

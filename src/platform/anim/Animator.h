// Animator: plays an animation graph on its scene object. Game code sets the graph's boolean
// flags; once per frame the animation system takes the first transition whose flags match,
// advances the clip on the game clock and fires the clip events it passes, each calling a
// named operation of a component on the same object.
//
//     animator->SetFlag("walk", true);   // the next animation step may change the clip
//     if (animator->CurrentClip() == "Dance") ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationGraph.h"
#include "platform/scene/Component.h"

namespace gym {

class AnimationSystem;

class Animator : public ComponentOf<Animator> {
public:
    static constexpr std::string_view kTypeName = "Animator";

    std::string graph;        ///< animation graph asset: its file name without ".json"
    float       speed = 1.0f; ///< playback rate; 1 plays clips at their own length. [>= 0]

    void Describe(FieldVisitor& v) override;
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

    // Flags the graph does not declare are reported once and ignored; they read false.
    void SetFlag(std::string_view name, bool value);
    bool GetFlag(std::string_view name) const;

    std::string_view CurrentClip() const; ///< the playing clip's name; "" without a graph
    float            ClipTime() const;    ///< seconds into the clip's current loop
    float            ClipLength() const;  ///< the playing clip's length, seconds; 0 without one
    bool             HasGraph() const { return m_graph != nullptr; }

private:
    friend class AnimationSystem;

    void Resolve();
    void StartClip(int clip);
    void TakeTransition();
    void Advance(float delta, std::vector<const AnimationEvent*>& due);
    // One animation step: transition, advance, then the passed events' operations.
    void Step(float delta, std::vector<const AnimationEvent*>& due);
    bool CallOperation(const AnimationEvent& event, std::string_view graphName, std::string_view clipName);
    bool FirstReport(std::string key);
    std::string Where() const;

    std::shared_ptr<const AnimationGraph> m_graph;
    std::string                           m_resolvedName; // the graph name last looked up
    bool                                  m_resolved = false;
    std::vector<uint8_t>                  m_flags;
    int                                   m_clip    = -1;
    double                                m_time    = 0.0;   // seconds into the current loop
    double                                m_elapsed = 0.0;   // seconds since the clip started
    bool                                  m_fresh   = false; // started, time 0 not yet passed
    bool                                  m_tracked = false; // the system steps this animator
    bool                                  m_listed  = false; // an entry is in the system's list
    std::vector<std::string>              m_reported;
};

} // namespace gym

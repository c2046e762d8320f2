// AnimationGraph: one character kind's animation asset. Clips with a length, a loop flag and
// timed events that call a named operation; boolean flags; transitions between clips taken
// when flags match (and, optionally, once the current clip has played long enough).
// Graphs are read from JSON (docs/animation.md) and never change after loading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gym {

// A call made when a clip's time passes `time`.
struct AnimationEvent {
    float       time = 0.0f;  ///< seconds into the clip. [0, clip length]
    std::string operation;    ///< a named operation of a component on the animated object
    int32_t     argument = 0; ///< passed to operations that take an integer
};

struct AnimationClip {
    std::string                 name;
    float                       length = 0.0f; ///< seconds. [>= 0; > 0 when looping]
    bool                        loop   = false;
    std::vector<AnimationEvent> events; ///< by time; equal times keep file order
};

struct TransitionCondition {
    int  flag  = 0; ///< index into the graph's flags
    bool value = true;
};

struct AnimationTransition {
    static constexpr int kAnyClip = -1;

    int                              from = kAnyClip; ///< clip index, or kAnyClip
    int                              to   = 0;        ///< clip index
    std::vector<TransitionCondition> conditions;      ///< all must hold
    float exitTime = -1.0f; ///< seconds the current clip must have played first; < 0: none
};

class AnimationGraph {
public:
    // Reads a graph from JSON text; `fileName` names it in messages. False, with one message
    // naming the file and the field, when the text is not a valid graph.
    static bool Parse(std::string name, std::string_view fileName, std::string_view text, AnimationGraph& out,
                      std::string& error);

    const std::string&                      Name() const { return m_name; }
    const std::vector<AnimationClip>&       Clips() const { return m_clips; }
    const std::vector<std::string>&         Flags() const { return m_flags; }
    const std::vector<AnimationTransition>& Transitions() const { return m_transitions; }
    int                                     DefaultClip() const { return m_defaultClip; }

    // Indices by name, or -1.
    int FindClip(std::string_view name) const;
    int FindFlag(std::string_view name) const;

private:
    friend class AnimationGraphReader;

    std::string                      m_name;
    std::vector<AnimationClip>       m_clips;
    std::vector<std::string>         m_flags;
    std::vector<AnimationTransition> m_transitions;
    int                              m_defaultClip = 0;
};

} // namespace gym

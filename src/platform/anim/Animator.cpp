/*
 * Plays one graph on one object. Resolve looks the graph up by name and starts its default clip;
 * after that each Step takes at most one transition, advances the clip time while collecting the
 * events it passes, and only then calls their operations. Collecting first keeps the time
 * arithmetic apart from operations that may change or destroy the animator. Flags and the current
 * clip are indices into the held graph, so they are reset whenever that graph is looked up anew.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/log/Log.h"
#include "platform/scene/Operations.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

// Frame lengths add up with rounding error; an event this close to a window's edge counts
// as inside it.
constexpr double kTimeSlack = 1e-6;
// A step never wraps a looping clip more often than this (absurd speeds); the rest is skipped.
constexpr int kMaxLoopsPerStep = 100;

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Events of `clip` in (t0, t1], or [t0, t1] when the window opens a playthrough.
void CollectEvents(const AnimationClip& clip, double t0, double t1, bool fromStart,
                   std::vector<const AnimationEvent*>& due) {
    for (const AnimationEvent& e : clip.events) {
        const double t = e.time;
        // Events are sorted by time, so nothing after this one can fall inside the window.
        if (t > t1 + kTimeSlack) break;
        // Both edges shift by the same slack, so adjoining windows neither repeat nor lose an
        // event: one at 0.5 fires in (0, 0.5] and is left out of (0.5, 1].
        if (fromStart ? t >= t0 - kTimeSlack : t > t0 + kTimeSlack) due.push_back(&e);
    }
}

} // namespace

void Animator::Describe(FieldVisitor& v) {
    v.Field("graph", graph);
    v.Field("speed", speed);
}

void Animator::OnCreate() {
    // A template copy starts afresh.
    m_graph.reset();
    m_resolvedName.clear();
    m_resolved = false;
    m_flags.clear();
    m_clip    = -1;
    m_tracked = false;
    m_listed  = false;
    m_reported.clear();
    Resolve();
}

void Animator::OnActivate() { Resolve(); }

void Animator::OnDeactivate() { m_tracked = false; }

std::string Animator::Where() const { return "Animator on " + Quote(Object().Path()); }

// Callers put "flag " or "operation " before the name, so a flag and an operation of the same name
// are reported separately.
bool Animator::FirstReport(std::string key) {
    if (std::find(m_reported.begin(), m_reported.end(), key) != m_reported.end()) return false;
    m_reported.push_back(std::move(key));
    return true;
}

void Animator::Resolve() {
    // A failed lookup counts as resolved too: the same name is not searched or reported again
    // until `graph` changes or OnCreate runs. A graph replaced in the library is likewise not
    // picked up while the name stays the same.
    if (m_resolved && m_resolvedName == graph) return;
    m_resolved     = true;
    m_resolvedName = graph;
    m_graph.reset();
    m_flags.clear();
    m_clip = -1;

    if (graph.empty()) {
        Log::Error(Where() + ": no animation graph is set");
        return;
    }
    const Scene*           scene  = GetScene();
    const AnimationSystem* system = scene ? scene->System<AnimationSystem>() : nullptr;
    if (!system) {
        Log::Error(Where() + ": no animation system is running to play graph " + Quote(graph));
        return;
    }
    m_graph = system->Library().Find(graph);
    if (!m_graph) {
        Log::Error(Where() + ": no animation graph named " + Quote(graph));
        return;
    }
    // One entry per declared flag, all false; SetFlag and the transition conditions index this
    // array by the graph's flag numbers.
    m_flags.assign(m_graph->Flags().size(), 0);
    StartClip(m_graph->DefaultClip());
}

void Animator::SetFlag(std::string_view name, bool value) {
    if (!m_graph) return; // the missing graph has been reported
    const int index = m_graph->FindFlag(name);
    if (index < 0) {
        if (FirstReport("flag " + std::string(name))) {
            Log::Error(Where() + ": graph " + Quote(m_graph->Name()) + " has no flag " + Quote(name));
        }
        return;
    }
    m_flags[static_cast<size_t>(index)] = value ? 1 : 0;
}

bool Animator::GetFlag(std::string_view name) const {
    if (!m_graph) return false;
    const int index = m_graph->FindFlag(name);
    return index >= 0 && m_flags[static_cast<size_t>(index)] != 0;
}

std::string_view Animator::CurrentClip() const {
    if (!m_graph || m_clip < 0) return {};
    // The view points into the graph's own string and is valid only while that graph lives.
    return m_graph->Clips()[static_cast<size_t>(m_clip)].name;
}

float Animator::ClipTime() const { return m_graph ? static_cast<float>(m_time) : 0.0f; }

float Animator::ClipLength() const {
    if (!m_graph || m_clip < 0) return 0.0f;
    return m_graph->Clips()[static_cast<size_t>(m_clip)].length;
}

// Resets both clocks: m_time wraps with each loop, m_elapsed keeps counting. m_fresh makes the
// next Advance include events at time 0.
void Animator::StartClip(int clip) {
    m_clip    = clip;
    m_time    = 0.0;
    m_elapsed = 0.0;
    m_fresh   = true;
}

// The first match in the graph's order wins. A transition without conditions matches as soon as
// its exit time allows.
void Animator::TakeTransition() {
    for (const AnimationTransition& t : m_graph->Transitions()) {
        if (t.from != AnimationTransition::kAnyClip && t.from != m_clip) continue;
        // Without this, an any-clip transition whose flags stay set would restart its own clip
        // every frame.
        if (t.to == m_clip) continue;
        // Measured over all loops, so an exit time of 2.5 on a looping 1-second clip is reached
        // halfway through the third pass.
        if (t.exitTime >= 0.0f && m_elapsed + kTimeSlack < t.exitTime) continue;
        const bool match =
            std::all_of(t.conditions.begin(), t.conditions.end(), [&](const TransitionCondition& c) {
                return (m_flags[static_cast<size_t>(c.flag)] != 0) == c.value;
            });
        if (match) {
            StartClip(t.to);
            return;
        }
    }
}

void Animator::Advance(float delta, std::vector<const AnimationEvent*>& due) {
    const AnimationClip& clip   = m_graph->Clips()[static_cast<size_t>(m_clip)];
    const double         length = clip.length;
    // A negative speed or delta counts as 0, so clip time does not run backwards.
    const double         step   = std::max(0.0, static_cast<double>(delta) * std::max(0.0f, speed));
    m_elapsed += step;

    double t0        = m_time;
    double t1        = m_time + step;
    bool   fromStart = m_fresh;
    m_fresh          = false;
    if (!clip.loop) {
        // Once held at the end, later windows are empty and the last events do not fire again. A
        // clip of length 0 still fires its events on its first step.
        if (t1 >= length - kTimeSlack) t1 = length; // holds on its last pose
        CollectEvents(clip, t0, t1, fromStart, due);
        m_time = t1;
        return;
    }
    // With length 1, m_time 0.8 and a step of 0.5, t1 is 1.3: this collects (0.8, 1], then [0,
    // 0.3] below, and m_time becomes 0.3. Each turn shortens t1 by the length, which must
    // therefore be above 0 for a looping clip.
    for (int loops = 0; t1 >= length - kTimeSlack; ++loops) {
        if (loops == kMaxLoopsPerStep) {
            t1 = std::fmod(t1, length);
            break;
        }
        CollectEvents(clip, t0, length, fromStart, due);
        t0        = 0.0;
        // The slack can let t1 wrap from just below the length, which would leave a tiny negative
        // time.
        t1        = std::max(0.0, t1 - length);
        fromStart = true;
    }
    CollectEvents(clip, t0, t1, fromStart, due);
    m_time = t1;
}

void Animator::Step(float delta, std::vector<const AnimationEvent*>& due) {
    if (!m_graph || m_clip < 0) return;
    // Comes before Advance, so a newly entered clip gets this frame's whole delta and fires its
    // events at time 0 at once.
    TakeTransition();
    due.clear();
    Advance(delta, due);
    if (due.empty()) return;

    // The operations may change flags, deactivate or destroy this object: hold the graph the
    // events belong to, and check that this animator still runs before each call.
    const std::shared_ptr<const AnimationGraph> graphHeld = m_graph;
    const std::string_view clipName = graphHeld->Clips()[static_cast<size_t>(m_clip)].name;
    const Ref<Animator>    self(*this);
    for (const AnimationEvent* event : due) {
        Animator* live = self.Get();
        // Flags changed by an operation do not stop the remaining events; they are weighed at the
        // next step's transition.
        if (!live || !live->IsActive() || live->m_graph != graphHeld) return;
        live->CallOperation(*event, graphHeld->Name(), clipName);
    }
}

bool Animator::CallOperation(const AnimationEvent& event, std::string_view graphName,
                             std::string_view clipName) {
    OperationInfo op;
    if (Component* owner = FindOperationOn(Object(), event.operation, op)) {
        op.invoke(*owner, event.argument);
        return true;
    }
    // Reported once per operation name, since a looping clip would otherwise log it on every pass.
    // Step ignores the result and goes on to the next event.
    if (FirstReport("operation " + event.operation)) {
        Log::Error(Where() + ": clip " + Quote(clipName) + " of graph " + Quote(graphName) + " calls " +
                   Quote(event.operation) + ", which no component of the object declares");
    }
    return false;
}

} // namespace gym

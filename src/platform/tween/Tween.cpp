/*
 * Plays timed changes of scene objects and plain values. The calls of Tweens find the runner of
 * the object's scene and add an entry there; the returned handle then sets delay, easing, loops
 * and actions on it. Advance walks the entries and turns the clock's game time into a loop number
 * and a position within that loop, which Apply eases and writes to the object. Actions may kill or
 * start tweens during the walk, so an entry is looked up again by slot and generation after its
 * update action.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <numbers>

#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace gym {

float ApplyEase(Ease ease, float t) {
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) * 0.5f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
    case Ease::OutBack: {
        constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
        // Overshoots before settling: at t = 0.5 this gives 1 - 0.338 + 0.425, about 1.09, so
        // callers must accept results above 1.
        return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
    }
    case Ease::OutBounce: {
        // Four parabolas that meet at height 1. As n1 is d1 squared, the first reaches 1 at t =
        // 1/d1; the second starts there half a unit from its centre, giving 0.25 + 0.75 = 1.
        // Changing one constant alone breaks the joins.
        constexpr float n1 = 7.5625f, d1 = 2.75f;
        if (t < 1.0f / d1) return n1 * t * t;
        if (t < 2.0f / d1) {
            t -= 1.5f / d1;
            return n1 * t * t + 0.75f;
        }
        if (t < 2.5f / d1) {
            t -= 2.25f / d1;
            return n1 * t * t + 0.9375f;
        }
        t -= 2.625f / d1;
        return n1 * t * t + 0.984375f;
    }
    }
    return t;
}

TweenEntry* TweenHandle::Get() const {
    // An empty handle or one whose tween is over gives null, so the setters below do nothing and
    // can still be chained.
    return m_runner ? m_runner->m_entries.Find({m_slot, m_generation}) : nullptr;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (TweenEntry* e = Get()) e->delay = AsWritten(seconds);
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenEntry* e = Get()) e->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopMode mode) {
    if (TweenEntry* e = Get()) {
        // Any negative count means endless and is stored as -1; 0 is raised to 1, so a tween plays
        // at least once.
        e->loops    = loops < 0 ? -1 : std::max(1, loops);
        e->loopMode = mode;
    }
    return *this;
}

TweenHandle& TweenHandle::OnUpdate(TweenUpdate action) {
    if (TweenEntry* e = Get()) e->onUpdate = std::move(action);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(TweenAction action) {
    if (TweenEntry* e = Get()) e->onComplete = std::move(action);
    return *this;
}

void TweenHandle::Kill() {
    // Get checks the generation first, because Free looks only at the slot and would end a newer
    // tween in it. The completion action is not called.
    if (Get()) m_runner->Free(m_slot);
}

bool TweenHandle::IsActive() const { return Get() != nullptr; }

TweenRunner::TweenRunner(const FrameClock& clock) : m_clock(clock) {}

TweenHandle TweenRunner::Add(TweenKind kind, SceneObject& target, const Vec3& from, const Vec3& to,
                             bool fromSet, float duration) {
    const SlotId id = m_entries.Take();
    TweenEntry&  e  = m_entries[id.index];
    // Slots are reused, so what the previous tween left must be cleared before the new fields are
    // set.
    e               = TweenEntry{};
    e.kind          = kind;
    e.target        = target.Handle();
    e.from          = from;
    e.to            = to;
    e.fromSet       = fromSet;
    e.duration      = AsWritten(duration);
    e.bornFrame     = m_clock.frame;
    e.bornTime      = m_clock.now;
    return TweenHandle(this, id.index, id.generation);
}

TweenHandle TweenRunner::AddRotation(SceneObject& target, const Quat& to, float duration) {
    TweenHandle handle = Add(TweenKind::Rotation, target, Vec3(0.0f), Vec3(0.0f), false, duration);
    if (TweenEntry* e = handle.Get()) e->toRotation = to;
    return handle;
}

void TweenRunner::Free(uint32_t index) {
    if (!m_entries.IsTaken(index)) return;
    TweenEntry& e = m_entries[index];
    // Dropping the actions now releases what they captured, instead of holding it until the slot
    // is reused.
    e.onUpdate    = nullptr;
    e.onComplete  = nullptr;
    m_entries.Release(index);
}

void TweenRunner::KillAll(const SceneObject& target) {
    const HandleId id = target.Handle();
    for (uint32_t i = 1; i < m_entries.End(); ++i) {
        if (m_entries.IsTaken(i) && m_entries[i].target == id) Free(i);
    }
}

void TweenRunner::Clear() {
    for (uint32_t i = 1; i < m_entries.End(); ++i) Free(i);
}

// Runs when the delay is over, not when the tween is made, so the start value includes whatever
// moved the object meanwhile. Tweens given an explicit start keep it.
void TweenRunner::Start(TweenEntry& e, SceneObject& target) {
    e.started = true;
    if (e.fromSet) return;
    switch (e.kind) {
    case TweenKind::Position: e.from = target.Position(); break;
    case TweenKind::LocalPosition: e.from = target.LocalPosition(); break;
    case TweenKind::Height: e.from = Vec3(0.0f, target.Position().y, 0.0f); break;
    case TweenKind::Rotation: e.fromRotation = target.LocalRotation(); break;
    case TweenKind::Scale: e.from = target.LocalScale(); break;
    case TweenKind::Value: break;
    }
}

void TweenRunner::Apply(TweenEntry& e, SlotId id, SceneObject& target, float t) {
    const float k = ApplyEase(e.ease, t);
    switch (e.kind) {
    case TweenKind::Value: break;
    case TweenKind::Position: target.SetPosition(glm::mix(e.from, e.to, k)); break;
    case TweenKind::LocalPosition: target.SetLocalPosition(glm::mix(e.from, e.to, k)); break;
    case TweenKind::Height: {
        // The position is read afresh each time, so something else may move x and z while the
        // height plays.
        Vec3 p = target.Position();
        p.y    = glm::mix(e.from.y, e.to.y, k);
        target.SetPosition(p);
        break;
    }
    // glm::slerp takes the shorter way round: a turn of 270 degrees plays as 90 degrees the other
    // way.
    case TweenKind::Rotation: target.SetLocalRotation(glm::slerp(e.fromRotation, e.toRotation, k)); break;
    case TweenKind::Scale: target.SetLocalScale(glm::mix(e.from, e.to, k)); break;
    }
    if (e.onUpdate) {
        // Value tweens report the value; the others report their eased progress.
        const float reported = e.kind == TweenKind::Value ? glm::mix(e.from.x, e.to.x, k) : k;
        // Called from a local: the action may kill its own tween, which frees the slot.
        TweenUpdate update = std::move(e.onUpdate);
        update(reported);
        // Put back only if this tween still lives; the slot may be free or hold another tween by
        // now.
        if (m_entries.Find(id)) e.onUpdate = std::move(update);
    }
}

void TweenRunner::Advance() {
    const uint64_t frame = m_clock.frame;
    // Fixed before the walk, so slots added beyond it by actions wait for the next call.
    const uint32_t count = m_entries.End();
    for (uint32_t i = 1; i < count; ++i) {
        if (!m_entries.IsTaken(i)) continue;
        TweenEntry& e = m_entries[i];
        // A tween first plays in the frame after its birth. This also holds back one that an
        // action starts in a reused slot further along the walk.
        if (e.bornFrame >= frame) continue;
        SceneObject* target = static_cast<SceneObject*>(HandleTable::Resolve(e.target));
        if (!target) {
            // The object is gone: the tween ends without its completion action.
            Free(i);
            continue;
        }
        const double elapsed = m_clock.now - e.bornTime;
        if (elapsed + FrameClock::kSlack < e.delay) continue;
        if (!e.started) Start(e, *target);
        // The slack above can let elapsed be a hair short of the delay, which would give a
        // negative time.
        const double played = std::max(0.0, elapsed - e.delay);
        float        t;
        bool         finished = false;
        int          loop;
        if (e.duration <= 0.0) {
            // With no length, a counted tween jumps to the end of its last loop, so PingPong still
            // lands on the right side; an endless one holds the end of loop 0 and never finishes.
            loop     = e.loops < 0 ? 0 : e.loops - 1;
            t        = 1.0f;
            finished = e.loops >= 0;
        } else {
            // Game time is exact to a hair: within one of a whole loop counts as that loop's end.
            double       loopsPlayed = played / e.duration;
            const double whole       = std::round(loopsPlayed);
            // The gap is compared in seconds, hence the multiplication. With a duration of 0.5 and
            // 0.9999999999 s played, 1.9999999998 loops become 2, so a tween of two loops ends on
            // this frame, not the next.
            if (std::abs(loopsPlayed - whole) * e.duration < FrameClock::kSlack) loopsPlayed = whole;
            // The cap keeps the count of an endless tween within int.
            loop = static_cast<int>(std::min(std::floor(loopsPlayed), 2.0e9));
            t    = static_cast<float>(loopsPlayed - std::floor(loopsPlayed));
            if (e.loops >= 0 && loop >= e.loops) {
                // A late frame is pulled back to the exact end: 3.4 loops played of 3 become loop
                // 2 at t = 1.
                loop     = e.loops - 1;
                t        = 1.0f;
                finished = true;
            }
        }
        // Odd loops run backwards. Turning t before easing retraces the same curve, and an even
        // loop count ends at the start value.
        if (e.loopMode == LoopMode::PingPong && (loop % 2) == 1) t = 1.0f - t;
        const SlotId id = m_entries.IdOf(i);
        Apply(e, id, *target, t);
        // The update action may have killed this tween or others, and started new ones.
        if (!finished || !m_entries.Find(id)) continue;
        // Taken out before Free, which clears it, and called after, so the action finds its tween
        // already inactive and may start another in the same slot.
        TweenAction complete = std::move(e.onComplete);
        Free(i);
        if (complete) complete();
    }
}

namespace {

// The runner of the engine that plays the object's scene; an object in no scene has none.
TweenRunner* RunnerOf(const SceneObject& object) {
    const Scene* scene = object.GetScene();
    return scene ? scene->System<TweenRunner>() : nullptr;
}

} // namespace

TweenHandle Tweens::Value(SceneObject& owner, float from, float to, float duration, TweenUpdate onUpdate) {
    TweenRunner* r = RunnerOf(owner);
    if (!r) return {};
    // The owner is not changed; it selects the runner, and the tween ends when it is gone. The
    // start is explicit, and only x of the two vectors is used.
    return r->Add(TweenKind::Value, owner, Vec3(from), Vec3(to), true, duration)
        .OnUpdate(std::move(onUpdate));
}

TweenHandle Tweens::Move(SceneObject& target, const Vec3& to, float duration) {
    TweenRunner* r = RunnerOf(target);
    // An object in no scene is left where it is, and the caller gets an empty handle.
    return r ? r->Add(TweenKind::Position, target, Vec3(0.0f), to, false, duration) : TweenHandle{};
}

TweenHandle Tweens::MoveLocal(SceneObject& target, const Vec3& to, float duration) {
    TweenRunner* r = RunnerOf(target);
    return r ? r->Add(TweenKind::LocalPosition, target, Vec3(0.0f), to, false, duration) : TweenHandle{};
}

TweenHandle Tweens::MoveHeight(SceneObject& target, float y, float duration) {
    TweenRunner* r = RunnerOf(target);
    return r ? r->Add(TweenKind::Height, target, Vec3(0.0f), Vec3(0.0f, y, 0.0f), false, duration)
             : TweenHandle{};
}

TweenHandle Tweens::Rotate(SceneObject& target, const Vec3& eulerDegrees, float duration) {
    TweenRunner* r = RunnerOf(target);
    return r ? r->AddRotation(target, FromEulerDegrees(eulerDegrees), duration) : TweenHandle{};
}

TweenHandle Tweens::Scale(SceneObject& target, const Vec3& to, float duration) {
    TweenRunner* r = RunnerOf(target);
    return r ? r->Add(TweenKind::Scale, target, Vec3(0.0f), to, false, duration) : TweenHandle{};
}

void Tweens::KillAll(const SceneObject& target) {
    // Searches only the runner of the scene the target is in now; completion actions are not
    // called.
    if (TweenRunner* r = RunnerOf(target)) r->KillAll(target);
}

} // namespace gym

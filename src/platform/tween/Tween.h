// Tween: a timed interpolation owned by a scene object: a value, the position, the height,
// the rotation or the scale. Tweens advance once per frame after the sequences.
//
//   Tweens::Move(coin, target, 0.5f).SetEase(Ease::OutQuad).OnComplete([coin = Ref<SceneObject>(coin)] {
//       if (coin) coin->SetActive(false);
//   });
//   Tweens::Value(bar, 0.0f, 1.0f, 5.0f, [image = Ref<UiImage>(image)](float v) {
//       if (image) image->fillAmount = v;
//   });
//   Tweens::KillAll(coin); // no completion runs
//
// Actions run in later frames, so they capture handles (Ref) and values, never references to
// locals. They are kept in place in a fixed number of bytes (TweenAction::kCapacity): a
// capture too large for it does not compile.
#pragma once

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/time/FrameClock.h"
#include "platform/util/Handle.h"
#include "platform/util/InplaceFunction.h"
#include "platform/util/SlotPool.h"

namespace gym {

class SceneObject;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    OutBounce,
};

float ApplyEase(Ease ease, float t);

enum class LoopMode {
    Restart,  ///< each loop plays from the start value again
    PingPong, ///< every other loop plays backwards
};

enum class TweenKind { Value, Position, LocalPosition, Height, Rotation, Scale };

class TweenRunner;

using TweenUpdate = InplaceFunction<void(float)>;
using TweenAction = InplaceFunction<void()>;

// Names a tween for its setters; all of them are ignored once the tween has ended.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenRunner* runner, uint32_t slot, uint32_t generation)
        : m_runner(runner), m_slot(slot), m_generation(generation) {}

    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetEase(Ease ease);
    // `loops` plays in all, or -1 for no end.
    TweenHandle& SetLoops(int loops, LoopMode mode = LoopMode::Restart);
    TweenHandle& OnUpdate(TweenUpdate action);
    TweenHandle& OnComplete(TweenAction action);
    void         Kill();
    bool         IsActive() const;

private:
    friend class TweenRunner;

    using TweenUpdate = InplaceFunction<void(float)>;
    using TweenAction = InplaceFunction<void()>;
    struct TweenEntry* Get() const;
    TweenRunner*       m_runner     = nullptr;
    uint32_t           m_slot       = 0;
    uint32_t           m_generation = 0;
};

struct TweenEntry {
    TweenKind   kind = TweenKind::Value;
    HandleId    target;
    Vec3        from{0.0f};
    Vec3        to{0.0f};
    Quat        fromRotation = IdentityRotation();
    Quat        toRotation   = IdentityRotation();
    bool        fromSet      = false; // value tweens know their start
    double      duration     = 0.0;   // as written, seconds
    double      delay        = 0.0;   // as written, seconds
    double      bornTime     = 0.0;   // game time it was made at
    Ease        ease         = Ease::Linear;
    int         loops        = 1;
    int         loopsDone    = 0;
    LoopMode    loopMode     = LoopMode::Restart;
    TweenUpdate onUpdate;
    TweenAction onComplete;
    uint64_t    bornFrame = 0;
    bool        started   = false;
};

class TweenRunner {
public:
    explicit TweenRunner(const FrameClock& clock);

    TweenHandle Add(TweenKind kind, SceneObject& target, const Vec3& from, const Vec3& to, bool fromSet,
                    float duration);
    TweenHandle AddRotation(SceneObject& target, const Quat& to, float duration);

    void   KillAll(const SceneObject& target);
    void   Clear();
    size_t ActiveCount() const { return m_entries.LiveCount(); }

    // Frame step: advances every tween to the clock's time.
    void Advance();

private:
    friend class TweenHandle;
    void Start(TweenEntry& e, SceneObject& target);
    void Apply(TweenEntry& e, SlotId id, SceneObject& target, float t);
    void Free(uint32_t index);

    const FrameClock& m_clock;
    // Entries never move, so an action that starts tweens while it runs does not move itself.
    SlotPool<TweenEntry, SlotStorage::Stable> m_entries;
};

// What game code calls, on the current engine.
struct Tweens {
    static TweenHandle Value(SceneObject& owner, float from, float to, float duration, TweenUpdate onUpdate);
    static TweenHandle Move(SceneObject& target, const Vec3& to, float duration);
    static TweenHandle MoveLocal(SceneObject& target, const Vec3& to, float duration);
    static TweenHandle MoveHeight(SceneObject& target, float y, float duration);
    static TweenHandle Rotate(SceneObject& target, const Vec3& eulerDegrees, float duration);
    static TweenHandle Scale(SceneObject& target, const Vec3& to, float duration);
    static void        KillAll(const SceneObject& target);
};

} // namespace gym

#pragma once
// A handle to a running animation of some value over time. Handles are cheap to copy and stay
// safe after the tween ends or is killed: every call on a dead tween does nothing.
//
//   Tween t = DOLookAt(bone, target, 0.1f).SetEase(Ease::OutQuad).OnComplete([&] { ... });
//   t.Kill();   // stops it where it is
//
// Defaults: ease OutQuad (Linear for punches and shakes), one loop, game time (held while the
// time scale is 0), killed when complete. A tween whose target object is destroyed stops
// without calling back.

#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"
#include "platform/tween/Ease.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

enum class LoopType { Restart, Yoyo };

template <>
struct EnumNames<LoopType> {
    static constexpr std::pair<LoopType, std::string_view> values[] = {{LoopType::Restart, "Restart"}, {LoopType::Yoyo, "Yoyo"}};
};

// The state of one tween, shared by the system and the handles.
struct TweenCore {
    // settings
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1; // -1 loops for ever
    LoopType loopType = LoopType::Restart;
    bool unscaledTime = false;
    bool autoKill = true;
    bool relative = false; // the end value is an offset from the start value
    Ref<Object> target;
    bool hasTarget = false;

    // what it animates
    std::function<void(TweenCore&)> capture; // reads the start values, once, when it starts
    std::function<void(float)> apply;        // sets the value for an eased progress (may pass 0..1)
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::shared_ptr<void> state; // what capture and apply share, owned with the tween

    // runtime
    uint64_t id = 0;
    float delayLeft = 0;
    double position = 0; // seconds into the current loop (double: 60 frames of 1/60 s make a second)
    int completedLoops = 0;
    bool started = false;
    bool playing = true;
    bool complete = false;
    bool killed = false;

    bool TargetLost() const { return hasTarget && !target; }
};

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

    // --- settings ----------------------------------------------------------------------------
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart); // -1 for ever
    Tween& SetUnscaledTime(bool unscaled = true);                  // real time, runs at time scale 0
    Tween& SetAutoKill(bool autoKill);                             // false keeps it for Restart()
    Tween& SetRelative(bool relative = true);
    Tween& SetTarget(const Object* target); // stops when it is destroyed
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);

    // --- control -----------------------------------------------------------------------------
    // Stops the tween for good; with `complete` it first jumps to the end and calls OnComplete.
    void Kill(bool complete = false);
    // Back to the start values and playing from the beginning, delay included.
    void Restart();
    // Back to the start values, paused.
    void Rewind();
    // Jumps to the end and calls OnComplete.
    void Complete();
    void Pause();
    void Play();

    // --- state -------------------------------------------------------------------------------
    bool IsActive() const { return core_ && !core_->killed; }
    bool IsPlaying() const { return IsActive() && core_->playing && !core_->complete; }
    bool IsComplete() const { return core_ && core_->complete; }
    int CompletedLoops() const { return core_ ? core_->completedLoops : 0; }
    float Duration() const { return core_ ? core_->duration : 0; }
    uint64_t id() const { return core_ ? core_->id : 0; }
    explicit operator bool() const { return IsActive(); }

    const std::shared_ptr<TweenCore>& core() const { return core_; }

private:
    std::shared_ptr<TweenCore> core_;
};

// Advances a tween by `dt` seconds; used by the tween system.
void AdvanceTween(TweenCore& core, float dt);

} // namespace engine

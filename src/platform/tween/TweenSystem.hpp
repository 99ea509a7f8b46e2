#pragma once
// Runs a world's tweens once a frame, after the frame updates and routines (game time or real
// time per tween). Tweens made during a frame's updates get that frame's time already.

#include "platform/core/WorldSystem.hpp"
#include "platform/tween/Tween.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class World;

class TweenSystem final : public WorldSystem {
public:
    explicit TweenSystem(World& world) : world_(world) {}
    ~TweenSystem() override;

    // A tween driven by `capture` (start values) and `apply` (eased progress), `duration` long.
    Tween Add(float duration, std::function<void(TweenCore&)> capture, std::function<void(float)> apply);

    // A tween of any value with a getter and a setter.
    template <class T>
    Tween To(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration);

    // Calls `fn` after `seconds` (game time unless unscaled).
    Tween DelayedCall(float seconds, std::function<void()> fn, bool unscaledTime = false);

    // Kills the tweens whose target is `target`; returns how many.
    int Kill(const Object* target, bool complete = false);
    void KillAll(bool complete = false);
    bool IsTweening(const Object* target) const;
    size_t activeCount() const;

    void OnUpdate() override;

private:
    World& world_;
    std::vector<std::shared_ptr<TweenCore>> tweens_;
    uint64_t nextId_ = 1;
};

template <class T>
T TweenLerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}

template <class T>
Tween TweenSystem::To(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
    struct Span {
        T from{}, to{};
    };
    auto span = std::make_shared<Span>();
    return Add(
        duration,
        [span, getter, endValue](TweenCore& c) {
            span->from = getter();
            span->to = c.relative ? span->from + endValue : endValue;
        },
        [span, setter](float e) { setter(TweenLerp(span->from, span->to, e)); });
}

} // namespace engine

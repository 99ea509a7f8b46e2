#include "platform/tween/TweenSystem.hpp"

#include "platform/core/ObjectArena.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace engine {

TweenSystem::~TweenSystem() {
    // Handles that outlive the world become inert.
    for (auto& t : tweens_) t->killed = true;
}

Tween TweenSystem::Add(float duration, std::function<void(TweenCore&)> capture, std::function<void(float)> apply) {
    // From the arena: a tween started every hit reuses the memory of one that ended.
    auto core = std::allocate_shared<TweenCore>(arena::Allocator<TweenCore>());
    core->duration = std::max(0.0f, duration);
    core->capture = std::move(capture);
    core->apply = std::move(apply);
    core->id = nextId_++;
    tweens_.push_back(core);
    return Tween(core);
}

Tween TweenSystem::DelayedCall(float seconds, std::function<void()> fn, bool unscaledTime) {
    Tween t = Add(0, nullptr, nullptr);
    t.SetDelay(seconds).SetUnscaledTime(unscaledTime).OnComplete(std::move(fn));
    return t;
}

int TweenSystem::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    // A completion callback may add tweens (at the end, left alone here); none is removed
    // before the next update.
    for (size_t i = 0, count = tweens_.size(); i < count; ++i) {
        std::shared_ptr<TweenCore> core = tweens_[i];
        if (!core->killed && core->hasTarget && core->target.Identity() == target) {
            Tween(core).Kill(complete);
            ++n;
        }
    }
    return n;
}

void TweenSystem::KillAll(bool complete) {
    for (size_t i = 0, count = tweens_.size(); i < count; ++i) Tween(tweens_[i]).Kill(complete);
}

bool TweenSystem::IsTweening(const Object* target) const {
    for (auto& core : tweens_)
        if (!core->killed && !core->TargetLost() && core->hasTarget && core->target.Identity() == target && !core->complete)
            return true;
    return false;
}

size_t TweenSystem::activeCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& c) { return !c->killed; }));
}

void TweenSystem::OnUpdate() {
    const TimeState& time = world_.time();
    // Tweens added by callbacks wait for the next frame; killed ones are dropped afterwards.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<TweenCore> core = tweens_[i]; // keeps it alive through its callbacks
        AdvanceTween(*core, core->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    }
    std::erase_if(tweens_, [](const std::shared_ptr<TweenCore>& c) {
        if (c->TargetLost()) c->killed = true;
        return c->killed;
    });
}

} // namespace engine

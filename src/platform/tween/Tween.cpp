/*
 * Moves tweens through time and carries out what their handles ask. AdvanceTween waits out the
 * delay, captures the start values once, counts loops and applies the eased value; Finish closes
 * the tween and calls back. Handles and system share one TweenCore, so most handle calls just
 * change state for the next step, while Restart, Complete and a completing Kill can apply a value
 * at once.
 */
#include "platform/tween/Tween.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool Live(const std::shared_ptr<TweenCore>& c) {
    if (!c || c->killed) return false;
    if (c->TargetLost()) { // its object was destroyed: it ends quietly
        c->killed = true;
        return false;
    }
    return true;
}

// Capture waits for the first step after the delay, so the tween starts from the value found then,
// not the one at creation. Complete and Kill(true) come here too, because apply reads what capture
// stored.
void StartIfNeeded(TweenCore& c) {
    if (c.started) return;
    c.started = true;
    if (c.capture) c.capture(c);
}

// Sets the value for `position` seconds into loop number `loop`.
void ApplyAt(TweenCore& c, double position, int loop) {
    float linear = c.duration > 0 ? static_cast<float>(std::min(1.0, position / c.duration)) : 1.0f;
    // Odd loops run backwards: two Yoyo loops end in loop 1 with 1 - 1 = 0, back at the start
    // value.
    if (c.loopType == LoopType::Yoyo && loop % 2 == 1) linear = 1 - linear;
    if (c.apply) c.apply(EaseValue(c.ease, linear));
}

// The loop the tween ends in, for where its last value lies.
int LastLoop(const TweenCore& c) { return c.loops < 0 ? c.completedLoops : c.loops - 1; }

// State is settled before the callbacks, so a Restart() from onComplete holds when autoKill is
// off; with it on, the last line still kills the tween.
void Finish(TweenCore& c) {
    c.complete = true;
    c.playing = false;
    c.position = c.duration;
    c.completedLoops = c.loops < 0 ? c.completedLoops + 1 : c.loops;
    if (c.onUpdate) c.onUpdate();
    if (c.onComplete && !c.TargetLost()) c.onComplete();
    if (c.autoKill) c.killed = true;
}

} // namespace

void AdvanceTween(TweenCore& c, float dt) {
    if (c.killed || c.complete || !c.playing) return;
    if (c.TargetLost()) {
        c.killed = true;
        return;
    }
    if (c.delayLeft > 0) {
        c.delayLeft -= dt;
        if (c.delayLeft > 0) return;
        // With 0.01 s of delay left and a step of 0.016 s, the tween gets 0.006 s.
        dt = -c.delayLeft; // the rest of the frame goes to the tween
        c.delayLeft = 0;
    }
    StartIfNeeded(c);
    if (c.duration <= 0) { // instant: straight to the end
        ApplyAt(c, 0, LastLoop(c));
        Finish(c);
        return;
    }
    c.position += dt;
    // Frame times do not add up exactly; a hair short of the end is the end.
    const double end = c.duration - 1e-6 * std::max(1.0f, c.duration);
    // A long step can cross several loops: duration 1, three loops and position 2.5 give two
    // completed loops and position 0.5.
    while (c.position >= end) {
        if (c.loops >= 0 && c.completedLoops + 1 >= c.loops) {
            ApplyAt(c, c.duration, c.loops - 1);
            Finish(c);
            return;
        }
        ++c.completedLoops;
        // A position accepted a hair early would turn negative without the max.
        c.position = std::max(0.0, c.position - c.duration);
    }
    ApplyAt(c, c.position, c.completedLoops);
    if (c.onUpdate && !c.TargetLost()) c.onUpdate();
}

Tween& Tween::SetEase(Ease ease) {
    if (core_) core_->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (core_) {
        core_->delay = std::max(0.0f, seconds);
        // After the start, a new delay counts only from the next Restart().
        if (!core_->started) core_->delayLeft = core_->delay;
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (core_) {
        // Zero loops becomes one; a negative number means endless.
        core_->loops = loops < 0 ? -1 : std::max(1, loops);
        core_->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
    if (core_) core_->unscaledTime = unscaled;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (core_) core_->autoKill = autoKill;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (core_) core_->relative = relative;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (core_) {
        core_->target = const_cast<Object*>(target);
        // Tells a tween that never had a target from one whose target is gone.
        core_->hasTarget = target != nullptr;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!Live(core_)) return;
    if (complete && !core_->complete) {
        StartIfNeeded(*core_);
        core_->autoKill = true;
        ApplyAt(*core_, core_->duration, LastLoop(*core_));
        Finish(*core_);
    }
    core_->killed = true;
}

// started stays set, so a tween that has begun returns to the start values it first captured and
// reads no new ones.
void Tween::Restart() {
    if (!Live(core_)) return;
    TweenCore& c = *core_;
    c.position = 0;
    c.completedLoops = 0;
    c.delayLeft = c.delay;
    c.complete = false;
    c.playing = true;
    if (c.started) ApplyAt(c, 0, 0); // the start values come back at once
}

void Tween::Rewind() {
    if (!Live(core_)) return;
    Restart();
    core_->playing = false;
}

void Tween::Complete() {
    if (!Live(core_) || core_->complete) return;
    StartIfNeeded(*core_);
    ApplyAt(*core_, core_->duration, LastLoop(*core_));
    Finish(*core_);
}

void Tween::Pause() {
    if (Live(core_)) core_->playing = false;
}

void Tween::Play() {
    if (Live(core_) && !core_->complete) core_->playing = true;
}

} // namespace engine

/*
 * Builds one tween from the component's fields and steers it through the DO methods and the
 * component's life cycle. EnsureTween is the only place that makes one: Start, DOPlay, DORestart
 * and DOComplete go through it, as does DOTogglePause when nothing is playing, while the others
 * act on the tween that exists or do nothing. The tween is kept after it completes so it can be
 * restarted, and changed fields take effect only in a tween built after a kill.
 */
#include "platform/tween/TweenAnimation.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/tween/Tweens.hpp"
#include "platform/ui/Image.hpp"

namespace engine {

void TweenAnimation::Reflect(TypeBuilder<TweenAnimation>& t) {
    t.Field("animationType", &TweenAnimation::animationType);
    t.Field("targetObject", &TweenAnimation::targetObject);
    t.Field("duration", &TweenAnimation::duration);
    t.Field("delay", &TweenAnimation::delay);
    t.Field("ease", &TweenAnimation::ease);
    t.Field("loops", &TweenAnimation::loops);
    t.Field("loopType", &TweenAnimation::loopType);
    t.Field("unscaledTime", &TweenAnimation::unscaledTime);
    t.Field("isRelative", &TweenAnimation::isRelative);
    t.Field("autoPlay", &TweenAnimation::autoPlay);
    t.Field("disableBehaviour", &TweenAnimation::disableBehaviour);
    t.Field("endValue", &TweenAnimation::endValue);
    t.Field("endFloat", &TweenAnimation::endFloat);
    t.Field("endColor", &TweenAnimation::endColor);
    t.Field("strength", &TweenAnimation::strength);
    t.Field("vibrato", &TweenAnimation::vibrato);
    t.Field("elasticity", &TweenAnimation::elasticity);
    t.Field("randomness", &TweenAnimation::randomness);
    t.Field("fadeOut", &TweenAnimation::fadeOut);
    t.Field("onComplete", &TweenAnimation::onComplete);
    t.Method("DOPlay", &TweenAnimation::DOPlay);
    t.Method("DOPause", &TweenAnimation::DOPause);
    t.Method("DOTogglePause", &TweenAnimation::DOTogglePause);
    t.Method("DORestart", &TweenAnimation::DORestart);
    t.Method("DORewind", &TweenAnimation::DORewind);
    t.Method("DOComplete", &TweenAnimation::DOComplete);
    t.Method("DOKill", &TweenAnimation::DOKill);
}

bool TweenAnimation::EnsureTween() {
    // A completed tween still counts as active because autoKill is off, so it is reused.
    if (tween_.IsActive()) return true;
    GameObject* go = targetObject ? targetObject.get() : &gameObject();
    Transform& t = go->transform();
    Tween tw;
    switch (animationType) {
    case TweenAnimationType::Move: tw = DOMove(t, endValue, duration); break;
    case TweenAnimationType::LocalMove: tw = DOLocalMove(t, endValue, duration); break;
    case TweenAnimationType::Rotate: tw = DORotate(t, endValue, duration); break;
    case TweenAnimationType::LocalRotate: tw = DOLocalRotate(t, endValue, duration); break;
    case TweenAnimationType::Scale: tw = DOScale(t, endValue, duration); break;
    case TweenAnimationType::PunchPosition: tw = DOPunchPosition(t, strength, duration, vibrato, elasticity); break;
    case TweenAnimationType::PunchRotation: tw = DOPunchRotation(t, strength, duration, vibrato, elasticity); break;
    case TweenAnimationType::PunchScale: tw = DOPunchScale(t, strength, duration, vibrato, elasticity); break;
    case TweenAnimationType::ShakePosition: tw = DOShakePosition(t, duration, strength, vibrato, randomness, fadeOut); break;
    case TweenAnimationType::ShakeRotation: tw = DOShakeRotation(t, duration, strength, vibrato, randomness, fadeOut); break;
    case TweenAnimationType::ShakeScale: tw = DOShakeScale(t, duration, strength, vibrato, randomness, fadeOut); break;
    case TweenAnimationType::Color:
    case TweenAnimationType::Fade: {
        // Without a graphic no tween is stored, so each later call looks again and warns again.
        Graphic* g = go->GetComponent<Graphic>();
        if (!g) {
            Log::Warning("TweenAnimation on '", gameObject().name, "': '", go->name, "' has no graphic to colour");
            return false;
        }
        tw = animationType == TweenAnimationType::Color ? DOColor(*g, endColor, duration) : DOFade(*g, endFloat, duration);
        break;
    }
    case TweenAnimationType::FillAmount: {
        Image* img = go->GetComponent<Image>();
        if (!img) {
            Log::Warning("TweenAnimation on '", gameObject().name, "': '", go->name, "' has no image to fill");
            return false;
        }
        tw = DOFillAmount(*img, endFloat, duration);
        break;
    }
    }
    // The tween lives in the world's system and may animate another object, so the callback holds
    // a Ref, which reads as null once this component is gone; a raw this would dangle.
    Ref<TweenAnimation> self(this);
    tw.SetDelay(delay).SetLoops(loops, loopType).SetUnscaledTime(unscaledTime).SetRelative(isRelative).SetAutoKill(false);
    // Punches and shakes carry their own envelope; other tweens take the designer's ease.
    bool envelope = animationType >= TweenAnimationType::PunchPosition && animationType <= TweenAnimationType::ShakeScale;
    // The range test rests on the punch and shake enumerators standing together, PunchPosition
    // first and ShakeScale last. Those tweens keep the Linear ease OffsetTween gave them.
    if (!envelope) tw.SetEase(ease);
    tw.OnComplete([self] {
        if (TweenAnimation* a = self.get()) a->onComplete.Invoke();
    });
    tween_ = tw;
    return true;
}

void TweenAnimation::Start() {
    started_ = true;
    if (!EnsureTween()) return;
    // A tween just built has captured nothing yet, so paused here it takes its start values when
    // first played.
    if (!autoPlay) tween_.Pause();
}

void TweenAnimation::OnEnable() {
    // After a Rewind this plays from the beginning, delay included; after a Pause it goes on where
    // it stopped.
    if (resumeOnEnable_) tween_.Play();
    resumeOnEnable_ = false;
}

void TweenAnimation::OnDisable() {
    // Read before the switch, since Pause and Rewind clear the playing state.
    resumeOnEnable_ = tween_.IsPlaying();
    switch (disableBehaviour) {
    // The tween keeps running while the component is off, so there is nothing to resume.
    case TweenDisableBehaviour::None: resumeOnEnable_ = false; break;
    case TweenDisableBehaviour::Pause: tween_.Pause(); break;
    case TweenDisableBehaviour::Rewind: tween_.Rewind(); break;
    case TweenDisableBehaviour::Kill:
        tween_.Kill();
        resumeOnEnable_ = false;
        break;
    }
}

// The target may be another object that lives on, and then the tween would not stop by itself.
void TweenAnimation::OnDestroy() { tween_.Kill(); }

// After a kill this builds a fresh tween from the fields as they are now. A completed tween stays
// at its end; replaying it takes DORestart.
void TweenAnimation::DOPlay() {
    if (EnsureTween()) tween_.Play();
}

void TweenAnimation::DOPause() { tween_.Pause(); }

void TweenAnimation::DOTogglePause() {
    if (tween_.IsPlaying()) tween_.Pause();
    else DOPlay();
}

void TweenAnimation::DORestart() {
    if (EnsureTween()) tween_.Restart();
}

void TweenAnimation::DORewind() { tween_.Rewind(); }

// Skips a delay still running and calls onComplete at once, unless the tween had completed
// already.
void TweenAnimation::DOComplete() {
    if (EnsureTween()) tween_.Complete();
}

// Leaves the object where it is; a later DOPlay starts from there.
void TweenAnimation::DOKill() { tween_.Kill(); }

} // namespace engine

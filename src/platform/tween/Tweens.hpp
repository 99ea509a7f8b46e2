#pragma once
// Tweens of transforms and UI graphics, found through the target's world:
//
//   DOLookAt(head, hitPoint, 0.1f);                       // turn toward a point
//   DOFillAmount(loadingBar, 1, loadingTime).SetEase(Ease::Linear);
//   DOPunchScale(button.transform(), {0.2f, 0.2f, 0}, 0.3f);
//   DOShakePosition(camera.transform(), 0.4f, {0.3f, 0.3f, 0});
//
// Each tween's target is the transform or graphic it animates, so DOKill(target) stops it and
// destroying the target stops it safely. Start values are read when the tween starts (after its
// delay); punches and shakes move around that start and come back to it.

#include "platform/math/Color.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"
#include "platform/tween/Tween.hpp"

#include <functional>

namespace engine {

class World;
class Transform;
class Graphic;
class Image;

Tween DOMove(Transform& t, Vec3 worldEnd, float duration);
Tween DOLocalMove(Transform& t, Vec3 localEnd, float duration);
Tween DORotate(Transform& t, Vec3 worldEulerEnd, float duration); // the shortest way
Tween DOLocalRotate(Transform& t, Vec3 localEulerEnd, float duration);
Tween DOScale(Transform& t, Vec3 localScaleEnd, float duration);
Tween DOScale(Transform& t, float uniformScaleEnd, float duration);
// Turns the transform's forward axis toward `worldPoint` (taken when the tween starts), keeping
// its up as close to `up` as it can.
Tween DOLookAt(Transform& t, Vec3 worldPoint, float duration, Vec3 up = Vec3::Up());

// Punches: a push of `punch` that swings back `vibrato` times a second and settles on the start.
// Elasticity 0 never swings past the start, 1 swings as far back as forward.
Tween DOPunchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchRotation(Transform& t, Vec3 punchEuler, float duration, int vibrato = 10, float elasticity = 1);

// Shakes: random offsets up to `strength` on each axis, `vibrato` a second, each turned from the
// reverse of the previous by up to `randomness` degrees; fading out to the start when asked.
// Random choices come from engine::Random::Global(), so a seeded run shakes the same way.
Tween DOShakePosition(Transform& t, float duration, Vec3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
Tween DOShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tween DOShakeRotation(Transform& t, float duration, Vec3 strengthEuler, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tween DOShakeScale(Transform& t, float duration, Vec3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);

Tween DOFillAmount(Image& image, float end, float duration);
Tween DOColor(Graphic& graphic, Color end, float duration);
Tween DOFade(Graphic& graphic, float alphaEnd, float duration);

// A float through a getter and a setter; give it a target with SetTarget when the setter
// touches an object.
Tween DOTo(World& world, std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween DelayedCall(World& world, float seconds, std::function<void()> fn, bool unscaledTime = false);

// Kills the tweens of a target; returns how many.
int DOKill(const Object& target, bool complete = false);

} // namespace engine

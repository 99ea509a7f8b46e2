/*
 * Turns calls such as DOMove and DOShakeScale into tweens: each gives the world's TweenSystem a
 * capture that reads the start values when the tween begins and an apply that writes the value for
 * an eased progress. Vectors and single floats go through TweenSystem::To, rotations through a
 * span with a chosen end function, punches and shakes through a path of offsets built at the call.
 * The callbacks hold raw pointers to the object, so the helpers also set it as target:
 * AdvanceTween then stops before calling them once it is gone.
 */
#include "platform/tween/Tweens.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/ObjectArena.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/World.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/Image.hpp"

#include <cmath>
#include <memory>
#include <vector>

namespace engine {

namespace {

TweenSystem& SystemOf(const Component& c) { return c.world().System<TweenSystem>(); }
TweenSystem& SystemOf(const Transform& t) { return t.gameObject().world().System<TweenSystem>(); }

// A Vec3 property of a transform, from its start to an end value.
Tween Vec3Tween(Transform& t, Vec3 end, float duration, Vec3 (Transform::*get)() const, void (Transform::*set)(Vec3)) {
    Transform* tp = &t;
    // get and set must name the same property in the same space, or the tween would jump on its
    // first step.
    return SystemOf(t)
        .To<Vec3>([tp, get] { return (tp->*get)(); }, [tp, set](Vec3 v) { (tp->*set)(v); }, end, duration)
        .SetTarget(&t);
}

// A rotation from wherever it is when the tween starts to an end worked out then. Its state
// lives with the tween (from the arena) and the callbacks hold only a pointer to it, small
// enough for std::function to keep inline: a head turn at every hit allocates nothing.
struct RotationSpan {
    Transform* transform = nullptr;
    bool local = false;
    Vec3 a, b; // the end's inputs: Euler angles, or a point to face and the up direction
    // Called from capture with the rotation just read, so the end can depend on where the
    // transform is by then.
    Quat (*end)(const RotationSpan& span, Quat start) = nullptr;
    Quat from, to;
};

Tween RotationTween(Transform& t, float duration, bool local, Vec3 a, Vec3 b, Quat (*end)(const RotationSpan&, Quat)) {
    auto span = std::allocate_shared<RotationSpan>(arena::Allocator<RotationSpan>());
    span->transform = &t;
    span->local = local;
    span->a = a;
    span->b = b;
    span->end = end;
    RotationSpan* s = span.get();
    Tween tween = SystemOf(t)
                      .Add(
                          duration,
                          [s](TweenCore&) {
                              s->from = s->local ? s->transform->localRotation() : s->transform->rotation();
                              s->to = s->end(*s, s->from);
                          },
                          [s](float e) {
                              // From e = 1 up the stored end is set as it is, free of slerp
                              // rounding; below 0 the unclamped slerp swings back past the start.
                              Quat q = e >= 1 ? s->to : Quat::SlerpUnclamped(s->from, s->to, e);
                              if (s->local) s->transform->SetLocalRotation(q);
                              else s->transform->SetRotation(q);
                          })
                      .SetTarget(&t);
    // Without this the span would die on return and leave both callbacks with a dangling pointer.
    if (tween.core()) tween.core()->state = std::move(span);
    return tween;
}

Quat EulerEnd(const RotationSpan& span, Quat) { return Quat::Euler(span.a); }

// The direction is taken once, at capture, so later movement of the transform or the point is not
// followed.
Quat LookEnd(const RotationSpan& span, Quat start) {
    Vec3 dir = span.a - span.transform->position();
    if (dir.LengthSquared() < 1e-12f) return start; // already there: nothing to face
    return Quat::LookRotation(dir, span.b);
}

// An offset path that starts and ends at zero, sampled at progress 0..1.
struct OffsetPath {
    // Sample needs at least two points, since size() - 2 would wrap below that; both builders make
    // three or more.
    std::vector<Vec3, arena::Allocator<Vec3>> points; // from the arena, as the tween's state
    Vec3 Sample(float t) const {
        t = Mathf::Clamp01(t);
        const float f = t * static_cast<float>(points.size() - 1);
        // With three points, t = 0.75 gives f = 1.5, i = 1 and a blend of 0.5 between the last
        // two. At t = 1, f is 2 and the cap keeps i at 1, so i + 1 stays in range.
        const size_t i = std::min(static_cast<size_t>(f), points.size() - 2);
        return Vec3::LerpUnclamped(points[i], points[i + 1], f - static_cast<float>(i));
    }
};

// A random unit vector, turned from `from` by up to `maxDegrees`.
Vec3 TurnRandomly(Vec3 from, float maxDegrees, Random& rng) {
    // The cross product makes the axis perpendicular to `from`, so the whole angle goes into the
    // turn.
    Vec3 axis = Vec3::Cross(from, {rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)}).Normalized();
    // A normalized axis has length 1, so less than 0.5 means no usable axis came out. Up is tried
    // next, and Right serves when `from` is vertical itself.
    if (axis.LengthSquared() < 0.5f) axis = Vec3::Cross(from, Vec3::Up()).Normalized();
    if (axis.LengthSquared() < 0.5f) axis = Vec3::Right();
    return (Quat::AngleAxis(rng.Range(-maxDegrees, maxDegrees), axis) * from).Normalized();
}

OffsetPath ShakePath(float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    const int segments = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    randomness = Mathf::Clamp(randomness, 0.0f, 180.0f);
    Random& rng = Random::Global();
    OffsetPath path;
    path.points.reserve(static_cast<size_t>(segments) + 1);
    path.points.push_back({});
    Vec3 dir = TurnRandomly(Vec3::Right(), 180, rng);
    for (int k = 1; k < segments; ++k) {
        const float fade = fadeOut ? 1 - static_cast<float>(k) / static_cast<float>(segments) : 1;
        path.points.push_back(Vec3::Scale(dir, strength) * fade);
        // Each offset starts from the opposite of the one before; randomness 0 keeps the swings on
        // one line.
        dir = TurnRandomly(-dir, randomness, rng);
    }
    path.points.push_back({});
    return path;
}

// With vibrato 4, duration 0.5 and elasticity 1 there are 2 * 2 = 4 half swings, and the offsets
// are 0, punch, -0.75 punch, 0.5 punch, 0.
OffsetPath PunchPath(float duration, Vec3 punch, int vibrato, float elasticity) {
    // Half swings: forward, back, forward... each smaller, ending on the start.
    const int swings = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)) * 2);
    elasticity = Mathf::Clamp01(elasticity);
    OffsetPath path;
    path.points.reserve(static_cast<size_t>(swings) + 1);
    path.points.push_back({});
    for (int k = 0; k < swings - 1; ++k) {
        const float decay = 1 - static_cast<float>(k) / static_cast<float>(swings);
        // Elasticity scales only the backward swings: at 0 they stop at the start value and never
        // pass it.
        const float side = k % 2 == 0 ? 1.0f : -elasticity;
        path.points.push_back(punch * (decay * side));
    }
    path.points.push_back({});
    return path;
}

enum class Channel { LocalPosition, LocalScale, LocalEuler };

// Like a rotation's, its state lives with the tween and the callbacks point at it.
struct OffsetSpan {
    Transform* transform = nullptr;
    Channel channel = Channel::LocalPosition;
    OffsetPath path;
    // Capture fills one of these two: the quaternion for LocalEuler, the vector for position and
    // scale.
    Quat start;
    Vec3 startV;
};

Tween OffsetTween(Transform& t, float duration, Channel channel, OffsetPath path) {
    auto span = std::allocate_shared<OffsetSpan>(arena::Allocator<OffsetSpan>());
    span->transform = &t;
    span->channel = channel;
    span->path = std::move(path);
    OffsetSpan* s = span.get();
    Tween tw = SystemOf(t).Add(
        duration,
        [s](TweenCore&) {
            if (s->channel == Channel::LocalPosition) s->startV = s->transform->localPosition();
            else if (s->channel == Channel::LocalScale) s->startV = s->transform->localScale();
            else s->start = s->transform->localRotation();
        },
        [s](float e) {
            // The offset is added to the captured start, not the current value, so steps do not
            // pile up and the zero at the path's end restores the start.
            const Vec3 o = s->path.Sample(e);
            if (s->channel == Channel::LocalPosition) s->transform->SetLocalPosition(s->startV + o);
            else if (s->channel == Channel::LocalScale) s->transform->SetLocalScale(s->startV + o);
            else s->transform->SetLocalRotation(s->start * Quat::Euler(o));
        });
    if (tw.core()) tw.core()->state = std::move(span);
    // The path has its own timing and fading, so progress stays linear to space its points evenly
    // in time.
    return tw.SetTarget(&t).SetEase(Ease::Linear);
}

} // namespace

Tween DOMove(Transform& t, Vec3 end, float d) { return Vec3Tween(t, end, d, &Transform::position, &Transform::SetPosition); }
Tween DOLocalMove(Transform& t, Vec3 end, float d) {
    return Vec3Tween(t, end, d, &Transform::localPosition, &Transform::SetLocalPosition);
}
Tween DOScale(Transform& t, Vec3 end, float d) { return Vec3Tween(t, end, d, &Transform::localScale, &Transform::SetLocalScale); }
Tween DOScale(Transform& t, float end, float d) { return DOScale(t, Vec3(end, end, end), d); }

Tween DORotate(Transform& t, Vec3 euler, float d) { return RotationTween(t, d, false, euler, {}, EulerEnd); }
Tween DOLocalRotate(Transform& t, Vec3 euler, float d) { return RotationTween(t, d, true, euler, {}, EulerEnd); }

// Runs in world space because the direction comes from world positions.
Tween DOLookAt(Transform& t, Vec3 point, float d, Vec3 up) { return RotationTween(t, d, false, point, up, LookEnd); }

Tween DOPunchPosition(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return OffsetTween(t, d, Channel::LocalPosition, PunchPath(d, punch, vibrato, elasticity));
}
Tween DOPunchScale(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return OffsetTween(t, d, Channel::LocalScale, PunchPath(d, punch, vibrato, elasticity));
}
Tween DOPunchRotation(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return OffsetTween(t, d, Channel::LocalEuler, PunchPath(d, punch, vibrato, elasticity));
}

Tween DOShakePosition(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return OffsetTween(t, d, Channel::LocalPosition, ShakePath(d, strength, vibrato, randomness, fadeOut));
}
Tween DOShakePosition(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
    return DOShakePosition(t, d, Vec3(strength, strength, strength), vibrato, randomness, fadeOut);
}
Tween DOShakeRotation(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return OffsetTween(t, d, Channel::LocalEuler, ShakePath(d, strength, vibrato, randomness, fadeOut));
}
Tween DOShakeScale(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return OffsetTween(t, d, Channel::LocalScale, ShakePath(d, strength, vibrato, randomness, fadeOut));
}

Tween DOFillAmount(Image& image, float end, float d) {
    Image* ip = &image;
    return SystemOf(image)
        .To<float>([ip] { return ip->fillAmount(); }, [ip](float v) { ip->SetFillAmount(v); }, end, d)
        .SetTarget(&image);
}

Tween DOColor(Graphic& g, Color end, float d) {
    struct Span {
        Color from, to;
    };
    auto span = std::make_shared<Span>();
    Graphic* gp = &g;
    return SystemOf(g)
        .Add(
            d,
            [span, gp, end](TweenCore&) {
                span->from = gp->color;
                span->to = end;
            },
            [span, gp](float e) {
                const Color& a = span->from;
                const Color& b = span->to;
                // Writes all four channels each step, so a DOFade running on the same graphic
                // competes with it for alpha.
                gp->color = {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
            })
        .SetTarget(&g);
}

// Touches alpha alone, so other code may change red, green and blue meanwhile.
Tween DOFade(Graphic& g, float alpha, float d) {
    Graphic* gp = &g;
    return SystemOf(g).To<float>([gp] { return gp->color.a; }, [gp](float v) { gp->color.a = v; }, alpha, d).SetTarget(&g);
}

// No target is set, so whatever getter and setter use must outlive the tween, unless the caller
// adds SetTarget or kills it.
Tween DOTo(World& world, std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
    return world.System<TweenSystem>().To<float>(std::move(getter), std::move(setter), end, d);
}

// fn is the completion callback of a zero-length tween with a delay. It has no target, so DOKill
// cannot find it; cancelling takes the returned handle.
Tween DelayedCall(World& world, float seconds, std::function<void()> fn, bool unscaledTime) {
    return world.System<TweenSystem>().DelayedCall(seconds, std::move(fn), unscaledTime);
}

// Matches the exact object a tween has as target: DOMove sets the transform, so passing its game
// object does not stop it. The casts only find the world to search.
int DOKill(const Object& target, bool complete) {
    World* world = nullptr;
    if (auto* c = dynamic_cast<const Component*>(&target)) world = &c->world();
    else if (auto* t = dynamic_cast<const Transform*>(&target)) world = &t->gameObject().world();
    else if (auto* go = dynamic_cast<const GameObject*>(&target)) world = &go->world();
    // Other kinds of object lead to no world, so nothing is killed.
    if (!world) return 0;
    TweenSystem* s = world->GetSystem<TweenSystem>();
    return s ? s->Kill(&target, complete) : 0;
}

} // namespace engine

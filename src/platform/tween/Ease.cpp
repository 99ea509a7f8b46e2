/*
 * Turns linear progress into shaped progress, one closed formula per curve. EaseValue settles the
 * two ends, then switches on the curve; nothing is stored, so equal input gives equal output. Sine
 * aside, an In formula is flipped as 1 - in(1 - t) for Out and handed to InOut for both halves;
 * bounce goes the other way and starts from its Out form.
 */
#include "platform/tween/Ease.hpp"

#include "platform/math/Mathf.hpp"

#include <cmath>

namespace engine {

namespace {

// With this value InBack dips to about -0.1 near t = 0.42 before it rises.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 2 * Mathf::PI / 3;
constexpr float kElasticPeriodInOut = 2 * Mathf::PI / 4.5f;

// Four parabolas share n. Since n equals d * d, each arc reaches 1 where it meets the next: at t =
// 1 / d the first gives n / (d * d) = 1 and the second 0.25 + 0.75. Changing n, d or one offset
// alone opens a jump.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Mirrors an "in" curve into the second half of an "in-out" curve.
template <class F>
float InOut(float t, F in) {
    // With x * x, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
    return t < 0.5f ? in(t * 2) * 0.5f : 1 - in((1 - t) * 2) * 0.5f;
}

} // namespace

float EaseValue(Ease ease, float t) {
    // The ends are exact for every curve.
    if (t <= 0) return 0;
    // The formulas alone can miss the ends: OutExpo would give 1 - 1/1024 here.
    if (t >= 1) return 1;
    using std::cos, std::sin, std::pow, std::sqrt;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - cos(t * Mathf::PI * 0.5f);
    case Ease::OutSine: return sin(t * Mathf::PI * 0.5f);
    case Ease::InOutSine: return -(cos(Mathf::PI * t) - 1) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return InOut(t, [](float x) { return x * x; });
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pow(1 - t, 3.0f);
    case Ease::InOutCubic: return InOut(t, [](float x) { return x * x * x; });
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - pow(1 - t, 4.0f);
    case Ease::InOutQuart: return InOut(t, [](float x) { return x * x * x * x; });
    case Ease::InExpo: return pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - pow(2.0f, -10 * t);
    case Ease::InOutExpo: return InOut(t, [](float x) { return pow(2.0f, 10 * x - 10); });
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: return InOut(t, [](float x) { return (kBackInOut + 1) * x * x * x - kBackInOut * x * x; });
    case Ease::InElastic: return -pow(2.0f, 10 * t - 10) * sin((t * 10 - 10.75f) * kElasticPeriod);
    case Ease::OutElastic: return pow(2.0f, -10 * t) * sin((t * 10 - 0.75f) * kElasticPeriod) + 1;
    case Ease::InOutElastic:
        return InOut(t, [](float x) { return -pow(2.0f, 10 * x - 10) * sin((x * 10 - 10.75f) * kElasticPeriodInOut); });
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut(t, [](float x) { return 1 - OutBounce(1 - x); });
    }
    // Reached by a value outside the listed curves, which then runs linear.
    return t;
}

} // namespace engine

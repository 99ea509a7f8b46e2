#pragma once
// A tween set up by a designer on an object: a camera shake restarted by shots, a balloon's bob,
// a pulsing star. It builds its tween when it starts (playing it when autoPlay is set) and can be
// played, paused, restarted, rewound, completed or killed by name from bindings and code.
// Switching the component off acts as `disableBehaviour` says; switching it on again resumes a
// tween that was playing.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Color.hpp"
#include "platform/tween/Tween.hpp"

namespace engine {

enum class TweenAnimationType {
    Move,
    LocalMove,
    Rotate,
    LocalRotate,
    Scale,
    PunchPosition,
    PunchRotation,
    PunchScale,
    ShakePosition,
    ShakeRotation,
    ShakeScale,
    Color,
    Fade,
    FillAmount,
};

enum class TweenDisableBehaviour { None, Pause, Rewind, Kill };

template <>
struct EnumNames<TweenAnimationType> {
    static constexpr std::pair<TweenAnimationType, std::string_view> values[] = {
        {TweenAnimationType::Move, "Move"},
        {TweenAnimationType::LocalMove, "LocalMove"},
        {TweenAnimationType::Rotate, "Rotate"},
        {TweenAnimationType::LocalRotate, "LocalRotate"},
        {TweenAnimationType::Scale, "Scale"},
        {TweenAnimationType::PunchPosition, "PunchPosition"},
        {TweenAnimationType::PunchRotation, "PunchRotation"},
        {TweenAnimationType::PunchScale, "PunchScale"},
        {TweenAnimationType::ShakePosition, "ShakePosition"},
        {TweenAnimationType::ShakeRotation, "ShakeRotation"},
        {TweenAnimationType::ShakeScale, "ShakeScale"},
        {TweenAnimationType::Color, "Color"},
        {TweenAnimationType::Fade, "Fade"},
        {TweenAnimationType::FillAmount, "FillAmount"},
    };
};

template <>
struct EnumNames<TweenDisableBehaviour> {
    static constexpr std::pair<TweenDisableBehaviour, std::string_view> values[] = {{TweenDisableBehaviour::None, "None"},
                                                                                    {TweenDisableBehaviour::Pause, "Pause"},
                                                                                    {TweenDisableBehaviour::Rewind, "Rewind"},
                                                                                    {TweenDisableBehaviour::Kill, "Kill"}};
};

class TweenAnimation final : public Component {
public:
    TweenAnimationType animationType = TweenAnimationType::PunchScale;
    Ref<GameObject> targetObject; // empty: this object
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1; // -1 for ever
    LoopType loopType = LoopType::Restart;
    bool unscaledTime = false;
    bool isRelative = false; // end values are offsets from the start
    bool autoPlay = true;
    TweenDisableBehaviour disableBehaviour = TweenDisableBehaviour::Rewind;
    Vec3 endValue;      // move, rotate (Euler degrees), scale
    float endFloat = 1; // fade (alpha), fill amount
    Color endColor = Color::White();
    Vec3 strength{1, 1, 1}; // punch vector, shake strength
    int vibrato = 10;
    float elasticity = 1;
    float randomness = 90;
    bool fadeOut = true;
    CallbackList onComplete;

    static void Reflect(TypeBuilder<TweenAnimation>& t);

    void DOPlay();
    void DOPause();
    void DOTogglePause();
    void DORestart();
    void DORewind();
    void DOComplete();
    void DOKill();

    const Tween& tween() const { return tween_; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The tween, built now if it is missing or was killed; false when the target cannot take it.
    bool EnsureTween();

    Tween tween_;
    bool started_ = false;
    bool resumeOnEnable_ = false;
};

} // namespace engine

#pragma once
// Start values of particles: a constant or a random pick between two constants, for numbers
// and colours, and the timed bursts of an emitter.

#include "platform/core/FieldCodec.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Mathf.hpp"

namespace engine {

// A number that is either one constant (min == max) or random between two.
struct MinMaxCurve {
    float constantMin = 0;
    float constantMax = 0;

    constexpr MinMaxCurve() = default;
    constexpr MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}
    constexpr MinMaxCurve(float min, float max) : constantMin(min), constantMax(max) {}

    constexpr float constant() const { return constantMax; }
    // `t` in [0, 1] picks between the two constants.
    constexpr float Evaluate(float t) const { return Mathf::LerpUnclamped(constantMin, constantMax, t); }
    constexpr bool operator==(const MinMaxCurve&) const = default;
};

// A colour that is either one colour or random between two.
struct MinMaxGradient {
    Color colorMin = Color::White();
    Color colorMax = Color::White();

    constexpr MinMaxGradient() = default;
    constexpr MinMaxGradient(Color c) : colorMin(c), colorMax(c) {}
    constexpr MinMaxGradient(Color a, Color b) : colorMin(a), colorMax(b) {}

    constexpr Color color() const { return colorMax; }
    constexpr Color Evaluate(float t) const { return Color::Lerp(colorMin, colorMax, t); }
    constexpr bool operator==(const MinMaxGradient&) const = default;
};

// `count` particles at `time` seconds into each loop, repeated `cycleCount` times (0: for as
// long as the loop lasts) every `repeatInterval` seconds.
struct ParticleBurst {
    float time = 0;
    MinMaxCurve count{30};
    int cycleCount = 1;
    float repeatInterval = 0.01f;
    float probability = 1;
    constexpr bool operator==(const ParticleBurst&) const = default;
};

// Content: 3 or [1, 2] or {"min": 1, "max": 2}.
template <>
struct FieldCodec<MinMaxCurve> : detail::PlainCopy<MinMaxCurve> {
    static bool Read(const nlohmann::json& j, MinMaxCurve& out, FieldReadContext& ctx);
    static nlohmann::json Write(const MinMaxCurve& v);
};

// Content: a colour, or [colour, colour], or {"min": colour, "max": colour}.
template <>
struct FieldCodec<MinMaxGradient> : detail::PlainCopy<MinMaxGradient> {
    static bool Read(const nlohmann::json& j, MinMaxGradient& out, FieldReadContext& ctx);
    static nlohmann::json Write(const MinMaxGradient& v);
};

// Content: {"time": 0, "count": 30, "cycles": 1, "interval": 0.01, "probability": 1}.
template <>
struct FieldCodec<ParticleBurst> : detail::PlainCopy<ParticleBurst> {
    static bool Read(const nlohmann::json& j, ParticleBurst& out, FieldReadContext& ctx);
    static nlohmann::json Write(const ParticleBurst& v);
};

} // namespace engine

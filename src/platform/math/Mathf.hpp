/*
 * Scalar building blocks for interpolation, stepping and angle wrapping, with angles in degrees.
 * The angle helpers build on one another: DeltaAngle wraps a difference through Repeat360, and
 * LerpAngle walks along that shortest arc. The functions keep no state of their own; SmoothDamp
 * alone writes through an argument, so its caller must keep one velocity per smoothed value
 * between calls.
 */
#pragma once
// Scalar helpers in the engine's conventions: angles in degrees, clamped interpolation.

#include <algorithm>
#include <cmath>

namespace engine::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// An empty range (a == b) gives 0 instead of dividing by zero.
constexpr float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline bool Approximately(float a, float b) {
    // The tolerance is relative for large values, with a floor of 8e-6 that governs magnitudes up
    // to 8.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}
// Wraps an angle in degrees into [0, 360).
inline float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which would break the half-open
    // range.
    return r >= 360.0f ? 0.0f : r;
}
// Shortest signed difference from a to b in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    float d = Repeat360(b - a);
    return d > 180.0f ? d - 360.0f : d;
}
// The result is not wrapped: from 350 to 10 at t = 0.5 it gives 360, not 0.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline float PingPong(float t, float length) {
    float r = std::fmod(t, length * 2);
    if (r < 0) r += length * 2;
    // Folds the second half of the period back: t = 3 with length 2 gives 2 - |3 - 2| = 1.
    return length - std::fabs(r - length);
}
inline float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

// Critically damped spring toward target; velocity carries across calls.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed = INFINITY) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of exp(-x), the spring's decay over this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // Reaching or passing the real target snaps to it and leaves velocity at zero, so the spring
    // doesn't swing back.
    if ((original - current > 0.0f) == (result > original)) {
        result = original;
        velocity = (result - original) / std::max(deltaTime, 1e-6f);
    }
    return result;
}

} // namespace engine::Mathf

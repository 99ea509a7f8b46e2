/*
 * Names the easing curves, declares the one function that evaluates them and pairs each curve with
 * its text. A tween stores an Ease and gets its shaped progress from EaseValue on each step. A new
 * curve needs an enumerator, a row in the name table and a case in EaseValue; without the case it
 * runs linear.
 */
#pragma once
// Easing curves: progress 0..1 in, shaped progress out. Every curve starts at 0 and ends at 1;
// Back and Elastic overshoot in between.

#include "platform/core/FieldCodec.hpp"

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Accepts t outside 0..1: below it the result is 0, above it 1.
float EaseValue(Ease ease, float t);

template <>
struct EnumNames<Ease> {
    static constexpr std::pair<Ease, std::string_view> values[] = {
        {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
        {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
        {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
        {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
        {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
        {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
        {Ease::InOutQuart, "InOutQuart"},   {Ease::InExpo, "InExpo"},
        {Ease::OutExpo, "OutExpo"},         {Ease::InOutExpo, "InOutExpo"},
        {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
        {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
        {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
        {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
        {Ease::InOutBounce, "InOutBounce"},
    };
};

} // namespace engine

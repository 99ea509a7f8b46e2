#pragma once
// A line or block of text drawn in a UI rectangle.

#include "platform/core/FieldCodec.hpp"
#include "platform/ui/Graphic.hpp"

#include <string>

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<TextAnchor, std::string_view> values[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"},
    };
};

class Text final : public Graphic {
public:
    std::string text;
    std::string font;  // a font name for the renderer; empty is its default font
    int fontSize = 14; // pixels on a canvas of scale 1
    TextAnchor alignment = TextAnchor::UpperLeft;

    Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }

    static void Reflect(TypeBuilder<Text>& t) {
        t.Inherit<Graphic>();
        t.Field("text", &Text::text);
        t.Field("font", &Text::font);
        t.Field("fontSize", &Text::fontSize);
        t.Field("alignment", &Text::alignment);
        t.Method("SetText", &Text::SetText);
    }

    void SetText(const std::string& value) { text = value; }
};

} // namespace engine

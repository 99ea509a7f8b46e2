#pragma once
// The scene's sun: a directional light shining along its object's forward (+Z), with the
// ambient light that fills the shadowed sides.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Color.hpp"
#include "platform/render/RenderList.hpp"

namespace engine {

enum class LightType { Directional };

template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, std::string_view> values[] = {{LightType::Directional, "Directional"}};
};

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;
    Color ambientColor{0.30f, 0.32f, 0.36f, 1};

    static void Reflect(TypeBuilder<Light>& t) {
        t.Field("type", &Light::type)
            .Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("ambientColor", &Light::ambientColor);
    }

    RenderLight MakeLight() const;
    void OnEnable() override;

private:
    bool registered_ = false;
};

} // namespace engine

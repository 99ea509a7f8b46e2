/*
 * Packs the light's settings and its object's forward direction into a RenderLight, and registers
 * the light with the render system once.
 */
#include "platform/render/Light.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/RenderSystem.hpp"

namespace engine {

RenderLight Light::MakeLight() const {
    RenderLight l;
    Vec3 d = transform().forward();
    // A near-zero forward cannot be normalised, so RenderLight's default direction stays.
    if (d.LengthSquared() > 1e-12f) l.direction = d.Normalized();
    l.color = color;
    l.intensity = intensity;
    l.ambient = ambientColor;
    return l;
}

void Light::OnEnable() {
    if (registered_) return;
    registered_ = true;
    world().System<RenderSystem>().Register(*this);
}

} // namespace engine

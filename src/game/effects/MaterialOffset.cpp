/*
 * Moves the material's texture offset by speed times frame time at each update, so 0.5 over 0.02
 * seconds adds 0.01; without a material it does nothing.
 */
#include "game/effects/MaterialOffset.hpp"

#include "platform/core/World.hpp"

namespace game {

void MaterialOffset::Reflect(engine::TypeBuilder<MaterialOffset>& t) {
    t.Field("mat", &MaterialOffset::mat)
        .Field("x_offset", &MaterialOffset::x_offset)
        .Field("y_offset", &MaterialOffset::y_offset);
}

void MaterialOffset::Update() {
    if (!mat) return;
    const float dt = world().time().deltaTime;
    mat->mainTextureOffset += engine::Vec2{x_offset * dt, y_offset * dt};
}

} // namespace game

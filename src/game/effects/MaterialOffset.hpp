#pragma once
// Scrolls a shared material's main texture at a steady speed (conveyor belts, water, signs):
// every object that uses the material scrolls with it, at the same speed at any frame rate.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Material.hpp"

#include <memory>

namespace game {

class MaterialOffset final : public engine::Component {
public:
    std::shared_ptr<engine::Material> mat;
    float x_offset = 0; // texture units per second
    float y_offset = 0;

    static void Reflect(engine::TypeBuilder<MaterialOffset>& t);

    void Update() override;
};

} // namespace game

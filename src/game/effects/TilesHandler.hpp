#pragma once
// Scrolls the texture of its own renderer's material (a copy of its own, so other tiles stay put)
// by a fixed step every frame: the speed follows the frame rate.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"
#include "platform/render/Material.hpp"

#include <memory>

namespace game {

class TilesHandler final : public engine::Component {
public:
    engine::Vec2 offsetToAdd; // texture units per frame

    static void Reflect(engine::TypeBuilder<TilesHandler>& t);

    // The material this handler scrolls (set when it starts).
    const std::shared_ptr<engine::Material>& material() const { return mat; }

    void Start() override;
    void Update() override;

private:
    std::shared_ptr<engine::Material> mat;
};

} // namespace game

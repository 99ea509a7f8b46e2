#pragma once
// A straight tether: every frame its line runs from this object to `shoePosition`, and this
// object turns to face it.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class LineRenderer;
class Transform;
} // namespace engine

namespace game {

class LineRendereMesh final : public engine::Component {
public:
    engine::Ref<engine::LineRenderer> lr;
    engine::Ref<engine::Transform> shoePosition; // the far end of the line

    static void Reflect(engine::TypeBuilder<LineRendereMesh>& t);
    void Update() override;
};

} // namespace game

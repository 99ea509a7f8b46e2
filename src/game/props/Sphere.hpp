#pragma once
// A ball that a ragdoll body knocks away: on contact with a body part it is released and pushed
// along the line from the body through the ball.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class Sphere final : public engine::Component {
public:
    static void Reflect(engine::TypeBuilder<Sphere>& t);

    void OnCollisionEnter(const engine::Collision& collision) override;
};

} // namespace game

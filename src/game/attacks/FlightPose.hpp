#pragma once
// How a thrown blade looks in flight: its model turns to face the way the body flies (a knife
// goes point first, dipping as it falls) and spins about that line (a shuriken), until the
// first thing it hits. Only the model turns; the body and its collider keep their own rotation.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class FlightPose final : public engine::Component {
public:
    // --- designer fields ------------------------------------------------------------------------
    engine::Ref<engine::Transform> model; // the visible part, a child of the body
    bool faceVelocity = true;             // the model's forward axis follows the flight
    float spinSpeed = 0;                  // degrees per second about the flight direction

    static void Reflect(engine::TypeBuilder<FlightPose>& t);

    void Awake() override;
    void LateUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    bool flying() const { return flying_; }
    float spun() const { return angle_; } // degrees turned so far

private:
    engine::Ref<engine::Rigidbody> body_;
    engine::Vec3 heading_{0, 0, 1}; // the last direction of flight
    float angle_ = 0;
    bool flying_ = true;
};

} // namespace game

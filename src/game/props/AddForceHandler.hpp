#pragma once
// A force zone's push: AddForce releases the object's own rigid body and gives it one impulse
// of forceToAdd along a fixed world axis (not the object's own). Bound to scene events.

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace game {

enum class ForceDirection { Forward = 0, Backward = 1, Up = 2, Down = 3 };

// The world axis of a direction; none for a value outside the four.
std::optional<engine::Vec3> WorldAxis(ForceDirection direction);

class AddForceHandler final : public engine::Component {
public:
    ForceDirection direction = ForceDirection::Forward;
    float forceToAdd = 0;

    static void Reflect(engine::TypeBuilder<AddForceHandler>& t);

    void AddForce();
};

} // namespace game

template <>
struct engine::EnumNames<game::ForceDirection> {
    static constexpr std::pair<game::ForceDirection, std::string_view> values[] = {
        {game::ForceDirection::Forward, "Forward"},
        {game::ForceDirection::Backward, "Backward"},
        {game::ForceDirection::Up, "Up"},
        {game::ForceDirection::Down, "Down"},
    };
};

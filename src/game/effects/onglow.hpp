#pragma once
// Switches its glow object on a moment (in effect, one frame) after each switch-on of its own
// object, so the glow comes in after what it lights up.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class GameObject;
}

namespace game {

class onglow final : public engine::Component {
public:
    static constexpr float kGlowDelay = 0.001f;

    engine::Ref<engine::GameObject> glow;

    static void Reflect(engine::TypeBuilder<onglow>& t);

    void glowon();
    void OnEnable() override;
};

} // namespace game

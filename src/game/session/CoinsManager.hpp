#pragma once
// The HUD counter of ragdolls killed on this install. While enabled it follows
// GlobalThread::UpdateRagdolls, so a death shows on it in the same frame.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class Text;
}

namespace game {

class CoinsManager final : public engine::Component {
public:
    engine::Ref<engine::Text> gems;

    static void Reflect(engine::TypeBuilder<CoinsManager>& t);

    void RefereshValues();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }

private:
    engine::Event::Token subscription_ = 0;
};

} // namespace game

#pragma once
// The level label of a mode card: the card's unlock level, or nothing for a free mode.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class Text;
}

namespace game {

class LevelInfo final : public engine::Component {
public:
    int levelNumber = 0;
    engine::Ref<engine::Text> levelText;

    static void Reflect(engine::TypeBuilder<LevelInfo>& t);

    // Writes levelNumber into levelText; a free mode (0) hides the text's parent object.
    void Start() override;
};

} // namespace game

/*
 * Turns the card's level into label text once, at start, so a levelNumber set after that does not
 * reach the label. Level 0 also deactivates the label's parent, if it has one.
 */
#include "game/modes/LevelInfo.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/Text.hpp"

#include <string>

namespace game {

void LevelInfo::Reflect(engine::TypeBuilder<LevelInfo>& t) {
    t.Field("levelNumber", &LevelInfo::levelNumber);
    t.Field("levelText", &LevelInfo::levelText);
}

void LevelInfo::Start() {
    if (!levelText) return;
    levelText->text = std::to_string(levelNumber);
    if (levelNumber == 0)
        if (engine::Transform* parent = levelText->transform().parent()) parent->gameObject().SetActive(false);
}

} // namespace game

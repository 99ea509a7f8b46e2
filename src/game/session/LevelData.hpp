#pragma once
// On the root of every level: the level's ragdolls (whose list becomes the session's registry
// of living ragdolls), their colours, and a drop for an object the last ragdoll was carrying.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace game {

class characterscript;

class LevelData final : public engine::Component {
public:
    // Every ragdoll of the level. Once the level is registered this very list is the registry:
    // deaths remove their entries from it.
    std::vector<engine::Ref<characterscript>> Ragdolls;
    bool canChangeColor = false; // the ragdolls get the session's colour sets

    static void Reflect(engine::TypeBuilder<LevelData>& t);

    // Ragdoll i gets colour set i modulo the number of sets; a restart keeps the sets of the
    // previous load.
    void ChangeMats();
    // Lets `obj` fall (animator off, dynamic body, five times the mass) once every ragdoll
    // still listed is dead, which is the case as soon as the last one has left the list.
    void DropChickenTray(engine::GameObject* obj);

    void Awake() override;

private:
    int DeadCount = 0;
    std::vector<engine::Ref<engine::GameObject>> dropped_;
};

} // namespace game

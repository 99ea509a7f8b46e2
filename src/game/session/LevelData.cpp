/*
 * Gives a level's ragdolls their colours on load and drops a scene object once they are all dead.
 * The colour choice is kept in GlobalThread, outside the level, so a restarted level can look the
 * same. The session's Instance must be set before this component's Awake for the colours to apply.
 */
#include "game/session/LevelData.hpp"

#include "game/progress/GlobalThread.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <algorithm>

namespace game {

void LevelData::Reflect(engine::TypeBuilder<LevelData>& t) {
    t.Field("Ragdolls", &LevelData::Ragdolls);
    t.Field("canChangeColor", &LevelData::canChangeColor);
    t.Method("ChangeMats", &LevelData::ChangeMats);
    t.Method("DropChickenTray", &LevelData::DropChickenTray);
}

void LevelData::Awake() {
    if (canChangeColor) ChangeMats();
}

void LevelData::ChangeMats() {
    GamePlayManager* session = GamePlayManager::Instance.get();
    if (!session || session->BodyMats.empty()) {
        engine::Log::Warning("LevelData: no colour sets in the session; ragdolls keep their colours");
        return;
    }
    const size_t sets = session->BodyMats.size();
    auto& index = GlobalThread::ColorIndex;
    // With 3 sets and 5 ragdolls a fresh load stores 0, 1, 2, 0, 1. Null ragdolls take an entry
    // too, which keeps positions in both lists aligned.
    if (!GlobalThread::RestartClicked) index.clear();
    // A restart reuses the previous load's sets; a level with more ragdolls than that load
    // continues the same pattern.
    for (size_t i = index.size(); i < Ragdolls.size(); ++i) index.push_back(static_cast<int>(i % sets));

    for (size_t i = 0; i < Ragdolls.size(); ++i) {
        characterscript* ragdoll = Ragdolls[i].get();
        if (!ragdoll) continue;
        // The remainder is taken again because reused entries may come from a load with more sets.
        const size_t set = static_cast<size_t>(index[i]) % sets;
        if (ragdoll->bodyMesh) ragdoll->bodyMesh->SetSharedMaterial(session->BodyMats[set]);
        if (ragdoll->headMesh) {
            if (set < session->HeadMats.size()) ragdoll->headMesh->SetSharedMaterial(session->HeadMats[set]);
            else engine::Log::Warning("LevelData: no head colour for set ", set);
        }
    }
}

void LevelData::DropChickenTray(engine::GameObject* obj) {
    DeadCount = static_cast<int>(
        std::count_if(Ragdolls.begin(), Ragdolls.end(), [](const engine::Ref<characterscript>& r) { return r && r->IsDead; }));
    // With 2 dead of 3 listed the call ends below; a list already emptied gives 0 >= 0 and passes.
    const bool lastDied = DeadCount >= static_cast<int>(Ragdolls.size());
    DeadCount = 0;
    if (!lastDied || !obj) return;
    // Death events of ragdolls that die together arrive one after another; the object falls once.
    if (std::any_of(dropped_.begin(), dropped_.end(), [obj](const auto& d) { return d.get() == obj; })) return;
    // Recorded before the changes, so the mass is multiplied once per object: 2 becomes 10, and
    // later calls return above.
    dropped_.emplace_back(obj);
    // An enabled animator could keep driving the object against the physics that takes over below.
    if (auto* animator = obj->GetComponent<engine::Animator>()) animator->SetEnabled(false);
    if (auto* body = obj->GetComponent<engine::Rigidbody>()) {
        body->SetIsKinematic(false);
        body->SetMass(body->mass() * 5);
    }
}

} // namespace game

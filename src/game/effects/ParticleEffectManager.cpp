#include "game/effects/ParticleEffectManager.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ParticleSystem.hpp"

#include <algorithm>

namespace game {

void ParticleEffectManager::Reflect(engine::TypeBuilder<ParticleEffectManager>& t) {
    t.Field("particlePools", &ParticleEffectManager::particlePools);
}

void ParticleEffectManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void ParticleEffectManager::Start() {
    poolDictionary.clear();
    for (const ParticlePool& pool : particlePools) {
        std::deque<engine::Ref<engine::GameObject>> queue;
        if (const engine::GameObject* prefab = pool.prefab.get()) {
            for (int i = 0; i < pool.poolSize; ++i) {
                engine::GameObject* copy = world().Instantiate(*prefab);
                copy->SetActive(false);
                queue.emplace_back(copy);
            }
        } else if (pool.poolSize > 0) {
            engine::Log::Error("No prefab set for pool with tag ", pool.tag);
        }
        poolDictionary[pool.tag] = std::move(queue);
    }
}

engine::GameObject* ParticleEffectManager::SpawnParticle(const std::string& tag, engine::Vec3 position, engine::Quat rotation) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        engine::Log::Error("No pool exists with tag ", tag);
        return nullptr;
    }
    auto& queue = it->second;
    // A copy destroyed by someone else (a scene object's cleanup, a stray Destroy) is forgotten.
    while (!queue.empty() && !queue.front()) queue.pop_front();

    engine::GameObject* copy = nullptr;
    if (!queue.empty()) {
        copy = queue.front().get();
        queue.pop_front();
        engine::Log::Info("Spawning particle with tag: ", tag);
    } else {
        engine::Log::Warning("Expanding pool for tag: ", tag);
        auto pool = std::find_if(particlePools.begin(), particlePools.end(), [&](const ParticlePool& p) { return p.tag == tag; });
        if (pool == particlePools.end() || !pool->prefab) {
            engine::Log::Error("No configuration found for pool with tag ", tag);
            return nullptr;
        }
        copy = world().Instantiate(*pool->prefab);
    }

    copy->SetActive(true);
    copy->transform().SetPosition(position);
    copy->transform().SetRotation(rotation);
    if (engine::Camera::main(world())) StartRoutine(ReturnToPoolAfterNestedDuration(tag, copy));
    return copy;
}

float ParticleEffectManager::ReturnDelay(engine::GameObject& copy) {
    float wait = kMinReturnSeconds;
    for (const engine::ParticleSystem* ps : copy.GetComponentsInChildren<engine::ParticleSystem>(true))
        wait = std::max(wait, ps->duration + ps->startLifetime.constantMax);
    return wait;
}

engine::Routine ParticleEffectManager::ReturnToPoolAfterNestedDuration(std::string tag, engine::Ref<engine::GameObject> copy) {
    if (!copy) co_return;
    co_await engine::Wait::Seconds(ReturnDelay(*copy));
    engine::GameObject* object = copy.get();
    if (!object) co_return; // destroyed while out: nothing to take back
    object->SetActive(false);
    poolDictionary[tag].push_back(copy);
}

size_t ParticleEffectManager::AvailableCount(const std::string& tag) const {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(),
                                             [](const engine::Ref<engine::GameObject>& r) { return r.get() != nullptr; }));
}

} // namespace game

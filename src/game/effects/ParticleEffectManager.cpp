/*
 * Hands out pooled effect copies and takes them back on a timer. SpawnParticle finds its pool by
 * tag and ShowEffect by template; both take a waiting copy or instantiate one, then pass it to
 * Show, which switches it on, poses it and starts the routine that later puts it back in the same
 * pool. Tagged pools exist only after Start has run, while template pools appear on first use.
 */
#include "game/effects/ParticleEffectManager.hpp"

#include "game/effects/DestroyAfterTime.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ParticleSystem.hpp"

#include <algorithm>

namespace game {

// Taken slots are cleared and head_ moves past them, so taking a copy never shifts the others; Put
// reclaims the front later.
engine::GameObject* ParticleEffectManager::Waiting::Take() {
    while (head_ < copies_.size()) {
        engine::GameObject* copy = copies_[head_].get();
        copies_[head_++] = nullptr;
        // A copy destroyed by someone else (a scene object's cleanup, a stray Destroy) is forgotten.
        if (copy) return copy;
    }
    return nullptr;
}

void ParticleEffectManager::Waiting::Put(engine::GameObject& copy) {
    // The taken front is dropped in place, before the storage would have to grow.
    if (head_ > 0 && (head_ * 2 >= copies_.size() || copies_.size() == copies_.capacity())) {
        copies_.erase(copies_.begin(), copies_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    copies_.emplace_back(&copy);
}

// Destroyed copies keep their slots until Take passes them, so the live references are counted
// rather than the slots.
size_t ParticleEffectManager::Waiting::Count() const {
    return static_cast<size_t>(std::count_if(copies_.begin() + static_cast<std::ptrdiff_t>(head_), copies_.end(),
                                             [](const engine::Ref<engine::GameObject>& r) { return r.get() != nullptr; }));
}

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
    for (const ParticlePool& pool : particlePools) {
        // The entry is made even without a prefab; SpawnParticle then finds the tag but logs the
        // missing configuration and returns null.
        Waiting& waiting = poolDictionary[pool.tag] = Waiting{};
        if (const engine::GameObject* prefab = pool.prefab.get()) {
            for (int i = 0; i < pool.poolSize; ++i) {
                engine::GameObject* copy = world().Instantiate(*prefab);
                copy->SetActive(false);
                waiting.Put(*copy);
            }
        } else if (pool.poolSize > 0) {
            engine::Log::Error("No prefab set for pool with tag ", pool.tag);
        }
    }
}

engine::GameObject* ParticleEffectManager::SpawnParticle(const std::string& tag, engine::Vec3 position, engine::Quat rotation) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        engine::Log::Error("No pool exists with tag ", tag);
        return nullptr;
    }
    engine::GameObject* copy = it->second.Take();
    if (copy) {
        engine::Log::Info("Spawning particle with tag: ", tag);
    } else {
        engine::Log::Warning("Expanding pool for tag: ", tag);
        // The pool itself holds only copies, so the prefab is looked up in particlePools again.
        // The new copy joins the pool when its time out ends.
        auto pool = std::find_if(particlePools.begin(), particlePools.end(), [&](const ParticlePool& p) { return p.tag == tag; });
        if (pool == particlePools.end() || !pool->prefab) {
            engine::Log::Error("No configuration found for pool with tag ", tag);
            return nullptr;
        }
        copy = world().Instantiate(*pool->prefab);
    }
    return &Show(*copy, it->second, position, rotation);
}

engine::GameObject* ParticleEffectManager::ShowEffect(const engine::GameObject& effect, engine::Vec3 position,
                                                      engine::Quat rotation) {
    EffectPool& pool = PoolOf(effect);
    engine::GameObject* copy = pool.waiting.Take();
    if (!copy) copy = MakeEffectCopy(effect, position, rotation);
    return &Show(*copy, pool.waiting, position, rotation);
}

void ParticleEffectManager::WarmEffect(const engine::GameObject& effect, int copies) {
    EffectPool& pool = PoolOf(effect);
    // Only live waiting copies count, so repeated calls top the pool up: with 3 waiting and 4
    // asked for, one is made. Copies on show at that moment are not counted.
    for (int i = static_cast<int>(pool.waiting.Count()); i < copies; ++i) {
        engine::GameObject* copy = MakeEffectCopy(effect, effect.transform().position(), effect.transform().rotation());
        copy->SetActive(false);
        pool.waiting.Put(*copy);
    }
}

// The address serves only as the key; the stored reference tells whether it still means the same
// template. The cast is there to store a const template in a Ref, and nothing here changes the
// template.
ParticleEffectManager::EffectPool& ParticleEffectManager::PoolOf(const engine::GameObject& effect) {
    EffectPool& pool = effectPools_[&effect];
    // A template destroyed and another made at its address starts a pool of its own.
    if (pool.effect.get() != &effect) pool = EffectPool{engine::Ref<engine::GameObject>(const_cast<engine::GameObject*>(&effect)), {}};
    return pool;
}

engine::GameObject* ParticleEffectManager::MakeEffectCopy(const engine::GameObject& effect, engine::Vec3 position,
                                                          engine::Quat rotation) {
    engine::GameObject* copy = world().Instantiate(effect, position, rotation);
    // CancelInvoke drops a destruction already scheduled if the copy was enabled while being
    // instantiated, and disabling the timer keeps later switch-ons from scheduling another.
    // Otherwise the copy would be destroyed instead of being reused.
    copy->ForEachComponentInChildren<DestroyAfterTime>(
        [](DestroyAfterTime* timer) {
            timer->CancelInvoke();
            timer->SetEnabled(false);
        },
        true);
    return copy;
}

engine::GameObject& ParticleEffectManager::Show(engine::GameObject& copy, Waiting& pool, engine::Vec3 position,
                                                engine::Quat rotation) {
    copy.SetActive(true);
    copy.transform().SetPosition(position);
    copy.transform().SetRotation(rotation);
    // The return is scheduled only while there is a main camera; otherwise the copy stays out.
    if (engine::Camera::main(world())) StartRoutine(ReturnToPoolAfterNestedDuration(&pool, &copy));
    return copy;
}

// A system of 1.5 seconds with lifetimes up to 1 second gives 2.5; one of 0.5 and 0.5 gives the
// minimum of 2.
float ParticleEffectManager::ReturnDelay(engine::GameObject& copy) {
    float wait = kMinReturnSeconds;
    copy.ForEachComponentInChildren<engine::ParticleSystem>(
        [&](const engine::ParticleSystem* ps) { wait = std::max(wait, ps->duration + ps->startLifetime.constantMax); }, true);
    return wait;
}

engine::Routine ParticleEffectManager::ReturnToPoolAfterNestedDuration(Waiting* pool, engine::Ref<engine::GameObject> copy) {
    if (!copy) co_return;
    // The delay is worked out once, before the wait, so later changes to the particle systems do
    // not move the return.
    co_await engine::Wait::Seconds(ReturnDelay(*copy));
    engine::GameObject* object = copy.get();
    if (!object) co_return; // destroyed while out: nothing to take back
    object->SetActive(false);
    pool->Put(*object);
}

size_t ParticleEffectManager::AvailableCount(const std::string& tag) const {
    auto it = poolDictionary.find(tag);
    return it == poolDictionary.end() ? 0 : it->second.Count();
}

size_t ParticleEffectManager::AvailableCount(const engine::GameObject& effect) const {
    auto it = effectPools_.find(&effect);
    // An entry left by a destroyed template at the same address reports 0, in line with PoolOf,
    // which would start that pool afresh.
    return it == effectPools_.end() || it->second.effect.get() != &effect ? 0 : it->second.waiting.Count();
}

} // namespace game

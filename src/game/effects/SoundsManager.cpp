#include "game/effects/SoundsManager.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

namespace game {

void SoundsManager::Reflect(engine::TypeBuilder<SoundsManager>& t) {
    t.Field("SfxSource", &SoundsManager::SfxSource);
    t.Field("rewardClip", &SoundsManager::rewardClip);
    t.Method("PlayRewardSound", &SoundsManager::PlayRewardSound);
}

void SoundsManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void SoundsManager::PlayRewardSound() {
    if (SfxSource) SfxSource->PlayOneShot(rewardClip);
}

} // namespace game

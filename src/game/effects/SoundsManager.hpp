#pragma once
// The game's sound board: designer-set sources and clips, one operation per sound. Here: the
// reward sound the level flow plays on a gun unlock; the other sounds come with the sound work.

#include "platform/audio/AudioClip.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class AudioSource;
}

namespace game {

class SoundsManager final : public engine::Component {
public:
    static inline engine::Ref<SoundsManager> Instance;

    engine::Ref<engine::AudioSource> SfxSource;
    engine::AudioClipRef rewardClip;

    static void Reflect(engine::TypeBuilder<SoundsManager>& t);

    void PlayRewardSound();

    void Awake() override;
};

} // namespace game

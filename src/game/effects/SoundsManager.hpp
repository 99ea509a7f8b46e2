#pragma once
// The game's sound board: designer-set sources and clips, one operation per sound. Weapons,
// props and the level flow call these; nobody plays the board's clips directly. One-shots are laid
// over whatever their source already plays; the machine gun, electric gun and flame thrower have
// looping sources of their own that are switched on and off.

#include "platform/audio/AudioClip.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class AudioSource;
}

namespace game {

class SoundsManager final : public engine::Component {
public:
    // The scene's board; a second one destroys its own object.
    static inline engine::Ref<SoundsManager> Instance;

    // --- sources ----------------------------------------------------------------------------
    engine::Ref<engine::AudioSource> RagdollAudioSource;
    engine::Ref<engine::AudioSource> HurdleAudioSource; // kept for the scene, nothing plays it
    engine::Ref<engine::AudioSource> LoopAudioSource_1;
    engine::Ref<engine::AudioSource> SfxSource;
    engine::Ref<engine::AudioSource> shootingSource;
    engine::Ref<engine::AudioSource> machineGunSource; // loops its own clip
    engine::Ref<engine::AudioSource> AKmSource;
    engine::Ref<engine::AudioSource> BazukaSource;
    engine::Ref<engine::AudioSource> electricSource; // loops its own clip
    engine::Ref<engine::AudioSource> fireSource;     // loops its own clip

    // --- clips ------------------------------------------------------------------------------
    engine::AudioClipRef DoorOpen, ConcreteBreak, WoodBreak, ToiletBreak, GlassBreak;
    engine::AudioClipRef PistolClip, ShotGunClip, MachineGunClip, rewardClip, AkmClip;
    engine::AudioClipRef BazukaLaunch, BazukaBlast, CannonClip, FireSound, electricSound;
    engine::AudioClipRef KickSound, KnifeThrow, PunchSound, WebThrow, WhipThrow, MissinAir;

    static void Reflect(engine::TypeBuilder<SoundsManager>& t);

    // --- one-shots on the shooting source ---------------------------------------------------
    void PlayKickSound();
    void PlayMissSound();
    void PlayPunchSound();
    void PlayWhipThrowSound();
    void PlayKnifeThrowSound();
    void PlayWebThrowSound();
    void PlayPistalSound(); // switches the source's looping off first
    void PlayShotGunSound();
    void PlayCannonGunSound();
    // --- one-shots on the weapon sources ----------------------------------------------------
    void PlayAKMShot();
    void BazukaFire();
    void PlayBazukaBlast();
    // --- props and rewards on the effects source --------------------------------------------
    void PlayDoorOpen();
    void PlayConcreteCllip();
    void PlayWoodClip();
    void PlayToiletBreak();
    void PlayGlassBreak();
    void PlayRewardSound();
    // --- loops ------------------------------------------------------------------------------
    void PlayLoopAudioClipMethod();
    void PlayMachineSound(bool status); // true restarts from the beginning, false stops
    void PlayElectricSound(bool status);
    void PlayfireSound(bool status); // true starts only when not already playing

    void Awake() override;

private:
    // The source named `field`, or nullptr with one warning per missing source.
    engine::AudioSource* Source(const engine::Ref<engine::AudioSource>& source, const char* field);
    void OneShot(const engine::Ref<engine::AudioSource>& source, const char* field, const engine::AudioClipRef& clip);
    void Loop(const engine::Ref<engine::AudioSource>& source, const char* field, bool status);

    std::vector<const void*> warnedMissing_; // source fields already reported missing
};

} // namespace game

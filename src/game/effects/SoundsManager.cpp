/*
 * Plays the game's sounds through audio sources and clips that are set as fields. The play methods
 * get their source from Source, which returns null for an unset one, so a call on an incomplete
 * scene does nothing but warn once. Short sounds hand a clip to a source through PlayOneShot;
 * lasting ones start and stop whatever the source itself holds. Awake makes the first manager the
 * shared Instance.
 */
#include "game/effects/SoundsManager.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace game {

// The registered strings are what content, animation events and buttons refer to, so spellings
// such as PlayPistalSound and PlayConcreteCllip have to stay as they are; changing one cuts off
// whatever uses the old name.
void SoundsManager::Reflect(engine::TypeBuilder<SoundsManager>& t) {
    using S = SoundsManager;
    t.Field("RagdollAudioSource", &S::RagdollAudioSource)
        .Field("HurdleAudioSource", &S::HurdleAudioSource)
        .Field("LoopAudioSource_1", &S::LoopAudioSource_1)
        .Field("SfxSource", &S::SfxSource)
        .Field("shootingSource", &S::shootingSource)
        .Field("machineGunSource", &S::machineGunSource)
        .Field("AKmSource", &S::AKmSource)
        .Field("BazukaSource", &S::BazukaSource)
        .Field("electricSource", &S::electricSource)
        .Field("fireSource", &S::fireSource);
    t.Field("DoorOpen", &S::DoorOpen)
        .Field("ConcreteBreak", &S::ConcreteBreak)
        .Field("WoodBreak", &S::WoodBreak)
        .Field("ToiletBreak", &S::ToiletBreak)
        .Field("GlassBreak", &S::GlassBreak)
        .Field("PistolClip", &S::PistolClip)
        .Field("ShotGunClip", &S::ShotGunClip)
        .Field("MachineGunClip", &S::MachineGunClip)
        .Field("rewardClip", &S::rewardClip)
        .Field("AkmClip", &S::AkmClip)
        .Field("BazukaLaunch", &S::BazukaLaunch)
        .Field("BazukaBlast", &S::BazukaBlast)
        .Field("CannonClip", &S::CannonClip)
        .Field("FireSound", &S::FireSound)
        .Field("electricSound", &S::electricSound)
        .Field("KickSound", &S::KickSound)
        .Field("KnifeThrow", &S::KnifeThrow)
        .Field("PunchSound", &S::PunchSound)
        .Field("WebThrow", &S::WebThrow)
        .Field("WhipThrow", &S::WhipThrow)
        .Field("MissinAir", &S::MissinAir);
    // Animation events and buttons reach every operation by name.
    t.Method("PlayKickSound", &S::PlayKickSound)
        .Method("PlayMissSound", &S::PlayMissSound)
        .Method("PlayPunchSound", &S::PlayPunchSound)
        .Method("PlayWhipThrowSound", &S::PlayWhipThrowSound)
        .Method("PlayKnifeThrowSound", &S::PlayKnifeThrowSound)
        .Method("PlayWebThrowSound", &S::PlayWebThrowSound)
        .Method("PlayPistalSound", &S::PlayPistalSound)
        .Method("PlayShotGunSound", &S::PlayShotGunSound)
        .Method("PlayCannonGunSound", &S::PlayCannonGunSound)
        .Method("PlayAKMShot", &S::PlayAKMShot)
        .Method("BazukaFire", &S::BazukaFire)
        .Method("PlayBazukaBlast", &S::PlayBazukaBlast)
        .Method("PlayDoorOpen", &S::PlayDoorOpen)
        .Method("PlayConcreteCllip", &S::PlayConcreteCllip)
        .Method("PlayWoodClip", &S::PlayWoodClip)
        .Method("PlayToiletBreak", &S::PlayToiletBreak)
        .Method("PlayGlassBreak", &S::PlayGlassBreak)
        .Method("PlayRewardSound", &S::PlayRewardSound)
        .Method("PlayLoopAudioClipMethod", &S::PlayLoopAudioClipMethod)
        .Method("PlayMachineSound", &S::PlayMachineSound)
        .Method("PlayElectricSound", &S::PlayElectricSound)
        .Method("PlayfireSound", &S::PlayfireSound);
}

void SoundsManager::Awake() {
    // A later manager destroys its whole object and returns before touching Instance, which keeps
    // pointing at the first. The comparison with this lets the current holder pass.
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

// The address of the member identifies it in warnedMissing_, so callers must pass the field itself
// and not a copy, which would have another address and warn again. shootingSource therefore warns
// once although nine methods use it. The source is looked up at each call, so one that is set
// later plays from then on.
engine::AudioSource* SoundsManager::Source(const engine::Ref<engine::AudioSource>& source, const char* field) {
    if (engine::AudioSource* s = source.get()) return s;
    // A board without this source stays quiet; say so once, not on every bullet.
    if (std::find(warnedMissing_.begin(), warnedMissing_.end(), &source) == warnedMissing_.end()) {
        warnedMissing_.push_back(&source);
        engine::Log::Warning("SoundsManager: no ", field, " set, its sounds are skipped");
    }
    return nullptr;
}

// Takes the source by reference to keep the member's address for the warning list. The field name
// is used only in the warning's text.
void SoundsManager::OneShot(const engine::Ref<engine::AudioSource>& source, const char* field, const engine::AudioClipRef& clip) {
    if (engine::AudioSource* s = Source(source, field)) s->PlayOneShot(clip);
}

// Since true starts the sound over, callers should send it when the state changes and not at every
// frame. PlayfireSound is the variant for callers that repeat it.
void SoundsManager::Loop(const engine::Ref<engine::AudioSource>& source, const char* field, bool status) {
    engine::AudioSource* s = Source(source, field);
    if (!s) return;
    if (status) s->Play(); // from the beginning, even when it is already playing
    else s->Stop();
}

// Kicks, misses, punches and throws share shootingSource with the pistol, shotgun and cannon, so
// leaving that one source unset silences all of them.
void SoundsManager::PlayKickSound() { OneShot(shootingSource, "shootingSource", KickSound); }
void SoundsManager::PlayMissSound() { OneShot(shootingSource, "shootingSource", MissinAir); }
void SoundsManager::PlayPunchSound() { OneShot(shootingSource, "shootingSource", PunchSound); }
void SoundsManager::PlayWhipThrowSound() { OneShot(shootingSource, "shootingSource", WhipThrow); }
void SoundsManager::PlayKnifeThrowSound() { OneShot(shootingSource, "shootingSource", KnifeThrow); }
void SoundsManager::PlayWebThrowSound() { OneShot(shootingSource, "shootingSource", WebThrow); }

void SoundsManager::PlayPistalSound() {
    if (engine::AudioSource* s = Source(shootingSource, "shootingSource")) {
        // Turns looping off on the shared source, not just for this shot: the setting remains for
        // the other sounds played through shootingSource.
        s->loop = false;
        s->PlayOneShot(PistolClip);
    }
}

void SoundsManager::PlayShotGunSound() { OneShot(shootingSource, "shootingSource", ShotGunClip); }
void SoundsManager::PlayCannonGunSound() { OneShot(shootingSource, "shootingSource", CannonClip); }
void SoundsManager::PlayAKMShot() { OneShot(AKmSource, "AKmSource", AkmClip); }
// The launch and the blast go through the same source, so a change to its settings affects both.
void SoundsManager::BazukaFire() { OneShot(BazukaSource, "BazukaSource", BazukaLaunch); }
void SoundsManager::PlayBazukaBlast() { OneShot(BazukaSource, "BazukaSource", BazukaBlast); }

// The door, breakage and reward sounds share SfxSource, which keeps them apart from the settings
// of the weapon sources.
void SoundsManager::PlayDoorOpen() { OneShot(SfxSource, "SfxSource", DoorOpen); }
void SoundsManager::PlayConcreteCllip() { OneShot(SfxSource, "SfxSource", ConcreteBreak); }
void SoundsManager::PlayWoodClip() { OneShot(SfxSource, "SfxSource", WoodBreak); }
void SoundsManager::PlayToiletBreak() { OneShot(SfxSource, "SfxSource", ToiletBreak); }
void SoundsManager::PlayGlassBreak() { OneShot(SfxSource, "SfxSource", GlassBreak); }
void SoundsManager::PlayRewardSound() { OneShot(SfxSource, "SfxSource", rewardClip); }

// No clip is passed and the loop flag is left alone, so the source's own settings decide what
// plays and whether it repeats. Calling it again calls Play again, with no check for a sound
// already running.
void SoundsManager::PlayLoopAudioClipMethod() {
    if (engine::AudioSource* s = Source(LoopAudioSource_1, "LoopAudioSource_1")) s->Play();
}

// Neither method names a clip: the source must already hold the sound, and status only starts or
// stops it.
void SoundsManager::PlayMachineSound(bool status) { Loop(machineGunSource, "machineGunSource", status); }
void SoundsManager::PlayElectricSound(bool status) { Loop(electricSource, "electricSource", status); }

// Repeated true calls leave a running sound untouched and log only an actual start. A false call
// always stops and logs, even when nothing was playing, so it suits the moment the fire ends
// better than every idle frame.
void SoundsManager::PlayfireSound(bool status) {
    engine::AudioSource* s = Source(fireSource, "fireSource");
    if (!s) return;
    if (status) {
        // The flame thrower asks every frame it burns; the loop must not restart each time.
        if (!s->isPlaying()) {
            s->Play();
            engine::Log::Info("Fire Sound Started!..");
        }
    } else {
        s->Stop();
        engine::Log::Info("Fire Sound Stopped!...");
    }
}

} // namespace game

#pragma once
// The settings panel, on its parent object (the HUD's SettingsPane, whose first child is the
// panel): sound and vibration toggles, the privacy policy and the game's store page.
//
// Sound goes through the mixer's exposed "All" volume (0 dB on, -80 dB off), so every sound of
// the game follows at once; vibration is the stored flag the death haptic reads.

#include "platform/audio/AudioMixer.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class Settings final : public engine::Component {
public:
    static constexpr float kSoundOnDb = 0.0f;
    static constexpr float kSoundOffDb = engine::AudioMixer::kSilentDb;

    engine::Ref<engine::GameObject> SoundOn, Soundoff;
    engine::Ref<engine::GameObject> VibrationOn, Vibrationoff;
    engine::AudioMixerRef GameMixer; // the main mixer when not set

    static void Reflect(engine::TypeBuilder<Settings>& t);

    void SoundONOFf();
    void VibrationOnOFF();
    void OffSettingPanel();
    void PrivacyPolicy();
    void ShowRateUs();

    bool soundOn() const { return onceforsound_; }
    bool vibrationOn() const { return onceforVibraiton_; }

    void OnEnable() override;

private:
    void ApplySound(bool on);
    void ApplyVibration(bool on);
    engine::AudioMixer& Mixer();

    bool onceforsound_ = true;
    bool onceforVibraiton_ = true;
};

} // namespace game

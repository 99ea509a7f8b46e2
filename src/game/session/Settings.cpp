/*
 * Keeps three things in step for sound and for vibration: the stored flag, the pair of on/off
 * objects and a cached bool. Enabling the component copies the stored flags into the other two; a
 * toggle flips the cached bool, applies it, then stores it. The link buttons read their addresses
 * from the session tuning and do nothing when none is set.
 */
#include "game/session/Settings.hpp"

#include "game/progress/GlobalThread.hpp"
#include "game/session/SessionTuning.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void Settings::Reflect(engine::TypeBuilder<Settings>& t) {
    t.Field("SoundOn", &Settings::SoundOn);
    t.Field("Soundoff", &Settings::Soundoff);
    t.Field("VibrationOn", &Settings::VibrationOn);
    t.Field("Vibrationoff", &Settings::Vibrationoff);
    t.Field("GameMixer", &Settings::GameMixer);
    t.Method("SoundONOFf", &Settings::SoundONOFf);
    t.Method("VibrationOnOFF", &Settings::VibrationOnOFF);
    t.Method("OffSettingPanel", &Settings::OffSettingPanel);
    t.Method("PrivacyPolicy", &Settings::PrivacyPolicy);
    t.Method("ShowRateUs", &Settings::ShowRateUs);
}

engine::AudioMixer& Settings::Mixer() {
    // Resolved on first use and kept, so a mixer assigned in content takes precedence over the
    // main one.
    if (!GameMixer) GameMixer = engine::AudioMixer::Main();
    return *GameMixer;
}

void Settings::OnEnable() {
    // Only a stored 1 counts as on; any other number mutes.
    ApplySound(GlobalThread::IsSoundOn() == 1);
    ApplyVibration(GlobalThread::IsVibrationOn() == 1);
}

void Settings::ApplySound(bool on) {
    Show(SoundOn, on);
    Show(Soundoff, !on);
    onceforsound_ = on;
    if (!Mixer().SetFloat("All", on ? kSoundOnDb : kSoundOffDb))
        engine::Log::Error("Settings: the mixer ", Mixer().name(), " exposes no \"All\" volume");
}

void Settings::ApplyVibration(bool on) {
    Show(VibrationOn, on);
    Show(Vibrationoff, !on);
    onceforVibraiton_ = on;
}

void Settings::SoundONOFf() {
    // With sound on, a press shows Soundoff, sets the mixer to -80 dB and stores 0; the next press
    // restores 0 dB and stores 1.
    const bool on = !onceforsound_;
    ApplySound(on);
    GlobalThread::SetIsSoundOn(on ? 1 : 0);
}

void Settings::VibrationOnOFF() {
    const bool on = !onceforVibraiton_;
    ApplyVibration(on);
    GlobalThread::SetIsVibrationOn(on ? 1 : 0);
}

void Settings::OffSettingPanel() {
    // Hides the child only, so the object carrying this component stays active. The count test
    // guards GetChild on an object without children.
    if (transform().childCount() > 0) transform().GetChild(0)->gameObject().SetActive(false);
}

void Settings::PrivacyPolicy() {
    if (auto address = SessionTuning::GetString(world(), "privacyPolicy"))
        world().System<engine::Application>().OpenURL(*address);
}

void Settings::ShowRateUs() {
    auto& app = world().System<engine::Application>();
    if (auto prefix = SessionTuning::GetString(world(), "storePagePrefix")) app.OpenURL(*prefix + app.identifier());
}

} // namespace game

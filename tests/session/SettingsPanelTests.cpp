// The settings panel: sound through the mixer's "All" volume, vibration as a stored flag, and the
// two addresses.

#include "session/SessionFixture.hpp"

#include "game/session/Settings.hpp"

namespace sessiontest {
namespace {

// Build makes no settings panel, so AddPanel creates one by hand. It works in an empty world too,
// and a test needs Load just when it uses the session or the flow.
class SettingsPanelTest : public SessionTest {
protected:
    engine::GameObject* pane = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject *soundOn = nullptr, *soundOff = nullptr, *vibrationOn = nullptr, *vibrationOff = nullptr;
    game::Settings* settings = nullptr;

    void AddPanel() {
        auto& root = world->CreateObject("SettingsPane");
        // The root stays off until the component is added and its four toggle objects are
        // assigned. Switching it on at the end applies the stored settings, which would otherwise
        // run with the references unset.
        root.SetActive(false);
        panel = &world->CreateObject("SettingsPanel", &root.transform());
        // The panel has its own flag below the pane, so it stays hidden when the pane is switched
        // on.
        panel->SetActive(false);
        soundOn = &world->CreateObject("SoundOn", &panel->transform());
        soundOff = &world->CreateObject("Soundoff", &panel->transform());
        vibrationOn = &world->CreateObject("VibrationOn", &panel->transform());
        vibrationOff = &world->CreateObject("Vibrationoff", &panel->transform());
        settings = &root.AddComponent<game::Settings>();
        settings->SoundOn = soundOn;
        settings->Soundoff = soundOff;
        settings->VibrationOn = vibrationOn;
        settings->Vibrationoff = vibrationOff;
        pane = &root;
        root.SetActive(true);
    }
    float AllDb() {
        // A start value that is neither 0 nor -80, so a failed read cannot pass for a real volume.
        float db = 123;
        EXPECT_TRUE(engine::AudioMixer::Main()->GetFloat("All", db));
        return db;
    }
};

TEST_F(SettingsPanelTest, AFreshInstallShowsBothTogglesOnAndLeavesTheMixerAt0dB) {
    // Moves the volume away from 0 first, so the final check passes only if the panel itself wrote
    // 0.
    engine::AudioMixer::Main()->SetFloat("All", -12);
    AddPanel();
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_FALSE(soundOff->activeSelf());
    EXPECT_TRUE(vibrationOn->activeSelf());
    EXPECT_FALSE(vibrationOff->activeSelf());
    EXPECT_EQ(AllDb(), 0.0f);
}

TEST_F(SettingsPanelTest, SoundTogglesBetweenExactly0AndMinus80dB) {
    AddPanel();
    settings->SoundONOFf();
    EXPECT_EQ(AllDb(), -80.0f);
    EXPECT_EQ(GlobalThread::IsSoundOn(), 0);
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());
    // The gain has to be exactly zero. Plain decibel conversion of -80 would give 0.0001, which is
    // very quiet but not silent.
    EXPECT_EQ(engine::AudioMixer::Main()->MasterGain(), 0.0f);
    settings->SoundONOFf();
    EXPECT_EQ(AllDb(), 0.0f);
    EXPECT_EQ(GlobalThread::IsSoundOn(), 1);
    EXPECT_EQ(engine::AudioMixer::Main()->MasterGain(), 1.0f);
}

TEST_F(SettingsPanelTest, WithSoundStoredOffTheFirstTapTurnsItOn) {
    // Stored before AddPanel, because the panel reads the flag when it is switched on. The first
    // tap must flip the stored value and not assume that sound is on.
    GlobalThread::SetIsSoundOn(0);
    AddPanel();
    EXPECT_EQ(AllDb(), -80.0f);
    EXPECT_TRUE(soundOff->activeSelf());
    settings->SoundONOFf();
    EXPECT_EQ(AllDb(), 0.0f);
    EXPECT_TRUE(soundOn->activeSelf());
}

TEST_F(SettingsPanelTest, VibrationOffStopsTheDeathHapticButNotTheDeathSound) {
    Load();
    AddPanel();
    settings->VibrationOnOFF();
    EXPECT_EQ(GlobalThread::IsVibrationOn(), 0);
    EXPECT_TRUE(vibrationOff->activeSelf());
    EXPECT_FALSE(vibrationOn->activeSelf());
    session()->dieRagdoll(false);
    EXPECT_EQ(haptics->pulses, 0);
    EXPECT_EQ(session()->sfxAudio->playCount(), 1);
    // The second tap restores the flag, so of the two deaths in this test just the later one gives
    // a pulse.
    settings->VibrationOnOFF();
    session()->dieRagdoll(false);
    EXPECT_EQ(haptics->pulses, 1);
}

TEST_F(SettingsPanelTest, TheHudButtonShowsThePanelAndItsCloseButtonHidesIt) {
    Load();
    AddPanel();
    // The flow is given the pane, yet its button has to switch on the panel inside it.
    flow()->SettingsPane = pane;
    flow()->OnSettingPanel();
    EXPECT_TRUE(panel->activeSelf());
    settings->OffSettingPanel();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(SettingsPanelTest, TheLinksOpenTheAddressesOfTheSettings) {
    // Kept in the fixture's field so that TearDown removes the folder.
    contentDir = std::filesystem::temp_directory_path() / "session_settings_links";
    std::filesystem::create_directories(contentDir / "settings");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // content library is installed.
    std::ofstream(contentDir / "settings" / "session.json")
        << R"({"storePagePrefix": "https://store.example/details?id=", "privacyPolicy": "https://example.com/privacy"})";
    engine::ContentLoader::Install(*world, std::make_shared<engine::ContentLibrary>(contentDir));
    AddPanel();
    auto& app = world->System<engine::Application>();
    settings->PrivacyPolicy();
    settings->ShowRateUs();
    // The addresses are expected in the order of the calls, and the store page is the configured
    // prefix followed by the app's identifier.
    EXPECT_EQ(app.requestedUrls(),
              (std::vector<std::string>{"https://example.com/privacy", "https://store.example/details?id=" + app.identifier()}));
}

} // namespace
} // namespace sessiontest

#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Core.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace engine;

namespace {

AudioClipRef Tone(float seconds) {
    std::string err;
    auto clip = SynthesizeClip(
        {{"name", "tone"}, {"layers", {{{"wave", "sine"}, {"freq", 440}, {"duration", seconds}, {"decay", 1000}}}}}, err);
    EXPECT_TRUE(clip) << err;
    return clip;
}

float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

struct AudioFixture : ::testing::Test {
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
    AudioFixture() { audio.SetKeepOutput(true); }
    ~AudioFixture() override {
        AudioMixer::Main()->SetFloat("All", 0);
        AudioSystem::SetListenerVolume(1);
    }
    std::vector<float> Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
        return audio.TakeMixed();
    }
};

} // namespace

TEST_F(AudioFixture, OneShotsLayerOverWhatIsPlayingAndEnd) {
    source.clip = Tone(0.5f);
    source.Play();
    source.PlayOneShot(Tone(0.1f));
    source.PlayOneShot(Tone(0.1f)); // two one-shots in a frame are both heard
    EXPECT_EQ(audio.voiceCount(), 3u);
    Frames(12); // 0.2 s
    EXPECT_EQ(audio.voiceCount(), 1u) << "the one-shots ended, the main clip plays on";
    EXPECT_TRUE(source.isPlaying());
    Frames(24);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioFixture, PlayRestartsTheMainClipAndLoopsRunOn) {
    source.clip = Tone(0.1f);
    source.loop = true;
    source.Play();
    Frames(30);
    EXPECT_TRUE(source.isPlaying()) << "a looping clip outlives its length";
    source.Play();
    EXPECT_EQ(audio.voiceCount(), 1u) << "Play replaces the main voice";
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
}

struct MixerCase {
    float db;
    float listener;
    float expectedGain;
};

class MixerGain : public AudioFixture, public ::testing::WithParamInterface<MixerCase> {};

TEST_P(MixerGain, AllVolumeAndListenerScaleEverySource) {
    source.clip = Tone(1.0f);
    source.Play();
    auto reference = Frames(6);
    ASSERT_GT(Peak(reference), 0.5f);
    AudioMixer::Main()->SetFloat("All", GetParam().db);
    AudioSystem::SetListenerVolume(GetParam().listener);
    auto scaled = Frames(6);
    EXPECT_NEAR(Peak(scaled) / Peak(reference), GetParam().expectedGain, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Audio, MixerGain,
                         ::testing::Values(MixerCase{0, 1, 1}, MixerCase{-80, 1, 0}, MixerCase{-6.0206f, 1, 0.5f},
                                           MixerCase{0, 0, 0}));

TEST_F(AudioFixture, SourcesStopWithTheirObject) {
    source.clip = Tone(1.0f);
    source.Play();
    world.Destroy(&source.gameObject());
    Frames(2);
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST(AudioClips, DescriptionErrorsNameTheField) {
    std::string err;
    EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"layers", {{{"wave", "bell"}}}}}, err));
    EXPECT_EQ(err, "x.layers[0].wave: expected sine, square, saw, triangle or noise");
    EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"layers", {{{"duration", "long"}}}}}, err));
    EXPECT_EQ(err, "x.layers[0].duration: expected a number");
    EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"layers", {{{"freqq", 3}}}}}, err));
    EXPECT_EQ(err, "x.layers[0].unknown key 'freqq'");
}

TEST(AudioClips, TheGamesClipsAllSynthesiseAndSoundDifferent) {
    auto& lib = AudioClipLibrary::Global();
    std::string err;
    ASSERT_TRUE(lib.LoadFolder(std::filesystem::path(RAGDOLL_CONTENT_DIR) / "audio", err)) << err;
    for (const char* name : {"KickSound", "PistolClip", "GlassBreak", "WoodBreak", "ConcreteBreak", "DoorOpen", "ToiletBreak",
                             "rewardClip", "MachineGunLoop", "ElectricLoop", "FireLoop", "MissinAir"}) {
        auto c = lib.Find(name);
        ASSERT_TRUE(c) << name;
        EXPECT_GT(c->length(), 0.05f) << name;
        EXPECT_GT(Peak(c->Samples()), 0.1f) << name;
    }
    EXPECT_NE(lib.Find("KickSound")->Samples(), lib.Find("PistolClip")->Samples());
}

// A clip is rendered when first read, not when loaded: its length is known before, the render
// gives exactly that many samples, and a mix that keeps no output (headless) renders nothing.
TEST(AudioClips, RenderOnFirstReadWithTheLengthKnownBefore) {
    std::string err;
    auto clip = SynthesizeClip({{"name", "twice"},
                                {"layers",
                                 {{{"wave", "noise"}, {"duration", 0.1}, {"repeat", 2}, {"interval", 0.25}},
                                  {{"wave", "sine"}, {"start", 0.05}, {"duration", 0.2}}}}},
                               err);
    ASSERT_TRUE(clip) << err;
    EXPECT_TRUE(clip->samples.empty()) << "nothing rendered at load";
    const size_t expected = static_cast<size_t>(0.25f * kAudioSampleRate) + static_cast<size_t>(0.1f * kAudioSampleRate);
    EXPECT_EQ(clip->SampleCount(), expected);

    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    audio.SetKeepOutput(false);
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
    source.PlayOneShot(clip);
    for (int i = 0; i < 30; ++i) world.Step(1.0 / 60);
    EXPECT_TRUE(clip->samples.empty()) << "a mix without output renders nothing";
    EXPECT_FALSE(audio.IsPlaying(source)) << "the voice still ends after the clip's length";

    EXPECT_EQ(clip->Samples().size(), expected);
    EXPECT_GT(Peak(clip->Samples()), 0.1f);
    EXPECT_EQ(&clip->Samples(), &clip->samples) << "rendered once";
}

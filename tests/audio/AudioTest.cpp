/*
 * Plays short synthesised clips through a World's AudioSystem and checks how many voices sound,
 * how loud the mix is and when each voice ends. The fixture tests step the world in frames of 1/60
 * s and read back what was mixed, so their times are frame counts. The AudioClips tests work on
 * SynthesizeClip itself: which descriptions it refuses, and when it renders. The main mixer and
 * the listener volume are shared by the whole process, so a test that changes them has to put them
 * back.
 */
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Core.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace engine;

namespace {

// A failed synthesis is reported by EXPECT_TRUE but doesn't stop the test, so the caller then gets
// a null clip.
AudioClipRef Tone(float seconds) {
    std::string err;
    // The braces become JSON: a list of pairs that each begin with a string turns into an object,
    // and the extra pair of braces around the layer makes "layers" an array of one object.
    auto clip = SynthesizeClip(
        {{"name", "tone"}, {"layers", {{{"wave", "sine"}, {"freq", 440}, {"duration", seconds}, {"decay", 1000}}}}}, err);
    EXPECT_TRUE(clip) << err;
    return clip;
}

// Gives 0 for an empty vector. A NaN sample leaves p as it was, because std::max keeps its first
// argument when the comparison fails, so finite samples must be checked separately.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// The world must stay the first member: audio and source are initialised from it, in order of
// declaration.
struct AudioFixture : ::testing::Test {
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
    AudioFixture() { audio.SetKeepOutput(true); }
    // The mixer and listener volume outlive this world, so without the reset a MixerGain case
    // would leave its volume to the next test.
    ~AudioFixture() override {
        AudioMixer::Main()->SetFloat("All", 0);
        AudioSystem::SetListenerVolume(1);
    }
    // Callers that compare two stretches rely on TakeMixed giving only what was mixed since the
    // last call: at a gain of 0, leftover reference frames would still set the peak.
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
    // One main voice and two one-shots: a second one-shot of the same length doesn't replace the
    // first.
    EXPECT_EQ(audio.voiceCount(), 3u);
    Frames(12); // 0.2 s
    EXPECT_EQ(audio.voiceCount(), 1u) << "the one-shots ended, the main clip plays on";
    EXPECT_TRUE(source.isPlaying());
    // With the 12 frames before, this makes 36 frames or 0.6 s, past the end of the 0.5 s clip.
    Frames(24);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioFixture, PlayRestartsTheMainClipAndLoopsRunOn) {
    source.clip = Tone(0.1f);
    source.loop = true;
    source.Play();
    // 30 frames are 0.5 s, five times the clip's length.
    Frames(30);
    EXPECT_TRUE(source.isPlaying()) << "a looping clip outlives its length";
    source.Play();
    EXPECT_EQ(audio.voiceCount(), 1u) << "Play replaces the main voice";
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
}

// The expected gain is 10^(db / 20) * listener. For -6.0206 dB and a listener of 1 that is 0.5;
// for -80 dB it is 0.0001, which the tolerance of 0.02 accepts as 0.
struct MixerCase {
    float db;
    float listener;
    float expectedGain;
};

class MixerGain : public AudioFixture, public ::testing::WithParamInterface<MixerCase> {};

TEST_P(MixerGain, AllVolumeAndListenerScaleEverySource) {
    source.clip = Tone(1.0f);
    source.Play();
    // Measured before either volume is changed. Both stretches are 6 frames, 0.2 s together, so
    // the 1 s clip is still playing during the second.
    auto reference = Frames(6);
    // An assertion that stops the test, because this peak is the divisor below. The ratio cancels
    // the clip's own level.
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
    // Asks the system and not the source, whose object has been destroyed.
    EXPECT_EQ(audio.voiceCount(), 0u);
}

// A description that is wrong, or whose render would be endless, out of range or not a number,
// is refused with the field named.
TEST(AudioClips, DescriptionErrorsNameTheField) {
    // Each entry is a single layer and the whole message it must give. In the last one the final
    // repeat starts at 19 * 2 = 38 s, already past the 30 s limit before its duration is added.
    // The value 1e300 is finite as a double but too large for a float.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {{{"wave", "bell"}}, "x.layers[0].wave: expected sine, square, saw, triangle or noise"},
        {{{"duration", "long"}}, "x.layers[0].duration: expected a number"},
        {{{"freqq", 3}}, "x.layers[0].unknown key 'freqq'"},
        {{{"start", -5}}, "x.layers[0].start: expected seconds in [0, 30]"},
        {{{"start", 1e30}}, "x.layers[0].start: expected seconds in [0, 30]"},
        {{{"freq", 0}}, "x.layers[0].freq: expected a frequency above 0"},
        {{{"freq", 1e300}}, "x.layers[0].freq: expected a finite number"},
        {{{"repeat", 2000000000}, {"interval", 0}, {"duration", 0.01}}, "x.layers[0].repeat: expected a whole number in [1, 1000]"},
        {{{"repeat", 1099511627776}}, "x.layers[0].repeat: expected a whole number in [1, 1000]"},
        {{{"interval", -1}}, "x.layers[0].interval: expected seconds in [0, 30]"},
        {{{"repeat", 20}, {"interval", 2}},
         "x.layers[0].duration: the layer would end after 30 s (start + (repeat - 1) * interval + duration)"},
    };
    // Checks that don't stop the test let the remaining entries run after a failure, and the
    // dumped layer tells which one failed.
    for (const auto& [layer, expected] : cases) {
        std::string err;
        EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"layers", {layer}}}, err)) << layer.dump();
        EXPECT_EQ(err, expected) << layer.dump();
    }
    std::string err;
    EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"gain", 1e300}, {"layers", {{{"duration", 1}}}}}, err));
    EXPECT_EQ(err, "x.gain: expected a finite number");
    // Five layers of 29 s each fit in a clip's length but are more sound than a clip may hold.
    const nlohmann::json longLayer = {{"duration", 29}};
    // 5 * 29 = 145 s of sound is over the 120 s limit, though the layers overlap and the clip
    // would last only 29 s.
    EXPECT_FALSE(SynthesizeClip({{"name", "x"}, {"layers", {longLayer, longLayer, longLayer, longLayer, longLayer}}}, err));
    EXPECT_EQ(err, "x.layers: more than 120 s of sound in all (repeat * duration of every layer)");
}

// An extreme but finite vibrato drives the phase to infinity: those samples are silence, and the
// clip stays within its gain.
TEST(AudioClips, ARenderNeverGivesNonFiniteSamples) {
    std::string err;
    // 3e38 is just under the largest float, about 3.4e38, so the description is accepted and the
    // overflow comes during the render.
    auto clip = SynthesizeClip({{"name", "wild"},
                                {"layers", {{{"vibrato", 3e38}, {"vibratoRate", 7}, {"duration", 0.2}},
                                            {{"wave", "saw"}, {"start", 0.2}, {"duration", 0.2}}}}},
                               err);
    ASSERT_TRUE(clip) << err;
    ASSERT_EQ(clip->Samples().size(), clip->SampleCount());
    // Stops at the first bad sample, which keeps a broken render from printing a failure for each
    // one.
    for (float s : clip->Samples()) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f) << s;
    EXPECT_GT(Peak(clip->Samples()), 0.5f) << "the saw still sounds";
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
    // Compares the samples by value, not the clip pointers.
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
    // The first layer decides the length: its second repeat starts at 0.25 s and lasts 0.1 s,
    // while the sine ends at 0.05 + 0.2 = 0.25 s. Offset and duration are cut to whole samples one
    // by one, as a single product of 0.35 s could differ by a sample.
    const size_t expected = static_cast<size_t>(0.25f * kAudioSampleRate) + static_cast<size_t>(0.1f * kAudioSampleRate);
    EXPECT_EQ(clip->SampleCount(), expected);

    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    audio.SetKeepOutput(false);
    AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
    source.PlayOneShot(clip);
    // 30 frames are 0.5 s, longer than the 0.35 s clip.
    for (int i = 0; i < 30; ++i) world.Step(1.0 / 60);
    EXPECT_TRUE(clip->samples.empty()) << "a mix without output renders nothing";
    EXPECT_FALSE(audio.IsPlaying(source)) << "the voice still ends after the clip's length";

    EXPECT_EQ(clip->Samples().size(), expected);
    EXPECT_GT(Peak(clip->Samples()), 0.1f);
    // The same address shows that Samples() hands out the clip's stored vector and not a new
    // render.
    EXPECT_EQ(&clip->Samples(), &clip->samples) << "rendered once";
}

// Headless the voices only move on, without a sample walk: each must end on the frame it ends
// on when its samples are mixed, at any pitch, and a looping one must keep playing.
TEST(AudioClips, AVoiceEndsOnTheSameFrameWithOrWithoutOutput) {
    auto clip = Tone(0.37f);
    for (float pitch : {1.0f, 0.7f, 1.3f, 2.9f}) {
        // Index 0 is the run without output, index 1 the run with it; -1 means the voice hasn't
        // ended.
        int endFrame[2] = {-1, -1};
        for (int keep = 0; keep < 2; ++keep) {
            World world;
            AudioSystem& audio = world.System<AudioSystem>();
            audio.SetKeepOutput(keep == 1);
            AudioSource& source = world.CreateObject("speaker").AddComponent<AudioSource>();
            AudioSource& looping = world.CreateObject("loop").AddComponent<AudioSource>();
            source.clip = looping.clip = clip;
            source.pitch = looping.pitch = pitch;
            looping.loop = true;
            source.Play();
            looping.Play();
            // The slowest case, pitch 0.7, stretches 0.37 s to about 0.53 s or 32 frames, so 120
            // frames leave ample room.
            for (int frame = 0; frame < 120 && endFrame[keep] < 0; ++frame) {
                world.Step(1.0 / 60);
                if (!source.isPlaying()) endFrame[keep] = frame;
            }
            EXPECT_TRUE(looping.isPlaying()) << "pitch " << pitch;
        }
        // Needed beside the comparison: if neither voice ended, both values would be -1 and count
        // as equal.
        EXPECT_GE(endFrame[0], 0) << "pitch " << pitch;
        EXPECT_EQ(endFrame[0], endFrame[1]) << "pitch " << pitch;
    }
}

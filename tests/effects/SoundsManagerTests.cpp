/*
 * Checks the sound board through what it causes: play counts on each source, voices in the audio
 * system, log lines and the mixed samples themselves. The fixture builds a full board from tables
 * of member pointers, with a source and a synthesised clip for each listed field, so tests can go
 * through the board by table. Many calls are made by method name, the way bound events reach them.
 * Sound moves forward when the world is stepped, so tests compare voices within a frame or step on
 * to hear what is left. The mixer and the listener volume are shared by all tests and are put back
 * after each one. The last test covers the death haptic with a recording device.
 */
#include "EffectsFixture.hpp"

#include "game/effects/DeathHaptic.hpp"
#include "game/effects/SoundsManager.hpp"

#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Log.hpp"
#include "platform/sdk/Haptics.hpp"

#include <cmath>

using namespace engine;
using game::SoundsManager;

namespace {

using SourceField = Ref<AudioSource> SoundsManager::*;
using ClipField = AudioClipRef SoundsManager::*;

// A source missing from this table is left null on the test board, and a sound that wrongly
// reached it would go unnoticed in the one-shot test.
constexpr SourceField kSources[] = {
    &SoundsManager::RagdollAudioSource, &SoundsManager::HurdleAudioSource, &SoundsManager::LoopAudioSource_1,
    &SoundsManager::SfxSource,          &SoundsManager::shootingSource,    &SoundsManager::machineGunSource,
    &SoundsManager::AKmSource,          &SoundsManager::BazukaSource,      &SoundsManager::electricSource,
    &SoundsManager::fireSource,
};

// Each listed field gets a clip object of its own, which lets a test take one away and leave the
// others in place.
constexpr ClipField kClips[] = {
    &SoundsManager::DoorOpen,   &SoundsManager::ConcreteBreak, &SoundsManager::WoodBreak,     &SoundsManager::ToiletBreak,
    &SoundsManager::GlassBreak, &SoundsManager::PistolClip,    &SoundsManager::ShotGunClip,   &SoundsManager::MachineGunClip,
    &SoundsManager::rewardClip, &SoundsManager::AkmClip,       &SoundsManager::BazukaLaunch,  &SoundsManager::BazukaBlast,
    &SoundsManager::CannonClip, &SoundsManager::FireSound,     &SoundsManager::electricSound, &SoundsManager::KickSound,
    &SoundsManager::KnifeThrow, &SoundsManager::PunchSound,    &SoundsManager::WebThrow,      &SoundsManager::WhipThrow,
    &SoundsManager::MissinAir,
};

// A rising tone: no two frames of it sound alike, so a restart can be heard.
AudioClipRef Sweep(const char* name, float seconds) {
    std::string err;
    auto clip = SynthesizeClip(
        {{"name", name},
         {"layers", {{{"wave", "sine"}, {"freq", 200}, {"freqEnd", 900}, {"duration", seconds}, {"decay", 1000}}}}},
        err);
    EXPECT_TRUE(clip) << err;
    return clip;
}

// The loudest absolute sample. It is 0 for an empty buffer as well as for pure silence, so a test
// of silence needs a loud frame beside it to mean anything.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// A board built as the scene's: a source per field, a clip per field, the three loops looping
// their own clips.
struct SoundBoardTest : EffectsFixture {
    // Member initialisers run before the constructor body, so the audio system exists before any
    // source is created.
    AudioSystem& audio = world.System<AudioSystem>();
    SoundsManager* board = nullptr;

    SoundBoardTest() {
        // Keeps the mixed samples after each step so that Frame can hand them out.
        audio.SetKeepOutput(true);
        // The board is wired while the batch is open, so its sources and clips are set by the time
        // the load finishes. The batch closes at the end of this constructor.
        World::LoadBatch batch(world);
        GameObject& root = world.CreateObject("SoundsManager");
        board = &root.AddComponent<SoundsManager>();
        int i = 0;
        for (SourceField f : kSources)
            board->*f = &world.CreateObject("Source" + std::to_string(i++), &root.transform()).AddComponent<AudioSource>();
        for (ClipField c : kClips) board->*c = Sweep("clip", 0.3f);
        for (SourceField loop : {&SoundsManager::machineGunSource, &SoundsManager::electricSource, &SoundsManager::fireSource,
                                 &SoundsManager::LoopAudioSource_1}) {
            (board->*loop)->clip = Sweep("loop", 1.0f);
            (board->*loop)->loop = true;
        }
    }
    ~SoundBoardTest() override {
        // These settings are static and outlive the world. A test that stops halfway through while
        // muted would otherwise leave silence for the next one.
        AudioMixer::Main()->SetFloat("All", 0);
        AudioSystem::SetListenerVolume(1);
    }
    AudioSource& Src(SourceField f) { return *(board->*f); }
    // Steps one sixtieth of a second and takes what was mixed. A frame that nobody takes may still
    // be in the buffer, so tests that compare samples step through this function throughout.
    std::vector<float> Frame() {
        world.Step(1.0 / 60.0);
        return audio.TakeMixed();
    }
};

// Ties a method, by the name events bind it with, to the source it must use and the clip it must
// play.
struct OneShotCase {
    const char* method;
    SourceField source;
    ClipField clip;
};

const OneShotCase kOneShots[] = {
    {"PlayKickSound", &SoundsManager::shootingSource, &SoundsManager::KickSound},
    {"PlayMissSound", &SoundsManager::shootingSource, &SoundsManager::MissinAir},
    {"PlayPunchSound", &SoundsManager::shootingSource, &SoundsManager::PunchSound},
    {"PlayWhipThrowSound", &SoundsManager::shootingSource, &SoundsManager::WhipThrow},
    {"PlayKnifeThrowSound", &SoundsManager::shootingSource, &SoundsManager::KnifeThrow},
    {"PlayWebThrowSound", &SoundsManager::shootingSource, &SoundsManager::WebThrow},
    {"PlayPistalSound", &SoundsManager::shootingSource, &SoundsManager::PistolClip},
    {"PlayShotGunSound", &SoundsManager::shootingSource, &SoundsManager::ShotGunClip},
    {"PlayCannonGunSound", &SoundsManager::shootingSource, &SoundsManager::CannonClip},
    {"PlayAKMShot", &SoundsManager::AKmSource, &SoundsManager::AkmClip},
    {"BazukaFire", &SoundsManager::BazukaSource, &SoundsManager::BazukaLaunch},
    {"PlayBazukaBlast", &SoundsManager::BazukaSource, &SoundsManager::BazukaBlast},
    {"PlayDoorOpen", &SoundsManager::SfxSource, &SoundsManager::DoorOpen},
    {"PlayConcreteCllip", &SoundsManager::SfxSource, &SoundsManager::ConcreteBreak},
    {"PlayWoodClip", &SoundsManager::SfxSource, &SoundsManager::WoodBreak},
    {"PlayToiletBreak", &SoundsManager::SfxSource, &SoundsManager::ToiletBreak},
    {"PlayGlassBreak", &SoundsManager::SfxSource, &SoundsManager::GlassBreak},
    {"PlayRewardSound", &SoundsManager::SfxSource, &SoundsManager::rewardClip},
};

// Runs two passes for each method: one with the clip, where exactly the named source counts one
// more play, and one without it, where nothing may play.
TEST_F(SoundBoardTest, EachOneShotPlaysItsOwnClipOnItsOwnSourceOnly) {
    for (const OneShotCase& c : kOneShots) {
        SCOPED_TRACE(c.method);
        std::vector<int> before;
        // Counts are taken anew for each case because many methods share a source and its play
        // count keeps rising through the loop.
        for (SourceField f : kSources) before.push_back(Src(f).playCount());
        // The world is not stepped inside this loop, so no earlier voice can end and each call
        // must add exactly one.
        const size_t voices = audio.voiceCount();
        ASSERT_TRUE(CallMethod(*board, c.method)) << "bindable by name";
        for (size_t i = 0; i < std::size(kSources); ++i)
            EXPECT_EQ(Src(kSources[i]).playCount(), before[i] + (kSources[i] == c.source ? 1 : 0)) << "source " << i;
        EXPECT_EQ(audio.voiceCount(), voices + 1);

        // Without its clip the operation is silent: it plays that clip and no other.
        const int played = Src(c.source).playCount();
        // Takes the clip off the board and keeps it to be put back below. If the method played
        // some other clip, the count would still rise and the next check would catch it.
        AudioClipRef clip = std::exchange(board->*c.clip, nullptr);
        CallMethod(*board, c.method);
        EXPECT_EQ(Src(c.source).playCount(), played);
        board->*c.clip = clip;
    }
}

TEST_F(SoundBoardTest, TwoOneShotsOnTheShootingSourceInOneFrameAreBothHeard) {
    AudioSource& shooting = Src(&SoundsManager::shootingSource);
    board->PlayKickSound();
    board->PlayMissSound();
    EXPECT_EQ(shooting.playCount(), 2);
    Frame();
    EXPECT_EQ(audio.voiceCount(), 2u) << "the second one-shot does not cut the first";

    // A one-shot lays itself over the source's own clip too.
    shooting.clip = Sweep("bed", 1.0f);
    shooting.Play();
    board->PlayShotGunSound();
    // Two one-shots of 0.3 s are still sounding after a single frame; the bed and the shotgun make
    // four.
    EXPECT_EQ(audio.voiceCount(), 4u);
}

// The pistol shot has a side effect on the shared source: it clears the loop flag but lets the
// running clip play out. A loop started on that source therefore ends with the next pistol shot.
TEST_F(SoundBoardTest, ThePistolShotEndsTheShootingSourcesLooping) {
    AudioSource& shooting = Src(&SoundsManager::shootingSource);
    shooting.clip = Sweep("bed", 0.2f);
    shooting.loop = true;
    shooting.Play();
    board->PlayPistalSound();
    EXPECT_FALSE(shooting.loop);
    // The bed lasts 0.2 s and the pistol clip 0.3 s, so 30 frames outlast both. A bed still
    // looping would be playing at the end.
    for (int i = 0; i < 30; ++i) Frame(); // half a second: both clips are over
    EXPECT_FALSE(shooting.isPlaying()) << "the running clip stops at its end instead of looping on";
}

struct LoopCase {
    const char* method;
    SourceField source;
};

class RestartingLoop : public SoundBoardTest, public ::testing::WithParamInterface<LoopCase> {};

// Judges a restart by ear: the first frame after the second call must match the very first frame,
// while a frame taken from the middle of the clip must not.
TEST_P(RestartingLoop, OnStartsFromTheBeginningEvenWhilePlayingAndOffStops) {
    const LoopCase c = GetParam();
    AudioSource& src = Src(c.source);
    // The switch is passed as a number, 1 for on and 0 for off, as a bound event would pass it.
    ASSERT_TRUE(CallMethod(*board, c.method, 1));
    EXPECT_TRUE(src.isPlaying());
    const std::vector<float> opening = Frame();
    // Without this, a silent loop would pass the comparison below, since silence equals silence.
    ASSERT_GT(Peak(opening), 0.01f);
    for (int i = 0; i < 10; ++i) Frame();
    // The twelfth frame, about 0.2 s into a one-second sweep, where the pitch has risen well away
    // from the opening.
    const std::vector<float> later = Frame();

    CallMethod(*board, c.method, 1);
    const std::vector<float> restarted = Frame();
    EXPECT_EQ(src.playCount(), 2);
    EXPECT_EQ(audio.voiceCount(), 1u) << "the loop replaces itself, it does not double";
    const size_t n = std::min(opening.size(), restarted.size());
    // Makes sure there is a real stretch of sound to compare; with an empty buffer the largest
    // difference would be 0 and prove nothing.
    ASSERT_GT(n, 700u);
    float restartDiff = 0, laterDiff = 0;
    for (size_t i = 0; i < n; ++i) {
        restartDiff = std::max(restartDiff, std::fabs(opening[i] - restarted[i]));
        // This is the control: it shows that the sweep changes enough for a loop that merely ran
        // on to be told from one that restarted.
        laterDiff = std::max(laterDiff, std::fabs(opening[i] - later[i]));
    }
    EXPECT_LT(restartDiff, 1e-5f) << "the restarted loop sounds like its opening";
    EXPECT_GT(laterDiff, 0.05f) << "(a loop that runs on would sound different)";

    CallMethod(*board, c.method, 0);
    EXPECT_FALSE(src.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Weapons, RestartingLoop,
                         ::testing::Values(LoopCase{"PlayMachineSound", &SoundsManager::machineGunSource},
                                           LoopCase{"PlayElectricSound", &SoundsManager::electricSource}),
                         [](const auto& p) { return std::string(p.param.method); });

// Unlike the machine gun and electric loops, a repeated "on" leaves the flame running, so it can
// be called every frame while the weapon fires. After an "off", the next "on" is a real start,
// which brings the count to 2.
TEST_F(SoundBoardTest, FireSoundStartsOnceWhileItPlaysAndStopsOnOff) {
    AudioSource& fire = Src(&SoundsManager::fireSource);
    ScopedLogCapture log;
    board->PlayfireSound(true);
    for (int i = 0; i < 5; ++i) Frame();
    board->PlayfireSound(true);
    EXPECT_EQ(fire.playCount(), 1) << "the flame keeps its sound running";
    EXPECT_EQ(log->Count("Fire Sound Started!.."), 1u);
    EXPECT_TRUE(fire.isPlaying());

    board->PlayfireSound(false);
    EXPECT_FALSE(fire.isPlaying());
    EXPECT_EQ(log->Count("Fire Sound Stopped!..."), 1u);

    board->PlayfireSound(true);
    EXPECT_EQ(fire.playCount(), 2);
    EXPECT_EQ(log->Count("Fire Sound Started!.."), 2u);
}

TEST_F(SoundBoardTest, TheLoopSourcePlaysItsOwnClip) {
    board->PlayLoopAudioClipMethod();
    EXPECT_TRUE(Src(&SoundsManager::LoopAudioSource_1).isPlaying());
    EXPECT_EQ(audio.voiceCount(), 1u);
}

// Takes the sources one by one through mute and volume. Each silent frame sits between loud ones,
// so silence cannot come from a clip that has ended: the four frames take about 0.07 s of a
// one-second clip.
TEST_F(SoundBoardTest, TheMixerMuteAndTheListenerVolumeSilenceEverySource) {
    for (SourceField f : kSources) {
        AudioSource& src = Src(f);
        src.clip = Sweep("any", 1.0f);
        src.Play();
        SCOPED_TRACE(src.gameObject().name);
        EXPECT_GT(Peak(Frame()), 0.01f);
        AudioMixer::Main()->SetFloat("All", AudioMixer::kSilentDb);
        // Exactly 0 is asked for, not merely quiet: the mixer's silent level has to remove the
        // signal entirely.
        EXPECT_EQ(Peak(Frame()), 0.0f) << "sound off";
        EXPECT_TRUE(src.isPlaying()) << "muted, not stopped";
        // The mute is lifted before the volume is lowered, so that each control is shown to
        // silence the source by itself.
        AudioMixer::Main()->SetFloat("All", 0);
        AudioSystem::SetListenerVolume(0);
        EXPECT_EQ(Peak(Frame()), 0.0f) << "a store panel is open";
        AudioSystem::SetListenerVolume(1);
        EXPECT_GT(Peak(Frame()), 0.01f);
        // Stopped before the next source is tried; otherwise its sound would mix into that frame
        // and hide a source that is silent by mistake.
        src.Stop();
    }
}

// An unset source must neither crash nor fill the log: two calls give one warning, and sounds on
// other sources are unaffected.
TEST_F(SoundBoardTest, AMissingSourceIsSkippedWithOneWarning) {
    board->shootingSource = nullptr;
    ScopedLogCapture log;
    board->PlayKickSound();
    board->PlayKickSound();
    board->PlayfireSound(true);
    EXPECT_EQ(log->Count("no shootingSource set"), 1u);
    EXPECT_TRUE(Src(&SoundsManager::fireSource).isPlaying()) << "the rest of the board still plays";
}

// --- haptics ----------------------------------------------------------------------------------

TEST(DeathHaptic, IsTheSoftImpactWithoutFallbackAndWithGamepadRumble) {
    auto recorder = std::make_shared<RecordingHaptics>();
    Haptics::Install(recorder);
    game::PlayDeathHaptic();
    // Takes the recorder out before the checks, so a failed check cannot leave it installed for
    // later tests. The local pointer keeps the recorded values alive.
    Haptics::Install(nullptr);
    EXPECT_EQ(recorder->pulses, 1);
    EXPECT_FALSE(recorder->lastFallback);
    EXPECT_TRUE(recorder->lastRumble);
}

} // namespace

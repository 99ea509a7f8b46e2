#pragma once
// Software mixing of every playing voice into a mono buffer at 44.1 kHz, advanced by real time
// each frame. The desktop front end sends the buffer to the sound device; headless runs drop it.

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"

#include <vector>

namespace engine {

class AudioSource;

class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);

    // The listener's master volume, 0..1 (the store panels silence the game with it).
    static void SetListenerVolume(float volume);
    static float ListenerVolume();

    // Voices: a main voice per source (replaced by Play) and one-shots.
    void StartVoice(AudioSource& source, const AudioClipRef& clip, float volume, bool loop, bool main);
    void StopVoices(const AudioSource& source, bool mainOnly);
    bool IsPlaying(const AudioSource& source) const;
    size_t voiceCount() const { return voices_.size(); }

    // Mixes `frames` samples into `out` (appended) and advances every voice.
    void Mix(size_t frames, std::vector<float>& out);
    // Everything mixed since the last call; the front end takes it each frame.
    std::vector<float> TakeMixed();
    // When false (headless), mixing still advances voices but keeps no samples.
    void SetKeepOutput(bool keep) { keepOutput_ = keep; }

    void OnUpdate() override;

private:
    struct Voice {
        Ref<AudioSource> source;
        const AudioSource* identity;
        AudioClipRef clip;
        double position = 0; // in samples of the clip
        float volume = 1;
        bool loop = false;
        bool main = false;
    };
    static bool Loops(const Voice& v);
    World& world_;
    std::vector<Voice> voices_;
    std::vector<float> mixed_;
    double sampleDebt_ = 0;
    bool keepOutput_ = false;
};

void RegisterAudioTypes();

} // namespace engine

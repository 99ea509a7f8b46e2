#pragma once
// Plays clips: one main clip (Play/Stop, optionally looping) and any number of one-shots laid
// over it. Mixed by the AudioSystem in real time, so slow motion does not stretch sounds.

#include "platform/audio/AudioClip.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void Play(); // the main clip from its start
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
    void Stop(); // the main clip and every one-shot
    bool isPlaying() const;
    // Times the main clip or a one-shot was started; tests and the debug overlay read it.
    int playCount() const { return playCount_; }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    AudioSystem& System();
    int playCount_ = 0;
};

} // namespace engine

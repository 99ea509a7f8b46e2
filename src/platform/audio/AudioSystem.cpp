/*
 * Turns playing clips into one mono stream. AudioSource's Play and PlayOneShot add voices to the
 * world's AudioSystem; OnUpdate converts unscaled frame time into a number of samples, Mix adds
 * that much of each voice to mixed_ and drops finished voices, and TakeMixed hands the buffer
 * over. A voice's own volume is fixed when it starts, while the source's volume, pitch and mute
 * are read again in each Mix call, so changing them affects sounds already running. The listener
 * volume is one atomic shared by all worlds.
 */
#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
std::atomic<float> g_listenerVolume{1.0f};
// A second of sound per frame at most, so a stall cannot queue minutes of audio.
constexpr size_t kMaxFramesPerUpdate = kAudioSampleRate;
} // namespace

// A source's main clip follows its `loop` flag while it plays: switching looping off lets the
// running clip end instead of cutting it.
bool AudioSystem::Loops(const Voice& v) {
    if (!v.main) return v.loop;
    const AudioSource* src = v.source.get();
    return src ? src->loop : v.loop;
}

AudioSystem::AudioSystem(World& world) : world_(world) {}

void AudioSystem::SetListenerVolume(float volume) { g_listenerVolume = std::clamp(volume, 0.0f, 1.0f); }
float AudioSystem::ListenerVolume() { return g_listenerVolume; }

void AudioSystem::StartVoice(AudioSource& source, const AudioClipRef& clip, float volume, bool loop, bool main) {
    // Refusing empty clips here also keeps the wrap in Mix from dividing by a length of zero. It
    // comes before StopVoices, so a refused clip leaves the running main clip alone.
    if (!clip || clip->SampleCount() == 0) return;
    if (main) StopVoices(source, true);
    voices_.push_back(Voice{Ref<AudioSource>(&source), &source, clip, 0.0, volume, loop, main});
}

void AudioSystem::StopVoices(const AudioSource& source, bool mainOnly) {
    // The stored address is only compared, never followed, so it needs no live source.
    std::erase_if(voices_, [&](const Voice& v) { return v.identity == &source && (!mainOnly || v.main); });
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.identity == &source && v.source; });
}

void AudioSystem::Mix(size_t frames, std::vector<float>& out) {
    size_t base = out.size();
    if (keepOutput_) out.resize(base + frames, 0.0f);
    const float master = AudioMixer::Main()->MasterGain() * ListenerVolume();
    for (Voice& v : voices_) {
        AudioSource* src = v.source.get();
        if (!src) continue;
        const size_t count = v.clip->SampleCount();
        // The floor of 0.01 keeps a zero or negative pitch from freezing the voice or walking it
        // before the first sample. A 22050 Hz clip at pitch 1 steps by 0.5, so each of its samples
        // is used twice.
        const double step = std::max(0.01f, src->pitch) * static_cast<double>(v.clip->sampleRate) / kAudioSampleRate;
        if (!keepOutput_) {
            // Headless keeps no output, so the clip's samples are never rendered there: the voice
            // only moves on, to where the sample-by-sample walk below would leave it.
            const double end = v.position + static_cast<double>(frames) * step;
            const double length = static_cast<double>(count);
            v.position = (end >= length && Loops(v)) ? std::fmod(end, length) : end;
            continue;
        }
        const float* s = v.clip->Samples().data();
        const float gain = src->mute ? 0.0f : master * src->volume * v.volume;
        for (size_t i = 0; i < frames; ++i) {
            size_t at = static_cast<size_t>(v.position);
            if (at >= count) {
                // The position stays past the end here, which is how the sweep after the loop
                // recognises a finished voice.
                if (!Loops(v)) break;
                v.position = std::fmod(v.position, static_cast<double>(count));
                at = static_cast<size_t>(v.position);
            }
            out[base + i] += s[at] * gain;
            v.position += step;
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return !v.source || (!Loops(v) && static_cast<size_t>(v.position) >= v.clip->SampleCount());
    });
    // Limiting waits until all voices are summed; doing it per voice would make the result depend
    // on their order. Samples that were in `out` before this call are left as they were.
    if (keepOutput_)
        for (size_t i = base; i < out.size(); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::vector<float> AudioSystem::TakeMixed() {
    std::vector<float> out;
    out.swap(mixed_);
    return out;
}

void AudioSystem::OnUpdate() {
    sampleDebt_ += world_.time().unscaledDeltaTime * kAudioSampleRate;
    size_t frames = std::min(static_cast<size_t>(sampleDebt_), kMaxFramesPerUpdate);
    // The whole part is removed even when the cap cut it: a stall of 3 seconds mixes one second
    // and skips the other two. The fraction carries over, so a frame owing 306.25 samples mixes
    // 306 and leaves 0.25 for the next.
    sampleDebt_ -= static_cast<double>(static_cast<size_t>(sampleDebt_));
    if (frames == 0) return;
    Mix(frames, mixed_);
    // Nobody took last frames' sound (no device): keep at most a second.
    if (mixed_.size() > kMaxFramesPerUpdate) mixed_.erase(mixed_.begin(), mixed_.end() - kMaxFramesPerUpdate);
}

// --- AudioSource ---------------------------------------------------------------------------

AudioSystem& AudioSource::System() { return world().System<AudioSystem>(); }

void AudioSource::Play() {
    ++playCount_;
    System().StartVoice(*this, clip, 1.0f, loop, true);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot) return;
    ++playCount_;
    System().StartVoice(*this, oneShot, volumeScale, false, false);
}

void AudioSource::Stop() {
    // Also runs from OnDisable and OnDestroy, so a world without an audio system is accepted and
    // there is nothing to stop.
    if (AudioSystem* s = world().GetSystem<AudioSystem>()) s->StopVoices(*this, false);
}

bool AudioSource::isPlaying() const {
    AudioSystem* s = world().GetSystem<AudioSystem>();
    return s && s->IsPlaying(*this);
}

void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

void RegisterAudioTypes() { TypeRegistry::Global().Ensure<AudioSource>(); }

} // namespace engine

#include "frontends/desktop/AudioDevice.hpp"

#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

#include <SDL.h>

namespace ragdoll::desktop {

namespace {
// More than this much queued means the game ran ahead of the device (a stall): drop the backlog
// rather than let sound lag behind the picture.
constexpr Uint32 kMaxQueuedBytes = engine::kAudioSampleRate / 5 * sizeof(float);
} // namespace

AudioDevice::~AudioDevice() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Info("No sound device (", SDL_GetError(), "); the game runs silent");
        return false;
    }
    subsystemStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = engine::kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = nullptr; // queued from the main thread, so the mixer needs no lock
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        engine::Log::Info("No sound device (", SDL_GetError(), "); the game runs silent");
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::Pump(engine::World& world) {
    auto* audio = world.GetSystem<engine::AudioSystem>();
    if (!audio) return;
    audio->SetKeepOutput(device_ != 0);
    std::vector<float> samples = audio->TakeMixed();
    if (!device_ || samples.empty()) return;
    if (SDL_GetQueuedAudioSize(device_) > kMaxQueuedBytes) SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(float)));
}

} // namespace ragdoll::desktop

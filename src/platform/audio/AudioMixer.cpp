/*
 * Looks up and sets volumes in decibels by name, and turns the "All" volume into the linear factor
 * AudioSystem::Mix applies to its voices.
 */
#include "platform/audio/AudioMixer.hpp"

#include <cmath>

namespace engine {

// Each 20 dB down divides the gain by ten: -20 gives 0.1. At -80 the formula would still give
// 0.0001, so the cutoff makes it exact silence.
float DecibelsToGain(float db) { return db <= AudioMixer::kSilentDb ? 0.0f : std::pow(10.0f, db / 20.0f); }

bool AudioMixer::SetFloat(const std::string& param, float db) {
    auto it = params_.find(param);
    if (it == params_.end()) return false;
    it->second = db;
    return true;
}

bool AudioMixer::GetFloat(const std::string& param, float& db) const {
    auto it = params_.find(param);
    if (it == params_.end()) return false;
    db = it->second;
    return true;
}

// at() throws on a missing key; the constructor adds "All" and nothing here removes it.
float AudioMixer::MasterGain() const { return DecibelsToGain(params_.at("All")); }

std::shared_ptr<AudioMixer> AudioMixer::Main() {
    static auto mixer = std::make_shared<AudioMixer>("Main");
    return mixer;
}

bool FieldCodec<AudioMixerRef>::Read(const nlohmann::json& j, AudioMixerRef& out, FieldReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_string() || j.get<std::string>() != AudioMixer::Main()->name()) {
        ctx.error = "expected the mixer name \"" + AudioMixer::Main()->name() + "\"";
        return false;
    }
    out = AudioMixer::Main();
    return true;
}

} // namespace engine

#pragma once
// A mixer with exposed volume parameters in decibels. Every source plays through the main
// mixer's "All" volume, so one setting mutes the whole game.

#include "platform/core/FieldCodec.hpp"

#include <map>
#include <memory>
#include <string>

namespace engine {

class AudioMixer {
public:
    static constexpr float kSilentDb = -80.0f;

    explicit AudioMixer(std::string name) : name_(std::move(name)) { params_["All"] = 0.0f; }
    const std::string& name() const { return name_; }

    // False for a parameter the mixer does not expose.
    bool SetFloat(const std::string& param, float db);
    bool GetFloat(const std::string& param, float& db) const;
    // Linear gain of the "All" volume: 1 at 0 dB, 0 at -80 dB or below.
    float MasterGain() const;

    // The mixer every source routes to.
    static std::shared_ptr<AudioMixer> Main();

private:
    std::string name_;
    std::map<std::string, float> params_;
};

float DecibelsToGain(float db);

using AudioMixerRef = std::shared_ptr<AudioMixer>;

// A mixer field in content names the mixer; there is one, "Main".
template <>
struct FieldCodec<AudioMixerRef> {
    static bool Read(const nlohmann::json& j, AudioMixerRef& out, FieldReadContext& ctx);
    static void Copy(const AudioMixerRef& src, AudioMixerRef& dst, const CloneMap&) { dst = src; }
    static nlohmann::json Write(const AudioMixerRef& m) { return m ? nlohmann::json(m->name()) : nlohmann::json(); }
};

} // namespace engine

#pragma once
// Sound data and where it comes from: every clip is described in content (content/audio/*.json),
// so the repository holds no sound files. The descriptions are checked at start-up and a clip's
// samples are rendered the first time something reads them, so start-up does not wait on the
// synthesis and a headless run, which mixes nothing, never renders a clip.

#include "platform/core/FieldCodec.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
    std::string name;
    int sampleRate = kAudioSampleRate;
    // Mono, -1..1. A clip made in code fills this itself; a synthesised one has it rendered by
    // Samples() on first use.
    mutable std::vector<float> samples;

    // The samples, rendered once on the first call (safe from any thread).
    const std::vector<float>& Samples() const;
    // The number of samples, known without rendering them.
    size_t SampleCount() const { return render ? renderedCount : samples.size(); }
    float length() const { return static_cast<float>(SampleCount()) / static_cast<float>(sampleRate); }

    // Set by SynthesizeClip: renders the samples, and how many it renders.
    std::function<void(std::vector<float>&)> render;
    size_t renderedCount = 0;

private:
    mutable std::once_flag rendered_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// A clip made in code from samples it already has (mono, -1..1).
AudioClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate = kAudioSampleRate);

// Makes a clip from its description (checked now, rendered on first use):
// {"name": "KickSound", "gain": 0.9, "layers": [
//    {"wave": "sine"|"square"|"saw"|"triangle"|"noise", "freq": 80, "freqEnd": 40, "start": 0,
//     "duration": 0.2, "attack": 0.005, "decay": 0.15, "gain": 1, "lowpass": 800, "highpass": 0,
//     "vibrato": 0, "vibratoRate": 0, "repeat": 1, "interval": 0.1}]}
// Returns nullptr with `error` naming the field that is wrong.
AudioClipRef SynthesizeClip(const nlohmann::json& description, std::string& error);

// Clips by name, for content fields that name a clip.
class AudioClipLibrary {
public:
    static AudioClipLibrary& Global();
    // Loads every clip description of the *.json files in `folder` (each an array of clips).
    bool LoadFolder(const std::filesystem::path& folder, std::string& error);
    void Add(AudioClipRef clip);
    AudioClipRef Find(std::string_view name) const;
    size_t size() const { return clips_.size(); }

private:
    std::unordered_map<std::string, AudioClipRef> clips_;
};

// A clip field in content is the clip's name.
template <>
struct FieldCodec<AudioClipRef> {
    static bool Read(const nlohmann::json& j, AudioClipRef& out, FieldReadContext& ctx);
    static void Copy(const AudioClipRef& src, AudioClipRef& dst, const CloneMap&) { dst = src; }
    static nlohmann::json Write(const AudioClipRef& c) { return c ? nlohmann::json(c->name) : nlohmann::json(); }
};

} // namespace engine

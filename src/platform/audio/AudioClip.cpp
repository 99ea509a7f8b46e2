/*
 * Turns JSON descriptions of sounds into audio clips and finds them by name. LoadFolder passes
 * each description to SynthesizeClip, which checks it and works out its length at once but leaves
 * the sound itself as a stored render function. The first call to Samples runs that function,
 * mixing the layers into one buffer and levelling the result. Fields that name a clip are resolved
 * through the global library, so the library has to be filled before such fields are read.
 */
#include "platform/audio/AudioClip.hpp"

#include "platform/core/JsonText.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Bounds that keep a description's render short and its sample counts in range: no clip runs
// past 30 s, a layer repeats at most 1000 times, and a clip's layers together hold at most 120 s
// of sound (the game's longest clip is 2 s, its busiest 10 s of layers).
constexpr double kMaxClipSeconds = 30;
constexpr int kMaxRepeat = 1000;
constexpr double kMaxLayerSeconds = 120;

// One sound within a clip. Zero or negative means unset for several fields: freqEnd then holds
// freq, decay falls back to duration, and the filters and vibrato are off.
struct Layer {
    std::string wave = "sine";
    float freq = 440, freqEnd = -1, start = 0, duration = 0.2f, attack = 0.005f, decay = -1, gain = 1;
    float lowpass = 0, highpass = 0, vibrato = 0, vibratoRate = 0;
    int repeat = 1;
    float interval = 0.1f;
};

// Overwrites the defaults key by key and rejects unknown keys, so a misspelt one cannot pass
// silently. Ranges are checked after the loop because some depend on several keys. On failure the
// layer may be half filled and must be dropped, as SynthesizeClip does.
bool ReadLayer(const nlohmann::json& j, Layer& l, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    for (auto& item : j.items()) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        auto number = [&](float& out) {
            if (!value.is_number()) {
                error = key + ": expected a number";
                return false;
            }
            const double v = value.get<double>();
            // Checked as a double before narrowing: 1e39 is finite here but does not fit a float.
            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
                error = key + ": expected a finite number";
                return false;
            }
            out = static_cast<float>(v);
            return true;
        };
        if (key == "wave") {
            if (!value.is_string()) {
                error = "wave: expected a string";
                return false;
            }
            l.wave = value.get<std::string>();
            if (l.wave != "sine" && l.wave != "square" && l.wave != "saw" && l.wave != "triangle" && l.wave != "noise") {
                error = "wave: expected sine, square, saw, triangle or noise";
                return false;
            }
        } else if (key == "repeat") {
            // Compared as a double so that a huge integer such as 5000000000 is refused before the
            // conversion to int. A value written as 2.0 is refused too, not being an integer in
            // JSON terms.
            if (!value.is_number_integer() || value.get<double>() < 1 || value.get<double>() > kMaxRepeat) {
                error = "repeat: expected a whole number in [1, " + std::to_string(kMaxRepeat) + "]";
                return false;
            }
            l.repeat = value.get<int>();
        } else if (key == "freq") {
            if (!number(l.freq)) return false;
        } else if (key == "freqEnd") {
            if (!number(l.freqEnd)) return false;
        } else if (key == "start") {
            if (!number(l.start)) return false;
        } else if (key == "duration") {
            if (!number(l.duration)) return false;
        } else if (key == "attack") {
            if (!number(l.attack)) return false;
        } else if (key == "decay") {
            if (!number(l.decay)) return false;
        } else if (key == "gain") {
            if (!number(l.gain)) return false;
        } else if (key == "lowpass") {
            if (!number(l.lowpass)) return false;
        } else if (key == "highpass") {
            if (!number(l.highpass)) return false;
        } else if (key == "vibrato") {
            if (!number(l.vibrato)) return false;
        } else if (key == "vibratoRate") {
            if (!number(l.vibratoRate)) return false;
        } else if (key == "interval") {
            if (!number(l.interval)) return false;
        } else {
            error = "unknown key '" + key + "'";
            return false;
        }
    }
    if (l.duration <= 0 || l.duration > kMaxClipSeconds) {
        error = "duration: expected seconds in (0, 30]";
        return false;
    }
    if (l.freq <= 0) {
        error = "freq: expected a frequency above 0";
        return false;
    }
    if (l.start < 0 || l.start > kMaxClipSeconds) {
        error = "start: expected seconds in [0, 30]";
        return false;
    }
    if (l.interval < 0 || l.interval > kMaxClipSeconds) {
        error = "interval: expected seconds in [0, 30]";
        return false;
    }
    // End of the last repeat. With start 1, repeat 4, interval 0.5 and duration 0.2 it is 1 + 1.5
    // + 0.2 = 2.7 s.
    if (static_cast<double>(l.start) + (l.repeat - 1) * static_cast<double>(l.interval) + l.duration > kMaxClipSeconds) {
        error = "duration: the layer would end after 30 s (start + (repeat - 1) * interval + duration)";
        return false;
    }
    return true;
}

// Adds the layer to what is already in the buffer. The generator is local and seeded by the
// caller, so rendering the same layer again gives the same noise.
void RenderLayer(const Layer& l, std::vector<float>& out, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    const float rate = static_cast<float>(kAudioSampleRate);
    // Smoothing factors of one-pole filters. A low-pass factor of 1 lets the signal through
    // unchanged; a high-pass factor of 0 skips that stage.
    const float lpA = l.lowpass > 0 ? 1.0f - std::exp(-kTwoPi * l.lowpass / rate) : 1.0f;
    const float hpA = l.highpass > 0 ? std::exp(-kTwoPi * l.highpass / rate) : 0.0f;
    const float decay = l.decay > 0 ? l.decay : l.duration;
    const float endFreq = l.freqEnd > 0 ? l.freqEnd : l.freq;
    for (int r = 0; r < l.repeat; ++r) {
        float begin = l.start + static_cast<float>(r) * l.interval;
        size_t first = static_cast<size_t>(begin * rate);
        size_t count = static_cast<size_t>(l.duration * rate);
        if (out.size() < first + count) out.resize(first + count, 0.0f);
        // Oscillator and filters restart with each repeat, so tonal repeats are alike. The random
        // generator runs on, so noise repeats differ.
        float phase = 0, low = 0, prevIn = 0, high = 0;
        for (size_t i = 0; i < count; ++i) {
            float t = static_cast<float>(i) / rate;
            // Progress through the layer, from 0 towards 1. A sweep from 440 to 110 Hz passes 440
            // * 0.25^0.5 = 220 Hz at the halfway point.
            float u = t / l.duration;
            // Exponential sweep sounds natural for drops in pitch.
            float f = l.freq * std::pow(endFreq / l.freq, u);
            if (l.vibrato > 0) f *= 1.0f + l.vibrato * std::sin(kTwoPi * l.vibratoRate * t);
            // Phase is summed step by step, in cycles, because the frequency changes from sample
            // to sample; computing it from frequency times t would bend the pitch. Taking off the
            // floor wraps it into one cycle, and does so for a negative step as well.
            phase += f / rate;
            phase -= std::floor(phase);
            float s;
            if (l.wave == "sine") s = std::sin(kTwoPi * phase);
            else if (l.wave == "square") s = phase < 0.5f ? 1.0f : -1.0f;
            else if (l.wave == "saw") s = 2.0f * phase - 1.0f;
            else if (l.wave == "triangle") s = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
            else s = white(rng);
            low += lpA * (s - low);
            s = low;
            if (hpA > 0) {
                // Needs the previous input as well as the previous output, so prevIn is saved
                // before s is overwritten.
                high = hpA * (high + s - prevIn);
                prevIn = s;
                s = high;
            }
            // Linear rise over the attack, then an exponential fall that is down to e^-5, about
            // 0.7%, one decay time later. With an attack of 0 the fall starts at the first sample.
            float env = t < l.attack ? t / std::max(l.attack, 1e-5f) : std::exp(-(t - l.attack) * 5.0f / decay);
            // A short fade at the end avoids a click.
            float tail = std::min(1.0f, (l.duration - t) * 200.0f);
            // Added, so overlapping repeats and layers mix. The tail factor drops below 1 only in
            // the last 5 ms: 1 ms before the end it is 0.2.
            out[first + i] += s * env * tail * l.gain;
        }
    }
}

// One past the last sample a layer writes, as RenderLayer computes it.
size_t LayerEnd(const Layer& l) {
    // Start and length are truncated separately, in float, to match RenderLayer. Offsets of 10.6
    // and 10.6 samples end at 20, where truncating their sum would give 21.
    const float rate = static_cast<float>(kAudioSampleRate);
    size_t end = 0;
    for (int r = 0; r < l.repeat; ++r) {
        float begin = l.start + static_cast<float>(r) * l.interval;
        end = std::max(end, static_cast<size_t>(begin * rate) + static_cast<size_t>(l.duration * rate));
    }
    return end;
}

} // namespace

// Wraps finished samples. No render function is set, so Samples returns them as they are.
AudioClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->samples = std::move(samples);
    return clip;
}

// Returns null with the error set when the description is invalid. All checks happen here, so the
// later render has no way, or need, to report a bad description.
AudioClipRef SynthesizeClip(const nlohmann::json& d, std::string& error) {
    if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) {
        error = "expected an object with a \"name\"";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = d["name"].get<std::string>();
    float gain = 1;
    if (d.contains("gain")) {
        if (!d["gain"].is_number()) {
            error = clip->name + ".gain: expected a number";
            return nullptr;
        }
        const double g = d["gain"].get<double>();
        if (!std::isfinite(g) || std::fabs(g) > std::numeric_limits<float>::max()) {
            error = clip->name + ".gain: expected a finite number";
            return nullptr;
        }
        gain = static_cast<float>(g);
    }
    if (!d.contains("layers") || !d["layers"].is_array() || d["layers"].empty()) {
        error = clip->name + ".layers: expected a non-empty array";
        return nullptr;
    }
    // Derived from the name, so a clip's noise does not depend on load order. Each layer adds its
    // index, which keeps two noise layers from sharing one sequence.
    uint32_t seed = static_cast<uint32_t>(std::hash<std::string>{}(clip->name));
    std::vector<Layer> layers;
    size_t count = 0;
    double layerSeconds = 0;
    for (size_t i = 0; i < d["layers"].size(); ++i) {
        Layer l;
        std::string err;
        if (!ReadLayer(d["layers"][i], l, err)) {
            error = clip->name + ".layers[" + std::to_string(i) + "]." + err;
            return nullptr;
        }
        // Counts sound to be computed, not time on the clock: 10 repeats of 2 s count as 20 s even
        // if they overlap. This bounds the rendering work, which the limit on a clip's length
        // alone would not.
        layerSeconds += static_cast<double>(l.repeat) * l.duration;
        if (layerSeconds > kMaxLayerSeconds) {
            error = clip->name + ".layers: more than 120 s of sound in all (repeat * duration of every layer)";
            return nullptr;
        }
        count = std::max(count, LayerEnd(l));
        layers.push_back(std::move(l));
    }
    // Lets the length be known before anything is rendered.
    clip->renderedCount = count;
    // Captures its data by value and not the clip, which would otherwise own itself through its
    // own function and never be freed.
    clip->render = [layers = std::move(layers), seed, gain, count](std::vector<float>& out) {
        out.assign(count, 0.0f);
        for (size_t i = 0; i < layers.size(); ++i) RenderLayer(layers[i], out, seed + static_cast<uint32_t>(i));
        // Normalise the peak so descriptions can use relative gains, then apply the clip gain.
        // A sample gone non-finite (an extreme vibrato or filter) is silence, never noise at any level.
        float peak = 0;
        // The peak must be known in full before scaling. With peak 2.5 and gain 0.5 a sample of
        // 1.25 becomes 0.25, and the loudest ends at 0.5. An all-silent clip skips the division by
        // zero.
        for (float& s : out) {
            if (!std::isfinite(s)) s = 0;
            peak = std::max(peak, std::fabs(s));
        }
        if (peak > 0)
            for (float& s : out) s = s / peak * gain;
    };
    return clip;
}

// Renders on the first call only. Threads arriving meanwhile wait in call_once, then read the
// finished buffer. The reference points into the clip, so the caller must keep the clip alive.
const std::vector<float>& AudioClip::Samples() const {
    if (render) std::call_once(rendered_, [this] { render(samples); });
    return samples;
}

AudioClipLibrary& AudioClipLibrary::Global() {
    static AudioClipLibrary library;
    return library;
}

void AudioClipLibrary::Add(AudioClipRef clip) {
    // A clip of the same name is replaced in the library; holders of the old one keep it. Null is
    // ignored.
    if (clip) clips_[clip->name] = std::move(clip);
}

AudioClipRef AudioClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? nullptr : it->second;
}

bool AudioClipLibrary::LoadFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = folder.string() + ": no such folder";
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified. Sorting makes the outcome repeatable when two files define
    // the same name: the later path wins.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto parsed = ReadJsonFile(f.string(), f.string(), error);
        if (!parsed) return false;
        const nlohmann::json& j = *parsed;
        if (!j.is_array()) {
            error = f.string() + ": expected an array of clip descriptions";
            return false;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            std::string err;
            AudioClipRef clip;
            // A JSON exception leaves clip null, so it joins the ordinary failure path and is
            // reported with file and entry. Clips added before the failure stay in the library.
            try {
                clip = SynthesizeClip(j[i], err);
            } catch (const nlohmann::json::exception& e) {
                err = JsonFaultMessage("", e).substr(2);
            }
            if (!clip) {
                error = f.string() + ": [" + std::to_string(i) + "] " + err;
                return false;
            }
            Add(std::move(clip));
        }
    }
    return true;
}

// JSON null is valid and clears the reference, while an unknown name is an error and leaves out
// null.
bool FieldCodec<AudioClipRef>::Read(const nlohmann::json& j, AudioClipRef& out, FieldReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_string()) {
        ctx.error = "expected the name of an audio clip";
        return false;
    }
    out = AudioClipLibrary::Global().Find(j.get<std::string>());
    if (!out) {
        ctx.error = "unknown audio clip '" + j.get<std::string>() + "'";
        return false;
    }
    return true;
}

} // namespace engine

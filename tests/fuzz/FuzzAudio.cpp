// Fuzzes an audio clips file (content/audio/*.json: an array of clip descriptions) the way the
// clip library reads one: each description checked, a JSON fault in one a message. Clips render
// on first use, so the first few the library took are rendered here as a mix would, and each
// render must give the length promised at load, finite samples and nothing past the clip's gain.

#include "platform/audio/AudioClip.hpp"
#include "platform/core/JsonText.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The library reads a folder; the input is written as its one clips file.
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("ragdoll-fuzz-audio-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    {
        std::ofstream out(folder / "clips.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::AudioClipLibrary library;
    std::string error;
    library.LoadFolder(folder, error);

    std::string ignored;
    auto doc = engine::ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), "clips.json", ignored);
    if (!doc || !doc->is_array()) return 0;
    // The largest gain any description of a name asks for bounds that clip's samples (a later
    // description of a name replaces an earlier one, as far as the load got).
    std::map<std::string, double> gains;
    for (const nlohmann::json& d : *doc)
        if (d.is_object() && d.contains("name") && d["name"].is_string()) {
            double& g = gains.try_emplace(d["name"].get<std::string>(), 0.0).first->second;
            g = std::max(g, d.contains("gain") && d["gain"].is_number() ? std::fabs(d["gain"].get<double>()) : 1.0);
        }
    size_t rendered = 0;
    for (const nlohmann::json& d : *doc) {
        if (rendered == 4) break; // bounds a run: a clip alone may hold 120 s of sound
        if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) continue;
        engine::AudioClipRef clip = library.Find(d["name"].get<std::string>());
        if (!clip) continue;
        ++rendered;
        const size_t promised = clip->SampleCount();
        const std::vector<float>& samples = clip->Samples();
        if (samples.size() != promised) std::abort();
        const double gain = gains[clip->name];
        for (float s : samples)
            if (!std::isfinite(s) || std::fabs(s) > gain * 1.0001 + 1e-6) std::abort();
    }
    return 0;
}

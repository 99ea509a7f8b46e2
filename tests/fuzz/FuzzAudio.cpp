// Fuzzes an audio clips file (content/audio/*.json: an array of clip descriptions) the way the
// clip library reads one: each description synthesised, a JSON fault in one a message.

#include "platform/audio/AudioClip.hpp"
#include "platform/core/JsonText.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
    return 0;
}

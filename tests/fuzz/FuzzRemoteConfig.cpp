// Fuzzes a --remote-config file: the launch's JSON reader, then the check of every key.

#include "frontends/app/InputFiles.hpp"
#include "frontends/app/ServiceOptions.hpp"
#include "platform/core/JsonText.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = "remote.json";
    std::string error;
    auto doc = engine::ParseJsonText(text, ragdoll::FileLabel("--remote-config", file), error);
    if (!doc) return 0;
    ragdoll::CheckRemoteConfig(*doc, file, error);
    return 0;
}

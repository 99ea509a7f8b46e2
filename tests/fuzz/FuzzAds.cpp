// Fuzzes an --ads file: the launch's JSON reader, then the simulated ad networks' scenario reader.

#include "platform/core/JsonText.hpp"
#include "platform/sdk/AdsScenario.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::ParseJsonText(text, "--ads 'ads.json'", error);
    if (!doc) return 0;
    engine::sdk::AdsScenario scenario;
    engine::sdk::AdsScenario::Parse(*doc, scenario, error);
    return 0;
}

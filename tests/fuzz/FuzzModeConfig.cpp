// Fuzzes the cached mode configuration ("cached_mode_config", a text from the remote services
// kept in the store) through the reader the game uses on it.

#include "game/modes/ModeConfig.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<game::Modes> modes;
    std::string error;
    game::ModeConfig::ParseModeArray(text, modes, error);
    return 0;
}

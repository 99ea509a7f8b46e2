#pragma once
// The mode configuration holder: the unlock level of every mode. The designer defaults in
// modesSettings hold until a configuration cached on the device ("cached_mode_config", written
// once from the remote value) loads and replaces them.
//
// The live holder is ModeConfig::instance; the analytics component runs the load step again
// after each completed remote fetch. The holder loads when it is created (Awake), so the cached
// configuration is in force before any Start of its scene load: the mode screen and the level
// flow's first unlock check already see it. The start-up scene keeps one on the analytics
// object (persistent); a gameplay scene started directly has its own.

#include "game/modes/Modes.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class ModeConfig final : public engine::Component {
public:
    static inline engine::Ref<ModeConfig> instance;

    std::vector<Modes> modesSettings; // designer defaults, replaced by the cached array

    static void Reflect(engine::TypeBuilder<ModeConfig>& t);

    // instance <- this; the cached array, when there is one, replaces modesSettings.
    void LoadStep();
    // The cached configuration, or none when it is absent or does not parse (logged).
    static std::optional<std::vector<Modes>> LoadCachedModeArray();
    // Reads a JSON array of {"modeName": string, "unlockLevel": integer}; other members are
    // ignored, a missing (or null) member leaves its field empty or 0. False with `error` when the
    // text is not such an array.
    static bool ParseModeArray(std::string_view text, std::vector<Modes>& out, std::string& error);

    void Awake() override { LoadStep(); }
};

} // namespace game

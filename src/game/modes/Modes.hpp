#pragma once
// One entry of the mode configuration: a mode by name and the zero-based level from which it is
// unlocked (0: a free mode, unlocked from the start).

#include "platform/core/FieldCodec.hpp"

#include <string>

namespace game {

struct Modes {
    std::string modeName;
    int unlockLevel = 0;

    bool operator==(const Modes&) const = default;
};

} // namespace game

// In content: {"modeName": "KickMode", "unlockLevel": 0}.
template <>
struct engine::FieldCodec<game::Modes> : engine::detail::PlainCopy<game::Modes> {
    static bool Read(const nlohmann::json& j, game::Modes& out, FieldReadContext& ctx);
    static nlohmann::json Write(const game::Modes& m) { return {{"modeName", m.modeName}, {"unlockLevel", m.unlockLevel}}; }
};

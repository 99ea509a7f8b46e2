#pragma once
// One card of the mode screen. Its name is also the stored key of its unlock flag; the name
// followed by "C" keys its checked flag (false: unlocked and not selected since).

#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"

#include <string>

namespace engine {
class Button;
class GameObject;
} // namespace engine

namespace game {

class LevelInfo;

struct ModeData {
    std::string ModeName;
    int LevelUnlock = 0;                 // zero-based level index from which the mode is unlocked
    engine::Ref<engine::Button> _button; // its object carries the card's LevelInfo
    engine::Ref<engine::GameObject> modeLock;
    engine::Ref<engine::GameObject> SelectedObject;
    engine::Ref<engine::GameObject> unlockParticle; // marks a newly unlocked card

    // Over the store: only the value 1 reads as true.
    bool isUnlocked() const; // key ModeName, default 0
    void SetUnlocked(bool value) const;
    bool isChecked() const; // key ModeName + "C", default 1
    void SetChecked(bool value) const;

    LevelInfo* levelInfo() const; // on the button's object, or nullptr
};

} // namespace game

// In content: {"ModeName": "KickMode", "LevelUnlock": 0, "_button": "#kickCard", "modeLock": ...}.
template <>
struct engine::FieldCodec<game::ModeData> {
    static bool Read(const nlohmann::json& j, game::ModeData& out, FieldReadContext& ctx);
    static void Copy(const game::ModeData& src, game::ModeData& dst, const CloneMap& map);
    static nlohmann::json Write(const game::ModeData& m);
};

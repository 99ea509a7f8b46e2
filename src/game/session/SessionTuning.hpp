#pragma once
// The tuning values of the session, from content/settings/session.json and levels.json:
//
//   session.json  {"gunUnlockAfterLevels": {"pump": 2, "machineGun": 4, "akm": 7, "bazooka": 10},
//                  "currentVersion": 1,
//                  "storePagePrefix": "https://play.google.com/store/apps/details?id=",
//                  "privacyPolicy": "https://..."}
//   levels.json   {"levels": ["Level01", "Level02", ...]}
//
// Read from the world's content folder; a world without content (a unit test) has none, and the
// components keep their designer values. A missing key in a file that exists is logged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

class SessionTuning {
public:
    static constexpr std::string_view kFile = "session";
    static constexpr std::string_view kLevelsFile = "levels";

    static std::optional<int> GetInt(engine::World& world, std::string_view key);
    static std::optional<std::string> GetString(engine::World& world, std::string_view key);
    // The level list, or nullopt (logged) when the file is missing or malformed.
    static std::optional<std::vector<std::string>> Levels(engine::World& world);
};

} // namespace game

#pragma once
// The game's door to the device store. The store belongs to the application facade of the
// running world (the front end hands in the one it opened in the data folder; tests get an
// in-memory one); a tool or a test may point the game at another store with Use().
//
// Reads take a default for an absent key. Booleans are written 1 / 0 and any non-zero value
// reads as true.

#include "platform/storage/KeyValueStore.hpp"

#include <string>
#include <string_view>

namespace game {

class Prefs {
public:
    static engine::KeyValueStore& Store();
    // Points the game at `store` (nullptr: back to the running world's store).
    static void Use(engine::KeyValueStore* store);

    static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
    static float GetFloat(std::string_view key, float def = 0) { return Store().GetFloat(key, def); }
    static std::string GetString(std::string_view key, std::string def = "") { return Store().GetString(key, std::move(def)); }
    static bool GetBool(std::string_view key, bool def = false) { return GetInt(key, def ? 1 : 0) != 0; }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void SetBool(std::string_view key, bool value) { SetInt(key, value ? 1 : 0); }

    // Folds the store's log into its file; writes are already durable without it.
    static void Save();
};

} // namespace game

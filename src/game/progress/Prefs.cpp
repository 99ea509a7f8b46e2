/*
 * Picks the store behind each game read and write, and logs failures instead of returning them.
 * Store() is resolved afresh on each call: an override from Use() wins, then the running world's
 * store, then a fallback in memory.
 */
#include "game/progress/Prefs.hpp"

#include "platform/app/Application.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace game {

namespace {
// Not owned: the caller of Use() keeps the store alive until it is replaced or reset with nullptr.
engine::KeyValueStore* g_override = nullptr;

// Used only when game code runs with no world at all (a tool); warns once.
engine::KeyValueStore& Fallback() {
    static std::unique_ptr<engine::KeyValueStore> store = [] {
        engine::Log::Warning("Prefs: no running world, keeping values in memory only");
        return engine::KeyValueStore::InMemory();
    }();
    return *store;
}

void Check(bool ok, std::string_view key) {
    if (!ok) engine::Log::Error("Could not store \"", key, "\": ", Prefs::Store().LastError());
}
} // namespace

engine::KeyValueStore& Prefs::Store() {
    if (g_override) return *g_override;
    if (engine::World* world = engine::World::Current()) return world->System<engine::Application>().store();
    return Fallback();
}

void Prefs::Use(engine::KeyValueStore* store) { g_override = store; }

void Prefs::SetInt(std::string_view key, int value) { Check(Store().SetInt(key, value), key); }
void Prefs::SetFloat(std::string_view key, float value) { Check(Store().SetFloat(key, value), key); }
void Prefs::SetString(std::string_view key, std::string_view value) { Check(Store().SetString(key, value), key); }

void Prefs::Save() {
    // Only a warning, unlike a failed write, since the values are already durable before this
    // step.
    if (!Store().Save()) engine::Log::Warning("Store save: ", Store().LastError());
}

} // namespace game

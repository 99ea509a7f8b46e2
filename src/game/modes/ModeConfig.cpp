/*
 * Turns mode settings from two JSON sources into Modes entries. Content goes through the
 * FieldCodec reader, while the cached preference string goes from LoadStep through
 * LoadCachedModeArray to ParseModeArray. Both readers build a local value and assign the output
 * only on success, so a failure leaves the earlier settings in place.
 */
#include "game/modes/ModeConfig.hpp"

#include "platform/core/JsonText.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/core/Log.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

bool engine::FieldCodec<game::Modes>::Read(const nlohmann::json& j, game::Modes& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected an object {\"modeName\": ..., \"unlockLevel\": ...}";
        return false;
    }
    game::Modes m;
    for (const auto& [key, value] : j.items()) {
        if (key == "modeName") {
            if (!FieldCodec<std::string>::Read(value, m.modeName, ctx)) return ctx.error = "modeName: " + ctx.error, false;
        } else if (key == "unlockLevel") {
            if (!FieldCodec<int>::Read(value, m.unlockLevel, ctx)) return ctx.error = "unlockLevel: " + ctx.error, false;
        } else {
            // Content is read strictly, so a misspelt key fails here; ParseModeArray passes over
            // keys it does not know.
            ctx.error = key + ": unknown key (known: modeName, unlockLevel)";
            return false;
        }
    }
    out = std::move(m);
    return true;
}

namespace game {

void ModeConfig::Reflect(engine::TypeBuilder<ModeConfig>& t) {
    t.Field("modesSettings", &ModeConfig::modesSettings);
    t.Method("LoadStep", &ModeConfig::LoadStep);
}

// The holder becomes the live instance even when nothing is cached or parsing fails; modesSettings
// then keeps its current entries. A later run that succeeds replaces the whole list, with no
// merging by name.
void ModeConfig::LoadStep() {
    instance = this;
    auto cached = LoadCachedModeArray();
    if (!cached) {
        engine::Log::Error("local Storage Returned Null....");
        return;
    }
    engine::Log::Error("loaded Sucess From Local Storage....");
    modesSettings = std::move(*cached);
}

std::optional<std::vector<Modes>> ModeConfig::LoadCachedModeArray() {
    if (!Prefs::HasKey(keys::CachedModeConfig)) return std::nullopt;
    std::vector<Modes> modes;
    std::string error;
    if (!ParseModeArray(Prefs::GetString(keys::CachedModeConfig), modes, error)) {
        engine::Log::Error("Failed to parse cached JSON array: ", error);
        return std::nullopt;
    }
    return modes;
}

bool ModeConfig::ParseModeArray(std::string_view text, std::vector<Modes>& out, std::string& error) {
    auto parsed = engine::ParseJsonText(text, "the mode configuration", error);
    if (!parsed) return false;
    const nlohmann::json& doc = *parsed;
    if (!doc.is_array()) {
        error = std::string("expected a JSON array, found ") + doc.type_name();
        return false;
    }
    std::vector<Modes> result;
    result.reserve(doc.size());
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& entry = doc[i];
        // Prefix for messages, counted from zero: a bad level in the third entry is reported as
        // [2].unlockLevel.
        const std::string at = "[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            error = at + ": expected an object, found " + entry.type_name();
            return false;
        }
        Modes m;
        if (auto it = entry.find("modeName"); it != entry.end() && !it->is_null()) {
            if (!it->is_string()) {
                error = at + ".modeName: expected a string, found " + it->type_name();
                return false;
            }
            m.modeName = it->get<std::string>();
        }
        if (auto it = entry.find("unlockLevel"); it != entry.end() && !it->is_null()) {
            // A number written with a fraction, such as 3.0, is refused too, since the parser
            // stores it as floating point.
            if (!it->is_number_integer()) {
                error = at + ".unlockLevel: expected an integer, found " + std::string(it->type_name());
                return false;
            }
            // Read as 64 bits so that 3000000000 is reported as out of range instead of being
            // narrowed to an int.
            const auto level = it->get<int64_t>();
            if (level < INT32_MIN || level > INT32_MAX) {
                error = at + ".unlockLevel: out of range";
                return false;
            }
            m.unlockLevel = static_cast<int>(level);
        }
        result.push_back(std::move(m));
    }
    out = std::move(result);
    return true;
}

} // namespace game

/*
 * Keeps a card's two flags in the preference store and converts the card's designer settings to
 * and from JSON. The flags are looked up by ModeName on each call and are not part of the JSON, so
 * cards with the same name share them and a renamed card leaves its stored flags behind.
 */
#include "game/modes/ModeData.hpp"

#include "game/modes/LevelInfo.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/Button.hpp"

namespace game {

bool ModeData::isUnlocked() const { return Prefs::GetInt(keys::ModeUnlocked(ModeName), 0) == 1; }
// Const because it writes to the store and leaves the card itself unchanged.
void ModeData::SetUnlocked(bool value) const { Prefs::SetInt(keys::ModeUnlocked(ModeName), value ? 1 : 0); }
// The default of 1 means a card without a stored flag counts as checked; it takes an explicit
// SetChecked(false) to mark it as new.
bool ModeData::isChecked() const { return Prefs::GetInt(keys::ModeChecked(ModeName), 1) == 1; }
void ModeData::SetChecked(bool value) const { Prefs::SetInt(keys::ModeChecked(ModeName), value ? 1 : 0); }

LevelInfo* ModeData::levelInfo() const { return _button ? _button->gameObject().GetComponent<LevelInfo>() : nullptr; }

} // namespace game

namespace engine {

bool FieldCodec<game::ModeData>::Read(const nlohmann::json& j, game::ModeData& out, FieldReadContext& ctx) {
    if (!j.is_object()) {
        ctx.error = "expected an object with ModeName, LevelUnlock, _button, modeLock, SelectedObject, unlockParticle";
        return false;
    }
    // Filled in aside so that a failure halfway leaves out untouched. Keys missing from the object
    // keep the member defaults, for example LevelUnlock 0.
    game::ModeData card;
    for (const auto& [key, value] : j.items()) {
        bool ok = true;
        if (key == "ModeName") ok = FieldCodec<std::string>::Read(value, card.ModeName, ctx);
        else if (key == "LevelUnlock") ok = FieldCodec<int>::Read(value, card.LevelUnlock, ctx);
        else if (key == "_button") ok = FieldCodec<Ref<Button>>::Read(value, card._button, ctx);
        else if (key == "modeLock") ok = FieldCodec<Ref<GameObject>>::Read(value, card.modeLock, ctx);
        else if (key == "SelectedObject") ok = FieldCodec<Ref<GameObject>>::Read(value, card.SelectedObject, ctx);
        else if (key == "unlockParticle") ok = FieldCodec<Ref<GameObject>>::Read(value, card.unlockParticle, ctx);
        else {
            ctx.error = key + ": unknown key (known: ModeName, LevelUnlock, _button, modeLock, SelectedObject, unlockParticle)";
            return false;
        }
        if (!ok) {
            // Puts the key in front of the nested codec's message, so the error names the member
            // that failed.
            ctx.error = key + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(card);
    return true;
}

void FieldCodec<game::ModeData>::Copy(const game::ModeData& src, game::ModeData& dst, const CloneMap& map) {
    dst.ModeName = src.ModeName;
    dst.LevelUnlock = src.LevelUnlock;
    FieldCodec<Ref<Button>>::Copy(src._button, dst._button, map);
    FieldCodec<Ref<GameObject>>::Copy(src.modeLock, dst.modeLock, map);
    FieldCodec<Ref<GameObject>>::Copy(src.SelectedObject, dst.SelectedObject, map);
    FieldCodec<Ref<GameObject>>::Copy(src.unlockParticle, dst.unlockParticle, map);
}

// The keys must stay the same as those in Read, which rejects unknown ones.
nlohmann::json FieldCodec<game::ModeData>::Write(const game::ModeData& m) {
    return {{"ModeName", m.ModeName},
            {"LevelUnlock", m.LevelUnlock},
            {"_button", FieldCodec<Ref<Button>>::Write(m._button)},
            {"modeLock", FieldCodec<Ref<GameObject>>::Write(m.modeLock)},
            {"SelectedObject", FieldCodec<Ref<GameObject>>::Write(m.SelectedObject)},
            {"unlockParticle", FieldCodec<Ref<GameObject>>::Write(m.unlockParticle)}};
}

} // namespace engine

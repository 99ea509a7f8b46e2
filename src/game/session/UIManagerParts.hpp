#pragma once
// Small helpers the files of the level flow (UIManager*.cpp) share. Not for other components.

#include "game/session/GamePlayManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/Text.hpp"

#include <string>

namespace game::ui_parts {

inline void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
inline void SetText(const engine::Ref<engine::Text>& t, const std::string& value) {
    if (t) t->SetText(value);
}
// The scene's session, where the level flow finds it.
inline GamePlayManager* Session() { return GamePlayManager::Instance.get(); }
inline bool InGunsMode() { return Session() && Session()->CurrentGameMode == GameMode::Guns; }

} // namespace game::ui_parts

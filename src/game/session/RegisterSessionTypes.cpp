/*
 * Makes the session components known to the global type registry, one independent call per type,
 * so their order carries no dependency between the calls seen here.
 */
#include "game/session/RegisterSessionTypes.hpp"

#include "game/session/CoinsManager.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/LevelData.hpp"
#include "game/session/Settings.hpp"
#include "game/session/TutorialManager.hpp"
#include "game/session/UIManager.hpp"

namespace game {
void RegisterSessionTypes() {
    auto& r = engine::TypeRegistry::Global();
    r.Ensure<GamePlayManager>();
    r.Ensure<UIManager>();
    r.Ensure<LevelData>();
    r.Ensure<TutorialManager>();
    r.Ensure<CoinsManager>();
    r.Ensure<Settings>();
}
} // namespace game

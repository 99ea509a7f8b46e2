/*
 * Moves the player from the shooting hint to the store button, driven by a stored counter that
 * Start reads and UpdateTutorial advances.
 */
#include "game/session/TutorialManager.hpp"

#include "game/progress/Counters.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/UIManager.hpp"
#include "platform/core/GameObject.hpp"

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

int TutorialManager::Tutorial() { return Prefs::GetInt(keys::Tutorial, 0); }
void TutorialManager::SetTutorial(int value) { Prefs::SetInt(keys::Tutorial, value); }

void TutorialManager::Reflect(engine::TypeBuilder<TutorialManager>& t) {
    t.Field("Store", &TutorialManager::Store);
    t.Field("TapToShootPanel", &TutorialManager::TapToShootPanel);
    t.Method("UpdateTutorial", &TutorialManager::UpdateTutorial);
}

void TutorialManager::Start() {
    if (Tutorial() <= 0) {
        Instance = this;
        Show(TapToShootPanel, true);
    }
    // Runs after the first-run branch so that it can undo it: with the counter at 0 and a stored
    // level of 3, the hint is hidden again, but Instance stays registered.
    if (UIManager::LevelNum() > 0) {
        Show(TapToShootPanel, false);
        ShowStoreInGunsMode();
    }
}

void TutorialManager::UpdateTutorial() {
    const int value = NextCount(Tutorial());
    SetTutorial(value);
    if (value > 0) {
        Show(TapToShootPanel, false);
        ShowStoreInGunsMode();
    }
}

void TutorialManager::ShowStoreInGunsMode() {
    // The store button appears only when a session exists, is in guns mode and has no SpecialGuns;
    // otherwise its state is left as it was.
    GamePlayManager* session = GamePlayManager::Instance.get();
    if (session && session->CurrentGameMode == GameMode::Guns && !session->SpecialGuns) Show(Store, true);
}

} // namespace game

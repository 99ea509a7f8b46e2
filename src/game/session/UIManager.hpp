#pragma once
// The level flow and the HUD: which level is played, loading it, and everything between two
// levels - the level label, level analytics, gun unlocks by level with their popup, the rewarded
// gun of the store, the rate-us prompt, the win-screen ad, and the restart, start-over and debug
// level-jump buttons. One per gameplay scene.
//
// Levels are played in two phases: a first pass in list order ("LevelNum"), then, once that
// runs past the end ("AllLevelCompleted"), at random from the list without its first five
// entries. The levels are either objects already in the scene (PlayHeirarchyLevels), switched
// on by index, or level assets loaded in the background one at a time.
//
// One component as content sees it, its jobs in files of their own: the level flow (choosing,
// loading and completing levels, restarts) in UIManager.cpp, the HUD in UIManagerHud.cpp, the gun
// unlocks and the store in UIManagerGuns.cpp, the rate-us hand-off and the win-screen ad in
// UIManagerRateUs.cpp.

#include "game/progress/StoreKeys.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <set>
#include <string>
#include <vector>

namespace engine {
class Image;
class InputField;
class Text;
} // namespace engine

namespace game {

class LevelData;
class ModesManager;
class PlayerController;
class RateUsManager;

class UIManager final : public engine::Component {
public:
    bool PlayHeirarchyLevels = false;
    engine::Ref<engine::GameObject> WinPanel;
    engine::Ref<engine::GameObject> loadingScreen;
    std::vector<engine::Ref<engine::GameObject>> HeirarchyLevels; // indexed like Levels
    // The level list: names of level assets (content/levels/<name>.json). Its length is the number
    // of levels. Empty in content: then it comes from settings/levels.json.
    std::vector<std::string> Levels;
    engine::Ref<LevelData> _leveldata;
    engine::Ref<engine::Transform> levelContainer;
    engine::Ref<engine::Text> Levelno;
    engine::Ref<engine::GameObject> storeButton, NextGunBtn;
    engine::Ref<engine::GameObject> StorePanel;
    engine::Ref<engine::GameObject> SettingsPane; // its first child is the settings panel
    engine::Ref<engine::GameObject> gunPanel;
    engine::Ref<engine::Image> GunImage;
    std::string GunOneSprit, GunTwoSprite, AkmSprite, BazukaSprite; // sprite names of guns 1 to 4
    // Unlock thresholds of guns 1 to 4, in levels after the guns mode unlocks.
    int secondGunUnlockAfterLevels = 2;
    int thirdGunUnlockAfterLevels = 4;
    int forthGunUnlockAfterLevels = 7;
    int fifthGunUnlockAfterLevels = 10;
    engine::Ref<PlayerController> playerController; // "PlayerController" in content
    engine::Ref<engine::InputField> inputField;
    engine::Ref<RateUsManager> rateus;
    engine::Ref<ModesManager> _modesManager;
    engine::Ref<engine::Text> secGunText, ThirdGunText, ForthGunText, FifthGunText;

    // The prefix of the gun-unlock keys.
    static inline const std::string UnclockGun = std::string(keys::UnclockGunPrefix);

    static void Reflect(engine::TypeBuilder<UIManager>& t);

    // Over "LevelNum", "AllLevelCompleted" and "AfterGameCompleteLevelNum".
    static int LevelNum();
    static void SetLevelNum(int value);
    static bool AllLevelCompleted();
    static void SetAllLevelCompleted(bool value);
    static int AfterGameCompleteLevelNum();
    static void SetAfterGameCompleteLevelNum(int value);

    int levelCount() const { return static_cast<int>(Levels.size()); }
    engine::GameObject* currentLevel() const { return currentLevel_.get(); }
    int randomIndex() const { return random_; }

    // Called by the session.
    void ActiveLevel();
    void CompleteLevel();
    void Restart();
    // Bound to the HUD and panel buttons.
    void RestartClinked();
    void StartOver();
    void DebugRestart();
    void StoreOpenClicked();
    void StoreCloseClicked();
    void OpenStorePanel();
    void OnSettingPanel();
    void GetRewardedGun(int idx);
    void DisableGunUnlock();
    // Run by name after a delay.
    void UnlockGunstatus();
    void EnableControls();
    // The callback the rate-us prompt runs when it closes.
    void AfterRateUs();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // False when the level is refused: a level asset already loaded, or an in-scene level played
    // since the scene loaded (the random phase then reloads the scene).
    bool ActivateLevel(int index, bool firstPass);
    void LoadLevelAsset(int index);
    void OnLevelload(int index, engine::GameObject* level, const std::string& error);
    void ShowLevelNumber(int zeroBased);
    void CheckModesAndGunButton(int level);
    void RateUsCheck();
    void ListenToRateUs();
    void ShowRateUs();
    void EquipGun(int idx, bool rewarded);
    void SkipBrokenLevel(int index); // after its file failed to load
    engine::Routine ShowAdWithDelay();
    // prefix + the one-based level number, in a buffer reused for every level's events.
    const std::string& LevelEventName(std::string_view prefix, int zeroBased);
    std::string eventName_;

    engine::Ref<engine::GameObject> currentLevel_;
    int currentLevelIndex_ = -1;
    // What this flow listens to from the ads: their breaks and the no-internet panel's buttons.
    std::vector<std::pair<engine::Event*, engine::Event::Token>> adsSubscriptions_;
    void ListenToAds();
    // Level references this level flow has placed (or is loading): the one on screen and the next,
    // in a list with room for them, so asking for a level allocates nothing.
    std::vector<int> loadedLevels_;
    std::set<int> playedInScene_; // in-scene levels switched on since the scene loaded
    std::set<int> brokenLevels_;  // level files that failed to load since the scene loaded: skipped
    int random_ = 0;
    int inputValue_ = 0;
};

} // namespace game

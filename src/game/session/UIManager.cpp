#include "game/session/UIManager.hpp"

#include <algorithm>
#include <charconv>

#include "game/progress/Counters.hpp"
#include "game/attacks/GunSprint.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/After.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/LevelData.hpp"
#include "game/session/SessionTuning.hpp"
#include "game/session/TutorialManager.hpp"
#include "game/session/UIManagerParts.hpp"
#include "game/session/ZarnelException.hpp"
#include "platform/content/LevelAssets.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/Text.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/ads/Korv_AdsManager.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/analytics/ProgressionAnalytics.hpp"
#include "services/rateus/RateUsManager.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

namespace game {

using namespace ui_parts;

namespace {
// The random phase never picks the first entries of the list: they are the introduction.
constexpr int kRandomPhaseFirstIndex = 5;

// A level asked for while it is loaded or played: the refusal is made, which writes it to the log,
// and handed back rather than thrown. It is an ordinary turn of the level flow (every replayed
// random pick), and a throw on the main thread would page the unwinder in at the first one.
bool Refuse() {
    [[maybe_unused]] const ZarnelException refused;
    return false;
}
} // namespace

void UIManager::Reflect(engine::TypeBuilder<UIManager>& t) {
    t.Field("PlayHeirarchyLevels", &UIManager::PlayHeirarchyLevels);
    t.Field("WinPanel", &UIManager::WinPanel);
    t.Field("loadingScreen", &UIManager::loadingScreen);
    t.Field("HeirarchyLevels", &UIManager::HeirarchyLevels);
    t.Field("Levels", &UIManager::Levels);
    t.Field("levelContainer", &UIManager::levelContainer);
    t.Field("Levelno", &UIManager::Levelno);
    t.Field("storeButton", &UIManager::storeButton);
    t.Field("NextGunBtn", &UIManager::NextGunBtn);
    t.Field("StorePanel", &UIManager::StorePanel);
    t.Field("SettingsPane", &UIManager::SettingsPane);
    t.Field("gunPanel", &UIManager::gunPanel);
    t.Field("GunImage", &UIManager::GunImage);
    t.Field("GunOneSprit", &UIManager::GunOneSprit);
    t.Field("GunTwoSprite", &UIManager::GunTwoSprite);
    t.Field("AkmSprite", &UIManager::AkmSprite);
    t.Field("BazukaSprite", &UIManager::BazukaSprite);
    t.Field("secondGunUnlockAfterLevels", &UIManager::secondGunUnlockAfterLevels);
    t.Field("thirdGunUnlockAfterLevels", &UIManager::thirdGunUnlockAfterLevels);
    t.Field("forthGunUnlockAfterLevels", &UIManager::forthGunUnlockAfterLevels);
    t.Field("fifthGunUnlockAfterLevels", &UIManager::fifthGunUnlockAfterLevels);
    t.Field("PlayerController", &UIManager::playerController);
    t.Field("inputField", &UIManager::inputField);
    t.Field("rateus", &UIManager::rateus);
    t.Field("_modesManager", &UIManager::_modesManager);
    t.Field("secGunText", &UIManager::secGunText);
    t.Field("ThirdGunText", &UIManager::ThirdGunText);
    t.Field("ForthGunText", &UIManager::ForthGunText);
    t.Field("FifthGunText", &UIManager::FifthGunText);
    t.Method("ActiveLevel", &UIManager::ActiveLevel);
    t.Method("CompleteLevel", &UIManager::CompleteLevel);
    t.Method("Restart", &UIManager::Restart);
    t.Method("RestartClinked", &UIManager::RestartClinked);
    t.Method("StartOver", &UIManager::StartOver);
    t.Method("DebugRestart", &UIManager::DebugRestart);
    t.Method("StoreOpenClicked", &UIManager::StoreOpenClicked);
    t.Method("StoreCloseClicked", &UIManager::StoreCloseClicked);
    t.Method("OpenStorePanel", &UIManager::OpenStorePanel);
    t.Method("OnSettingPanel", &UIManager::OnSettingPanel);
    t.Method("GetRewardedGun", &UIManager::GetRewardedGun);
    t.Method("DisableGunUnlock", &UIManager::DisableGunUnlock);
    t.Method("UnlockGunstatus", &UIManager::UnlockGunstatus);
    t.Method("EnableControls", &UIManager::EnableControls);
    t.Method("AfterRateUs", &UIManager::AfterRateUs);
}

// --- stored progress -----------------------------------------------------------------------------

int UIManager::LevelNum() { return Prefs::GetInt(keys::LevelNum, 0); }
void UIManager::SetLevelNum(int value) { Prefs::SetInt(keys::LevelNum, value); }
bool UIManager::AllLevelCompleted() { return Prefs::GetBool(keys::AllLevelCompleted, false); }
void UIManager::SetAllLevelCompleted(bool value) { Prefs::SetBool(keys::AllLevelCompleted, value); }
int UIManager::AfterGameCompleteLevelNum() { return Prefs::GetInt(keys::AfterGameCompleteLevelNum, 0); }
void UIManager::SetAfterGameCompleteLevelNum(int value) { Prefs::SetInt(keys::AfterGameCompleteLevelNum, value); }

// --- start ---------------------------------------------------------------------------------------

void UIManager::Awake() {
    if (Levels.empty())
        if (auto list = SessionTuning::Levels(world())) Levels = std::move(*list);
    if (auto v = SessionTuning::GetInt(world(), "gunUnlockAfterLevels.pump")) secondGunUnlockAfterLevels = *v;
    if (auto v = SessionTuning::GetInt(world(), "gunUnlockAfterLevels.machineGun")) thirdGunUnlockAfterLevels = *v;
    if (auto v = SessionTuning::GetInt(world(), "gunUnlockAfterLevels.akm")) forthGunUnlockAfterLevels = *v;
    if (auto v = SessionTuning::GetInt(world(), "gunUnlockAfterLevels.bazooka")) fifthGunUnlockAfterLevels = *v;
    ListenToAds();
    loadedLevels_.reserve(4);
}

void UIManager::ListenToAds() {
    engine::Ref<UIManager> self(this);
    auto controls = [self](bool gameOver, bool stopGunAnyMode, bool stopGunInGunsMode) {
        return [self, gameOver, stopGunAnyMode, stopGunInGunsMode] {
            UIManager* flow = self.get();
            if (!flow) return;
            GamePlayManager* session = Session();
            if ((stopGunAnyMode || (stopGunInGunsMode && InGunsMode())) && session && session->_gunSprint)
                session->_gunSprint->ResetData();
            if (flow->playerController) flow->playerController->IsGameOver = gameOver;
        };
    };
    auto listen = [this](engine::Event& e, std::function<void()> fn) {
        adsSubscriptions_.push_back({&e, e.Subscribe(std::move(fn))});
    };
    listen(InGameAd::PeriodicAdBreakStarted, controls(true, false, true));
    listen(InGameAd::WinScreenAdBreakStarted, controls(true, true, false));
    // A break ends 0.5 s after its request, while the ad itself may still be up: the controls
    // come back when the ad is gone.
    listen(InGameAd::AdBreakEnded, [self, back = controls(false, false, false)] {
        if (!Korv_AdsManager::IsFullScreenAdShown()) back();
    });
    listen(Korv_AdsManager::FullScreenAdOpened, controls(true, false, false));
    listen(Korv_AdsManager::FullScreenAdClosed, controls(false, false, false));
    listen(AdsManagerWrapper::EnableControlsRequested, controls(false, false, false));
    listen(AdsManagerWrapper::DisableControlsRequested, controls(true, false, false));
}

void UIManager::Start() {
    // A fresh install starts at level 0; storing it makes the starting point visible in the store.
    if (!Prefs::HasKey(keys::LevelNum)) SetLevelNum(0);
    ListenToRateUs();
    Korv_AdsManager::ShowBanner();
    if (auto* config = RemoteConfigManager::Instance.get())
        if (LevelNum() >= config->GetRemoteConfigIntegerValue(AD_Placeholders::AdStartsFromLevel) && InGameAd::Instance)
            InGameAd::Instance->ResetTimer();
    ActiveLevel();
}

void UIManager::OnDestroy() {
    for (auto& [event, token] : adsSubscriptions_) event->Unsubscribe(token);
    adsSubscriptions_.clear();
    // A level still loading is dropped with the container it was to go in.
    loadedLevels_.clear();
}

// --- level activation ----------------------------------------------------------------------------

const std::string& UIManager::LevelEventName(std::string_view prefix, int zeroBased) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(zeroBased) + 1).ptr;
    if (eventName_.capacity() < 64) eventName_.reserve(64);
    eventName_.assign(prefix);
    eventName_.append(digits, end);
    return eventName_;
}

void UIManager::ActiveLevel() {
    world().SetTimeScale(1);
    Show(WinPanel, false);
    const int count = levelCount();

    if (!AllLevelCompleted()) {
        int level = LevelNum();
        if (level < 0) {
            engine::Log::Warning("Stored level ", level, " is not a level; starting from the first");
            level = 0;
            SetLevelNum(0);
        }
        if (FirebaseAnalytics::Instance) {
            const std::string& name = LevelEventName("rs_levelstart_", level);
            FirebaseAnalytics::Event(name, name, "started");
        }
        ProgressionAnalytics::NewProgressionEvent(ProgressionStatus::Start, LevelEventName("rs_level_", level));

        if (level < count) {
            try {
                // A refusal is written to the log once more here, as anything else that fails.
                if (!ActivateLevel(level, true)) engine::Log::Error(ZarnelException::kMessage);
            } catch (const std::exception& e) {
                engine::Log::Error(e.what());
            }
            StartRoutine(After(0.2f, *this, &UIManager::UnlockGunstatus));
            ShowLevelNumber(level);
            CheckModesAndGunButton(level);
            StartRoutine(After(0.2f, *this, &UIManager::UnlockGunstatus));
        } else {
            Show(loadingScreen, true);
            SetAllLevelCompleted(true);
            SetAfterGameCompleteLevelNum(count);
            ActiveLevel();
        }
        return;
    }

    // Random phase.
    if (count == 0) {
        engine::Log::Error("UIManager: the level list is empty");
        return;
    }
    int index = GlobalThread::RestartClicked ? GlobalThread::RandomAssigned
                                             : engine::Random::Global().Range(kRandomPhaseFirstIndex, count);
    if (index < 0 || index >= count) {
        // A list of five levels or fewer, or a restart remembered from a longer list.
        engine::Log::Error("UIManager: level ", index, " is not in the list of ", count, "; picking from all levels");
        index = engine::Random::Global().Range(0, count);
    }
    // Never a level whose file failed to load; SkipBrokenLevel stops before all of them are.
    while (brokenLevels_.count(index) && static_cast<int>(brokenLevels_.size()) < count) index = (index + 1) % count;
    random_ = index;
    if (ActivateLevel(index, false)) engine::Log::Info("Random Level :: ", index);
    else Restart();
    const int played = AfterGameCompleteLevelNum();
    ShowLevelNumber(played);
    CheckModesAndGunButton(played);
    StartRoutine(After(0.2f, *this, &UIManager::UnlockGunstatus));
}

bool UIManager::ActivateLevel(int index, bool firstPass) {
    if (!PlayHeirarchyLevels) {
        if (std::find(loadedLevels_.begin(), loadedLevels_.end(), index) != loadedLevels_.end()) return Refuse();
        LoadLevelAsset(index);
        return true;
    }
    const int inScene = static_cast<int>(HeirarchyLevels.size());
    // An in-scene level is played once per scene load: its ragdoll list has been emptied by the
    // deaths, so playing it again would complete it at once. Like a loaded asset, it asks for a
    // reload instead.
    if (!firstPass && playedInScene_.count(index)) return Refuse();
    if (firstPass && index > 0 && index - 1 < inScene) Show(HeirarchyLevels[index - 1], false);
    // The random phase does not follow the list, so the level it leaves is switched off here.
    if (!firstPass && currentLevelIndex_ >= 0 && currentLevelIndex_ < inScene) Show(HeirarchyLevels[currentLevelIndex_], false);
    if (index >= inScene || !HeirarchyLevels[index]) {
        engine::Log::Error("UIManager: no level ", index, " in the scene");
        return true;
    }
    engine::GameObject& level = *HeirarchyLevels[index];
    playedInScene_.insert(index);
    currentLevelIndex_ = index;
    level.SetActive(true);
    _leveldata = level.GetComponentInChildren<LevelData>();
    if (!_leveldata) engine::Log::Error("UIManager: level ", level.name, " has no LevelData");
    if (auto* session = Session()) session->AssignRagdollsData();
    return true;
}

void UIManager::LoadLevelAsset(int index) {
    auto* assets = world().GetSystem<engine::LevelAssets>();
    if (!assets) {
        engine::Log::Error("UIManager: no level loader in this world; level ", Levels[index], " not loaded");
        return;
    }
    if (std::find(loadedLevels_.begin(), loadedLevels_.end(), index) == loadedLevels_.end()) loadedLevels_.push_back(index);
    engine::Ref<UIManager> self(this);
    // Built straight into the container: the game plays each load once (a replay reloads the
    // scene), so no template of it is kept beside the copy.
    assets->Place(Levels[index], levelContainer.get(), [self, index](engine::GameObject* level, const std::string& error) {
        if (UIManager* flow = self.get()) flow->OnLevelload(index, level, error);
    });
}

void UIManager::OnLevelload(int index, engine::GameObject* level, const std::string& error) {
    if (!level) {
        engine::Log::Error("Level ", Levels[index], " did not load: ", error);
        std::erase(loadedLevels_, index);
        SkipBrokenLevel(index);
        return;
    }
    if (auto* ads = AdsManagerWrapper::Instance.get()) ads->LoadedSignal();

    engine::GameObject* copy = level;
    if (engine::GameObject* previous = currentLevel_.get()) {
        if (currentLevelIndex_ != index) std::erase(loadedLevels_, currentLevelIndex_);
        world().Destroy(previous);
    }
    _leveldata = nullptr;
    Show(loadingScreen, false);
    currentLevel_ = copy;
    currentLevelIndex_ = index;
    copy->SetActive(true);
    _leveldata = copy->GetComponent<LevelData>();
    if (!_leveldata) engine::Log::Error("Level ", Levels[index], " has no LevelData on its root");
    if (auto* session = Session()) session->AssignRagdollsData();
}

void UIManager::SkipBrokenLevel(int index) {
    brokenLevels_.insert(index);
    const int count = levelCount();
    if (static_cast<int>(brokenLevels_.size()) >= count) {
        engine::Log::Error("UIManager: no level of the list can be loaded; the game has nothing to play");
        return;
    }
    // A broken file must not stop the game: the player goes on as if it were passed. The stored
    // level moves past it in the ordered phase; the random phase picks again.
    engine::Log::Warning("UIManager: skipping level ", Levels[index]);
    if (!AllLevelCompleted() && LevelNum() == index) SetLevelNum(index + 1);
    ActiveLevel();
}

// --- completion ----------------------------------------------------------------------------------

void UIManager::CompleteLevel() {
    if (TutorialManager::Tutorial() <= 4) {
        TutorialManager::SetTutorial(5);
        if (auto* tutorial = TutorialManager::Instance.get()) tutorial->UpdateTutorial();
    }
    if (InGunsMode() && Session()->_gunSprint) Session()->_gunSprint->ResetData();

    const bool randomPhase = AllLevelCompleted();
    if (randomPhase) {
        GlobalThread::RandomAssigned = 0;
    } else {
        if (FirebaseAnalytics::Instance) {
            const std::string& name = LevelEventName("rs_levelcomplete_", LevelNum());
            FirebaseAnalytics::Event(name, name, "rs_levelcomplete_");
        }
        ProgressionAnalytics::NewProgressionEvent(ProgressionStatus::Complete, LevelEventName("rs_level_", LevelNum()));
    }
    GlobalThread::RestartClicked = false;
    RateUsCheck();
    if (randomPhase) SetAfterGameCompleteLevelNum(NextCount(AfterGameCompleteLevelNum()));
    else SetLevelNum(NextCount(LevelNum()));
    StartRoutine(ShowAdWithDelay());
}

// --- buttons -------------------------------------------------------------------------------------

void UIManager::Restart() { world().LoadScene(world().sceneName()); }

void UIManager::RestartClinked() {
    GlobalThread::RestartClicked = true;
    GlobalThread::RandomAssigned = random_;
    Restart();
}

void UIManager::StartOver() {
    SetLevelNum(0);
    Restart();
}

} // namespace game

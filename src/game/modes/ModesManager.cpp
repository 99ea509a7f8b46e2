/*
 * Runs the mode screen: it gives cards their unlock levels, sets their locked, new and selected
 * looks from the stored flags, and passes a chosen card on to the session. Start takes the levels,
 * applies a free mode, sorts and paints the cards, then may open the screen. While ScreenOn is
 * set, each update holds the player's controls off; SwitchMode stores the choice and ends in
 * CloseModeScreen, which lets the game go on. CheckUnlocked can come before Start and then fetches
 * the levels itself.
 */
#include "game/modes/ModesManager.hpp"

#include "game/effects/SoundsManager.hpp"
#include "game/modes/GunTrigger.hpp"
#include "game/modes/LevelInfo.hpp"
#include "game/modes/ModeConfig.hpp"
#include "game/modes/ModesHost.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Button.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"

#include <algorithm>
#include <cctype>

namespace game {

namespace {
PlayerController* Player(const engine::World& world) {
    ModesHost* session = ModesHost::Of(world);
    return session ? session->Player() : nullptr;
}
} // namespace

void ModesManager::Reflect(engine::TypeBuilder<ModesManager>& t) {
    t.Field("ModeManagerScreen", &ModesManager::ModeManagerScreen);
    t.Field("GameModes", &ModesManager::GameModes);
    t.Field("CautionSign", &ModesManager::CautionSign);
    t.Field("HandGesture", &ModesManager::HandGesture);
    t.Method("openModeManagerScreen", &ModesManager::openModeManagerScreen);
    t.Method("SwitchMode", &ModesManager::SwitchMode);
    t.Method("CloseModeScreen", &ModesManager::CloseModeScreen);
    t.Method("CheckUnlocked", &ModesManager::CheckUnlocked);
    t.Method("DisableAllSound", &ModesManager::DisableAllSound);
    t.Method("SortModeCards", &ModesManager::SortModeCards);
}

void ModesManager::SetActive(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}

// Positions are one-based, so with seven cards 1 to 7 are valid and 0 or 8 gives nullptr. The
// pointer leads into GameModes and holds only while that vector is not resized.
const ModeData* ModesManager::CardAt(int position) const {
    if (position < 1 || position > static_cast<int>(GameModes.size())) return nullptr;
    return &GameModes[position - 1];
}

// For example, "Kick Mode" becomes rs_mode_kick_mode_select. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
std::string ModesManager::AnalyticsEventName(std::string_view modeName) {
    std::string m;
    m.reserve(modeName.size());
    for (char c : modeName) m.push_back(c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return "rs_mode_" + m + "_select";
}

// Clears the other cards first, so one card at a time shows the effect; when several are new, the
// last one handled wins.
void ModesManager::ShowUnlockEffect(const ModeData& card) {
    for (const auto& other : GameModes) SetActive(other.unlockParticle, false);
    SetActive(card.unlockParticle, true);
}

// --- start ---------------------------------------------------------------------------------------

void ModesManager::Start() {
    // Saved before the hand is moved under a card's button, so the same offset can be set again
    // below its new parent.
    if (HandGesture) handLocalPosition_ = HandGesture->transform().localPosition();

    // Unlock levels from the configuration; free modes are unlocked and applied at once.
    if (ModeConfig* config = ModeConfig::instance.get()) {
        for (size_t i = 0; i < GameModes.size(); ++i) {
            ModeData& card = GameModes[i];
            for (const Modes& entry : config->modesSettings) {
                if (entry.modeName != card.ModeName) continue;
                card.LevelUnlock = entry.unlockLevel;
                if (LevelInfo* info = card.levelInfo()) info->levelNumber = entry.unlockLevel;
                if (entry.unlockLevel == 0) {
                    if (HandGesture && card._button) {
                        HandGesture->transform().SetParent(&card._button->transform());
                        HandGesture->transform().SetLocalPosition(handLocalPosition_);
                    }
                    card.SetChecked(true);
                    card.SetUnlocked(true);
                    // SwitchMode stores its position, so the first free card settles the choice
                    // for later ones: with cards 1 and 3 free and nothing stored, card 1 is
                    // applied, and card 3 then reads back 1 and applies it again. It also closes
                    // the screen and restarts time, so it must come before the opening at the end.
                    SwitchMode(Prefs::GetInt(keys::SelectedMode, static_cast<int>(i) + 1));
                }
                if (card.ModeName == "GunsMode") gunModeUnlockLevel = card.LevelUnlock;
            }
        }
    } else {
        engine::Log::Warning("ModesManager: no mode configuration; the cards keep their designer unlock levels");
    }
    levelsConfigured_ = true;

    // Comes after the loop above because the order is taken from the levels just written to the
    // labels.
    SortModeCards();
    // Off first, then on again for an unlocked card not yet checked, so the sign follows the
    // stored flags even if CheckUnlocked ran earlier.
    SetActive(CautionSign, false);

    const ModeData* selected = CardAt(Prefs::GetInt(keys::SelectedMode, 1));
    for (const ModeData& card : GameModes) {
        if (!card.isUnlocked()) {
            SetActive(card.unlockParticle, false);
            if (card._button) card._button->SetInteractable(false);
            SetActive(card.modeLock, true);
            continue;
        }
        if (card.isChecked()) {
            engine::Log::Info("Mode Already Checked");
            SetActive(card.unlockParticle, false);
        } else {
            engine::Log::Info("Mode is Not Checked , enabling Caution Sign");
            SetActive(CautionSign, true);
            ShowUnlockEffect(card);
        }
        engine::Log::Info("Mode ", card.ModeName, " is unlocked");
        if (card._button) card._button->SetInteractable(true);
        SetActive(card.modeLock, false);
        if (selected && card.ModeName == selected->ModeName) SetActive(card.SelectedObject, true);
    }

    // The screen opens by itself once per app run (a scene without one leaves the flag alone).
    if (!InGameAd::ModeShown && ModeManagerScreen) {
        InGameAd::ModeShown = true;
        openModeManagerScreen();
        if (!Prefs::HasKey(keys::FirstUse)) {
            SetActive(HandGesture, true);
            Prefs::SetInt(keys::FirstUse, 1);
        } else {
            SetActive(HandGesture, false);
            if (PlayerController* player = Player(world())) player->IsGameOver = true;
        }
    }
}

// Changes the sibling order on screen but not GameModes, so stored card positions stay valid. The
// label's level is preferred, and LevelUnlock is used when there is no label.
void ModesManager::SortModeCards() {
    struct Entry {
        engine::Transform* card;
        int level;
    };
    std::vector<Entry> entries;
    for (const ModeData& card : GameModes) {
        if (!card._button) continue;
        const LevelInfo* info = card.levelInfo();
        entries.push_back({&card._button->transform(), info ? info->levelNumber : card.LevelUnlock});
    }
    // Stable, so equal levels keep their list order: levels 5, 0, 3, 0 give the card order 2, 4,
    // 3, 1.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.level < b.level; });
    for (size_t rank = 0; rank < entries.size(); ++rank) entries[rank].card->SetSiblingIndex(static_cast<int>(rank));
}

// --- the screen ----------------------------------------------------------------------------------

void ModesManager::openModeManagerScreen() {
    if (!ModeManagerScreen) {
        // Without a screen nothing could close it again: keep the game running.
        engine::Log::Warning("ModesManager: no mode screen to open");
        return;
    }
    world().SetTimeScale(0);
    if (ModesHost* session = ModesHost::Of(world()); session && session->CurrentMode() == GameMode::Guns)
        if (GunTrigger* gun = session->Gun()) gun->ResetData();
    ModeManagerScreen->SetActive(true);
    ScreenOn = true;
}

void ModesManager::FixedUpdate() {
    if (!ScreenOn) return;
    if (PlayerController* player = Player(world())) player->EnableControls(false);
}

// The screen holds the time scale at 0, when no physics step runs: the frame keeps the controls
// off too, or a level coming in under the screen would turn them on and the tap on a card would
// launch the attack at the card.
void ModesManager::Update() { FixedUpdate(); }

// ScreenOn has to be cleared before the controls go on, or the next update would switch them off
// again. Time is set to 1 whatever it was before the screen opened.
void ModesManager::CloseModeScreen() {
    world().SetTimeScale(1);
    ScreenOn = false;
    SetActive(HandGesture, false);
    SetActive(ModeManagerScreen, false);
    if (PlayerController* player = Player(world())) player->EnableControls(true);
}

// --- choosing and unlocking ----------------------------------------------------------------------

void ModesManager::DisableAllSound() {
    SoundsManager* sounds = SoundsManager::Instance.get();
    if (!sounds) return;
    sounds->PlayElectricSound(false);
    sounds->PlayMachineSound(false);
    sounds->PlayfireSound(false);
}

void ModesManager::SwitchMode(int Index) {
    const ModeData* card = CardAt(Index);
    if (!card) {
        // A binding with a position no card has: storing it would select nothing at every start.
        engine::Log::Error("Switch Mode :: no mode card at position ", Index, " (", GameModes.size(), " cards)");
        return;
    }
    DisableAllSound();
    Prefs::SetInt(keys::SelectedMode, Index);
    engine::Log::Info("Switch Mode :: ", Index);

    if (!card->isChecked()) {
        card->SetChecked(true);
        SetActive(CautionSign, false);
        SetActive(card->unlockParticle, false);
    }
    // All off before one on, so a single card is marked without having to know the previous
    // choice.
    for (const ModeData& other : GameModes) SetActive(other.SelectedObject, false);
    SetActive(card->SelectedObject, true);

    engine::Log::Info("Calling Controller Change to :: ", Index);
    if (ModesHost* session = ModesHost::Of(world())) session->ChangeController(Index);

    if (FirebaseAnalytics::Instance) {
        const std::string name = AnalyticsEventName(card->ModeName);
        FirebaseAnalytics::Event(name, name, "selected");
    }
    CloseModeScreen();
}

// Takes the levels as Start does but neither unlocks nor applies free modes. The flag is set even
// without a configuration, so CheckUnlocked tries this once; Start still copies the levels itself.
void ModesManager::TakeConfiguredLevels() {
    levelsConfigured_ = true;
    ModeConfig* config = ModeConfig::instance.get();
    if (!config) return;
    for (ModeData& card : GameModes)
        for (const Modes& entry : config->modesSettings) {
            if (entry.modeName != card.ModeName) continue;
            card.LevelUnlock = entry.unlockLevel;
            if (LevelInfo* info = card.levelInfo()) info->levelNumber = entry.unlockLevel;
            if (card.ModeName == "GunsMode") gunModeUnlockLevel = card.LevelUnlock;
        }
}

void ModesManager::CheckUnlocked(int CurrentLevel) {
    // The level flow's first check of a scene load may come before this screen's Start: the
    // configured levels (the cached configuration, loaded when its holder woke) are taken first.
    if (!levelsConfigured_) TakeConfiguredLevels();
    for (const ModeData& card : GameModes) {
        // The level itself counts: at CurrentLevel 3, cards with levels 0 and 3 unlock and one
        // with 5 stays locked. Skipping unlocked cards keeps a card already seen from being marked
        // new again.
        if (card.isUnlocked() || card.LevelUnlock > CurrentLevel) continue;
        card.SetUnlocked(true);
        // Needed because isChecked defaults to true; without it the card would show no sign of
        // being new at the next start.
        card.SetChecked(false);
        if (card._button) card._button->SetInteractable(true);
        SetActive(card.modeLock, false);
        SetActive(CautionSign, true);
        ShowUnlockEffect(card);
    }
}

} // namespace game

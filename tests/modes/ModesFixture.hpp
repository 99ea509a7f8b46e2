/*
 * Puts a mode or controls test on known ground: a new world, a store of its own, and static flags
 * cleared before the test body runs. A test calls Build, or BuildSession when it needs no mode
 * screen, then steps time with Frame or Run and reads the result from the store, the log and the
 * card helpers. The pointers filled by the builders belong to the current world, so a test that
 * replaces the world must build again before using them. The store and the static flags outlive
 * such a replacement, which is how a test plays a reload.
 */
#pragma once
// A small gameplay scene built in code for the mode catalogue and the player's controls: the
// session with its player, the mode configuration holder, and a mode screen with as many cards
// as a test asks for (button, level label, lock, selected mark, unlock effect), the caution sign
// and the first-run hand. The store is in memory; every process-lifetime flag starts fresh.

#include "game/attacks/GunSprint.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/modes/LevelInfo.hpp"
#include "game/modes/ModeConfig.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/modes/RegisterModesTypes.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/RegisterSessionTypes.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/storage/KeyValueStore.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RegisterUiTypes.hpp"
#include "platform/ui/Text.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/analytics/AnalyticsEvents.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/analytics/RegisterAnalyticsTypes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace modestest {

using namespace game;

// One card as the designer would place it. The level goes both to the card's label and to its
// ModeData, and an entry of the same name in the configuration can replace it: a card made with 4
// and configured with 3 ends at 3.
struct CardSpec {
    std::string name;
    int level = 0; // the designer's unlock level
};

class ModesTest : public ::testing::Test {
protected:
    // Declared before the world, so that it is also destroyed after it.
    std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::InMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::ScopedLogCapture log;
    // Plain pointers into the world, which owns the objects. They stay null until a builder sets
    // them; config and modes stay null after BuildSession alone.
    GamePlayManager* session = nullptr;
    PlayerController* player = nullptr;
    GunSprint* gun = nullptr;
    ModeConfig* config = nullptr;
    ModesManager* modes = nullptr;
    engine::GameObject* cards = nullptr;

    // Runs before each test. The statics last as long as the process, so a value left by one test
    // would otherwise decide the next one; with ModeShown still true, for instance, the mode
    // screen would not open at start.
    ModesTest() {
        engine::RegisterUiTypes();
        RegisterSessionTypes();
        RegisterModesTypes();
        RegisterAttackTypes();
        RegisterAnalyticsTypes();
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        PlayerController::ResetStatics();
        InGameAd::ModeShown = false;
        ModesManager::gunModeUnlockLevel = 0;
        ModeConfig::instance = nullptr;
        FirebaseAnalytics::Instance = nullptr;
        FirebaseAnalytics::isReady = false;
        AnalyticsEvents::Clear();
    }
    ~ModesTest() override {
        // The world goes first, while Prefs still points at a live store, so objects being
        // destroyed can still reach it. Only then is the pointer to this test's store dropped.
        world.reset();
        Prefs::Use(nullptr);
    }

    // With `active` false the object comes back switched off, so a caller can add components and
    // set their fields before turning it on.
    engine::GameObject& Make(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        auto& go = world->CreateObject(name, parent ? &parent->transform() : nullptr);
        if (!active) go.SetActive(false);
        return go;
    }

    // The session and its player, without a mode screen.
    void BuildSession() {
        // The same GunSprint is wired to both the player and the session, so a test watching `gun`
        // sees what either of them does to it.
        auto& camera = Make("Main Camera");
        gun = &camera.AddComponent<GunSprint>();
        auto& playerObject = Make("Player");
        player = &playerObject.AddComponent<PlayerController>();
        player->gunSprint = gun;
        session = &Make("Session").AddComponent<GamePlayManager>();
        session->_playerController = player;
        session->_gunSprint = gun;
        session->mainCamera = &camera;
    }

    // The session, the configuration (none when `configured` is false) and the screen with one
    // card per CardSpec, in card order; then the first frame (every Start).
    void Build(const std::vector<CardSpec>& specs, const std::vector<Modes>& configuration, bool configured = true) {
        {
            // The inner braces end the batch before Frame is called, so the scene is complete,
            // with its references set, by the time of the first step.
            engine::World::LoadBatch batch(*world);
            BuildSession();
            if (configured) {
                config = &Make("ModeConfig").AddComponent<ModeConfig>();
                config->modesSettings = configuration;
            }
            auto& root = Make("ModesManager");
            modes = &root.AddComponent<ModesManager>();
            auto& screen = Make("ModeManagerScreen", &root, false);
            modes->ModeManagerScreen = &screen;
            cards = &Make("Cards", &screen);
            for (size_t i = 0; i < specs.size(); ++i) {
                auto& button = Make("Card" + std::to_string(i + 1), cards);
                auto& info = button.AddComponent<LevelInfo>();
                // Both copies of the level start out equal. SortModeCards goes by this one, the
                // label's, as a test shows by changing it alone and sorting again.
                info.levelNumber = specs[i].level;
                auto& badge = Make("LevelBadge", &button);
                info.levelText = &Make("LevelNumber", &badge).AddComponent<engine::Text>();
                ModeData card;
                card.ModeName = specs[i].name;
                card.LevelUnlock = specs[i].level;
                card._button = &button.AddComponent<engine::Button>();
                card.modeLock = &Make("Lock", &button, false);
                card.SelectedObject = &Make("Selected", &button, false);
                card.unlockParticle = &Make("Effect", &button, false);
                // The vector takes a copy, so the card's fields have to be set before this line;
                // later changes go through GameModes.
                modes->GameModes.push_back(card);
            }
            modes->CautionSign = &Make("CautionSign", &root, false);
            // Starts as a sibling of the cards, not as a card. The offset set next is local, and a
            // test checks that it is the same after the hand has moved under the free card.
            modes->HandGesture = &Make("HandGesture", cards, false);
            modes->HandGesture->transform().SetLocalPosition({60, -30, 0});
        }
        Frame();
    }

    void Frame(double dt = 1.0 / 60) { world->Step(dt); }
    void Run(double seconds) {
        // The small tolerance absorbs the error of adding 1/60 repeatedly. Run(0.1) gives six
        // frames; without it, a sum landing just under 0.1 would add a seventh.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) Frame();
    }

    // A line logged at error level containing `fragment`.
    bool ErrorLogged(std::string_view fragment) {
        for (const auto& r : log->Records())
            if (r.level == engine::LogLevel::Error && r.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    // Positions count from 1, as in SwitchMode, so Card(1) is GameModes[0]. There is no range
    // check: the position must lie between 1 and the number of cards.
    const ModeData& Card(int position) const { return modes->GameModes[position - 1]; }
    bool EffectOn(int position) const { return Card(position).unlockParticle->activeSelf(); }
    bool Locked(int position) const { return Card(position).modeLock->activeSelf(); }
    bool Selected(int position) const { return Card(position).SelectedObject->activeSelf(); }
    bool Interactable(int position) const { return Card(position)._button->interactable; }
    // The cards' positions in on-screen (sibling) order.
    std::vector<int> ScreenOrder() const {
        // Walks the children in sibling order and looks up whose button each one is. Cards with
        // levels 3, 0, 1, 0, 1 come out as 2, 4, 3, 5, 1. A child that is no card's button, such
        // as the hand, adds nothing.
        std::vector<int> order;
        for (engine::Transform* child : cards->transform().children())
            for (size_t i = 0; i < modes->GameModes.size(); ++i)
                if (&modes->GameModes[i]._button->transform() == child) order.push_back(static_cast<int>(i) + 1);
        return order;
    }
};

} // namespace modestest

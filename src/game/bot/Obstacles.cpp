/*
 * Lists what can cover the game, each entry with a function that looks at the live scene and
 * returns the button to press, or null. DefaultObstacles puts the ad first, since it lies over
 * everything else. Entries either know their button or search a panel through FindButton, and only
 * the ad fills in covers. The lookups start afresh on each call, except in the mode screen's
 * entry, which remembers its manager between calls.
 */
#include "game/bot/Obstacles.hpp"

#include "game/bot/PlayStyle.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/UIManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/AdsOverlay.hpp"
#include "platform/ui/Button.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/rateus/RateUsManager.hpp"

namespace game::bot {

namespace {
// Null without a session or when the session has no UI manager, so entries check it before
// reaching for a panel.
UIManager* Flow() {
    GamePlayManager* session = SceneSession();
    return session ? session->_uiManager.get() : nullptr;
}
bool Clickable(const engine::Button* b) { return b && b->IsInteractable(); }
} // namespace

// Keeps two candidates in one pass: the first clickable button with the preferred name and the
// first other one. With A, NoThanksButton and B, asking for NoThanksButton returns it, and asking
// for no name returns A. Null means nothing here can be clicked.
engine::Button* FindButton(engine::GameObject& root, const std::string& preferred) {
    engine::Button* any = nullptr;
    engine::Button* named = nullptr;
    root.ForEachComponentInChildren<engine::Button>([&](engine::Button* b) {
        // The walk visits the remaining buttons even after a match, so this test keeps the first
        // named one.
        if (named || !Clickable(b)) return;
        if (!preferred.empty() && b->gameObject().name == preferred) named = b;
        else if (!any) any = b;
    });
    return named ? named : any;
}

std::vector<Obstacle> DefaultObstacles() {
    std::vector<Obstacle> list;
    // A full-screen ad covers everything else: its close button, once the countdown has run out.
    list.push_back({"ad",
                    [](engine::World& world) -> engine::Button* {
                        auto* overlay = world.GetSystem<engine::sdk::AdsOverlay>();
                        engine::sdk::AdOverlayView* ad = overlay ? overlay->fullScreen() : nullptr;
                        // During the countdown this gives null, the same answer as with no ad at
                        // all; covers below tells the two apart.
                        if (!ad || !ad->closable() || !Clickable(ad->closeButton.get())) return nullptr;
                        return ad->closeButton.get();
                    },
                    [](engine::World& world) {
                        auto* overlay = world.GetSystem<engine::sdk::AdsOverlay>();
                        return overlay && overlay->fullScreen() != nullptr;
                    }});
    // The no-internet panel, when it can be closed.
    list.push_back({"no-internet panel", [](engine::World&) -> engine::Button* {
                        AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get();
                        if (!ads || !ads->NoInternetPanel || !ads->NoInternetPanel->activeInHierarchy()) return nullptr;
                        // The close button can be hidden while the panel shows, and then there is
                        // nothing to press.
                        if (!ads->NoInternetPanelCloseButton || !ads->NoInternetPanelCloseButton->activeInHierarchy())
                            return nullptr;
                        return FindButton(*ads->NoInternetPanelCloseButton);
                    }});
    // The mode screen's manager is looked for again only when it is gone or switched off, or,
    // when none was found, after the object trees changed: a scan of every object each frame
    // was a sizeable share of the bot's frame.
    list.push_back({"mode screen", [found = engine::Ref<ModesManager>(), searchedAt = ~uint64_t{0}](
                                       engine::World& world) mutable -> engine::Button* {
                        ModesManager* modes = found.get();
                        // Also drops a manager that belongs to another world. Only the local
                        // pointer is cleared: found keeps a manager that is merely switched off,
                        // so it can be used again without a search once it is back on.
                        if (modes && (&modes->world() != &world || !modes->gameObject().activeInHierarchy())) modes = nullptr;
                        // The starting value, the largest 64-bit number, differs from any count
                        // reached in practice, so the first call searches. After a search at count
                        // 57 that found nothing, no other runs until the count changes.
                        if (!modes && searchedAt != engine::GameObject::HierarchyChangeCount()) {
                            modes = world.FindObjectOfType<ModesManager>();
                            found = modes;
                            searchedAt = engine::GameObject::HierarchyChangeCount();
                        }
                        if (!modes || !modes->screenOn()) return nullptr;
                        // The stored mode's card, as a person keeps the mode they play.
                        if (const ModeData* card = modes->CardAt(Prefs::GetInt(keys::SelectedMode, 1));
                            card && Clickable(card->_button.get()))
                            return card->_button.get();
                        // When the stored mode has no card or its button cannot be clicked, the
                        // first clickable card in list order will do, and after that any button on
                        // the screen object.
                        for (const ModeData& card : modes->GameModes)
                            if (Clickable(card._button.get())) return card._button.get();
                        return modes->ModeManagerScreen ? FindButton(*modes->ModeManagerScreen) : nullptr;
                    }});
    list.push_back({"gun-unlock popup", [](engine::World&) -> engine::Button* {
                        UIManager* flow = Flow();
                        if (!flow || !flow->gunPanel || !flow->gunPanel->activeInHierarchy()) return nullptr;
                        return FindButton(*flow->gunPanel);
                    }});
    list.push_back({"rate-us prompt", [](engine::World&) -> engine::Button* {
                        UIManager* flow = Flow();
                        if (!flow || !flow->rateus || !flow->rateus->gameObject().activeInHierarchy()) return nullptr;
                        // The name is only a preference: without a clickable button so named, the
                        // first other clickable one in the prompt is returned.
                        return FindButton(flow->rateus->gameObject(), "NoThanksButton");
                    }});
    return list;
}

} // namespace game::bot

#pragma once
// The mode screen of the gameplay scene: one card per game mode, unlocked when the player
// reaches the card's unlock level. A newly unlocked card lights its effect and the caution sign
// until the player selects it; selecting a card stores it, switches the session's controller,
// reports the choice and closes the screen. The screen opens by itself once per app run, with
// the time scale at 0 while it is open.
//
// A card's position in GameModes, counted from 1, is the index the session's ChangeController
// understands: 1 guns, 2 web shooter, 3 punching, 4 kicking, 5 cannon, 6 electric gun,
// 7 flame thrower, 8 hunter, 9 knife, 10 shuriken.

#include "game/modes/ModeData.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class ModesManager final : public engine::Component {
public:
    engine::Ref<engine::GameObject> ModeManagerScreen;
    std::vector<ModeData> GameModes;
    engine::Ref<engine::GameObject> CautionSign;
    engine::Ref<engine::GameObject> HandGesture; // the pointing hand of the first run

    // The unlock level of the card named "GunsMode"; the gun thresholds count from it.
    static inline int gunModeUnlockLevel = 0;

    static void Reflect(engine::TypeBuilder<ModesManager>& t);

    void openModeManagerScreen(); // the HUD's mode button
    void SwitchMode(int Index);   // a card's button, with its position
    void CloseModeScreen();
    // `CurrentLevel`: the zero-based level now starting.
    void CheckUnlocked(int CurrentLevel);
    void DisableAllSound();
    void SortModeCards();

    // "rs_mode_" + the name in lower case with spaces as "_" + "_select".
    static std::string AnalyticsEventName(std::string_view modeName);

    bool screenOn() const { return ScreenOn; }
    // The card at a one-based position, or nullptr.
    const ModeData* CardAt(int position) const;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    // The configuration's unlock levels onto the cards (levels and labels only).
    void TakeConfiguredLevels();
    bool levelsConfigured_ = false;

    void ShowUnlockEffect(const ModeData& card); // every card's effect off, then this one's on
    static void SetActive(const engine::Ref<engine::GameObject>& o, bool on);

    bool ScreenOn = false;
    engine::Vec3 handLocalPosition_;
};

} // namespace game

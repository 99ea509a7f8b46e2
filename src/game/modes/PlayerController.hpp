#pragma once
// The player's controls and the gun arsenal of the guns mode. Here: the controls flag every
// attack obeys, equipping a gun by index and the stored gun properties; the aim, the gun objects
// and the store-card markers come with the player-input work.

#include "game/modes/IGameBehaviour.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class GunSprint;

class PlayerController final : public engine::Component, public IGameBehaviour {
public:
    engine::Ref<GunSprint> gunSprint;
    bool IsGameOver = false; // controls off: no controller reacts to touches

    static void Reflect(engine::TypeBuilder<PlayerController>& t);

    // Over "CurrentGun" and "UnlockedGuns".
    static int CurrentSelectedGun();
    static void SetCurrentSelectedGun(int gun);
    static int UnlockedGuns();
    static void SetUnlockedGuns(int count);

    void PrepareGun();
    void CycleGun(int index);
    // -1: the next unlocked gun after the current one (the pistol ends every cycle); any other
    // value: that gun. Controls come back 0.5 s later.
    void NextGun(int rewardIndex);
    void StartGame() override { IsGameOver = false; }
    void EnableControls(bool status) override;

    int prepareCount() const { return prepareCount_; }

private:
    static inline int currentGunIndex_ = 0;
    static constexpr int kMaxGunIndex = 5;
    int prepareCount_ = 0;
};

} // namespace game

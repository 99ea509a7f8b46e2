#pragma once
// The attack controller of the thrown knife mode, on the main camera: the thrown-weapon cycle
// (ThrownWeapon) in the Knife mode; the projectile template and the hand make it a knife.

#include "game/attacks/ThrownWeapon.hpp"

namespace game {

class KnifeController final : public ThrownWeapon {
public:
    static inline engine::Ref<KnifeController> Instance; // the first controller that wakes

    KnifeController() : ThrownWeapon(GameMode::Knife) {}
    static void Reflect(engine::TypeBuilder<KnifeController>& t);

    void Awake() override {
        if (!Instance) Instance = this;
        ThrownWeapon::Awake();
    }
    void OnDestroy() override {
        if (Instance.get() == this) Instance = nullptr;
    }
};

} // namespace game

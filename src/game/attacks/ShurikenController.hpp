#pragma once
// The attack controller of the thrown shuriken mode, on the main camera: the thrown-weapon cycle
// (ThrownWeapon) in the shuriken mode; the projectile template and the hand make it a shuriken.

#include "game/attacks/ThrownWeapon.hpp"

namespace game {

class ShurikenController final : public ThrownWeapon {
public:
    static inline engine::Ref<ShurikenController> Instance; // the first controller that wakes

    ShurikenController() : ThrownWeapon(GameMode::shuriken) {}
    static void Reflect(engine::TypeBuilder<ShurikenController>& t);

    void Awake() override {
        if (!Instance) Instance = this;
        ThrownWeapon::Awake();
    }
    void OnDestroy() override {
        if (Instance.get() == this) Instance = nullptr;
    }
};

} // namespace game

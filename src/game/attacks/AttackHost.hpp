#pragma once
// What an attack controller needs from the gameplay session, without knowing the session: the
// current mode, whether the player's controls are on, the living ragdolls of the level and the
// head-turn reset after a hit. The session implements it and links itself
// (SessionLink<AttackHost>); without a session no controller acts. The death registration is
// the character's own (characterscript::CheckDead / OnCharacterDead, game/ragdoll).
//
//     void WhipController::Update() {
//         AttackHost* session = AttackHost::Acting(world(), GameMode::Hunter);
//         if (!session) return;                    // not my mode, controls off, or no session
//         ...
//         for (const auto& other : LivingCopy(*session)) other->LookTowardsTheTarget(part);
//         session->ResetLook();
//     }

#include "game/progress/GameTypes.hpp"
#include "game/progress/SessionLink.hpp"
#include "game/ragdoll/RagdollHost.hpp" // RagdollList
#include "platform/animation/AnimationAssets.hpp"
#include "platform/math/Vec.hpp"

namespace engine {
class Animator;
}

namespace game {

class PlayerController;

class AttackHost {
public:
    virtual GameMode CurrentMode() const = 0;
    // The player's controls are on (PlayerController.IsGameOver is false, or there is none).
    virtual bool ControlsOn() const = 0;
    virtual PlayerController* Player() = 0;
    // The registry of living ragdolls; null before a level is in. A death registration leaves it.
    virtual RagdollList* LivingRagdolls() = 0;
    // After a hit's head turn: the ragdolls look forward again a moment later.
    virtual void ResetLook() = 0;
    // The camera's animator (shots set its trigger "shoot"), or none.
    virtual engine::Animator* CameraAnimator() = 0;
    // The animation set of an electrocuted ragdoll (the electric gun's grab), or none.
    virtual engine::AnimatorControllerRef ElectricShockSet() const = 0;

    // What a projectile's hit shows (the hit detector, the projectiles' marks):
    // the hit particles that follow the aim marker play again;
    virtual void FlashHit() = 0;
    // the camera shakes once;
    virtual void ShakeCamera() = 0;
    // a leg hit starts the session's "animChange" ramp, whose value the struck character takes;
    virtual void StartLegRamp() = 0;
    virtual float LegRampValue() const = 0;
    // the tutorial hint on screen, if any, moves on;
    virtual void AdvanceTutorial() = 0;
    // where the player is, for marks scaled by the hit's distance.
    virtual engine::Vec3 PlayerPosition() const = 0;

    // The linked session of `world`, or null.
    static AttackHost* Of(const engine::World& world) { return SessionLink<AttackHost>::Get(world); }
    // The linked session when `mode` is the current mode, else null.
    static AttackHost* InMode(const engine::World& world, GameMode mode) {
        AttackHost* host = Of(world);
        return host && host->CurrentMode() == mode ? host : nullptr;
    }
    // The linked session when `mode` is the current mode and the controls are on, else null: the
    // test every controller makes before it reads a touch.
    static AttackHost* Acting(const engine::World& world, GameMode mode) {
        AttackHost* host = InMode(world, mode);
        return host && host->ControlsOn() ? host : nullptr;
    }

protected:
    ~AttackHost() = default;
};

// A copy of the living ragdolls, for loops whose calls may register a death (which shortens the
// registry); empty without a level.
inline RagdollList LivingCopy(AttackHost& host) {
    const RagdollList* living = host.LivingRagdolls();
    return living ? *living : RagdollList{};
}
// The same copy into `out`, reusing its storage.
inline void CopyLiving(AttackHost& host, RagdollList& out) {
    const RagdollList* living = host.LivingRagdolls();
    if (living) out.assign(living->begin(), living->end());
    else out.clear();
}

} // namespace game

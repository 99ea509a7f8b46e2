#pragma once
// What the code that decides a character's death passes to its registration.
//
//   impact (hit detector, kick): the bodies of Ragdoll_Rb are thrown with the caller's force
//   grab (web, whip, beams):      a first death moves the character's colliders to layer 6

namespace game {

enum class DeathVariant { Impact, Grab };

// The hit counters a registration resets, as bits.
enum HitCounter : unsigned {
    kNoCounters = 0,
    kFullBodyCount = 1u << 0,
    kLeftHandCount = 1u << 1,
    kRightHandCount = 1u << 2,
    kRightLegCount = 1u << 3,
    kLeftLegCount = 1u << 4,
};

inline constexpr float kDeathMuscleWeight = 0.3f;
inline constexpr float kHeadShotMuscleWeight = 0.1f;
// The impact impulse down is the caller's force less this.
inline constexpr float kImpactDownReduction = 15.0f;
// Where a dead character's colliders go.
inline constexpr int kDeadRagdollLayer = 6;

struct CharacterDeath {
    DeathVariant variant = DeathVariant::Impact;
    float force = 0; // impact: the caller's _ForceApplytoRagDoll
    float muscleWeight = kDeathMuscleWeight;
    unsigned resetCounters = kFullBodyCount | kLeftHandCount;
    bool suppressFeedback = false; // no death sound or haptic (dieRagdoll(true))

    static CharacterDeath Impact(float force, float muscleWeight = kDeathMuscleWeight) {
        CharacterDeath d;
        d.force = force;
        d.muscleWeight = muscleWeight;
        return d;
    }
    static CharacterDeath Grab() {
        CharacterDeath d;
        d.variant = DeathVariant::Grab;
        return d;
    }
    CharacterDeath& Resetting(unsigned counters) {
        resetCounters = counters;
        return *this;
    }
    CharacterDeath& SuppressFeedback(bool suppress) {
        suppressFeedback = suppress;
        return *this;
    }
};

} // namespace game

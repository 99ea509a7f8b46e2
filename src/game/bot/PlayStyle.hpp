#pragma once
// How the bot plays one game mode, as a person would with a finger: where to put it down, how
// to move it, when to lift it. Each weapon brings its own style (AutoplayBot::SetPlayStyle); the
// bot asks the style of the current mode to play whenever nothing stands in the way and the
// finger is free.

#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/math/Vec.hpp"

#include <optional>
#include <vector>

namespace engine {
class Camera;
class Random;
class Transform;
class World;
} // namespace engine

namespace game {
class characterscript;
class GamePlayManager;
} // namespace game

namespace game::bot {

class BotHand;

// What a style may use: the world, the finger and the bot's own random source.
struct BotContext {
    engine::World& world;
    BotHand& hand;
    engine::Random& random;
};

class PlayStyle {
public:
    virtual ~PlayStyle() = default;
    virtual const char* name() const = 0;
    // One decision per frame while the finger is free and no panel is in the way.
    virtual void Play(BotContext& ctx) = 0;
    // Its gesture was cut short (a panel opened, the mode changed): start afresh next time.
    virtual void Interrupted() {}
};

// --- aiming, shared by the styles -------------------------------------------------------------------

// A point on the screen whose camera ray reaches a body part of a living character first.
struct AimPoint {
    engine::Ref<characterscript> character;
    engine::Ref<engine::Transform> part;
    engine::Vec2 screen;
};

// The session of the scene on screen, or null: the one place the bot finds it.
GamePlayManager* SceneSession();
// The living ragdolls of the session's registry, in registry order.
std::vector<characterscript*> LivingRagdolls();
// The same into `out`, reusing its storage (for the bot's every-frame looks).
void LivingRagdolls(std::vector<characterscript*>& out);
// A visible body part of `character`: projected onto the screen, not under any UI, and first hit
// by the ray through it against `mask` within `range`. Parts are tried torso first (chest or hips,
// as `random` picks), then the head and the limbs.
std::optional<AimPoint> FindAimPoint(engine::World& world, engine::Camera& camera, characterscript& character,
                                     engine::LayerMask mask, float range, engine::Random& random);
// The screen point of one body part when it is in sight as above.
std::optional<AimPoint> AimAt(engine::World& world, engine::Camera& camera, characterscript& character, engine::Transform& part,
                              engine::LayerMask mask, float range);
// A screen point is free when no UI control or raycast graphic lies on it.
bool ScreenPointFree(engine::World& world, engine::Vec2 point);

} // namespace game::bot

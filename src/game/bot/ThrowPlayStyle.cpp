#include "game/bot/ThrowPlayStyle.hpp"

#include "game/attacks/ThrownWeapon.hpp"
#include "game/bot/BotHand.hpp"
#include "game/bot/ChargeTarget.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game::bot {

namespace {
constexpr double kTapHold = 0.05;     // real seconds the finger stays down
constexpr double kStartTimeout = 0.5; // a release the controller did not take
constexpr double kRetry = 0.25;
constexpr float kAboveMiddle = 0.6f; // of a round part's radius

bool InsideBlocker(const ThrownWeapon& weapon, engine::Vec2 p) {
    if (!weapon.Blocker) return false;
    auto* rect = weapon.Blocker->gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::Rect r = rect->screenRect();
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The middle of the head's collider, when the ray through it meets the head first: the blade
// flies from the hand, not from the eye, so it must be aimed at the middle to meet the head.
// A part's middle (its collider's centre) as a screen point, when the camera ray through it meets
// the part first and the blade's own path, from the spawn point, meets the same character first:
// the blade flies from the hand, not from the eye.
std::optional<AimPoint> ClearShot(BotContext& ctx, const ThrownWeapon& weapon, engine::Camera& camera, characterscript& c,
                                  engine::Transform& part) {
    auto* collider = part.gameObject().GetComponent<engine::Collider>();
    engine::Vec3 middle = collider ? part.TransformPoint(collider->center()) : part.position();
    // A round part (the head) is aimed at a little above its middle: a blade drops on the way.
    if (auto* sphere = part.gameObject().GetComponent<engine::SphereCollider>())
        middle.y += kAboveMiddle * sphere->radius() * part.lossyScale().y;
    const engine::Vec3 s = camera.WorldToScreenPoint(middle);
    if (s.z <= camera.nearClipPlane) return std::nullopt;
    const engine::Vec2 p{s.x, s.y};
    if (!ScreenPointFree(ctx.world, p) || InsideBlocker(weapon, p)) return std::nullopt;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ctx.world, camera.ScreenPointToRay(p), hit, weapon.maxRange, weapon.targetLayer))
        return std::nullopt;
    if (hit.transform != &part) return std::nullopt;
    if (weapon._spawnPoint) {
        const engine::Vec3 from = weapon._spawnPoint->position();
        engine::RaycastHit path;
        if (!engine::Physics::Raycast(ctx.world, from, hit.point - from, path, weapon.maxRange, weapon.targetLayer))
            return std::nullopt;
        if (!path.transform || path.transform->gameObject().GetComponentInParent<characterscript>() != &c) return std::nullopt;
    }
    return AimPoint{&c, &part, p};
}

// The head first (a head hit kills at once), then the body, then the limbs.
std::optional<AimPoint> Target(BotContext& ctx, const ThrownWeapon& weapon, engine::Camera& camera) {
    std::vector<characterscript*> alive = LivingRagdolls();
    if (alive.empty()) return std::nullopt;
    const int first = ctx.random.Range(0, static_cast<int>(alive.size()));
    for (size_t i = 0; i < alive.size(); ++i) {
        characterscript& c = *alive[(first + i) % alive.size()];
        if (c.affectedBone)
            if (auto aim = ClearShot(ctx, weapon, camera, c, *c.affectedBone)) return aim;
        for (const auto& body : c.Ragdoll_Rb)
            if (body && body->gameObject().activeInHierarchy())
                if (auto aim = ClearShot(ctx, weapon, camera, c, body->transform())) return aim;
    }
    // Nothing in the clear: the body as the eye sees it.
    for (size_t i = 0; i < alive.size(); ++i) {
        characterscript& c = *alive[(first + i) % alive.size()];
        auto aim = FindAimPoint(ctx.world, camera, c, weapon.targetLayer, weapon.maxRange, ctx.random);
        if (aim && !InsideBlocker(weapon, aim->screen)) return aim;
    }
    return std::nullopt;
}
} // namespace

void ThrowPlayStyle::Play(BotContext& ctx) {
    const double now = ctx.world.time().unscaledTime;
    ThrownWeapon* weapon = weapon_ ? weapon_() : nullptr;
    if (!weapon) return;

    switch (state_) {
    case State::Ready: {
        if (now < retryAt_ || !weapon->isReady()) return;
        engine::Camera* camera = weapon->mainCamera ? weapon->mainCamera.get() : engine::Camera::main(ctx.world);
        std::optional<AimPoint> aim = camera ? Target(ctx, *weapon, *camera) : std::nullopt;
        if (!aim) {
            // Nobody in sight: the barrel that blows them up, when there is one.
            std::optional<engine::Vec2> charge;
            if (camera) charge = FindChargePoint(ctx.world, *camera, weapon->targetLayer, weapon->maxRange);
            if (!charge || InsideBlocker(*weapon, *charge)) {
                retryAt_ = now + kRetry;
                return;
            }
            at_ = *charge;
            ctx.hand.Down(at_, name_);
            ++throws_;
            engine::Log::Info("autoplay: throws a ", name_, " at a barrel");
            state_ = State::Down;
            since_ = now;
            return;
        }
        at_ = aim->screen;
        ctx.hand.Down(at_, name_);
        ++throws_;
        engine::Log::Info("autoplay: throws a ", name_, " at ", aim->character->gameObject().name, "'s ",
                          aim->part->gameObject().name, " (", static_cast<int>(at_.x), ", ", static_cast<int>(at_.y), ")");
        state_ = State::Down;
        since_ = now;
        return;
    }
    case State::Down:
        if (now - since_ < kTapHold) return;
        ctx.hand.Up(at_);
        state_ = State::Released;
        since_ = now;
        return;
    case State::Released:
        // Back to Ready once the hand has taken its aim line back (or the release was not taken).
        if (weapon->isReady() && now - since_ > kStartTimeout) state_ = State::Ready;
        else if (!weapon->isReady()) since_ = now - kStartTimeout;
        return;
    }
}

} // namespace game::bot

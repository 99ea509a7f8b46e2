/*
 * Plays the kicking mode with the bot's finger as a state machine that Play advances by one step
 * per call. StartGesture picks a target and presses; Sliding and Holding follow it through Track;
 * Released waits for the controller to turn busy, and Travelling for it to be ready again. The
 * target lives in aim_ and barrel_: with barrel_ set, aim_ has no character and TrackBarrel keeps
 * its screen point current. since_ is set again when a state begins a new wait, so each timeout
 * counts from there, in unscaled time.
 */
#include "game/bot/KickPlayStyle.hpp"

#include "game/attacks/KickController.hpp"
#include "game/bot/BotHand.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"

#include <algorithm>
#include <cmath>

namespace game::bot {

namespace {
constexpr float kSlideFrom = 70;         // pixels from the target where the finger goes down
constexpr int kSlideSteps = 3;           // moves onto the target
constexpr double kSlideStep = 0.04;      // real seconds between them
constexpr double kHold = 0.12;           // on the target before lifting
constexpr double kGiveUp = 1.5;          // held without anything to aim at: lift over the floor
constexpr double kStartTimeout = 0.5;    // a release the controller did not take
constexpr double kTripTimeout = 40;      // longer than any trip the limb can make
constexpr double kRetry = 0.25;          // nothing to aim at: look again after this
constexpr float kScreenMargin = 8;       // pixels kept from the screen's edges
constexpr float kBarrelAimHeight = 0.5f; // the middle of a standing barrel above its base

// The controller's own camera comes first, the world's main one only when it has none. The result
// can be null, so callers check it.
engine::Camera* AimCamera(engine::World& world, KickController& kick) {
    if (kick.mainCamera) return kick.mainCamera.get();
    return engine::Camera::main(world);
}
// A maxRange of zero or less counts as not set and falls back to OriginalRange.
float AimRange(const KickController& kick) { return kick.maxRange > 0 ? kick.maxRange : kick.OriginalRange; }
// "punches" with the session's fist showing, "kicks" with the shoe.
const char* StrikeVerb() {
    const GamePlayManager* session = SceneSession();
    return session && session->punchModel && session->punchModel->activeInHierarchy() ? "punches" : "kicks";
}
// A session without a player controller counts as controls on; no session at all counts as off.
bool ControlsOn() {
    GamePlayManager* session = SceneSession();
    PlayerController* player = session ? session->_playerController.get() : nullptr;
    return session && (!player || !player->IsGameOver);
}
} // namespace

// Forgets the target and the state but keeps retryAt_ and the kick counts. The finger itself is
// not touched here.
void KickPlayStyle::Interrupted() {
    state_ = State::Ready;
    aim_ = {};
    barrel_ = nullptr;
    livingAtKick_.clear();
}

// Handles one state and returns, so the press, each slide step and the release come in separate
// calls. Without a controller or a session it leaves the state as it is and carries on from there
// later.
void KickPlayStyle::Play(BotContext& ctx) {
    const double now = ctx.world.time().unscaledTime;
    KickController* kick = KickController::Instance.get();
    if (!kick || !SceneSession()) return;

    switch (state_) {
    case State::Ready:
        if (now >= retryAt_ && kick->isReady() && ControlsOn()) StartGesture(ctx, now);
        return;

    case State::Sliding: {
        // Track refreshes aim_ before the finger moves, so the slide ends where the target is now,
        // not where it was at the press. While nothing is in sight the finger rests, until kGiveUp
        // has passed since the press.
        if (!Track(ctx)) {
            if (now - since_ > kGiveUp) LiftOverFloor(ctx);
            return;
        }
        ++slideStep_;
        // Three steps put the finger at 1/3, 2/3 and 3/3 of the way, the last exactly on the
        // target. The cast matters: integer division would give 0 for the first two.
        ctx.hand.MoveTo(engine::Vec2::Lerp(start_, aim_.screen, static_cast<float>(slideStep_) / kSlideSteps));
        if (slideStep_ >= kSlideSteps) {
            state_ = State::Holding;
            // The hold counts from the arrival on the target, not from the press, and the wait for
            // a lost target starts over too.
            since_ = now;
        }
        return;
    }

    case State::Holding:
        // A target lost and found again does not restart the hold: if kHold has passed by then,
        // the finger lifts in that same call.
        if (!Track(ctx)) {
            if (now - since_ > kGiveUp) LiftOverFloor(ctx);
            return;
        }
        ctx.hand.MoveTo(aim_.screen);
        if (now - since_ < kHold) return;
        ctx.hand.Up(aim_.screen);
        ++kicks_;
        // Who is alive is noted at the lift, because after the blast its victims could not be told
        // from ragdolls that were dead before it.
        if (barrel_) {
            ++barrelKicks_;
            livingAtKick_.clear();
            LivingRagdolls(alive_);
            for (characterscript* c : alive_) livingAtKick_.emplace_back(c);
            engine::Log::Info("autoplay: ", StrikeVerb(), " the barrel ", barrel_->gameObject().name);
        } else {
            // Without a barrel, Track has just filled aim_ from AimAt, so the character and the
            // part are both set and can be dereferenced.
            engine::Log::Info("autoplay: ", StrikeVerb(), " ", aim_.character->gameObject().name, " at ",
                              aim_.part->gameObject().name);
        }
        state_ = State::Released;
        since_ = now;
        return;

    case State::Released:
        // The controller takes the release in the next frame; then the trip runs.
        if (!kick->isReady()) {
            state_ = State::Travelling;
            // From here since_ times the trip, for kTripTimeout.
            since_ = now;
        } else if (now - since_ > kStartTimeout) {
            // aim_ and barrel_ may still hold the old target here; StartGesture replaces both
            // before it presses again.
            state_ = State::Ready; // not taken (the controls went off): aim again
        }
        return;

    case State::Travelling:
        // The blast kills at once, on the frame the limb arrives.
        if (barrel_ && barrel_->hasExploded && !livingAtKick_.empty()) {
            // Counts those alive at the lift and dead now: of three noted, two now dead logs "2
            // ragdolls". A ragdoll whose object is gone is not counted.
            const auto took = std::count_if(livingAtKick_.begin(), livingAtKick_.end(),
                                            [](const engine::Ref<characterscript>& c) { return c && c->IsDead; });
            engine::Log::Info("autoplay: the barrel took ", took, took == 1 ? " ragdoll" : " ragdolls");
            // An emptied list keeps this message to once per kick, as later frames of the trip see
            // the same exploded barrel.
            livingAtKick_.clear();
        }
        if (!kick->isReady() && now - since_ < kTripTimeout) return;
        // Tells a miss only once the trip is over. A barrel kick has no character and a lift over
        // the floor has neither target, so each skips the messages that do not concern it.
        if (aim_.character && !aim_.character->IsDead)
            engine::Log::Info("autoplay: the kick missed ", aim_.character->gameObject().name);
        if (barrel_ && !barrel_->hasExploded)
            engine::Log::Info("autoplay: the kick missed the barrel ", barrel_->gameObject().name);
        state_ = State::Ready;
        aim_ = {};
        barrel_ = nullptr;
        return;
    }
}

// Called from Ready after Play has checked that the controller exists, which the dereference below
// relies on. Returning without a press leaves the state at Ready.
void KickPlayStyle::StartGesture(BotContext& ctx, double now) {
    KickController& kick = *KickController::Instance;
    engine::Camera* camera = AimCamera(ctx.world, kick);
    LivingRagdolls(alive_);
    const std::vector<characterscript*>& alive = alive_;
    if (!camera || alive.empty()) return;

    // From a random ragdoll on, the first one with a part in sight.
    const int first = ctx.random.Range(0, static_cast<int>(alive.size()));
    std::optional<AimPoint> aim;
    // The index wraps round, so each ragdoll gets one try: with three alive and first at 2, the
    // order is 2, 0, 1.
    for (size_t i = 0; i < alive.size() && !aim; ++i)
        aim = FindAimPoint(ctx.world, *camera, *alive[(first + i) % alive.size()], kick.targetLayer, AimRange(kick), ctx.random);
    // A barrel when its blast takes more than one kick would, or when nobody is in sight.
    barrel_ = nullptr;
    if (auto barrel = FindBarrel(ctx); barrel && (barrel->catches >= 2 || !aim)) {
        // barrel_, not aim_.part, decides how the target is followed later; the part is merely the
        // barrel's own transform.
        barrel_ = barrel->barrel;
        aim = AimPoint{nullptr, &barrel->barrel->transform(), barrel->screen};
    }
    if (!aim) {
        retryAt_ = now + kRetry;
        return;
    }
    aim_ = *aim;

    // Down a little way off the part, on nothing of the UI.
    auto& input = ctx.world.System<engine::InputSystem>();
    const float angle = ctx.random.Range(0.0f, 6.2831853f);
    // A random direction around the target: with angle 0 and the target at x 400, the finger
    // starts at x 470. Near an edge the clamp below shortens the slide, so x -50 becomes 1.
    start_ = {aim_.screen.x + kSlideFrom * std::cos(angle), aim_.screen.y + kSlideFrom * std::sin(angle)};
    start_.x = engine::Mathf::Clamp(start_.x, 1.0f, static_cast<float>(input.screenWidth() - 1));
    start_.y = engine::Mathf::Clamp(start_.y, 1.0f, static_cast<float>(input.screenHeight() - 1));
    // The target's own point is known to be free of UI, as both ways of finding an aim check that,
    // so it serves as the start when the offset point is covered.
    if (!ScreenPointFree(ctx.world, start_)) start_ = aim_.screen;
    ctx.hand.Down(start_, StrikeVerb());
    slideStep_ = 0;
    state_ = State::Sliding;
    since_ = now;
}

// On false aim_ keeps its old value, so callers must not move the finger to it. When TrackBarrel
// drops an exploded barrel, this call returns false and the next one looks for ragdolls.
bool KickPlayStyle::Track(BotContext& ctx) {
    if (barrel_) return TrackBarrel(ctx);
    KickController* kick = KickController::Instance.get();
    engine::Camera* camera = kick ? AimCamera(ctx.world, *kick) : nullptr;
    if (!camera) return false;
    // The same part while it stays in sight, else any part of any living ragdoll.
    if (aim_.character && !aim_.character->IsDead && aim_.part) {
        if (auto again = AimAt(ctx.world, *camera, *aim_.character, *aim_.part, kick->targetLayer, AimRange(*kick))) {
            aim_ = *again;
            return true;
        }
    }
    // Goes through the registry in order, without the random start of StartGesture, and never
    // switches to a barrel in mid-gesture.
    LivingRagdolls(alive_);
    for (characterscript* c : alive_)
        if (auto other = FindAimPoint(ctx.world, *camera, *c, kick->targetLayer, AimRange(*kick), ctx.random)) {
            aim_ = *other;
            return true;
        }
    return false;
}

// Picks the reachable barrel with the most living ragdolls in its blast. A barrel becomes the best
// only after passing every check, so a hidden one with many ragdolls around it does not shut out a
// visible one with fewer.
std::optional<KickPlayStyle::BarrelAim> KickPlayStyle::FindBarrel(BotContext& ctx) const {
    KickController* kick = KickController::Instance.get();
    engine::Camera* camera = kick ? AimCamera(ctx.world, *kick) : nullptr;
    if (!camera) return std::nullopt;
    LivingRagdolls(barrelAlive_);
    const std::vector<characterscript*>& alive = barrelAlive_;
    auto& input = ctx.world.System<engine::InputSystem>();
    const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
    std::optional<BarrelAim> best;
    ctx.world.ForEachObjectOfType<ExplosiveBarrel>([&](ExplosiveBarrel* barrel) {
        if (barrel->hasExploded || !barrel->gameObject().CompareTag("Barrel")) return;
        const engine::Vec3 centre = barrel->transform().position();
        int catches = 0;
        for (characterscript* c : alive) {
            // Measured from the hips, as a ragdoll's bones can move away from its root object; the
            // root serves when there is no such bone.
            engine::Transform* hips = c->transform().FindDeep("mixamorig:Hips");
            const engine::Vec3 body = hips ? hips->position() : c->transform().position();
            // Adds 1 or 0. With a radius of 5, ragdolls at 3, 4.9 and 5 give 2, as the edge itself
            // is outside.
            catches += engine::Vec3::Distance(body, centre) < barrel->explosionRadius;
        }
        // Comes before the projection and the ray, which are then spent only on a barrel that
        // would beat the best so far. On a tie the earlier barrel stays.
        if (catches == 0 || (best && best->catches >= catches)) return;
        const engine::Vec3 s = camera->WorldToScreenPoint(centre + engine::Vec3{0, kBarrelAimHeight, 0});
        if (s.z <= camera->nearClipPlane) return;
        const engine::Vec2 p{s.x, s.y};
        if (p.x < kScreenMargin || p.y < kScreenMargin || p.x > w - kScreenMargin || p.y > h - kScreenMargin) return;
        if (!ScreenPointFree(ctx.world, p)) return;
        engine::RaycastHit hit;
        // The first thing the ray meets must belong to the barrel, child objects included;
        // otherwise something stands in front of it.
        if (!engine::Physics::Raycast(ctx.world, camera->ScreenPointToRay(p), hit, AimRange(*kick), kick->targetLayer) ||
            !hit.transform || !hit.transform->IsChildOf(barrel->transform()))
            return;
        best = BarrelAim{barrel, p, catches};
    });
    return best;
}

// Updates only the screen point, from the same height above the base that FindBarrel aimed at.
bool KickPlayStyle::TrackBarrel(BotContext& ctx) {
    if (!barrel_ || barrel_->hasExploded) {
        barrel_ = nullptr;
        return false;
    }
    KickController* kick = KickController::Instance.get();
    engine::Camera* camera = kick ? AimCamera(ctx.world, *kick) : nullptr;
    if (!camera) return false;
    const engine::Vec3 s = camera->WorldToScreenPoint(barrel_->transform().position() + engine::Vec3{0, kBarrelAimHeight, 0});
    aim_.screen = {s.x, s.y};
    return true;
}

// Ends the gesture through Released like a real kick, so the limb's trip is still waited out, but
// kicks_ does not count it. Clearing the target keeps Travelling from reporting a miss.
void KickPlayStyle::LiftOverFloor(BotContext& ctx) {
    // Low on the screen the ray meets the floor close by: the limb is back soon.
    auto& input = ctx.world.System<engine::InputSystem>();
    // On a screen of 1000 by 2000 this is (500, 240).
    engine::Vec2 at{input.screenWidth() * 0.5f, input.screenHeight() * 0.12f};
    ctx.hand.MoveTo(at);
    ctx.hand.Up(at);
    engine::Log::Info("autoplay: nothing to kick, lifts over the floor");
    state_ = State::Released;
    since_ = ctx.world.time().unscaledTime;
    aim_ = {};
    barrel_ = nullptr;
}

} // namespace game::bot

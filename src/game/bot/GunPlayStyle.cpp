#include "game/bot/GunPlayStyle.hpp"

#include "game/attacks/Bullet.hpp"
#include "game/attacks/Cannon.hpp"
#include "game/attacks/GunSprint.hpp"
#include "game/bot/BotHand.hpp"
#include "game/bot/ChargeTarget.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/UIManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>

namespace game::bot {

namespace {
constexpr float kBulletRange = 200; // the guns' aim reaches across any level
constexpr float kMovedFrom = 40;    // pixels from the crosshair where a gesture comes down
constexpr double kMachineGunHold = 1.4;
constexpr double kCannonTap = 0.2;     // well short of the 0.5 s that charges the triple shot
constexpr double kCannonCharge = 0.75; // past it
constexpr double kElectricGrab = 0.35; // held on the hips before the drag
constexpr double kElectricDrag = 0.25;
constexpr float kElectricLift = 90; // pixels the drag moves up
constexpr double kFlameMax = 1.5;
constexpr double kGiveUp = 1.0; // held with nothing in sight
constexpr double kRetry = 0.25;
constexpr int kShotsPerGun = 6;         // then the next gun
constexpr int kBurningCount = 1000;     // what the flame sets on a body it reached
constexpr float kBallClearance = 0.25f; // a cannon ball's radius and a little
constexpr double kChargeHold = 0.8;     // a hold on a barrel: the beam or the flame reaches it by then
constexpr double kRocketMargin = 0.2;   // past a rocket's flight, before the next shot

GunSprint* Gun() {
    GamePlayManager* session = SceneSession();
    return session ? session->_gunSprint.get() : nullptr;
}
bool ControlsOn() {
    GamePlayManager* session = SceneSession();
    PlayerController* player = session ? session->_playerController.get() : nullptr;
    return session && session->CurrentGameMode == GameMode::Guns && (!player || !player->IsGameOver);
}
GunType Selected() { return static_cast<GunType>(PlayerController::CurrentSelectedGun()); }
engine::Camera* AimCamera(engine::World& world, GunSprint& gun) {
    return gun.mainCamera ? gun.mainCamera.get() : engine::Camera::main(world);
}
float Range(const GunSprint& gun, GunType type) {
    return type == GunType::Electric || type == GunType::Fire ? gun.maxRange : kBulletRange;
}
// Where the crosshair was last, in screen pixels.
std::optional<engine::Vec2> Crosshair() {
    GamePlayManager* session = SceneSession();
    PlayerController* player = session ? session->_playerController.get() : nullptr;
    if (!player || !player->pointer_2D) return std::nullopt;
    const engine::Vec3 p = player->pointer_2D->transform().position();
    return engine::Vec2{p.x, p.y};
}
// Where the shots of the selected gun leave from: the cannon's first muzzle, else the spawn point.
engine::Transform* Muzzle(GunSprint& gun, GunType type) {
    if (type == GunType::Cannon) {
        Cannon* cannon = Cannon::Instance.get();
        return cannon && !cannon->firePoint.empty() ? cannon->firePoint[0].get() : nullptr;
    }
    return gun._spawnPoint.get();
}
// Whether the first thing the line from `from` to `to` (and 1 m on) meets is `character`: 1 it is,
// 0 something else, -1 nothing.
int LineMeets(engine::World& world, engine::Vec3 from, engine::Vec3 to, float beyond, engine::LayerMask mask,
              const characterscript* character) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(world, from, (to - from).Normalized(), hit, engine::Vec3::Distance(from, to) + beyond, mask))
        return -1;
    return hit.transform && hit.transform->gameObject().GetComponentInParent<characterscript>() == character ? 1 : 0;
}

// The speed a cannon ball leaves the muzzle at: the cannon pushes it with fireForce for one physics
// step. 0 when there is no cannon (then its shot is taken as a straight line).
float CannonBallSpeed(engine::World& world) {
    Cannon* cannon = Cannon::Instance.get();
    if (!cannon || !cannon->projectilePrefab) return 0;
    auto* body = cannon->projectilePrefab->GetComponent<engine::Rigidbody>();
    if (!body || !body->useGravity()) return 0;
    return cannon->fireForce / body->mass() * world.time().fixedDeltaTime;
}

// A shot from `muzzle` at `part` reaches its character before anything else; `below` lowers the
// line by that much (a cannon ball is big: its underside must clear a wall too). A ball also
// falls on its way: with `speed` its underside follows the arc, in a few straight pieces, so a
// wall that the straight line just clears but the falling ball meets is seen in the way.
bool ShotClear(engine::World& world, engine::Transform* muzzle, const AimPoint& aim, engine::LayerMask mask, float below,
               float speed = 0) {
    if (!muzzle || !aim.part) return true;
    const engine::Vec3 lower{0, below, 0};
    const engine::Vec3 from = muzzle->position() - lower;
    const engine::Vec3 to = aim.part->position() - lower;
    const characterscript* character = aim.character.get();
    if (speed <= 0) return LineMeets(world, from, to, 1, mask, character) == 1;
    constexpr int kPieces = 8;
    const engine::Vec3 velocity = (to - from).Normalized() * speed;
    const engine::Vec3 gravity = engine::Physics::gravity(world);
    const float flight = engine::Vec3::Distance(from, to) / speed;
    auto arc = [&](int piece) {
        const float t = flight * static_cast<float>(piece) / kPieces;
        return from + velocity * t + gravity * (0.5f * t * t);
    };
    for (int i = 1; i <= kPieces; ++i) {
        const int met = LineMeets(world, arc(i - 1), arc(i), 0, mask, character);
        if (met >= 0) return met == 1;
    }
    // The underside came down beside or under the part without meeting anything: the ball itself
    // (its centre, `below` higher) must still meet the character where it comes down.
    return LineMeets(world, arc(kPieces - 1) + lower, arc(kPieces) + lower, 1, mask, character) == 1;
}
float Below(GunType type) { return type == GunType::Cannon ? kBallClearance : 0; }
float Speed(engine::World& world, GunType type) { return type == GunType::Cannon ? CannonBallSpeed(world) : 0; }
engine::Transform* Hips(characterscript& c) {
    for (const auto& body : c.Ragdoll_Rb)
        if (body && body->gameObject().name == "mixamorig:Hips") return &body->transform();
    return nullptr;
}
double PauseAfter(GunType type) {
    switch (type) {
    case GunType::Pistol: return 0.25;
    case GunType::Pump: return 0.4;
    case GunType::AKm: return 0.3;
    case GunType::Bazooka: return 0.7;
    case GunType::Cannon: return 0.6;
    case GunType::Electric: return 0.4;
    default: return 0.25;
    }
}
// The pause after a shot at `at`. A rocket is slow (about 2 s across a level): shot again before
// it lands, the next one flies past the body the first one has blown away and hits the floor.
double PauseAfterShot(GunSprint& gun, GunType type, engine::Vec3 at) {
    double pause = PauseAfter(type);
    engine::Transform* muzzle = Muzzle(gun, type);
    const float speed = gun._bulletSpeed / Bullet::kRocketSlowdown;
    if (type == GunType::Bazooka && muzzle && speed > 0)
        pause = std::max(pause, engine::Vec3::Distance(muzzle->position(), at) / speed + kRocketMargin);
    return pause;
}
} // namespace

void GunPlayStyle::Interrupted() {
    state_ = State::Ready;
    aim_ = {};
    charge_ = nullptr;
}

void GunPlayStyle::Play(BotContext& ctx) {
    const double now = ctx.world.time().unscaledTime;
    GunSprint* gun = Gun();
    if (!gun) return;

    switch (state_) {
    case State::Cooldown:
        if (now < until_) return;
        state_ = State::Ready;
        [[fallthrough]];
    case State::Ready:
        if (!ControlsOn()) return;
        if (ChangeGun(ctx, now)) return;
        if (!StartGesture(ctx, now)) {
            state_ = State::Cooldown;
            until_ = now + kRetry;
        }
        return;

    case State::Holding: {
        if (!ctx.hand.fingerDown()) {
            state_ = State::Ready;
            return;
        }
        const double held = now - since_;
        if (charge_.Identity()) {
            // On a barrel: held still until it goes off (or for the hold's time), then lifted.
            if (!charge_ || charge_->hasExploded || now >= until_) Lift(ctx, now, PauseAfter(gun_));
            return;
        }
        if (gun_ == GunType::Electric && held >= kElectricGrab) {
            // Held: the body hangs from the finger; lift it, then let go.
            if (dragAt_ == 0) {
                dragAt_ = now;
                dragFrom_ = ctx.hand.position();
            }
            const float k = static_cast<float>(engine::Mathf::Clamp01((now - dragAt_) / kElectricDrag));
            ctx.hand.MoveTo(dragFrom_ + engine::Vec2{0, kElectricLift * k});
            if (k >= 1) {
                engine::Log::Info("autoplay: throws ",
                                  aim_.character ? aim_.character->gameObject().name : std::string("nothing"),
                                  " with the electric gun");
                Lift(ctx, now, PauseAfter(gun_));
            }
            return;
        }
        if (!Track(ctx)) {
            if (held > kGiveUp) Lift(ctx, now, kRetry);
            return;
        }
        ctx.hand.MoveTo(aim_.screen);
        if (gun_ == GunType::Fire) {
            const bool burning = aim_.character && aim_.character->fullbodyCount >= kBurningCount;
            if ((burning && held > 0.2) || held > kFlameMax) Lift(ctx, now, PauseAfter(gun_));
            return;
        }
        if (now >= until_) Lift(ctx, now, PauseAfter(gun_));
        return;
    }
    }
}

bool GunPlayStyle::StartGesture(BotContext& ctx, double now) {
    GunSprint& gun = *Gun();
    engine::Camera* camera = AimCamera(ctx.world, gun);
    std::vector<characterscript*> alive = LivingRagdolls();
    if (!camera || alive.empty()) return false;
    gun_ = Selected();

    // From a random ragdoll on, the first one with a part in sight; the flame skips bodies that
    // burn already (they die on their own), the electric gun takes the hips and so does the
    // bazooka (its blast kills all around; a rocket at a foot comes down on the floor before it).
    const int first = ctx.random.Range(0, static_cast<int>(alive.size()));
    std::optional<AimPoint> aim;
    for (size_t i = 0; i < alive.size() && !aim; ++i) {
        characterscript& c = *alive[(first + i) % alive.size()];
        if (gun_ == GunType::Fire && c.fullbodyCount >= kBurningCount) continue;
        if (gun_ == GunType::Electric || gun_ == GunType::Bazooka)
            if (engine::Transform* hips = Hips(c)) aim = AimAt(ctx.world, *camera, c, *hips, gun.targetLayer, Range(gun, gun_));
        if (!aim) aim = FindAimPoint(ctx.world, *camera, c, gun.targetLayer, Range(gun, gun_), ctx.random);
        // Shots leave from the gun, below the eye: a part behind a low wall is seen but not hit.
        if (aim && gun_ != GunType::Electric && gun_ != GunType::Fire &&
            !ShotClear(ctx.world, Muzzle(gun, gun_), *aim, gun.targetLayer, Below(gun_), Speed(ctx.world, gun_))) {
            aim.reset();
            for (const auto& body : c.Ragdoll_Rb) {
                if (!body) continue;
                auto other = AimAt(ctx.world, *camera, c, body->transform(), gun.targetLayer, Range(gun, gun_));
                if (other && ShotClear(ctx.world, Muzzle(gun, gun_), *other, gun.targetLayer, Below(gun_), Speed(ctx.world, gun_))) {
                    aim = other;
                    break;
                }
            }
        }
    }
    if (!aim) return ShootCharge(ctx, *camera, now);
    aim_ = *aim;
    charge_ = nullptr;

    // Down away from the crosshair, so that the aim counts as moved.
    engine::Vec2 down = aim_.screen;
    if (auto cross = Crosshair(); cross && engine::Vec2::Distance(*cross, down) < kMovedFrom) {
        auto& input = ctx.world.System<engine::InputSystem>();
        down.y = down.y + kMovedFrom < input.screenHeight() - 1 ? down.y + kMovedFrom : down.y - kMovedFrom;
        if (!ScreenPointFree(ctx.world, down)) down = aim_.screen;
    }

    const char* what = engine::EnumName(gun_).data();
    switch (gun_) {
    case GunType::Pistol:
    case GunType::Pump:
    case GunType::AKm:
    case GunType::Bazooka:
        ctx.hand.Play(BotHand::Tap(aim_.screen), what);
        ++shots_;
        ++shotsSinceChange_;
        engine::Log::Info("autoplay: shoots ", aim_.character->gameObject().name, " at ", aim_.part->gameObject().name,
                          " with the ", what);
        state_ = State::Cooldown;
        until_ = now + PauseAfterShot(gun, gun_, aim_.part->position());
        return true;
    case GunType::Cannon:
        longHold_ = (cannonShots_++ % 2) == 1;
        until_ = now + (longHold_ ? kCannonCharge : kCannonTap);
        break;
    case GunType::MachineGun: until_ = now + kMachineGunHold; break;
    default: until_ = now + kFlameMax; break;
    }
    ctx.hand.Down(down, what);
    ++shots_;
    ++shotsSinceChange_;
    engine::Log::Info("autoplay: aims the ", what, " at ", aim_.character->gameObject().name, " (", aim_.part->gameObject().name,
                      gun_ == GunType::Cannon ? (longHold_ ? ", a long hold" : ", a tap") : "", ")");
    state_ = State::Holding;
    since_ = now;
    dragAt_ = 0;
    return true;
}

bool GunPlayStyle::Track(BotContext& ctx) {
    GunSprint* gun = Gun();
    engine::Camera* camera = gun ? AimCamera(ctx.world, *gun) : nullptr;
    if (!camera) return false;
    const float range = Range(*gun, gun_);
    if (aim_.character && !aim_.character->IsDead && aim_.part) {
        if (auto again = AimAt(ctx.world, *camera, *aim_.character, *aim_.part, gun->targetLayer, range)) {
            aim_ = *again;
            return true;
        }
    }
    if (gun_ == GunType::Fire || gun_ == GunType::Electric) return false; // a beam stays on its body
    for (characterscript* c : LivingRagdolls())
        if (auto other = FindAimPoint(ctx.world, *camera, *c, gun->targetLayer, range, ctx.random)) {
            aim_ = *other;
            return true;
        }
    return false;
}

void GunPlayStyle::Lift(BotContext& ctx, double now, double pause) {
    ctx.hand.Up(ctx.hand.position());
    state_ = State::Cooldown;
    until_ = now + pause;
    aim_ = {};
    charge_ = nullptr;
}

// Nobody in sight (behind a bunker, say): every one of these guns sets a barrel off, bullets and
// balls by hitting it, the beam and the flame by reaching it, so the shot goes at the barrel.
bool GunPlayStyle::ShootCharge(BotContext& ctx, engine::Camera& camera, double now) {
    GunSprint& gun = *Gun();
    const auto at = FindChargePoint(ctx.world, camera, gun.targetLayer, Range(gun, gun_));
    if (!at) return false;
    ExplosiveBarrel* charge = nullptr;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ctx.world, camera.ScreenPointToRay(*at), hit, Range(gun, gun_), gun.targetLayer) &&
        hit.transform)
        charge = hit.transform->gameObject().GetComponentInParent<ExplosiveBarrel>();
    if (!charge) return false;
    if (gun_ != GunType::Electric && gun_ != GunType::Fire) {
        // The shot leaves from the muzzle: the barrel must be in its line too.
        engine::Transform* muzzle = Muzzle(gun, gun_);
        if (muzzle) {
            const engine::Vec3 from = muzzle->position() - engine::Vec3{0, Below(gun_), 0};
            const engine::Vec3 to = hit.point;
            engine::RaycastHit line;
            if (engine::Physics::Raycast(ctx.world, from, (to - from).Normalized(), line, engine::Vec3::Distance(from, to) + 1,
                                         gun.targetLayer) &&
                (!line.transform || line.transform->gameObject().GetComponentInParent<ExplosiveBarrel>() != charge))
                return false;
        }
    }
    const char* what = engine::EnumName(gun_).data();
    ++shots_;
    ++shotsSinceChange_;
    engine::Log::Info("autoplay: shoots a barrel with the ", what);
    if (gun_ == GunType::Pistol || gun_ == GunType::Pump || gun_ == GunType::AKm || gun_ == GunType::Bazooka) {
        ctx.hand.Play(BotHand::Tap(*at), what);
        state_ = State::Cooldown;
        until_ = now + PauseAfterShot(gun, gun_, hit.point);
        return true;
    }
    // The hold guns come down away from the crosshair first, so that the aim counts as moved.
    engine::Vec2 down = *at;
    if (auto cross = Crosshair(); cross && engine::Vec2::Distance(*cross, down) < kMovedFrom) {
        auto& input = ctx.world.System<engine::InputSystem>();
        down.y = down.y + kMovedFrom < input.screenHeight() - 1 ? down.y + kMovedFrom : down.y - kMovedFrom;
        if (!ScreenPointFree(ctx.world, down)) down = *at;
    }
    ctx.hand.Down(down, what);
    if (down.x != at->x || down.y != at->y) ctx.hand.MoveTo(*at);
    charge_ = engine::Ref<ExplosiveBarrel>(charge);
    aim_ = {};
    state_ = State::Holding;
    since_ = now;
    dragAt_ = 0;
    until_ = now + (gun_ == GunType::Cannon ? kCannonTap : gun_ == GunType::MachineGun ? kMachineGunHold : kChargeHold);
    return true;
}

bool GunPlayStyle::ChangeGun(BotContext& ctx, double now) {
    GamePlayManager* session = SceneSession();
    if (!session || session->SpecialGuns || shotsSinceChange_ < kShotsPerGun) return false;
    UIManager* flow = session->_uiManager.get();
    engine::GameObject* button = flow && flow->NextGunBtn ? flow->NextGunBtn.get() : nullptr;
    if (!button || !button->activeInHierarchy() || !button->GetComponent<engine::Button>()) return false;
    auto* rect = button->GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::Rect r = rect->screenRect();
    const GunType before = Selected();
    ctx.hand.Play(BotHand::Tap({r.x + r.width / 2, r.y + r.height / 2}), "next gun");
    engine::Log::Info("autoplay: changes guns with the next-gun button (from the ", engine::EnumName(before), ")");
    shotsSinceChange_ = 0;
    ++gunChanges_;
    state_ = State::Cooldown;
    until_ = now + 0.7; // the controls come back 0.5 s after a change
    return true;
}

} // namespace game::bot

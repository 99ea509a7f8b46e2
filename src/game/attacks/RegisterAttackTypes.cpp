/*
 * Makes the attack component types known to the global type registry, with one Ensure call for
 * each type, all in one function.
 */
#include "game/attacks/RegisterAttackTypes.hpp"

#include "game/attacks/Bullet.hpp"
#include "game/attacks/Cannon.hpp"
#include "game/attacks/CannonBall.hpp"
#include "game/attacks/CollisionDetector.hpp"
#include "game/attacks/CurveLastPoints.hpp"
#include "game/attacks/FlightPose.hpp"
#include "game/attacks/GunSprint.hpp"
#include "game/attacks/HunterController.hpp"
#include "game/attacks/KickController.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/LineRendereMesh.hpp"
#include "game/attacks/ShootingController.hpp"
#include "game/attacks/ShurikenController.hpp"
#include "game/attacks/StrikeLimb.hpp"

namespace game {
void RegisterAttackTypes() {
    auto& r = engine::TypeRegistry::Global();
    // A new attack component needs its own line here and its header included above. The shared
    // base ThrownWeapon has no line; the concrete KnifeController that derives from it does.
    r.Ensure<GunSprint>();
    r.Ensure<KickController>();
    r.Ensure<ShootingController>();
    r.Ensure<HunterController>();
    r.Ensure<KnifeController>();
    r.Ensure<ShurikenController>();
    r.Ensure<CurveLastPoints>();
    r.Ensure<LineRendereMesh>();
    r.Ensure<Bullet>();
    r.Ensure<CannonBall>();
    r.Ensure<Cannon>();
    r.Ensure<CollisionDetector>();
    r.Ensure<StrikeLimb>();
    r.Ensure<FlightPose>();
}
} // namespace game

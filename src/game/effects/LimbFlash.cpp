/*
 * Draws a fading glow over a limb from a shell shaped on its collider. Flash sets the starting
 * strength and the time left and makes sure the shell exists, Tick runs that time down, and
 * Collect turns what remains into one draw, or none once the flash is over. The shell is built at
 * most once, so the collider's size and settings.grow count only as they stand at the first
 * Prepare or Flash.
 */
#include "game/effects/LimbFlash.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/Mesh.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace game {

namespace {

// The shell of every capsule limb of one size: a level of alike ragdolls flashes through a
// handful of meshes rather than one each limb. Shells are drawn, never edited, so sharing is safe.
std::shared_ptr<engine::Mesh> CapsuleShell(float radius, float height) {
    // A NaN in the key would break the map's ordering, so sizes that are not finite bypass the
    // cache.
    if (!std::isfinite(radius) || !std::isfinite(height)) return engine::Mesh::Capsule(radius, height);
    static std::mutex mutex;
    // Weak pointers let a shell die with its last limb. The key is the exact pair of floats, so
    // nearly equal sizes still get separate meshes.
    static std::map<std::pair<float, float>, std::weak_ptr<engine::Mesh>> shells;
    static size_t pruneAt = 64; // shells no limb holds are swept when the map reaches this size
    std::lock_guard<std::mutex> lock(mutex);
    std::weak_ptr<engine::Mesh>& entry = shells[{radius, height}];
    if (std::shared_ptr<engine::Mesh> live = entry.lock()) return live;
    std::shared_ptr<engine::Mesh> made = engine::Mesh::Capsule(radius, height);
    entry = made;
    // Expired entries stay until this sweep. The next threshold follows the survivors, which keeps
    // sweeps rare: 40 left set it to 80, 10 left set it to 64.
    if (shells.size() >= pruneAt) {
        std::erase_if(shells, [](const auto& e) { return e.second.expired(); });
        pruneAt = std::max<size_t>(64, shells.size() * 2);
    }
    return made;
}

} // namespace

void LimbFlash::Reflect(engine::TypeBuilder<LimbFlash>& t) { t.Inherit<engine::Renderer>(); }

LimbFlash& LimbFlash::On(engine::GameObject& limb) {
    if (auto* flash = limb.GetComponent<LimbFlash>()) return *flash;
    return limb.AddComponent<LimbFlash>();
}

void LimbFlash::Flash(float strength) {
    start_ = std::clamp(strength, 0.0f, 1.0f);
    left_ = settings.seconds;
    Prepare();
}

void LimbFlash::Prepare() {
    if (shellTried_) return;
    // Set before the attempt, so a limb without a usable collider is not searched again at each
    // hit.
    shellTried_ = true;
    BuildShell();
}

// Falls with the square of the share of time left: with 0.1 of 0.2 seconds to go, a full flash
// shows at 0.25.
float LimbFlash::strength() const {
    if (left_ <= 0 || settings.seconds <= 0) return 0;
    const float t = left_ / settings.seconds;
    return start_ * t * t; // a bright blink that falls off fast
}

void LimbFlash::Tick(const engine::TimeState& time) { left_ = std::max(0.0f, left_ - time.unscaledDeltaTime); }

bool LimbFlash::BuildShell() {
    using engine::Vec3;
    const float g = settings.grow;
    engine::GameObject& limb = gameObject();
    if (auto* capsule = limb.GetComponent<engine::CapsuleCollider>()) {
        const float r = capsule->radius() * g;
        // The height grows by the same margin as the radius at both ends: radius 0.1, height 0.5
        // and grow 1.15 give 0.115 and 0.53. It never drops below the diameter, the least a
        // capsule can have.
        const float h = std::max(capsule->height() + capsule->radius() * (g - 1) * 2, 2 * r);
        shell_ = CapsuleShell(r, h);
        // The mesh runs along Y; the collider along its own axis.
        engine::Quat axis = engine::Quat::Identity();
        if (capsule->direction() == 0) axis = engine::Quat::Euler(0, 0, 90);
        else if (capsule->direction() == 2) axis = engine::Quat::Euler(90, 0, 0);
        shellPose_ = engine::Mat4::TRS(capsule->center(), axis, Vec3::One());
    } else if (auto* sphere = limb.GetComponent<engine::SphereCollider>()) {
        shell_ = engine::Mesh::GetPrimitive(engine::PrimitiveType::Sphere);
        const float d = sphere->radius() * 2 * g;
        shellPose_ = engine::Mat4::TRS(sphere->center(), engine::Quat::Identity(), Vec3(d, d, d));
    } else if (auto* box = limb.GetComponent<engine::BoxCollider>()) {
        shell_ = engine::Mesh::GetPrimitive(engine::PrimitiveType::Cube);
        shellPose_ = engine::Mat4::TRS(box->center(), engine::Quat::Identity(), box->size() * g);
    }
    return shell_ != nullptr;
}

void LimbFlash::Collect(engine::RenderList& out) const {
    const float s = strength();
    if (s <= 0 || !shell_) return;
    engine::MeshDraw d;
    d.mesh = shell_;
    d.world = transform().localToWorldMatrix() * shellPose_;
    d.color = engine::Color(settings.color.r, settings.color.g, settings.color.b, settings.peak * s);
    d.blend = engine::BlendMode::Additive;
    d.unlit = true;
    d.layer = gameObject().layer();
    out.meshes.push_back(std::move(d));
}

} // namespace game

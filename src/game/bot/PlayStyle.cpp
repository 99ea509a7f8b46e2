/*
 * Works out where on the screen a finger can reach a living ragdoll. LivingRagdolls filters the
 * session's registry for callers to choose from; FindAimPoint then sorts one ragdoll's bodies by
 * preference and returns the first that passes AimAt. AimAt does the actual test: projection,
 * screen edges, UI, then a ray. Nothing carries over between calls except the storage of a scratch
 * list.
 */
#include "game/bot/PlayStyle.hpp"

#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/UiSystem.hpp"

#include <algorithm>
#include <string_view>

namespace game::bot {

namespace {
// Big, steady targets first: the torso, the hips, the head; limbs after them.
constexpr std::string_view kPreferredParts[] = {"mixamorig:Spine1", "mixamorig:Hips", "mixamorig:Head"};
constexpr float kScreenMargin = 8; // pixels kept from the screen's edges

// Lower is better: Spine1 gives 0, Hips 1, Head 2, and any other name 3.
int Preference(const engine::Transform& part) {
    for (int i = 0; i < static_cast<int>(std::size(kPreferredParts)); ++i)
        if (part.gameObject().name == kPreferredParts[i]) return i;
    return static_cast<int>(std::size(kPreferredParts));
}
} // namespace

GamePlayManager* SceneSession() { return GamePlayManager::Instance.get(); }

std::vector<characterscript*> LivingRagdolls() {
    std::vector<characterscript*> out;
    LivingRagdolls(out);
    return out;
}

// Clears the list first, so without a session or registry the caller gets an empty one, not last
// time's pointers.
void LivingRagdolls(std::vector<characterscript*>& out) {
    out.clear();
    GamePlayManager* session = SceneSession();
    if (!session || !session->RagDollsData) return;
    for (const auto& r : *session->RagDollsData)
        if (r && !r->IsDead && r->gameObject().activeInHierarchy()) out.push_back(r.get());
}

// Without a UI system every point is free.
bool ScreenPointFree(engine::World& world, engine::Vec2 point) {
    auto* ui = world.GetSystem<engine::UiSystem>();
    return !ui || ui->RaycastTopmost(point) == nullptr;
}

std::optional<AimPoint> FindAimPoint(engine::World& world, engine::Camera& camera, characterscript& character,
                                     engine::LayerMask mask, float range, engine::Random& random) {
    // The bot aims from the main thread only; the list keeps its room from call to call.
    static thread_local std::vector<engine::Transform*> parts;
    parts.clear();
    for (const auto& body : character.Ragdoll_Rb)
        if (body && body->gameObject().activeInHierarchy()) parts.push_back(&body->transform());
    // By preference, ties in body order (an insertion sort: stable, and no buffer to allocate).
    for (size_t i = 1; i < parts.size(); ++i)
        for (size_t j = i; j > 0 && Preference(*parts[j]) < Preference(*parts[j - 1]); --j) std::swap(parts[j], parts[j - 1]);
    // Chest or hips first, as it comes: both are big and steady.
    const int torso = static_cast<int>(
        std::count_if(parts.begin(), parts.end(), [](const engine::Transform* p) { return Preference(*p) < 2; }));
    // After the sort, a count of two means the chest and the hips hold the first two places, so
    // the swap cannot bring in a limb. With one of them missing the order stays.
    if (torso == 2 && random.Range(0, 2) == 1) std::swap(parts[0], parts[1]);
    for (engine::Transform* part : parts)
        if (auto aim = AimAt(world, camera, character, *part, mask, range)) return aim;
    return std::nullopt;
}

// The ray comes last, after the cheaper checks have had their chance to reject the part.
std::optional<AimPoint> AimAt(engine::World& world, engine::Camera& camera, characterscript& character, engine::Transform& part,
                              engine::LayerMask mask, float range) {
    auto& input = world.System<engine::InputSystem>();
    const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
    const engine::Vec3 s = camera.WorldToScreenPoint(part.position());
    // A point behind the camera or nearer than the near plane has no usable screen position.
    if (s.z <= camera.nearClipPlane) return std::nullopt;
    const engine::Vec2 p{s.x, s.y};
    // On a screen 1000 pixels wide, x from 8 to 992 passes, both ends included.
    if (p.x < kScreenMargin || p.y < kScreenMargin || p.x > w - kScreenMargin || p.y > h - kScreenMargin) return std::nullopt;
    if (!ScreenPointFree(world, p)) return std::nullopt;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(world, camera.ScreenPointToRay(p), hit, range, mask) || !hit.transform) return std::nullopt;
    // Any part of the same character may be hit first, such as an arm in front of the chest; a
    // wall or another ragdoll may not. The result still names the part asked for.
    if (hit.transform->gameObject().GetComponentInParent<characterscript>() != &character) return std::nullopt;
    return AimPoint{&character, &part, p};
}

} // namespace game::bot

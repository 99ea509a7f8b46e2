/*
 * Strikes ragdolls at a steady rate of game time. Update turns elapsed time into a number of
 * strikes, and Strike picks a body, then one of its limbs, and shows and pushes the hit. The picks
 * use the global random source, not the world's.
 */
#include "frontends/app/demo/DemoHits.hpp"

#include "game/attacks/HitFeedback.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <vector>

namespace ragdoll::demo {

void DemoHits::Update() {
    // Zero or less turns the strikes off; it would also keep the loop below from ending.
    if (interval <= 0) return;
    wait_ += world().time().deltaTime;
    // Keeps the remainder for later frames: a 0.6 s frame with interval 0.25 strikes twice and
    // leaves 0.1 s.
    while (wait_ >= interval) {
        wait_ -= interval;
        Strike();
    }
}

void DemoHits::Strike() {
    std::vector<game::characterscript*> bodies = world().FindObjectsOfType<game::characterscript>();
    if (bodies.empty()) return;
    auto& random = engine::Random::Global();
    game::characterscript* body = bodies[static_cast<size_t>(random.Range(0, static_cast<int>(bodies.size())))];
    std::vector<engine::Rigidbody*> limbs;
    // Only bodies with a collider on the same object can be picked.
    for (engine::Rigidbody* rb : body->gameObject().GetComponentsInChildren<engine::Rigidbody>())
        if (rb->gameObject().GetComponent<engine::Collider>()) limbs.push_back(rb);
    if (limbs.empty()) return;
    engine::Rigidbody* limb = limbs[static_cast<size_t>(random.Range(0, static_cast<int>(limbs.size())))];
    engine::Transform& part = limb->transform();
    game::ShowHit(world(), part, part.position());
    // Normalized first, so the impulse has the size of push whatever the sideways draw: x = 0
    // gives about (0, 0.57, 1.92) for push 2.
    limb->AddForce(engine::Vec3{random.Range(-1.0f, 1.0f), 0.3f, 1.0f}.Normalized() * push, engine::ForceMode::Impulse);
    ++hits_;
}

} // namespace ragdoll::demo

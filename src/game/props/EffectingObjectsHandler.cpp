/*
 * Reacts to two kinds of contact, both decided by ObjectType. OnHitBullet handles weapon hits
 * through one switch, while OnCollisionEnter handles only ragdoll bodies and acts only for spin
 * wheels and glass. Sounds go through the shared SoundsManager and are skipped when there is none.
 * IsRagdollBody and KnockAway keep no state and are free functions, so other props can use them
 * too.
 */
#include "game/props/EffectingObjectsHandler.hpp"

#include "game/effects/SoundsManager.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/tween/TweenAnimation.hpp"

namespace game {

namespace {
// Below this distance the line between the two objects gives no usable direction, and normalizing
// it would divide by almost zero.
constexpr float kSamePlace = 0.00001f;
// May be null, so callers check the result before playing anything.
SoundsManager* Sounds() { return SoundsManager::Instance.get(); }
} // namespace

bool IsRagdollBody(const engine::GameObject& object) {
    // Tests the layer of the very object that was touched, not of its parents, so each body part
    // has to be on the layer itself.
    return object.layer() == engine::LayerTable::Global().NameToLayer("Enemy");
}

void KnockAway(engine::GameObject& prop, const engine::GameObject& struckBy) {
    auto* body = prop.GetComponent<engine::Rigidbody>();
    if (!body) return;
    // Comes before the distance check, so a prop at the same spot as the body is still released,
    // just not pushed.
    body->SetIsKinematic(false);
    // Points from the striking body to the prop. With the body at the origin and the prop at (3,
    // 0, 4), the length is 5, the direction (0.6, 0, 0.8) and the impulse (6, 0, 8).
    const engine::Vec3 away = prop.transform().position() - struckBy.transform().position();
    if (away.Length() < kSamePlace) return;
    body->AddForce(away.Normalized() * kKnockImpulse, engine::ForceMode::Impulse);
}

void EffectingObjectsHandler::Reflect(engine::TypeBuilder<EffectingObjectsHandler>& t) {
    t.Field("ObjectType", &EffectingObjectsHandler::ObjectType);
    t.Field("onButtonHit", &EffectingObjectsHandler::onButtonHit);
    t.Field("breakGlassOnEnemy", &EffectingObjectsHandler::breakGlassOnEnemy);
    t.Field("playGlassBreakSound", &EffectingObjectsHandler::playGlassBreakSound);
    t.Field("playDoorOpenSound", &EffectingObjectsHandler::playDoorOpenSound);
    t.Field("playToiletBreak", &EffectingObjectsHandler::playToiletBreak);
    t.Method("OnHitBullet", &EffectingObjectsHandler::OnHitBullet);
    t.Method("OpenDoorSound", &EffectingObjectsHandler::OpenDoorSound);
}

void EffectingObjectsHandler::OnHitBullet() {
    engine::Log::Info("Function Called");
    // Counts hits on props of every kind, including the spin wheel, for which the switch below
    // does nothing.
    ++hits_;
    SoundsManager* sounds = Sounds();
    switch (ObjectType) {
    case EffectingObjects::SpinWheel: break;
    case EffectingObjects::Balloon: PopBalloon(); break;
    case EffectingObjects::Door: OpenDoor(); break;
    case EffectingObjects::Concrete:
        if (sounds) sounds->PlayConcreteCllip();
        break;
    case EffectingObjects::Wood:
        if (sounds) sounds->PlayWoodClip();
        break;
    case EffectingObjects::Glass:
        if (sounds) sounds->PlayGlassBreak();
        break;
    case EffectingObjects::toilet:
        if (sounds) sounds->PlayToiletBreak();
        break;
    case EffectingObjects::button:
        // The wired action runs before the sounds. The three sound flags are independent, so one
        // hit can play several sounds.
        onButtonHit.Invoke();
        if (sounds && playGlassBreakSound) sounds->PlayGlassBreak();
        if (sounds && playDoorOpenSound) sounds->PlayDoorOpen();
        if (sounds && playToiletBreak) sounds->PlayToiletBreak();
        break;
    }
}

void EffectingObjectsHandler::PopBalloon() {
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
    if (auto* tween = GetComponent<engine::TweenAnimation>()) tween->SetEnabled(false);
    // Relies on child order: the first child is the whole look and is hidden, the second is the
    // popped look and is shown. Either may be missing.
    engine::Transform& t = transform();
    if (t.childCount() > 0) t.GetChild(0)->gameObject().SetActive(false);
    if (t.childCount() > 1) t.GetChild(1)->gameObject().SetActive(true);
}

void EffectingObjectsHandler::OpenDoor() {
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetEnabled(true);
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
    OpenDoorSound();
}

void EffectingObjectsHandler::OpenDoorSound() {
    // Kept apart from OpenDoor so that it can be called by name without touching the animator or
    // the collider.
    if (SoundsManager* sounds = Sounds()) sounds->PlayDoorOpen();
}

void EffectingObjectsHandler::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !IsRagdollBody(*collision.gameObject)) return;
    if (ObjectType == EffectingObjects::SpinWheel) KnockAway(gameObject(), *collision.gameObject);
    // For glass, OnHitBullet plays only the sound; here the pieces are swapped in as well, if the
    // object also carries a BreakableObjectHandler.
    if (ObjectType == EffectingObjects::Glass && breakGlassOnEnemy) {
        if (SoundsManager* sounds = Sounds()) sounds->PlayGlassBreak();
        if (auto* breakable = GetComponent<BreakableObjectHandler>()) breakable->BreakObject();
    }
}

} // namespace game

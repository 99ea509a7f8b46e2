/*
 * Breaks a prop by switching components and objects that already exist. Nothing is created or
 * destroyed here, so the pieces must be placed and wired in the content beforehand.
 */
#include "game/props/BreakableObjectHandler.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace game {

void BreakableObjectHandler::Reflect(engine::TypeBuilder<BreakableObjectHandler>& t) {
    t.Field("BreakedParts", &BreakableObjectHandler::BreakedParts);
    t.Field("extras", &BreakableObjectHandler::extras);
    t.Method("BreakObject", &BreakableObjectHandler::BreakObject);
}

void BreakableObjectHandler::BreakObject() {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
    if (auto* mesh = GetComponent<engine::MeshCollider>()) mesh->SetEnabled(false);
    for (const auto& collider : extras)
        if (collider) collider->SetEnabled(false);
    if (BreakedParts) BreakedParts->SetActive(true);
    // Set even when there were no pieces to show, so isBroken tells that BreakObject has run, not
    // that anything visible changed.
    broken_ = true;
}

} // namespace game

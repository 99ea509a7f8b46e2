/*
 * Draws a line from the owner to a second transform each frame, and does nothing while either
 * reference is unset.
 */
#include "game/attacks/LineRendereMesh.hpp"

#include "platform/core/Transform.hpp"
#include "platform/render/LineRenderer.hpp"

namespace game {

void LineRendereMesh::Reflect(engine::TypeBuilder<LineRendereMesh>& t) {
    t.Field("lr", &LineRendereMesh::lr);
    t.Field("shoePosition", &LineRendereMesh::shoePosition);
}

void LineRendereMesh::Update() {
    if (!lr || !shoePosition) return;
    // Points 0 and 1 must exist before they are written; further points are left as they are.
    if (lr->positionCount() < 2) lr->SetPositionCount(2);
    lr->SetPosition(0, transform().position());
    lr->SetPosition(1, shoePosition->position());
    transform().LookAt(shoePosition->position());
}

} // namespace game

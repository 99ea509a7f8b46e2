/*
 * Takes hold of one material at start and moves its texture offset on each update. Without a
 * renderer the pointer stays null and the updates do nothing.
 */
#include "game/effects/TilesHandler.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/Renderer.hpp"

namespace game {

void TilesHandler::Reflect(engine::TypeBuilder<TilesHandler>& t) { t.Field("offsetToAdd", &TilesHandler::offsetToAdd); }

void TilesHandler::Start() {
    engine::Renderer* renderer = GetComponent<engine::Renderer>();
    if (!renderer) {
        engine::Log::Warning("TilesHandler on ", gameObject().name, ": no renderer to scroll");
        return;
    }
    renderer->material(); // makes the renderer's own copy
    // Fetched after the call above, so that this is the copy and not the shared material.
    mat = renderer->materials().front();
}

void TilesHandler::Update() {
    if (mat) mat->mainTextureOffset += offsetToAdd;
}

} // namespace game

/*
 * Enabling schedules glowon by its registered name; when it runs, it activates the glow object, or
 * logs a warning if the reference is empty.
 */
#include "game/effects/onglow.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

namespace game {

void onglow::Reflect(engine::TypeBuilder<onglow>& t) {
    t.Field("glow", &onglow::glow);
    t.Method("glowon", &onglow::glowon);
}

void onglow::OnEnable() { Invoke("glowon", kGlowDelay); }

void onglow::glowon() {
    if (engine::GameObject* g = glow.get()) g->SetActive(true);
    else engine::Log::Warning("onglow on ", gameObject().name, ": no glow object set");
}

} // namespace game

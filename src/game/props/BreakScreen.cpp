#include "game/props/BreakScreen.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physics/Collider.hpp"

namespace game {

void BreakScreen::Reflect(engine::TypeBuilder<BreakScreen>& t) {
    t.Field("BrokenScreen", &BreakScreen::BrokenScreen);
    t.Field("Sound", &BreakScreen::Sound);
}

void BreakScreen::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("wall")) return;
    if (Sound) Sound->Play();
    if (idx >= kStages) return;
    // A screen with fewer stages than three shows what it has; the count still moves on.
    if (idx < static_cast<int>(BrokenScreen.size()) && BrokenScreen[static_cast<size_t>(idx)])
        BrokenScreen[static_cast<size_t>(idx)]->SetActive(true);
    ++idx;
}

} // namespace game

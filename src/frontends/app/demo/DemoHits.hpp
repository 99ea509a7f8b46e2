#pragma once
// Strikes a random limb of the scene's ragdolls on a timer with the game's hit feedback (the
// limb's flash, the impact mark and the dust) and a push, so that the Crowd scene measures the
// frame rate with the effects of play on screen and not only the bodies.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace ragdoll::demo {

class DemoHits final : public engine::Component {
public:
    float interval = 0.25f; // game seconds between hits
    float push = 2.0f;      // the impulse on the struck limb, N s

    static void Reflect(engine::TypeBuilder<DemoHits>& t) {
        t.Field("interval", &DemoHits::interval);
        t.Field("push", &DemoHits::push);
    }

    int hits() const { return hits_; }
    void Update() override;

private:
    void Strike();
    float wait_ = 0;
    int hits_ = 0;
};

} // namespace ragdoll::demo

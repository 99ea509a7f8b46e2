#pragma once
// The gun controller of the guns mode. Here: the per-touch flags and the reset the session and
// the level flow call; firing comes with the gun work.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class GunSprint final : public engine::Component {
public:
    bool isPressed = false;     // the finger is down on a shot
    bool signal = false;        // cleared by the player controller every frame
    bool IsCurserMoved = false; // the aim moved far enough this touch

    static void Reflect(engine::TypeBuilder<GunSprint>& t) { t.Method("ResetData", &GunSprint::ResetData); }

    // Stops any firing in progress.
    void ResetData() {
        isPressed = false;
        IsCurserMoved = false;
        ++resets_;
    }
    int resets() const { return resets_; }

private:
    int resets_ = 0;
};

} // namespace game

#pragma once
// The gun controller of the guns mode. Here: the per-touch flags and the reset the session and
// the level flow call; firing comes with the gun work.

#include "game/modes/GunTrigger.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class GunSprint final : public GunTrigger {
public:
    static void Reflect(engine::TypeBuilder<GunSprint>& t) { t.Method("ResetData", &GunSprint::ResetData); }

    // Stops any firing in progress.
    void ResetData() override {
        isPressed = false;
        IsCurserMoved = false;
        ++resets_;
    }
    int resets() const { return resets_; }

private:
    int resets_ = 0;
};

} // namespace game

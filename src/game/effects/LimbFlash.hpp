#pragma once
// A short flash over one struck limb: a slightly larger, additive, unlit copy of the limb's
// collider shape (capsule, sphere or box) that fades out over a fraction of a second. It follows
// the limb's shape through its collider, not its mesh, so any body mesh flashes the same way.
// Each hit restarts it at full strength; it counts real time, so a flash stays short in the slow
// motion of an explosion.
//
//   LimbFlash::On(part.gameObject()).Flash();

#include "platform/math/Color.hpp"
#include "platform/render/Renderer.hpp"

#include <memory>

namespace engine {
class GameObject;
class Mesh;
} // namespace engine

namespace game {

struct LimbFlashSettings {
    float seconds = 0.2f;                      // from full strength to nothing
    float grow = 1.15f;                        // the shell around the limb, times the collider's size
    engine::Color color{1.0f, 0.93f, 0.8f, 1}; // warm white
    float peak = 0.85f;                        // the added light at the start
};

class LimbFlash final : public engine::Renderer {
public:
    LimbFlashSettings settings;

    static void Reflect(engine::TypeBuilder<LimbFlash>& t);

    // The limb's flash, added the first time.
    static LimbFlash& On(engine::GameObject& limb);

    // Starts again at full strength (times `strength`, 0 to 1).
    void Flash(float strength = 1.0f);
    // Builds the shell now rather than at the first flash (when the level is built).
    void Prepare();
    // The flash's strength now: 1 just after Flash(), 0 once it is over.
    float strength() const;

    void Tick(const engine::TimeState& time) override;
    bool ticks() const override { return true; }
    void Collect(engine::RenderList& out) const override;

private:
    // The shell in the limb's space, built from its collider at the first flash; false when the
    // limb has no collider to take the shape from.
    bool BuildShell();

    std::shared_ptr<engine::Mesh> shell_;
    engine::Mat4 shellPose_; // collider centre and axis, in the limb's space
    bool shellTried_ = false;
    float left_ = 0;
    float start_ = 0;
};

} // namespace game

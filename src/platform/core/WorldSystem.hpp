#pragma once
// An engine service attached to a world (physics, input, animation, audio, rendering...).
// The world calls each phase hook in the order systems were added.

namespace engine {

class World;

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnFixedStep(float /*dt*/) {} // after FixedUpdate callbacks: simulate and report contacts
    virtual void OnInput() {}                 // latch this frame's input before frame updates
    virtual void OnUpdate() {}                // after frame updates, routines and delayed calls
    virtual void OnAnimate() {}               // after LateUpdate: animation and IK
    virtual void OnRender() {}                // gather what the frame shows
    virtual void OnEndOfFrame() {}            // after end-of-frame waits, before destruction
    virtual void OnSceneUnloaded() {}         // after a scene's objects were destroyed
};

} // namespace engine

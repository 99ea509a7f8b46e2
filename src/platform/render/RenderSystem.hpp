#pragma once
// The world's rendering service: it knows the screen size, the cameras, lights, renderers and
// particle systems, advances particles and trails in game time, and each frame gathers what the
// scene shows into a RenderList for the front end.

#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"
#include "platform/render/RenderList.hpp"

#include <cstdint>
#include <vector>

namespace engine {

class Camera;
class Light;
class Renderer;
class ParticleSystem;
class World;

struct RenderStats {
    int views = 0;
    int meshDraws = 0;
    int triangles = 0;
    int lines = 0;
    int particles = 0;
};

class RenderSystem final : public WorldSystem {
public:
    static constexpr int kDefaultScreenWidth = 540;
    static constexpr int kDefaultScreenHeight = 960;

    explicit RenderSystem(World& world) : world_(world) {}

    // The screen in pixels; the front end keeps it in step with the window.
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Gathering the frame's list can be switched off where nobody draws it; particles and
    // trails still advance, since game code reads their state.
    void SetCollectEnabled(bool enabled) { collect_ = enabled; }
    bool collectEnabled() const { return collect_; }

    const RenderList& renderList() const { return list_; }
    const RenderStats& stats() const { return stats_; }

    // Cameras in the order they were first enabled; dead ones are skipped.
    std::vector<Camera*> cameras() const;
    // The same without building a list; destroyed cameras read as null.
    const std::vector<Ref<Camera>>& cameraRefs() const { return cameras_; }

    // Called by the components when first enabled.
    void Register(Camera& c);
    void Register(Light& l);
    void Register(Renderer& r);
    void Register(ParticleSystem& p);
    // Called by a registered particle system that starts playing or gets particles: only
    // those are advanced each frame, until they are stopped and empty again.
    void Wake(ParticleSystem& p);

    // Advances particles by the frame's game time, then gathers the list.
    void OnRender() override;

    // Builds the list now, without advancing anything (tests, screenshots of a paused world).
    void Collect();

private:
    // Dropping dead entries walks every list; without a list to gather that is done now and then.
    static constexpr int64_t kCompactInterval = 256;
    void Compact();

    World& world_;
    int screenWidth_ = kDefaultScreenWidth;
    int screenHeight_ = kDefaultScreenHeight;
    bool collect_ = true;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<Light>> lights_;
    std::vector<Ref<Renderer>> renderers_;
    std::vector<Ref<ParticleSystem>> particleSystems_;
    std::vector<Ref<ParticleSystem>> liveParticleSystems_; // playing, paused or with particles
    std::vector<Ref<Renderer>> tickingRenderers_;
    RenderList list_;
    RenderStats stats_;
    int64_t lastCompactFrame_ = 0;
};

} // namespace engine

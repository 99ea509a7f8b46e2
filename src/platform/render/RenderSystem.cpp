/*
 * Keeps weak lists of the scene's render components and turns them into one RenderList per frame.
 * Components enter through Register; OnRender then advances the awake particle systems, ticks the
 * renderers that asked for it and only then collects, so the list shows this frame's state.
 * Disabled components stay registered and are filtered at each use, while destroyed ones read as
 * null until a compaction removes them.
 */
#include "platform/render/RenderSystem.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshLibrary.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/Renderer.hpp"

#include <algorithm>

namespace engine {

namespace {
template <class T>
void DropDead(std::vector<Ref<T>>& list) {
    // Keeps the order of the survivors, on which the choice of light and the order of equal-depth
    // cameras rest.
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
}
} // namespace

void RenderSystem::Register(Camera& c) { cameras_.push_back(&c); }
void RenderSystem::Register(Light& l) { lights_.push_back(&l); }
void RenderSystem::Register(Renderer& r) {
    renderers_.push_back(&r);
    // ticks() is asked only here, so its answer has to be settled by the time the renderer
    // registers.
    if (r.ticks()) tickingRenderers_.push_back(&r);
}

void RenderSystem::Register(ParticleSystem& p) {
    particleSystems_.push_back(&p);
    if (p.needsAdvance()) Wake(p);
}

void RenderSystem::Wake(ParticleSystem& p) {
    // The flag keeps a system from entering the live list twice, which would advance it twice per
    // frame.
    if (p.awake_) return;
    p.awake_ = true;
    liveParticleSystems_.push_back(&p);
}

void RenderSystem::SetScreenSize(int width, int height) {
    // A size of 0 or less, as from a minimised window, becomes 1 so that width and height can
    // serve as divisors.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> out;
    out.reserve(cameras_.size());
    for (const auto& c : cameras_)
        if (Camera* p = c.get()) out.push_back(p);
    return out;
}

void RenderSystem::Compact() {
    // The live particle list is left out because OnRender purges it every frame.
    DropDead(cameras_);
    DropDead(lights_);
    DropDead(renderers_);
    DropDead(particleSystems_);
    DropDead(tickingRenderers_);
    lastCompactFrame_ = world_.time().frameCount;
}

void RenderSystem::OnRender() {
    const TimeState& t = world_.time();
    // Indexed loops: a game callback could register more while we walk the lists.
    for (size_t i = 0; i < liveParticleSystems_.size(); ++i) {
        ParticleSystem* p = liveParticleSystems_[i].get();
        if (!p) continue;
        // A disabled system with particles left stays in the live list but stands still until it
        // is enabled again.
        if (p->isActiveAndEnabled()) p->Advance(p->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
        if (!p->needsAdvance()) {
            // The flag is cleared together with the entry so that a later Wake can add the system
            // again. The entry is only emptied, since erasing it here would shift the ones still
            // to be visited.
            p->awake_ = false;
            liveParticleSystems_[i].Reset();
        }
    }
    DropDead(liveParticleSystems_);
    for (size_t i = 0; i < tickingRenderers_.size(); ++i)
        if (Renderer* r = tickingRenderers_[i].get(); r && r->isVisible()) r->Tick(t);
    // Collect compacts by itself; without it the lists are compacted every 256 frames, so after
    // frame 100 next at frame 356.
    if (collect_) Collect();
    else if (t.frameCount - lastCompactFrame_ >= kCompactInterval) Compact();
}

void RenderSystem::Collect() {
    MeshLibrary::Global().BuildPending();
    Compact();
    list_.Clear();
    list_.frame = world_.time().frameCount;
    list_.screenWidth = screenWidth_;
    list_.screenHeight = screenHeight_;

    for (const auto& ref : cameras_)
        if (Camera* c = ref.get(); c && c->isActiveAndEnabled()) list_.views.push_back(c->MakeView());
    // Stable, so cameras of equal depth draw in the order they registered.
    std::stable_sort(list_.views.begin(), list_.views.end(),
                     [](const RenderView& a, const RenderView& b) { return a.depth < b.depth; });

    // The first enabled light wins; with none, the default light set by Clear stays.
    for (const auto& ref : lights_)
        if (Light* l = ref.get(); l && l->isActiveAndEnabled()) {
            list_.light = l->MakeLight();
            break;
        }

    for (const auto& ref : renderers_)
        if (Renderer* r = ref.get(); r && r->isVisible()) r->Collect(list_);
    for (const auto& ref : particleSystems_)
        if (ParticleSystem* p = ref.get(); p && p->isActiveAndEnabled()) p->AppendParticles(list_);

    stats_ = {};
    stats_.views = static_cast<int>(list_.views.size());
    stats_.meshDraws = static_cast<int>(list_.meshes.size());
    // Counts the full meshes, even where a draw also carries a coarse one.
    for (const MeshDraw& d : list_.meshes) stats_.triangles += static_cast<int>(d.mesh->subMesh(d.subMesh).indexCount / 3);
    stats_.lines = static_cast<int>(list_.lines.size());
    stats_.particles = static_cast<int>(list_.particles.size());
}

} // namespace engine

/*
 * Enters the render components into the global type registry from one handwritten list, so a new
 * component type of this module needs its own line here. The abstract base Renderer is listed
 * beside the types that can be created.
 */
#include "platform/render/RegisterRenderTypes.hpp"

#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/LineRenderer.hpp"
#include "platform/render/MeshFilter.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"
#include "platform/render/TrailRenderer.hpp"

namespace engine {

void RegisterRenderTypes() {
    auto& r = TypeRegistry::Global();
    r.Ensure<Camera>();
    r.Ensure<Light>();
    r.Ensure<Renderer>();
    r.Ensure<MeshFilter>();
    r.Ensure<MeshRenderer>();
    r.Ensure<SkinnedMeshRenderer>();
    r.Ensure<LineRenderer>();
    r.Ensure<TrailRenderer>();
    r.Ensure<ParticleSystem>();
}

} // namespace engine

/*
 * Hands the prop component types to the global type registry, one Ensure call per type. Each type
 * describes its own fields and methods in its Reflect, so a new field needs no change here, while
 * a new component type needs its own include and line.
 */
#include "game/props/RegisterPropsTypes.hpp"

#include "game/props/AddForceHandler.hpp"
#include "game/props/BreakScreen.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "game/props/RepeatingTask.hpp"
#include "game/props/SpecialTaskHandler.hpp"
#include "game/props/Sphere.hpp"
#include "game/props/ThrowObject.hpp"
#include "game/props/deformablemesh.hpp"
#include "game/props/demomeshdeformer.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

// Has to run before content that names these types is loaded.
void RegisterPropsTypes() {
    auto& r = engine::TypeRegistry::Global();
    r.Ensure<ExplosiveBarrel>();
    r.Ensure<BreakableObjectHandler>();
    r.Ensure<BreakScreen>();
    r.Ensure<AddForceHandler>();
    r.Ensure<ThrowObject>();
    r.Ensure<EffectingObjectsHandler>();
    r.Ensure<Sphere>();
    r.Ensure<SpecialTaskHandler>();
    r.Ensure<RepeatingTask>();
    r.Ensure<deformablemesh>();
    r.Ensure<demomeshdeformer>();
}

} // namespace game

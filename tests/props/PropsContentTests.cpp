// The props as content ships them: every template loads, every level of the list loads, and every
// prop kind appears in some level.

#include "props/PropsFixture.hpp"

#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/props/AddForceHandler.hpp"
#include "game/props/BreakScreen.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "game/props/SpecialTaskHandler.hpp"
#include "game/props/Sphere.hpp"
#include "game/props/ThrowObject.hpp"
#include "game/session/RegisterSessionTypes.hpp"
#include "platform/content/Settings.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace propstest {
namespace {

// Builds every level of the content's list as a template and gathers the prop kinds found in any
// of them into one set of strings. When the whole list has been read, a fixed list of expected
// names is checked against that set, so a kind passes as soon as a single level holds it. The
// session and attack types are registered before the first level is built, on top of those the
// fixture's constructor registers.
TEST_F(PropsTest, EveryPropKindIsInSomeLevel) {
    RegisterSessionTypes();
    RegisterAttackTypes(); // the dents of the dent plates
    std::ifstream in(std::string(RAGDOLL_CONTENT_DIR) + "/settings/levels.json");
    const auto list = nlohmann::json::parse(in)["levels"];
    // A floor, not an exact count, so levels can be added freely. A document without the key gives
    // a null value of size 0 and also stops here.
    ASSERT_GE(list.size(), 24u);
    std::set<std::string> kinds;
    for (const auto& name : list) {
        std::string error;
        const std::string file = "levels/" + name.get<std::string>() + ".json";
        auto doc = loader->library().Read(file, error);
        // Asserting ends the test at the first unreadable level, because kinds gathered from half
        // a list would report props as absent that later levels hold.
        ASSERT_TRUE(doc) << error;
        GameObject* level = loader->BuildTemplate(*doc, DocumentKind::Level, file, name.get<std::string>(), error);
        ASSERT_TRUE(level) << name << ": " << error;
        auto note = [&](const char* kind, bool present) {
            if (present) kinds.insert(kind);
        };
        note("ExplosiveBarrel", !level->GetComponentsInChildren<ExplosiveBarrel>(true).empty());
        note("BreakableObjectHandler", !level->GetComponentsInChildren<BreakableObjectHandler>(true).empty());
        note("BreakScreen", !level->GetComponentsInChildren<BreakScreen>(true).empty());
        note("AddForceHandler", !level->GetComponentsInChildren<AddForceHandler>(true).empty());
        note("ThrowObject", !level->GetComponentsInChildren<ThrowObject>(true).empty());
        note("Sphere", !level->GetComponentsInChildren<Sphere>(true).empty());
        note("SpecialTaskHandler", !level->GetComponentsInChildren<SpecialTaskHandler>(true).empty());
        // One handler class serves several kinds, told apart by ObjectType. A door is stored as
        // "EffectingObjects.Door", so the names checked below must match the enum's spelling,
        // lower-case ones included.
        for (EffectingObjectsHandler* h : level->GetComponentsInChildren<EffectingObjectsHandler>(true))
            kinds.insert("EffectingObjects." + std::string(EnumName(h->ObjectType)));
    }
    // Expecting instead of asserting lets one run name all the kinds that are absent.
    for (const char* kind : {"ExplosiveBarrel", "BreakableObjectHandler", "BreakScreen", "AddForceHandler", "ThrowObject",
                             "Sphere", "SpecialTaskHandler", "EffectingObjects.SpinWheel", "EffectingObjects.Balloon",
                             "EffectingObjects.Door", "EffectingObjects.Concrete", "EffectingObjects.Wood",
                             "EffectingObjects.Glass", "EffectingObjects.toilet", "EffectingObjects.button"})
        EXPECT_TRUE(kinds.count(kind)) << kind << " is in no level";
}

} // namespace
} // namespace propstest

// Fuzzes one kind of content document (a level, a template or a scene) the way the game reads
// it: the text through the JSON reader, the shape check, then the builder with every component
// type of the game registered, as template storage in a world whose content folder is the game's
// own (so "@Template" and instances resolve to real templates). Whatever is built is destroyed
// again. Any crash, sanitizer report or escaping exception is a fault.

#include "frontends/app/GameModules.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/DocumentBuilder.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

#if defined(FUZZ_KIND_LEVEL)
constexpr engine::DocumentKind kKind = engine::DocumentKind::Level;
const char* const kFile = "content/levels/Fuzz.json";
#elif defined(FUZZ_KIND_TEMPLATE)
constexpr engine::DocumentKind kKind = engine::DocumentKind::Template;
const char* const kFile = "content/templates/Fuzz.json";
#else
constexpr engine::DocumentKind kKind = engine::DocumentKind::Scene;
const char* const kFile = "content/scenes/Fuzz.json";
#endif

struct Setup {
    engine::World world;
    engine::ContentLoader* loader = nullptr;

    Setup() {
        ragdoll::ModuleList modules;
        ragdoll::AddGameModules(modules);
        for (const ragdoll::GameModule& m : modules.modules())
            if (m.registerTypes) m.registerTypes();
        loader = &engine::ContentLoader::Install(world, std::make_shared<engine::ContentLibrary>(RAGDOLL_CONTENT_DIR));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::ParseJsonText(text, kFile, error);
    if (!doc) return 0;
    if (!engine::CheckDocument(*doc, kKind, kFile, error)) return 0;
    engine::DocumentBuilder builder(*setup->loader, kFile, true, "Fuzz");
    std::vector<engine::GameObject*> roots;
    builder.Build(*doc, roots, error);
    for (engine::GameObject* root : roots) setup->world.DestroyImmediate(root);
    return 0;
}

#pragma once
// How a surface looks: a colour lit by the scene's light, an emission that glows regardless of
// light, and how it blends. Materials are shared by reference: a renderer's `sharedMaterial`
// is the asset many objects use; `Renderer::material()` makes that renderer its own copy on
// first use, so tinting one ragdoll leaves the others alone.

#include "platform/core/FieldCodec.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Vec.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

enum class BlendMode {
    Opaque,      // depth-written, alpha ignored
    Transparent, // alpha-blended, drawn after opaque surfaces, back to front
    Additive,    // light added on top (flashes, sparks, fire)
};

template <>
struct EnumNames<BlendMode> {
    static constexpr std::pair<BlendMode, std::string_view> values[] = {
        {BlendMode::Opaque, "Opaque"}, {BlendMode::Transparent, "Transparent"}, {BlendMode::Additive, "Additive"}};
};

// What the surface is made of, for the shading: plain paint, the ground (a tiled floor that
// shows scale), wood (grain), glass (see-through with a bright rim), metal (sharp highlights).
enum class SurfaceKind { Plain, Ground, Wood, Glass, Metal };

template <>
struct EnumNames<SurfaceKind> {
    static constexpr std::pair<SurfaceKind, std::string_view> values[] = {{SurfaceKind::Plain, "Plain"},
                                                                          {SurfaceKind::Ground, "Ground"},
                                                                          {SurfaceKind::Wood, "Wood"},
                                                                          {SurfaceKind::Glass, "Glass"},
                                                                          {SurfaceKind::Metal, "Metal"}};
};

class Material {
public:
    std::string name = "Default";
    Color color = Color::White();
    Color emission = Color::Black();
    BlendMode blend = BlendMode::Opaque;
    bool unlit = false; // colour as is, no shading (UI-like props, effects)
    SurfaceKind surface = SurfaceKind::Plain;
    Vec2 mainTextureOffset; // scrolled by effect behaviours; kept for them to read back
    Vec2 mainTextureScale{1, 1};

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    // Named colour properties as the game's shaders call them: "_Color", "_EmissionColor".
    bool HasProperty(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color value);
};

// Materials content refers to by name ("RagdollRed"). Filled at start-up from content.
class MaterialLibrary {
public:
    static MaterialLibrary& Global();
    void Add(std::shared_ptr<Material> material); // replaces one of the same name
    std::shared_ptr<Material> Find(std::string_view name) const;
    void Clear() { byName_.clear(); }

private:
    std::unordered_map<std::string, std::shared_ptr<Material>> byName_;
};

// Content writes a material as the name of a library material ("RagdollRed") or inline:
// {"name": "Floor", "color": [0.4, 0.5, 0.4], "emission": [0,0,0], "blend": "Opaque", "unlit": false,
// "surface": "Wood"}.
// Copies made by Instantiate share the material, as the original did.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static bool Read(const nlohmann::json& j, std::shared_ptr<Material>& out, FieldReadContext& ctx);
    static void Copy(const std::shared_ptr<Material>& src, std::shared_ptr<Material>& dst, const CloneMap&) { dst = src; }
    static nlohmann::json Write(const std::shared_ptr<Material>& m);
};

} // namespace engine

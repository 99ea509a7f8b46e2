/*
 * Gives materials access to colours by property name, a process-wide table of materials by name,
 * and a JSON form. Reading a string looks it up in that table, so the library must be filled
 * before content that names its materials is read. Reading an object builds a separate material
 * that is not added to the table.
 */
#include "platform/render/Material.hpp"

#include "platform/core/Log.hpp"

namespace engine {

// Keep these names in step with GetColor and SetColor, which warn about others.
bool Material::HasProperty(std::string_view p) const { return p == "_Color" || p == "_EmissionColor"; }

Color Material::GetColor(std::string_view p) const {
    if (p == "_Color") return color;
    if (p == "_EmissionColor") return emission;
    Log::Warning(Concat("Material '", name, "' has no colour property ", p));
    return Color::Black();
}

void Material::SetColor(std::string_view p, Color value) {
    if (p == "_Color") color = value;
    else if (p == "_EmissionColor") emission = value;
    else Log::Warning(Concat("Material '", name, "' has no colour property ", p));
}

MaterialLibrary& MaterialLibrary::Global() {
    static MaterialLibrary library;
    return library;
}

void MaterialLibrary::Add(std::shared_ptr<Material> material) {
    if (!material) return;
    // The key is the name at this moment; renaming the material later does not move its entry. The
    // move empties the pointer after the key has been read.
    byName_[material->name] = std::move(material);
}

std::shared_ptr<Material> MaterialLibrary::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// Null clears the pointer, a string shares a library material and an object makes a new one. On
// failure `out` keeps its old value and ctx.error says why.
bool FieldCodec<std::shared_ptr<Material>>::Read(const nlohmann::json& j, std::shared_ptr<Material>& out, FieldReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (j.is_string()) {
        auto m = MaterialLibrary::Global().Find(j.get<std::string>());
        if (!m) {
            ctx.error = "unknown material \"" + j.get<std::string>() + "\"";
            return false;
        }
        out = std::move(m);
        return true;
    }
    if (!j.is_object()) {
        ctx.error = "expected a material name or a material object";
        return false;
    }
    // Keys left out keep the class defaults, so {"name": "Floor"} reads as opaque white.
    auto m = std::make_shared<Material>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ok = true;
        if (key == "name") ok = FieldCodec<std::string>::Read(*it, m->name, ctx);
        else if (key == "color") ok = FieldCodec<Color>::Read(*it, m->color, ctx);
        else if (key == "emission") ok = FieldCodec<Color>::Read(*it, m->emission, ctx);
        else if (key == "blend") ok = FieldCodec<BlendMode>::Read(*it, m->blend, ctx);
        else if (key == "unlit") ok = FieldCodec<bool>::Read(*it, m->unlit, ctx);
        else if (key == "surface") ok = FieldCodec<SurfaceKind>::Read(*it, m->surface, ctx);
        else if (key == "textureOffset") ok = FieldCodec<Vec2>::Read(*it, m->mainTextureOffset, ctx);
        else if (key == "textureScale") ok = FieldCodec<Vec2>::Read(*it, m->mainTextureScale, ctx);
        else {
            // An unknown key fails the read, so a misspelt property is reported instead of being
            // dropped.
            ctx.error = "unknown material property \"" + key + "\"";
            return false;
        }
        if (!ok) {
            ctx.error = "material " + key + ": " + ctx.error;
            return false;
        }
    }
    out = std::move(m);
    return true;
}

// Writes the full inline object even for a library material, so reading it back gives a separate
// copy. The keys must match those Read accepts.
nlohmann::json FieldCodec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& m) {
    if (!m) return nullptr;
    return {{"name", m->name},
            {"color", FieldCodec<Color>::Write(m->color)},
            {"emission", FieldCodec<Color>::Write(m->emission)},
            {"blend", FieldCodec<BlendMode>::Write(m->blend)},
            {"unlit", m->unlit},
            {"surface", FieldCodec<SurfaceKind>::Write(m->surface)},
            {"textureOffset", FieldCodec<Vec2>::Write(m->mainTextureOffset)},
            {"textureScale", FieldCodec<Vec2>::Write(m->mainTextureScale)}};
}

} // namespace engine

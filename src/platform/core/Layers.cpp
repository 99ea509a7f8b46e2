/*
 * Maps layer numbers to names and builds 32-bit masks in which bit n stands for layer n. Names are
 * resolved through the global table at the moment a mask is built, so renaming a layer later does
 * not change existing masks. GetMask skips a name it does not know, while reading from JSON fails
 * on it.
 */
#include "platform/core/Layers.hpp"

namespace engine {

LayerTable::LayerTable() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[3] = "Ground";
    names_[4] = "Water";
    names_[5] = "UI";
    names_[6] = "DeadRagdoll";
    names_[7] = "Enemy";
    names_[8] = "Props";
    names_[9] = "Weapon";
}

int LayerTable::NameToLayer(std::string_view name) const {
    // Unnamed layers are skipped so that an empty name finds nothing; of two layers with the same
    // name the lower number wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (!names_[static_cast<size_t>(i)].empty() && names_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string empty;
    return layer >= 0 && layer < kLayerCount ? names_[static_cast<size_t>(layer)] : empty;
}

void LayerTable::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kLayerCount) names_[static_cast<size_t>(layer)] = std::move(name);
}

LayerTable& LayerTable::Global() {
    static LayerTable table;
    return table;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t v = 0;
    for (auto n : names) {
        int l = LayerTable::Global().NameToLayer(n);
        if (l >= 0) v |= 1u << l;
    }
    return LayerMask(v);
}

bool FieldCodec<LayerMask>::Read(const nlohmann::json& j, LayerMask& out, FieldReadContext& ctx) {
    if (j.is_number_integer()) {
        // Going through a signed 64-bit value lets both -1 and 4294967295 give the full mask.
        out = LayerMask(static_cast<uint32_t>(j.get<int64_t>()));
        return true;
    }
    auto one = [&](const nlohmann::json& n, uint32_t& v) {
        if (!n.is_string()) {
            ctx.error = "expected a layer name";
            return false;
        }
        int l = LayerTable::Global().NameToLayer(n.get<std::string>());
        if (l < 0) {
            ctx.error = "unknown layer '" + n.get<std::string>() + "'";
            return false;
        }
        v |= 1u << l;
        return true;
    };
    // Collected apart from `out`, which stays untouched on failure. With the default names,
    // ["Ground", "Enemy"] gives 8 | 128 = 136; an empty list gives 0.
    uint32_t v = 0;
    if (j.is_string()) {
        if (!one(j, v)) return false;
    } else if (j.is_array()) {
        for (auto& n : j)
            if (!one(n, v)) return false;
    } else {
        ctx.error = "expected a layer name, a list of layer names or an integer mask";
        return false;
    }
    out = LayerMask(v);
    return true;
}

} // namespace engine

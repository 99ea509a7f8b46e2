#pragma once
// The 32 named layers and layer masks. Names come from content settings; the defaults below
// are used until settings replace them.

#include "platform/core/FieldCodec.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

class LayerTable {
public:
    LayerTable();
    // -1 for an unknown name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    void SetName(int layer, std::string name);

    // The table of the running game (content may rename layers at start-up).
    static LayerTable& Global();

private:
    std::array<std::string, kLayerCount> names_;
};

struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(0u); }
    static constexpr LayerMask Of(int layer) { return LayerMask(1u << layer); }
    // Mask of the named layers; unknown names are ignored.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);

    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;
};

// Content writes a mask as a list of layer names, a single name, or an integer bit mask.
template <>
struct FieldCodec<LayerMask> : detail::PlainCopy<LayerMask> {
    static bool Read(const nlohmann::json& j, LayerMask& out, FieldReadContext& ctx);
    static nlohmann::json Write(LayerMask m) { return m.value; }
};

} // namespace engine

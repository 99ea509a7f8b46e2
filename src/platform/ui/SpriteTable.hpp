#pragma once
// Pixel sizes of the sprites by name, for SetNativeSize and preserved aspect ratios. Whoever
// defines the sprites (content, the renderer) registers them.

#include "platform/math/Vec.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class SpriteTable {
public:
    static SpriteTable& Global();

    void Set(const std::string& name, Vec2 pixelSize);
    std::optional<Vec2> Find(std::string_view name) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Vec2> sizes_;
};

} // namespace engine

/*
 * Keeps sprite pixel sizes by name in a shared table, locking a mutex for each access; Find
 * returns a copy, so later changes to the map cannot affect it.
 */
#include "platform/ui/SpriteTable.hpp"

namespace engine {

SpriteTable& SpriteTable::Global() {
    static SpriteTable table;
    return table;
}

void SpriteTable::Set(const std::string& name, Vec2 pixelSize) {
    std::lock_guard lock(mutex_);
    sizes_[name] = pixelSize;
}

std::optional<Vec2> SpriteTable::Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(std::string(name));
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

void SpriteTable::Clear() {
    std::lock_guard lock(mutex_);
    sizes_.clear();
}

} // namespace engine

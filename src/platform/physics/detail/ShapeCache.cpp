/*
 * Builds Bullet shapes from primitive descriptions and gives callers with equal descriptions the
 * same live shape. The map holds weak pointers, so the callers own the shapes. An entry whose
 * shape has died stays until the same description is asked for again or a sweep removes it.
 */
#include "platform/physics/detail/ShapeCache.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::physics_detail {

std::unique_ptr<btConvexShape> PrimitiveShape::Make() const {
    switch (kind) {
    case Kind::Box: {
        auto box = std::make_unique<btBoxShape>(size);
        box->setMargin(margin);
        return box;
    }
    case Kind::Sphere: return std::make_unique<btSphereShape>(size.x());
    case Kind::CapsuleX: return std::make_unique<btCapsuleShapeX>(size.x(), size.y());
    case Kind::CapsuleY: return std::make_unique<btCapsuleShape>(size.x(), size.y());
    case Kind::CapsuleZ: return std::make_unique<btCapsuleShapeZ>(size.x(), size.y());
    }
    assert(false && "unknown primitive kind");
    return nullptr;
}

std::shared_ptr<btCollisionShape> ShapeCache::Get(const PrimitiveShape& p) {
    // A size that is not a number has no place in the ordered map: such a shape is not shared.
    for (float v : {p.size.x(), p.size.y(), p.size.z(), p.margin})
        if (!std::isfinite(v)) return p.Make();
    std::weak_ptr<btCollisionShape>& entry = entries_[p];
    if (std::shared_ptr<btCollisionShape> live = entry.lock()) return live;
    std::shared_ptr<btCollisionShape> made = p.Make();
    entry = made;
    // `made` is still held here, so the sweep cannot drop the entry just filled.
    if (entries_.size() >= pruneAt_) PruneExpired();
    return made;
}

void ShapeCache::PruneExpired() {
    std::erase_if(entries_, [](const auto& e) { return e.second.expired(); });
    // Doubling keeps sweeps rare as the map grows: 100 survivors set the next at 200, 10 set it at
    // 64.
    pruneAt_ = std::max<size_t>(64, entries_.size() * 2);
}

} // namespace engine::physics_detail

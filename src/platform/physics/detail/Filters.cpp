// Which pairs may meet: layers, parts of one body, static pairs and ignored collider pairs; and
// the settings that change them (layer matrix, ignored pairs, gravity).

#include "platform/physics/Collider.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <algorithm>

namespace engine {

using namespace physics_detail;

// Decides whether two Bullet objects, or two parts of compound bodies, may meet, and applies the
// settings behind that decision. Whole objects are judged first by layer bits and masks; where a
// compound is involved, the child-pair callback asks again for each pair of parts. Ignored pairs
// live in an ordered set, mirrored by a partner list per collider, and each proxy keeps a direct
// pointer to its own list. Changes to layers or ignored pairs only raise refilter flags here.
bool PhysicsSystem::Impl::ObjectsMayCollide(const btCollisionObject& a, const btCollisionObject& b) const {
    struct Side {
        uint32_t bits = 0, mask = 0;
        const BodyProxy* body = nullptr;
        const ColliderProxy* single = nullptr;
        bool known = false;
    };
    auto describe = [this](const btCollisionObject& o) {
        Side s;
        if (o.getUserIndex() == kBodyObject) {
            auto* bp = static_cast<const BodyProxy*>(o.getUserPointer());
            // `soleSolid` is null unless the body has one part, so ignored pairs of a compound are
            // left to CollidersMayCollide.
            s = {bp->layerBits, bp->collideMask, bp, bp->soleSolid, true};
        } else if (o.getUserIndex() == kColliderObject) {
            auto* c = static_cast<const ColliderProxy*>(o.getUserPointer());
            s = {1u << c->layer, LayerMaskRow(c->layer), c->body, c, true};
        }
        return s;
    };
    Side sa = describe(a), sb = describe(b);
    if (!sa.known || !sb.known) return true;
    if (!sa.body && !sb.body) return false;          // two static colliders never meet
    if (sa.body && sa.body == sb.body) return false; // parts of one body
    // Each side's layers must appear in the other's mask: a collider on layer 3 has bits 8, so the
    // other mask needs bit 3.
    if (!(sa.bits & sb.mask) || !(sb.bits & sa.mask)) return false;
    if (sa.single && sb.single && IsIgnored(*sa.single, *sb.single)) return false;
    return true;
}

// Reading one row is enough while the matrix is symmetric, as SetLayerCollision keeps it.
bool PhysicsSystem::Impl::CollidersMayCollide(const ColliderProxy& a, const ColliderProxy& b) const {
    if (a.body && a.body == b.body) return false;
    if (!(LayerMaskRow(a.layer) & (1u << b.layer))) return false;
    return !IsIgnored(a, b);
}

bool PhysicsSystem::Impl::IsIgnored(const ColliderProxy& a, const ColliderProxy& b) const {
    const std::vector<const Collider*>* partners = a.ignoredPartners;
    if (!partners) return false;
    if (partners->size() <= 32) return std::find(partners->begin(), partners->end(), b.collider) != partners->end();
    return IsIgnored(a.collider, b.collider);
}

// The pointer aims into the map's value, so it must be linked again whenever this collider's entry
// is created or erased. AddCollider calls it too, so pairs ignored before the collider had a proxy
// still count.
void PhysicsSystem::Impl::LinkIgnoredPartners(const Collider* c) {
    ColliderProxy* p = c->proxy();
    if (!p || p->impl != this) return;
    auto it = ignoredPartners.find(c);
    p->ignoredPartners = it == ignoredPartners.end() ? nullptr : &it->second;
}

bool PhysicsSystem::Impl::IsIgnored(const Collider* a, const Collider* b) const {
    if (ignoredPairs.empty()) return false;
    // The broadphase asks this whenever bounds meet again. A collider's partners are few as a
    // rule (the other parts of its ragdoll): scan them rather than walk the ordered set.
    auto it = ignoredPartners.find(a);
    if (it == ignoredPartners.end()) return false;
    const std::vector<const Collider*>& partners = it->second;
    if (partners.size() <= 32) return std::find(partners.begin(), partners.end(), b) != partners.end();
    // The set holds each pair once, lower address first; a lookup in the other order would miss
    // it.
    if (b < a) std::swap(a, b);
    return ignoredPairs.count({a, b}) != 0;
}

void PhysicsSystem::Impl::SetIgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    const Collider* x = &a;
    const Collider* y = &b;
    if (x == y) return;
    if (y < x) std::swap(x, y);
    auto unlink = [this](const Collider* from, const Collider* partner) {
        auto it = ignoredPartners.find(from);
        if (it == ignoredPartners.end()) return;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), partner), v.end());
        if (v.empty()) ignoredPartners.erase(it);
    };
    if (ignore) {
        // Only a first insertion touches the lists, so repeated calls leave no duplicate partners.
        if (ignoredPairs.insert({x, y}).second) {
            ignoredPartners[x].push_back(y);
            ignoredPartners[y].push_back(x);
        }
    } else if (ignoredPairs.erase({x, y})) {
        unlink(x, y);
        unlink(y, x);
    }
    // Relink after either branch: unlinking may have erased the list a proxy points to, and
    // ignoring may have created one.
    for (const Collider* c : {x, y}) {
        LinkIgnoredPartners(c);
        ColliderProxy* p = c->proxy();
        if (!p) continue;
        if (p->object) p->refilter = true;
        else if (p->body) p->body->refilter = true;
        refilterPending = true;
    }
}

void PhysicsSystem::Impl::ForgetCollider(const Collider* c) {
    auto it = ignoredPartners.find(c);
    if (it == ignoredPartners.end()) return;
    // Taken out before the entry goes, since the loop below still walks it.
    std::vector<const Collider*> partners = std::move(it->second);
    ignoredPartners.erase(it);
    LinkIgnoredPartners(c);
    for (const Collider* other : partners) {
        ignoredPairs.erase(c < other ? std::pair{c, other} : std::pair{other, c});
        auto o = ignoredPartners.find(other);
        if (o == ignoredPartners.end()) continue;
        auto& v = o->second;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        if (v.empty()) {
            ignoredPartners.erase(o);
            LinkIgnoredPartners(other);
        }
    }
}

// Layers must be 0 to 31. For 2 and 5, row 2 changes bit 5 and row 5 changes bit 2.
void PhysicsSystem::Impl::SetLayerCollision(int a, int b, bool collide) {
    auto& m = settings.layerCollisionMasks;
    if (collide) {
        m[static_cast<size_t>(a)] |= 1u << b;
        m[static_cast<size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<size_t>(a)] &= ~(1u << b);
        m[static_cast<size_t>(b)] &= ~(1u << a);
    }
    refilterAll = true;
}

void PhysicsSystem::Impl::SetGravity(Vec3 g) {
    settings.gravity = g;
    dynamics->setGravity(ToBt(g));
    // Bullet keeps gravity per rigid body and its world setter skips sleeping ones, so every body
    // is visited afterwards.
    for (auto& b : bodies) ApplyGravity(*b);
}

} // namespace engine

// Contacts and events: what Bullet reports of each contact point (the exact colliders of
// compound bodies, the surface of both), the pairs in touch step after step, and the collision
// and trigger entries and exits delivered to the components of the objects involved.

#include "platform/core/GameObject.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cassert>

namespace engine {

using namespace physics_detail;

namespace physics_detail {
namespace {

// Compound children are filtered one by one; both shapes carry their collider.
bool ChildShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    ColliderProxy* pa = ProxyOfShape(a);
    ColliderProxy* pb = ProxyOfShape(b);
    if (!pa || !pb || pa->impl != pb->impl) return true;
    return pa->impl->CollidersMayCollide(*pa, *pb);
}

// Friction and bounce are the average of the two colliders'; the contact also remembers which
// collider each side was, so events name the exact parts of compound bodies. A proxy reached
// through a shape belongs to a live collider: removing the collider takes the shape away.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int,
                    int) {
    ColliderProxy* a = ProxyOfWrapper(w0);
    ColliderProxy* b = ProxyOfWrapper(w1);
    if (a && b) {
        assert(IsAlive(a->collider) && IsAlive(b->collider));
        cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
        cp.m_combinedRestitution = 0.5f * (a->bounciness + b->bounciness);
    }
    cp.m_partId0 = a ? a->id : 0;
    cp.m_partId1 = b ? b->id : 0;
    return true;
}

} // namespace

void InstallGlobalCallbacks() {
    gContactAddedCallback = &OnContactAdded;
    gCompoundChildShapePairCallback = &ChildShapePairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildShapePairAllowed;
}

} // namespace physics_detail

// A point on a body of several parts names its part by collider id (see OnContactAdded); a
// body's manifolds go whenever its compound is rebuilt, so the id is one of its parts now.
PhysicsSystem::Impl::ColliderProxy* PhysicsSystem::Impl::ResolveContactCollider(const btCollisionObject* o, int partId,
                                                                                int index) const {
    if (ColliderProxy* whole = WholeObjectCollider(o)) return whole;
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodyProxy*>(o->getUserPointer());
    if (partId > 0) {
        for (ColliderProxy* s : b->solids)
            if (s->id == partId) return s;
        if (auto it = byId.find(partId); it != byId.end() && !it->second->object && it->second->body == b) return it->second;
    }
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(index)];
    return nullptr;
}

namespace {

// Room kept from the start: pairs in touch at once (a level of ragdolls on props is a few hundred
// at most; more grows the lists once), events of one step, and points per side of an entry.
constexpr size_t kPairRoom = 256;
constexpr size_t kEventRoom = 64;
constexpr size_t kContactRoom = 16;

uint64_t PairKey(int low, int high) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(low)) << 32) | static_cast<uint32_t>(high);
}

bool IsDynamic(const BodyProxy* b) { return b && !b->kinematic; }

// `contacts` is the pair's chain in `pool`, -1 for none (triggers, exits). `s` is an event of an
// earlier step, overwritten whole; its contact list keeps its room.
void FillSide(SideEvent& s, const ColliderProxy& self, const ColliderProxy& other, const std::vector<RawContact>& pool,
              int contacts, bool selfIsLow) {
    s.self = self.collider;
    s.other = other.collider;
    Collision& c = s.collision;
    std::vector<ContactPoint> room = std::move(c.contacts);
    room.clear();
    c = Collision{};
    c.contacts = std::move(room);
    c.collider = other.collider;
    c.rigidbody = other.body ? other.body->rb : nullptr;
    s.otherBody = c.rigidbody;
    c.transform = c.rigidbody ? &c.rigidbody->transform() : &other.collider->transform();
    c.gameObject = &c.transform->gameObject();
    size_t count = 0;
    for (int i = contacts; i >= 0; i = pool[static_cast<size_t>(i)].next) ++count;
    // Room for a few manifolds' points at once, so a slot's list rarely grows again. Exits carry
    // none and need none.
    if (count > 0) c.contacts.reserve(std::max<size_t>(count, kContactRoom));
    for (int i = contacts; i >= 0; i = pool[static_cast<size_t>(i)].next) {
        const RawContact& r = pool[static_cast<size_t>(i)];
        ContactPoint p;
        p.normal = selfIsLow ? r.normalTowardLow : -r.normalTowardLow;
        // A point still apart (it pushed before touching) lies on the other collider's surface,
        // where this side strikes it, not in the gap between the two.
        p.point = r.separation > 0 ? r.point - p.normal * (0.5f * r.separation) : r.point;
        p.impulse = p.normal * r.impulse;
        p.separation = r.separation;
        p.thisCollider = self.collider;
        p.otherCollider = other.collider;
        c.impulse += p.impulse;
        c.contacts.push_back(p);
    }
    Vec3 vs = self.body ? self.impl->PreStepVelocity(*self.body) : Vec3{};
    Vec3 vo = other.body ? other.impl->PreStepVelocity(*other.body) : Vec3{};
    c.relativeVelocity = vs - vo;
    s.receivers[0] = &self.collider->gameObject();
    s.receivers[1] = nullptr;
    if (self.body && &self.body->rb->gameObject() != &self.collider->gameObject()) s.receivers[1] = &self.body->rb->gameObject();
}

ContactEvent& NextEvent(std::vector<ContactEvent>& pool, size_t& count) {
    if (count == pool.size()) {
        if (pool.capacity() == pool.size()) pool.reserve(std::max<size_t>(kEventRoom, 2 * pool.size()));
        pool.emplace_back();
    }
    return pool[count++];
}

// `comps` is scratch for the components called, reused from delivery to delivery.
void Deliver(ContactEvent::Kind kind, SideEvent& s, std::vector<Ref<Component>>& comps) {
    for (Ref<GameObject>& r : s.receivers) {
        GameObject* go = r.get();
        if (!go) continue;
        comps.clear();
        for (auto& c : go->components()) comps.emplace_back(c.get());
        for (Ref<Component>& cr : comps) {
            // Anything may have been destroyed or switched off by an earlier callback.
            if (!s.self || !s.other) return;
            if (s.collision.rigidbody && !s.otherBody) return;
            if (!r || !go->activeInHierarchy()) break;
            Component* comp = cr.get();
            if (!comp) continue;
            switch (kind) {
            case ContactEvent::CollisionEnter: comp->OnCollisionEnter(s.collision); break;
            case ContactEvent::CollisionExit: comp->OnCollisionExit(s.collision); break;
            case ContactEvent::TriggerEnter: comp->OnTriggerEnter(*s.other.get()); break;
            case ContactEvent::TriggerExit: comp->OnTriggerExit(*s.other.get()); break;
            }
        }
    }
}

} // namespace

// Marks in `touching` the pairs found in this step's manifolds; only pairs new this step are
// added there, and they collect their contact points in `newContacts`.
void PhysicsSystem::Impl::GatherTouchingPairs(uint32_t pass) {
    newContacts.clear();
    const float offset = settings.contactOffset;
    // Consecutive points mostly belong to one pair: look a pair up only when it changes.
    const ColliderProxy* lastLow = nullptr;
    const ColliderProxy* lastHigh = nullptr;
    uint32_t lastSlot = 0;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        ColliderProxy* whole0 = WholeObjectCollider(o0);
        ColliderProxy* whole1 = WholeObjectCollider(o1);
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderProxy* c0 = whole0 ? whole0 : ResolveContactCollider(o0, pt.m_partId0, pt.m_index0);
            ColliderProxy* c1 = whole1 ? whole1 : ResolveContactCollider(o1, pt.m_partId1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->trigger || c1->trigger;
            // A point that pushed the bodies apart touched this step, however far it reads now:
            // a fast body under continuous detection is stopped by a predicted contact and
            // never comes within the offset.
            if (pt.getDistance() > (trigger ? 0.0f : offset) && (trigger || pt.getAppliedImpulse() <= 0)) continue;
            bool c0Low = c0->id < c1->id;
            ColliderProxy* low = c0Low ? c0 : c1;
            ColliderProxy* high = c0Low ? c1 : c0;
            if (low != lastLow || high != lastHigh) {
                lastSlot = TouchingSlot(*low, *high);
                lastLow = low;
                lastHigh = high;
            }
            TouchingPair& t = touching[lastSlot];
            t.seen = pass;
            t.trigger = trigger;
            if (!t.fresh || trigger) continue; // only entries carry contacts; triggers report none
            AddNewContact(t, pt, c0Low);
        }
    }
}

void PhysicsSystem::Impl::KeepContactRoom() {
    touching.reserve(kPairRoom);
    touchingIndex.Reserve(kPairRoom);
    entryEvents.reserve(kEventRoom);
    exitEvents.reserve(kEventRoom);
    // Entry events with their points' room: a new slot's first list would allocate.
    entryEvents.resize(kEventRoom / 2);
    for (ContactEvent& e : entryEvents)
        for (SideEvent& s : e.sides) s.collision.contacts.reserve(kContactRoom);
}

// The pair's place in `touching`, listed (as fresh) if it is not yet.
uint32_t PhysicsSystem::Impl::TouchingSlot(ColliderProxy& low, ColliderProxy& high) {
    uint64_t key = PairKey(low.id, high.id);
    auto [slot, inserted] = touchingIndex.TryEmplace(key, static_cast<uint32_t>(touching.size()));
    if (inserted) {
        TouchingPair t;
        t.key = key;
        t.lowId = low.id;
        t.highId = high.id;
        t.low = &low;
        t.high = &high;
        t.fresh = true;
        touching.push_back(t);
    }
    return *slot;
}

void PhysicsSystem::Impl::AddNewContact(TouchingPair& t, const btManifoldPoint& pt, bool body0IsLow) {
    btVector3 nb = pt.m_normalWorldOnB; // points from body1 toward body0
    RawContact rc;
    rc.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    rc.normalTowardLow = FromBt(body0IsLow ? nb : -nb).Normalized();
    rc.impulse = pt.getAppliedImpulse();
    rc.separation = pt.getDistance();
    int at = static_cast<int>(newContacts.size());
    newContacts.push_back(rc);
    if (t.lastContact >= 0) newContacts[static_cast<size_t>(t.lastContact)].next = at;
    else t.firstContact = at;
    t.lastContact = at;
}

// Entry events for the new pairs (in the order found) and exit events for the pairs no longer
// touching (in list order), with the list settled: each event is complete before any callback
// runs, so callbacks may destroy anything.
void PhysicsSystem::Impl::SettleTouchingPairs(uint32_t pass) {
    entryCount = exitCount = 0;
    bool dropAny = false;
    for (TouchingPair& t : touching) {
        bool found = t.seen == pass;
        // Collisions need a dynamic body on one side; triggers need a body of any kind.
        bool counts = found && (t.trigger ? (t.low->body || t.high->body) : (IsDynamic(t.low->body) || IsDynamic(t.high->body)));
        if (!counts) {
            t.seen = pass - 1; // dropped below
            dropAny = true;
        }
        if (t.fresh) {
            t.fresh = false;
            if (!counts) continue;
            ContactEvent& e = NextEvent(entryEvents, entryCount);
            e.kind = t.trigger ? ContactEvent::TriggerEnter : ContactEvent::CollisionEnter;
            FillSide(e.sides[0], *t.low, *t.high, newContacts, t.firstContact, true);
            FillSide(e.sides[1], *t.high, *t.low, newContacts, t.firstContact, false);
            t.firstContact = t.lastContact = -1;
        } else if (!counts) {
            auto lo = byId.find(t.lowId);
            auto hi = byId.find(t.highId);
            if (lo == byId.end() || hi == byId.end()) continue; // one left the simulation: no exit
            ContactEvent& e = NextEvent(exitEvents, exitCount);
            e.kind = t.trigger ? ContactEvent::TriggerExit : ContactEvent::CollisionExit;
            FillSide(e.sides[0], *lo->second, *hi->second, newContacts, -1, true);
            FillSide(e.sides[1], *hi->second, *lo->second, newContacts, -1, false);
        }
    }
    if (dropAny) RemoveTouchingIf([pass](const TouchingPair& t) { return t.seen != pass; });
}

void PhysicsSystem::Impl::GatherAndDeliverContacts() {
    const uint32_t pass = ++contactPass;
    // The event pools are read while callbacks run; a step from inside one would overwrite them.
    assert(!delivering && "a physics step inside a contact callback");
    GatherTouchingPairs(pass);
    SettleTouchingPairs(pass);
    // Read: the predicted contacts go before any callback may remove an object they name.
    dynamics->ReleasePredictedContacts();
    delivering = true;
    // Entries in the order found, then exits in list order.
    for (size_t i = 0; i < entryCount + exitCount; ++i) {
        ContactEvent& e = i < entryCount ? entryEvents[i] : exitEvents[i - entryCount];
        Deliver(e.kind, e.sides[0], receiverScratch);
        Deliver(e.kind, e.sides[1], receiverScratch);
    }
    delivering = false;
}

} // namespace engine

#pragma once
// Base of everything that lives in a world (objects, transforms, components) and the weak
// handle that refers to it. A handle to something destroyed compares equal to nullptr; it
// never dangles.

#include "platform/core/Liveness.hpp"
#include "platform/core/ObjectArena.hpp"

#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace engine {

class World;

class Object {
public:
    Object() : slot_(LivenessTable::Acquire()), generation_(LivenessTable::Generation(slot_)), instanceId_(NextId()) {}
    virtual ~Object() {
        if (ownsSlot_) LivenessTable::Release(slot_, generation_);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects and components live in the object arena, near the ones made with them.
    static void* operator new(size_t bytes) { return arena::Allocate(bytes); }
    static void operator delete(void* p, size_t bytes) noexcept { arena::Free(p, bytes); }
    // Types aligned to a cache line (whole lines in size) stay in the arena too.
    static void* operator new(size_t bytes, std::align_val_t a) {
        return arena::Fits(bytes, static_cast<size_t>(a)) ? arena::Allocate(bytes) : ::operator new(bytes, a);
    }
    static void operator delete(void* p, size_t bytes, std::align_val_t a) noexcept {
        if (arena::Fits(bytes, static_cast<size_t>(a))) arena::Free(p, bytes);
        else ::operator delete(p, bytes, a);
    }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    int64_t GetInstanceID() const { return instanceId_; }
    bool IsAlive() const { return LivenessTable::IsCurrent(slot_, generation_); }

protected:
    // A part that lives and dies with `owner` (a transform with its object): same slot, and
    // the owner gives the slot back.
    struct SharedLifetime {
        const Object& owner;
    };
    explicit Object(SharedLifetime shared)
        : slot_(shared.owner.slot_), generation_(shared.owner.generation_), instanceId_(NextId()), ownsSlot_(false) {}
    void MarkDead() { LivenessTable::Kill(slot_, generation_); }
    friend class World;
    template <class T>
    friend class Ref;

private:
    static int64_t NextId() {
        static int64_t next = 1;
        return next++;
    }
    uint32_t slot_;
    uint32_t generation_;
    int64_t instanceId_;
    bool ownsSlot_ = true;
};

// Weak reference to an Object-derived T. Null once the target is destroyed. Copying one is a
// copy of three words; reading one is a look at its slot's generation.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            const Object& o = *p;
            ptr_ = p;
            slot_ = o.slot_;
            generation_ = o.generation_;
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        // Only a live target is carried over, as a handle made from the raw pointer would be.
        if (U* p = o.get()) {
            ptr_ = p;
            slot_ = o.slot_;
            generation_ = o.generation_;
        }
    }

    T* get() const { return LivenessTable::IsCurrent(slot_, generation_) ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced a destroyed or empty reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    void Reset() { *this = Ref(); }

    // The raw pointer this handle was made from, alive or not; for identity only.
    const T* Identity() const { return ptr_; }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    uint32_t slot_ = LivenessTable::kNoSlot;
    uint32_t generation_ = 0;
};

template <class T>
bool IsAlive(const T* p) {
    return p && p->IsAlive();
}

} // namespace engine

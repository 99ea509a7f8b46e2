#pragma once
// Base of everything that lives in a world (objects, transforms, components) and the weak
// handle that refers to it. A handle to something destroyed compares equal to nullptr; it
// never dangles.

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class World;

// Shared by an object and every handle to it; outlives the object so handles can ask.
struct Lifetime {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<Lifetime>()), instanceId_(NextId()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int64_t GetInstanceID() const { return instanceId_; }
    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }
    bool IsAlive() const { return life_->alive; }

protected:
    // A transform shares its object's lifetime.
    void ShareLifetime(const std::shared_ptr<Lifetime>& life) { life_ = life; }
    void MarkDead() { life_->alive = false; }
    friend class World;

private:
    static int64_t NextId() {
        static int64_t next = 1;
        return next++;
    }
    std::shared_ptr<Lifetime> life_;
    int64_t instanceId_;
};

// Weak reference to an Object-derived T. Null once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->lifetime() : nullptr) {}
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.get()->lifetime() : nullptr) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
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
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    void Reset() { ptr_ = nullptr; life_.reset(); }

    // The raw pointer this handle was made from, alive or not; for identity only.
    const T* Identity() const { return ptr_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifetime> life_;
};

template <class T>
bool IsAlive(const T* p) { return p && p->IsAlive(); }

} // namespace engine

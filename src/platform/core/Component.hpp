#pragma once
// A behaviour attached to an object. The world calls the lifecycle hooks at fixed moments:
// Awake when the object is first active, OnEnable/OnDisable as it is switched, Start before
// the first frame update, Update / LateUpdate every frame, FixedUpdate every physics step,
// collision and trigger entry after a step, OnDestroy at the end of the frame it is destroyed.

#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class TypeInfo;
struct Collision;
class Collider;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in the hierarchy; kept up to date by the world.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }
    // Destroy was called on this component: lookups by type no longer find it, and it is gone
    // at the frame's end.
    bool markedForDestruction() const { return destroyPending_; }

    // The registered type of this component (name, fields, methods).
    const TypeInfo& GetType() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Delayed calls by method name, in game seconds (held while the time scale is 0).
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float interval);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    // Routines run until they finish, are stopped, or this object is deactivated or destroyed.
    // Disabling the component alone does not stop them.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

private:
    friend class GameObject;
    friend class World;
    friend class TypeRegistry;

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool activeAndEnabled_ = false; // enabled_ && owner_->activeInHierarchy()
    // Lifecycle bookkeeping, owned by the world.
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false; // OnEnable ran and OnDisable has not since
    bool destroyPending_ = false;
    bool destroyCalled_ = false;
    bool registered_ = false; // in the world's update list
};

} // namespace engine

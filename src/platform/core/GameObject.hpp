#pragma once
// A node of the scene: name, tag, layer, active flag, a transform and components.
// Objects are owned by their World; game code holds Ref<GameObject> or raw pointers that it
// checks with IsAlive() / Ref's null test.

#include "platform/core/Component.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Aligned to a cache line so its transform starts on one: the transform's hot part (flags,
// parent, version, poses) is its first 128 bytes, read by every per-step loop over bones, and
// then always fills exactly two lines.
class alignas(arena::kCacheLine) GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";

    GameObject(World& world, std::string objectName);
    ~GameObject() override;

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Grows whenever any object anywhere changes layer, so systems that cache layers (the
    // physics filter) can skip their check in the steps where nothing changed.
    static uint64_t LayerChangeCount() { return layerChanges_; }
    // Grows whenever a component is added to or removed from any object, so lists of an
    // object's components of some kind can be kept until it changes.
    static uint64_t ComponentChangeCount() { return componentChanges_; }
    // Grows whenever the shape of any object tree may have changed: an object made or deleted,
    // moved to another parent or sibling place, activated or deactivated, a component added,
    // removed, marked for destruction, enabled or disabled. Lists built by walking trees (the
    // UI's draw list) are kept until it moves.
    static uint64_t HierarchyChangeCount() { return hierarchyChanges_; }
    static void NoteHierarchyChange() { ++hierarchyChanges_; }
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Survives scene loads (roots only, as the engine moves the whole hierarchy).
    bool persistent() const { return persistent_; }
    // Held by the world as a template or asset: never updated, never shown.
    bool isTemplate() const { return isTemplate_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), TypeRegistry::Global().Ensure<T>());
        return ref;
    }
    // Adds a component created from its registered type; nullptr when the type cannot be made.
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        ForEachComponent<T>([&](T* t) { out.push_back(t); });
        return out;
    }
    // Calls f(T*) for each component of type T, in order, without building a list.
    template <class T, class F>
    void ForEachComponent(F&& f) const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = As<T>(c.get())) f(t);
    }
    // Self first, then descendants depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (auto* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Calls f(T*) for each T here and below, in GetComponentsInChildren's order, without
    // building a list; f must not change the hierarchy.
    template <class T, class F>
    void ForEachComponentInChildren(F&& f, bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_) return;
        ForEachComponent<T>(f);
        for (Transform* c : transform_.children()) c->gameObject().ForEachComponentInChildren<T>(f, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    // The component as a T, or nullptr. A final type is told by the registered type every
    // attached component carries, a pointer comparison; others need the dynamic cast (a walk of
    // the class tree that compares type names, the most frequent cost of lookups by type).
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T>) {
            static const TypeInfo* const info = &TypeRegistry::Global().Ensure<T>();
            if (c->type_) return c->type_ == info ? static_cast<T*>(c) : nullptr;
        }
        return dynamic_cast<T*>(c);
    }

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy_) return;
        ForEachComponent<T>([&](T* t) { out.push_back(t); });
        for (Transform* c : transform_.children()) c->gameObject().CollectInChildren(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c, const TypeInfo& type);
    void OnParentChanged(bool wasRoot);
    int RootSiblingIndex() const;
    void SetRootSiblingIndex(int index);
    // Every change of activeInHierarchy_ goes through here, to keep components' flags with it.
    void SetActiveInHierarchy(bool active);

    World* world_;
    std::vector<std::unique_ptr<Component>> components_;
    alignas(arena::kCacheLine) Transform transform_;
    int layer_ = 0;
    static inline uint64_t layerChanges_ = 0;
    static inline uint64_t componentChanges_ = 0;
    static inline uint64_t hierarchyChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set by the world once the object is placed
    bool persistent_ = false;
    bool isTemplate_ = false;
    bool destroyPending_ = false;
    bool placed_ = false; // the world has run activation for it at least once
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
    return owner_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return owner_->GetComponentsInChildren<T>(inc);
}

} // namespace engine

/*
 * Keeps an object's active state, component list and place among the world's roots consistent as
 * they change. The object records its own flags and bumps the shared change counters, while the
 * world runs the activation, awake and enable steps. Templates and objects not yet placed only
 * record their state, without any of those calls.
 */
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace engine {

GameObject::GameObject(World& world, std::string objectName) : name(std::move(objectName)), world_(&world), transform_(*this) {
    ++hierarchyChanges_;
}

GameObject::~GameObject() { ++hierarchyChanges_; }

void GameObject::SetLayer(int layer) {
    int clamped = std::clamp(layer, 0, kLayerCount - 1);
    if (clamped == layer_) return;
    layer_ = clamped;
    ++layerChanges_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (isTemplate_ || !placed_) return;
    if (active) world_->Activate(*this);
    else world_->Deactivate(*this);
}

// Updates this object and its components' cached flags only; it does not visit children or call
// the world.
void GameObject::SetActiveInHierarchy(bool active) {
    activeInHierarchy_ = active;
    ++hierarchyChanges_;
    for (auto& c : components_) c->activeAndEnabled_ = active && c->enabled_;
}

void GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component& ref = *c;
    // Owner, type and flags are set before the world is told, so the component is complete when it
    // awakes.
    ref.owner_ = this;
    ref.type_ = &type;
    ref.activeAndEnabled_ = ref.enabled_ && activeInHierarchy_;
    components_.push_back(std::move(c));
    ++componentChanges_;
    ++hierarchyChanges_;
    if (placed_ && activeInHierarchy_ && !isTemplate_) {
        world_->AwakeComponent(ref);
        // Checked again because waking the component may have deactivated this object.
        if (activeInHierarchy_) world_->EnableComponent(ref);
    }
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("Component type '", type.name, "' cannot be created");
        return nullptr;
    }
    auto c = type.create();
    Component* raw = c.get();
    Attach(std::move(c), type);
    return raw;
}

void GameObject::OnParentChanged(bool wasRoot) {
    bool isRoot = transform_.parent() == nullptr;
    if (wasRoot && !isRoot) world_->RemoveRoot(*this);
    if (!wasRoot && isRoot) world_->AddRoot(*this);
    if (isTemplate_ || !placed_) return;
    Transform* p = transform_.parent();
    // An active object moved under an inactive parent gets deactivated, and activated again once
    // moved to an active one; its own activeSelf_ doesn't change.
    bool shouldBeActive = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    if (shouldBeActive && !activeInHierarchy_) world_->Activate(*this);
    else if (!shouldBeActive && activeInHierarchy_) world_->Deactivate(*this);
}

int GameObject::RootSiblingIndex() const {
    auto& r = world_->roots_;
    return static_cast<int>(std::find(r.begin(), r.end(), this) - r.begin());
}

void GameObject::SetRootSiblingIndex(int index) {
    auto& r = world_->roots_;
    std::erase(r, this);
    // The index counts places after removal: with roots A, B, C, moving A to 2 gives B, C, A.
    // Out-of-range values go to the nearest end.
    index = std::clamp(index, 0, static_cast<int>(r.size()));
    r.insert(r.begin() + index, this);
}

} // namespace engine

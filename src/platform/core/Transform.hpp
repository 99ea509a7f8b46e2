#pragma once
// Position, rotation and scale of an object relative to its parent, and the hierarchy.
// World values are cached and recomputed lazily after a change anywhere above.

#include "platform/core/ChildList.hpp"
#include "platform/core/Object.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/math/Quat.hpp"

#include <span>
#include <string_view>

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform final : public Object {
public:
    explicit Transform(GameObject& owner);

    GameObject& gameObject() const { return *owner_; }

    // World pose.
    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    Vec3 lossyScale() const;
    // The setters physics and the animators call for every bone and step take their values by
    // reference: a Quat passed by value arrives in two registers that the callee stores and
    // reads back as one, and that read waits for both stores on every call.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    // Pose relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    void SetForward(Vec3 f) { SetRotation(Quat::LookRotation(f, Vec3::Up())); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }
    Mat4 localToWorldMatrix() const;

    void Translate(Vec3 delta, Space space = Space::Self);
    void Rotate(Vec3 eulerDeg, Space space = Space::Self);
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::Up());
    void LookAt(const Transform& target, Vec3 worldUp = Vec3::Up()) { LookAt(target.position(), worldUp); }

    // Hierarchy. With worldPositionStays the world pose is kept and the local one recomputed;
    // without it the local pose is kept and the object moves with its new parent.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    std::span<Transform* const> children() const { return children_.span(); }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& other) const; // true for itself too
    // Direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    // First descendant (depth first) with this name.
    Transform* FindDeep(std::string_view name) const;

    // Grows whenever this transform's world pose may have changed; physics uses it to notice
    // poses set by game code.
    uint32_t changeVersion() const;

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    void MarkSubtreeDirty();
    void MarkChildrenDirty();
    void UpdateWorld() const;
    void DetachFromParent();
    static Vec3 LocalPositionUnder(const Transform& parent, const Vec3& world);
    void StoreLocalScale(const Vec3& s) {
        localScale_ = s;
        unitScale_ = s == Vec3::One();
    }
    void ChildrenChanged() { soleChild_ = children_.size() == 1 ? children_[0] : nullptr; }

    // The flags, the links and the pose that walks, version checks and pose reads and writes
    // touch fill the first 128 bytes; the transform starts on a cache line inside its object,
    // so such a visit reads exactly two lines. That includes marking the children of a
    // transform with one child (most bones of a limb): the child is kept here as well. The
    // local scale (read only when it is not one), the child list and the owner come after.
    // The flags fit in the padding at the end of Object.
    // A dirty transform's descendants are all dirty too, so marking stops at a dirty child.
    // Versions come from one counter that only grows: a clean transform's version_ is its
    // own, a dirty one's is the larger of version_ and its parent's (folded in when it is
    // cleaned), so a move anywhere above shows without visiting the whole subtree.
    mutable bool dirty_ = true;
    // False while every child is known to be dirty: marking then skips the children without
    // touching them (set again whenever a child is cleaned).
    mutable bool cleanChild_ = false;
    bool unitScale_ = true; // localScale_ is exactly one on every axis
    Transform* parent_ = nullptr;
    mutable uint64_t version_;

    Vec3 localPosition_;
    Quat localRotation_;
    mutable Quat worldRotation_;
    mutable Vec3 worldPosition_;
    mutable Vec3 worldScale_ = Vec3::One();
    Transform* soleChild_ = nullptr; // the child when there is exactly one (see ChildrenChanged)

    Vec3 localScale_ = Vec3::One();
    ChildList children_;
    GameObject* owner_;
};

} // namespace engine

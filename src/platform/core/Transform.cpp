#include "platform/core/Transform.hpp"
#include "platform/core/GameObject.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float SafeInverse(float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; }
Vec3 InverseScale(Vec3 s) { return {SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z)}; }

// Shared by every transform so a version handed out is larger than any handed out before.
// Transforms belong to the main thread, so a plain counter does.
uint64_t g_versionCounter = 0;
uint64_t NextVersion() { return ++g_versionCounter; }
} // namespace

Transform::Transform(GameObject& owner) : Object(SharedLifetime{owner}), version_(NextVersion()), owner_(&owner) {}

// `world` in the frame of `parent` (clean), as a local position under it. Most parents are
// unscaled: a scale of exactly one would change nothing, so it is skipped.
Vec3 Transform::LocalPositionUnder(const Transform& parent, const Vec3& world) {
    Vec3 d = parent.worldRotation_.Inverse() * (world - parent.worldPosition_);
    const Vec3 s = parent.worldScale_;
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f) return d;
    return Vec3::Scale(InverseScale(s), d);
}

void Transform::MarkDirty() {
    // Descendants pick the new version up from here when read (see changeVersion).
    version_ = NextVersion();
    MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
    if (dirty_) return; // its descendants are dirty already
    dirty_ = true;
    MarkChildrenDirty();
}

void Transform::MarkChildrenDirty() {
    if (!cleanChild_) return;
    cleanChild_ = false;
    if (Transform* only = soleChild_) {
        only->MarkSubtreeDirty();
        return;
    }
    for (Transform* c : children_) c->MarkSubtreeDirty();
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    if (const Transform* p = parent_) {
        p->UpdateWorld();
        // Both are unit (locals are normalised when set, worlds are products of them): the
        // product is too, but for rounding that grows with depth, not with time.
        worldRotation_ = p->worldRotation_ * localRotation_;
        worldScale_ = unitScale_ ? p->worldScale_ : Vec3::Scale(p->worldScale_, localScale_);
        worldPosition_ = p->worldPosition_ + p->worldRotation_ * Vec3::Scale(p->worldScale_, localPosition_);
        version_ = std::max(version_, p->version_);
        p->cleanChild_ = true;
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = unitScale_ ? Vec3::One() : localScale_;
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
}

uint32_t Transform::changeVersion() const {
    // Only the dirty part of the chain above can hold a newer version than this one's own.
    uint64_t v = version_;
    for (const Transform* t = this; t->dirty_ && t->parent_;) {
        t = t->parent_;
        v = std::max(v, t->version_);
    }
    return static_cast<uint32_t>(v);
}

Vec3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}

Quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPosition(Vec3 p) {
    if (parent_) {
        parent_->UpdateWorld();
        localPosition_ = LocalPositionUnder(*parent_, p);
    } else {
        localPosition_ = p;
    }
    MarkDirty();
}

void Transform::SetRotation(Quat q) {
    q = q.Normalized();
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q;
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& rotation) {
    // One dirty walk for both (physics writes every body's pose this way each step).
    const Quat q = rotation.Normalized();
    if (Transform* parent = parent_) {
        parent->UpdateWorld();
        localRotation_ = (parent->worldRotation_.Inverse() * q).Normalized();
        localPosition_ = LocalPositionUnder(*parent, p);
        worldScale_ = unitScale_ ? parent->worldScale_ : Vec3::Scale(parent->worldScale_, localScale_);
        parent->cleanChild_ = true;
    } else {
        localRotation_ = q;
        localPosition_ = p;
        worldScale_ = unitScale_ ? Vec3::One() : localScale_;
    }
    version_ = NextVersion(); // newer than the (clean) parent's
    // A dirty transform's children are dirty already; a clean one's are marked now.
    if (!dirty_) MarkChildrenDirty();
    // The world pose is known: keep it rather than recompute it on the next read.
    worldPosition_ = p;
    worldRotation_ = q;
    dirty_ = false;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = q.Normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    StoreLocalScale(s);
    MarkDirty();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * Vec3::Scale(worldScale_, local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    UpdateWorld();
    return Vec3::Scale(InverseScale(worldScale_), worldRotation_.Inverse() * (world - worldPosition_));
}

Mat4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return Mat4::TRS(worldPosition_, worldRotation_, worldScale_);
}

void Transform::Translate(Vec3 delta, Space space) {
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(Vec3 eulerDeg, Space space) {
    Quat r = Quat::Euler(eulerDeg);
    if (space == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat r = Quat::AngleAxis(degrees, axis);
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 d = worldTarget - position();
    if (d.LengthSquared() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    parent_->children_.Remove(this);
    parent_->ChildrenChanged();
    parent_ = nullptr;
    GameObject::NoteHierarchyChange();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    if (newParent && newParent->IsChildOf(*this)) return;
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasRoot = parent_ == nullptr;
    DetachFromParent();
    parent_ = newParent;
    if (newParent) {
        newParent->children_.PushBack(this);
        newParent->ChildrenChanged();
    }
    GameObject::NoteHierarchyChange();
    if (worldPositionStays) {
        if (parent_) {
            parent_->UpdateWorld();
            localRotation_ = (parent_->worldRotation_.Inverse() * wr).Normalized();
            StoreLocalScale(Vec3::Scale(InverseScale(parent_->worldScale_), ws));
            localPosition_ = LocalPositionUnder(*parent_, wp);
        } else {
            localRotation_ = wr.Normalized();
            StoreLocalScale(ws);
            localPosition_ = wp;
        }
    }
    MarkDirty();
    owner_->OnParentChanged(wasRoot);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_->RootSiblingIndex();
    return static_cast<int>(parent_->children_.IndexOf(this));
}

void Transform::SetSiblingIndex(int index) {
    GameObject::NoteHierarchyChange();
    if (!parent_) {
        owner_->SetRootSiblingIndex(index);
        return;
    }
    ChildList& s = parent_->children_;
    s.Remove(this);
    s.Insert(static_cast<size_t>(std::clamp(index, 0, static_cast<int>(s.size()))), this);
    parent_->ChildrenChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name == head) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->gameObject().name == name) return c;
        if (Transform* d = c->FindDeep(name)) return d;
    }
    return nullptr;
}

} // namespace engine

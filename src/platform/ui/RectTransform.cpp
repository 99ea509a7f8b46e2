/*
 * Turns anchors, pivot, sizeDelta and anchoredPosition into a local rectangle and a transform
 * position. RefreshChain climbs through ParentRect until a root canvas, a missing parent or a
 * parent without a RectTransform ends the recursion; ApplyLayout then runs on the way back down,
 * so a parent is current before its child. rect() and ContainsLaidOut use the last layout as it
 * stands, while the corner and screen queries refresh the chain first.
 */
#include "platform/ui/RectTransform.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/ui/Canvas.hpp"

#include <cmath>

namespace engine {

namespace {

// The parent's local rectangle, laying the parent chain out first. An object without a
// RectTransform has an empty rectangle at its origin.
Rect ParentRect(Transform* parent) {
    if (!parent) return {};
    GameObject& go = parent->gameObject();
    if (RectTransform* r = go.GetComponent<RectTransform>()) {
        r->RefreshChain();
        return r->rect();
    }
    if (Canvas* c = go.GetComponent<Canvas>(); c && c->isRootCanvas()) return c->ApplyScreen();
    return {};
}

} // namespace

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
}

void RectTransform::Awake() {
    // Whatever the transform holds now is the layout's to replace; later moves are taken over.
    written_ = transform().localPosition();
}

// Blends between the two anchor points by the pivot: in a parent from x -400 and 800 wide, anchors
// 0.25 and 0.75 give -200 and 200, so pivot 0.5 yields 0.
Vec2 RectTransform::AnchorReference(const Rect& p) const {
    Vec2 amin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vec2 amax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    return {amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
}

void RectTransform::ApplyLayout(const Rect& p) {
    // Anchors 0.25 to 0.75 in a parent 800 wide span 400; a sizeDelta of -20 makes the width 380,
    // and pivot 0.5 starts the rectangle at -190.
    const Vec2 span{(anchorMax.x - anchorMin.x) * p.width, (anchorMax.y - anchorMin.y) * p.height};
    const Vec2 size = span + sizeDelta;
    rect_ = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);

    const Vec2 ref = AnchorReference(p);
    Transform& t = transform();
    const Vec3 local = t.localPosition();
    // A position differing from the last one written came from outside, so it becomes the new
    // offset; otherwise the line below would overwrite it.
    if (written_ && !(local == *written_)) anchoredPosition = Vec2(local.x, local.y) - ref;
    const Vec3 want{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, local.z};
    if (!(want == local)) t.SetLocalPosition(want);
    // Remembered even when nothing was written, or the next layout would mistake this position for
    // an outside move.
    written_ = t.localPosition();
}

void RectTransform::RefreshChain() {
    // A root canvas drives its own rectangle.
    if (Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) {
        c->ApplyScreen(); // drives this rectangle too
        return;
    }
    ApplyLayout(ParentRect(transform().parent()));
}

Rect RectTransform::rect() { return rect_; }

std::array<Vec3, 4> RectTransform::GetWorldCorners() {
    RefreshChain();
    const Rect r = rect_;
    const Transform& t = transform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

Rect RectTransform::screenRect() {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vec2 p) {
    RefreshChain();
    return ContainsLaidOut(p);
}

bool RectTransform::ContainsLaidOut(Vec2 p) const {
    // Where the line through the screen point (along the view axis) meets the rectangle's plane.
    const Transform& t = transform();
    const Vec3 o = t.position();
    const Vec3 n = t.forward();
    if (std::fabs(n.z) < 1e-6f) return false; // seen edge-on
    // Solves the plane equation n · (point - o) = 0 for z, which is why n.z must not be near zero.
    const float z = o.z - (n.x * (p.x - o.x) + n.y * (p.y - o.y)) / n.z;
    const Vec3 local = t.InverseTransformPoint({p.x, p.y, z});
    if (!local.IsFinite()) return false; // scaled to nothing
    return local.x >= rect_.x && local.x <= rect_.x + rect_.width && local.y >= rect_.y && local.y <= rect_.y + rect_.height;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect p = ParentRect(transform().parent());
    // Inverts the size formula of ApplyLayout: with anchors 0 to 1 in a parent 800 wide, a size of
    // 300 stores -500. rect_ follows at the next layout.
    if (axis == Axis::Horizontal) sizeDelta.x = size - (anchorMax.x - anchorMin.x) * p.width;
    else sizeDelta.y = size - (anchorMax.y - anchorMin.y) * p.height;
}

void RectTransform::DriveRect(const Rect& r) { rect_ = r; }

} // namespace engine

/*
 * Converts between world, viewport and screen coordinates and describes the camera to the
 * renderer. pixelRect is the base: aspect, the projection and the screen conversions derive from
 * it, and since no result is cached, a new screen size or moved transform shows at the next call.
 * Points go out through the view and projection matrices, while rays come back through the inverse
 * of their product. Enabling the camera registers it with the render system, whose list main
 * searches.
 */
#include "platform/render/Camera.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/RenderSystem.hpp"

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("rect", &Camera::rect)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask);
}

Camera* Camera::main(World& world) {
    RenderSystem* rs = world.GetSystem<RenderSystem>();
    if (!rs) return nullptr;
    // The first match in the render system's list wins, whatever its depth; references that no
    // longer resolve are skipped.
    for (const Ref<Camera>& r : rs->cameraRefs())
        if (Camera* c = r.get(); c && c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera") && !c->gameObject().isTemplate()) return c;
    return nullptr;
}

void Camera::OnEnable() {
    // The flag is not cleared here, so enabling again does not add the camera to the list twice.
    if (registered_) return;
    registered_ = true;
    world().System<RenderSystem>().Register(*this);
}

Rect Camera::pixelRect() const {
    float w = RenderSystem::kDefaultScreenWidth, h = RenderSystem::kDefaultScreenHeight;
    if (const RenderSystem* rs = world().GetSystem<RenderSystem>()) {
        w = static_cast<float>(rs->screenWidth());
        h = static_cast<float>(rs->screenHeight());
    }
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    // The far edges are clamped, not the size, so a rect hanging off the screen is cut: x = 0.75
    // with width 0.5 on 1280 pixels starts at 960 and is 320 wide.
    float x1 = Mathf::Clamp01(rect.x + rect.z), y1 = Mathf::Clamp01(rect.y + rect.w);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const { return Mat4::View(transform().position(), transform().rotation()); }

Mat4 Camera::projectionMatrix() const {
    // Keeps the near plane above zero and the far plane beyond it, whatever the fields hold, as
    // the projection divides by their difference.
    float n = std::max(1e-4f, nearClipPlane);
    float f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        float hh = orthographicSize, hw = orthographicSize * aspect();
        // Mat4::Ortho looks down -Z; the camera looks down +Z, so mirror depth.
        Mat4 o = Mat4::Ortho(-hw, hw, -hh, hh, n, f);
        o(2, 2) = -o(2, 2);
        return o;
    }
    return Mat4::Perspective(Mathf::Clamp(fieldOfView, 0.01f, 179.0f), aspect(), n, f);
}

Ray Camera::ViewportPointToRay(Vec2 vp) const {
    Mat4 inv = (projectionMatrix() * worldToCameraMatrix()).Inverse();
    // Viewport 0..1 becomes clip -1..1, so 0.5 maps to 0; depths -1 and 1 are the near and far
    // planes.
    float x = vp.x * 2 - 1, y = vp.y * 2 - 1;
    Vec3 nearP = inv.MultiplyPoint({x, y, -1});
    Vec3 farP = inv.MultiplyPoint({x, y, 1});
    return Ray(nearP, farP - nearP);
}

Ray Camera::ScreenPointToRay(Vec2 p) const {
    Rect r = pixelRect();
    // An empty view has no size to divide by, so the ray runs straight ahead from the camera.
    if (r.width <= 0 || r.height <= 0) return Ray(transform().position(), transform().forward());
    return ViewportPointToRay({(p.x - r.x) / r.width, (p.y - r.y) / r.height});
}

Vec3 Camera::WorldToViewportPoint(Vec3 w) const {
    Mat4 viewM = worldToCameraMatrix();
    Vec3 camSpace = viewM.MultiplyPoint(w);
    Vec4 clip = projectionMatrix() * Vec4{camSpace, 1};
    // A point level with the eye has w near 0; using 0 here puts it at the viewport's centre
    // instead of dividing by zero.
    float iw = std::fabs(clip.w) > 1e-12f ? 1.0f / clip.w : 0.0f;
    return {(clip.x * iw + 1) * 0.5f, (clip.y * iw + 1) * 0.5f, camSpace.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
    Vec3 v = WorldToViewportPoint(w);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    Ray ray = ViewportPointToRay({vp.x, vp.y});
    Vec3 fwd = transform().forward();
    // Parallel rays start on the near plane, already nearClipPlane in front of the camera, so that
    // much is taken off.
    if (orthographic) return ray.origin + fwd * (vp.z - nearClipPlane);
    // The ray starts on the near plane; walk from the eye so depth is measured along forward.
    Vec3 eye = transform().position();
    float along = Vec3::Dot(ray.direction, fwd);
    if (along < 1e-6f) return eye;
    // Dividing by along makes the forward part of the step equal vp.z: at along = 0.8 and depth 4,
    // the step is 5 and 5 * 0.8 = 4.
    return eye + ray.direction * (vp.z / along);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    Rect r = pixelRect();
    if (r.width <= 0 || r.height <= 0) return transform().position();
    return ViewportToWorldPoint({(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z});
}

RenderView Camera::MakeView() const {
    RenderView v;
    v.view = worldToCameraMatrix();
    v.projection = projectionMatrix();
    v.position = transform().position();
    v.forward = transform().forward();
    v.up = transform().up();
    v.pixelRect = pixelRect();
    v.clearFlags = clearFlags;
    v.backgroundColor = backgroundColor;
    v.cullingMask = cullingMask;
    v.depth = depth;
    return v;
}

} // namespace engine

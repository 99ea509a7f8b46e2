#pragma once
// A camera: how the scene is projected onto the screen, and the conversions between screen
// pixels (origin bottom-left) and the world that aiming relies on.

#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/math/Ray.hpp"
#include "platform/math/Rect.hpp"
#include "platform/render/RenderList.hpp"

namespace engine {

class World;

class Camera : public Component {
public:
    // --- designer fields ------------------------------------------------------------------
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view's height in world units
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    Vec4 rect{0, 0, 1, 1}; // viewport on the screen, in 0..1: x, y, width, height
    float depth = 0;       // cameras draw in increasing depth
    LayerMask cullingMask = LayerMask::Everything();

    static void Reflect(TypeBuilder<Camera>& t);

    // The first enabled, active camera tagged "MainCamera", or nullptr.
    static Camera* main(World& world);

    // The screen area this camera draws into, from the screen size of its world.
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    // A ray from the near plane through a screen point (pixels, origin bottom-left).
    Ray ScreenPointToRay(Vec2 screenPoint) const;
    Ray ScreenPointToRay(Vec3 screenPoint) const { return ScreenPointToRay(Vec2{screenPoint.x, screenPoint.y}); }
    Ray ViewportPointToRay(Vec2 viewportPoint) const;
    // Screen pixels in x, y; z is the distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
    // The world point at z units in front of the camera, under screen point (x, y).
    Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
    Vec3 WorldToViewportPoint(Vec3 worldPoint) const;
    Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const;

    RenderView MakeView() const;

    void OnEnable() override;

private:
    bool registered_ = false;
};

} // namespace engine

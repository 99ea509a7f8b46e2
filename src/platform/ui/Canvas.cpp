/*
 * Sizes a UI tree to the screen and tells which canvases draw as layers. EffectiveScale turns the
 * screen size into a units-to-pixels scale, rect divides the screen by it, and ApplyScreen writes
 * the outcome to a root canvas's transform. Nothing is cached, so each call works from the current
 * screen size.
 */
#include "platform/ui/Canvas.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiSystem.hpp"

#include <cmath>

namespace engine {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("overrideSorting", &Canvas::overrideSorting);
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("scaleFactor", &Canvas::scaleFactor);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

void Canvas::Awake() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->Register(*this);
}

void Canvas::OnDestroy() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->Unregister(*this);
}

Canvas* FindCanvasAbove(const Transform* start) {
    for (const Transform* t = start; t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

Canvas* FindCanvasAbove(const Component& c) { return FindCanvasAbove(&c.transform()); }

// The search starts at the parent, since the canvas would otherwise find itself. Without a parent
// the start is null, the loop does not run, and the canvas counts as a root.
bool Canvas::isRootCanvas() const { return FindCanvasAbove(transform().parent()) == nullptr; }

bool Canvas::sortsOnItsOwn() const { return isRootCanvas() || overrideSorting; }

float Canvas::EffectiveScale() const {
    // The floor keeps a zero or negative factor from making rect() divide by zero.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return std::max(scaleFactor, 1e-4f);
    const InputSystem& screen = world().System<InputSystem>();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blend in log space so that halving one side and doubling the other cancel out.
    const float logW = std::log2(static_cast<float>(screen.screenWidth()) / referenceResolution.x);
    const float logH = std::log2(static_cast<float>(screen.screenHeight()) / referenceResolution.y);
    // A 1080x960 screen against a 540x960 reference gives logs 1 and 0; a match of 0.5 then yields
    // 2^0.5, about 1.41.
    return std::exp2(Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(matchWidthOrHeight)));
}

Rect Canvas::rect() const {
    const InputSystem& screen = world().System<InputSystem>();
    const float s = EffectiveScale();
    const float w = static_cast<float>(screen.screenWidth()) / s, h = static_cast<float>(screen.screenHeight()) / s;
    // A 1080x1920 screen at scale 2 gives {-270, -480, 540, 960}.
    return {-w * 0.5f, -h * 0.5f, w, h};
}

Rect Canvas::ApplyScreen() {
    const Rect r = rect();
    if (isRootCanvas()) {
        const InputSystem& screen = world().System<InputSystem>();
        const float s = EffectiveScale();
        Transform& t = transform();
        const Vec3 centre{screen.screenWidth() * 0.5f, screen.screenHeight() * 0.5f, 0};
        // Each setter is skipped when its value already matches, so an unchanged screen leaves the
        // transform unwritten.
        if (!(t.position() == centre)) t.SetPosition(centre);
        if (!(t.rotation() == Quat::Identity())) t.SetRotation(Quat::Identity());
        if (!(t.localScale() == Vec3(s, s, s))) t.SetLocalScale({s, s, s});
        if (RectTransform* rt = GetComponent<RectTransform>()) rt->DriveRect(r);
    }
    return r;
}

} // namespace engine

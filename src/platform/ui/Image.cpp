/*
 * Computes the shapes an image is drawn with; nothing here draws. DrawRect fits the sprite's
 * aspect into a rectangle, FilledRect cuts a rectangle for straight fills, and RadialFan builds
 * the triangle fan for round ones. All three are const and work in the space of the rectangle they
 * are given. Sprite sizes come from the global sprite table, and a sprite missing there leaves the
 * rectangle as it was.
 */
#include "platform/ui/Image.hpp"

#include "platform/core/Log.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/SpriteTable.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Inherit<Graphic>();
    t.Field("sprite", &Image::sprite);
    t.Field("type", &Image::type);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillClockwise", &Image::fillClockwise);
    // Bound to the raw member rather than to SetFillAmount, which is why fillAmount() clamps again
    // on reading.
    t.Field("fillAmount", &Image::fillAmount_);
    t.Field("preserveAspect", &Image::preserveAspect);
    t.Method("SetNativeSize", &Image::SetNativeSize);
    t.Method("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    auto size = SpriteTable::Global().Find(sprite);
    if (!size) {
        Log::Warning("Image '", name(), "': sprite '", sprite, "' has no known size; SetNativeSize keeps the size");
        return;
    }
    // The size becomes the sprite's, whatever the anchors span.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size->x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size->y);
}

Rect Image::DrawRect(const Rect& r) const {
    if (!preserveAspect) return r;
    auto size = SpriteTable::Global().Find(sprite);
    // These guards also protect the two aspect divisions below from a zero height.
    if (!size || size->x <= 0 || size->y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float spriteAspect = size->x / size->y;
    float rectAspect = r.width / r.height;
    // A sprite wider than the rectangle keeps the full width and is centred vertically: 200x100 in
    // a 100x100 rectangle becomes 100x50, moved up by 25. Otherwise the height is kept and the
    // width shrinks.
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
    }
    float w = r.height * spriteAspect;
    return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
}

Rect Image::FilledRect(const Rect& r) const {
    if (type != ImageType::Filled) return r;
    float f = fillAmount();
    switch (fillMethod) {
    case FillMethod::Horizontal:
        // Origin 1 moves the left edge so that the right one stays put: width 200 at fill 0.25
        // from x 0 covers 150 to 200. Any other origin fills from the left.
        return fillOrigin == 1 ? Rect{r.x + r.width * (1 - f), r.y, r.width * f, r.height}
                               : Rect{r.x, r.y, r.width * f, r.height};
    case FillMethod::Vertical:
        return fillOrigin == 1 ? Rect{r.x, r.y + r.height * (1 - f), r.width, r.height * f}
                               : Rect{r.x, r.y, r.width, r.height * f};
    // A rectangle cannot express a radial fill, so all of it is returned; RadialFan gives the real
    // shape.
    case FillMethod::Radial360: break;
    }
    return r;
}

Image::Fan Image::RadialFan(const Rect& r) const {
    Fan fan;
    float f = type == ImageType::Filled ? fillAmount() : 1.0f;
    if (f <= 0 || r.width <= 0 || r.height <= 0) return fan;
    const Vec2 c = r.Center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    static constexpr float kOriginAngle[] = {-90, 0, 90, 180}; // bottom, right, top, left
    const float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
    const float sweep = f * 360.0f;
    const float dir = fillClockwise ? -1.0f : 1.0f; // y is up: clockwise turns the angle down

    // Casts a ray from the centre and stops at the nearer of the vertical and horizontal sides. A
    // near-zero component counts as infinitely far, which avoids dividing by zero.
    auto edgePoint = [&](float sweepDeg) {
        float a = (start + dir * sweepDeg) * Mathf::Deg2Rad;
        Vec2 d{std::cos(a), std::sin(a)};
        float t = std::min(std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : INFINITY,
                           std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : INFINITY);
        return c + d * t;
    };

    // The rectangle's corners passed on the way, as sweep distances from the origin.
    std::array<float, Fan::kMaxPoints - 1> stops{};
    size_t stopCount = 0;
    stops[stopCount++] = 0;
    const float cornerAngle = std::atan2(hh, hw) * Mathf::Rad2Deg;
    for (float corner : {cornerAngle, 180 - cornerAngle, 180 + cornerAngle, 360 - cornerAngle}) {
        // Sweep distance from the origin to this corner. For a square filled clockwise from the
        // bottom by 0.25, the sweep is 90 and the corner at 225 degrees lies at 45, so it is kept;
        // the others lie at 135, 225 and 315 and are dropped. Corners exactly at either end are
        // skipped, because the origin and end stops already cover them.
        float s = Mathf::Repeat360(dir * (corner - start));
        if (!(s > 0 && s < sweep)) continue;
        // Kept in order as they come (at most four).
        size_t at = stopCount++;
        // The corners arrive by angle, not by sweep, so each is inserted in place; the fan's
        // outline would cross itself otherwise.
        for (; at > 0 && stops[at - 1] > s; --at) stops[at] = stops[at - 1];
        stops[at] = s;
    }
    stops[stopCount++] = sweep;

    fan.points[fan.count++] = c;
    for (size_t i = 0; i < stopCount; ++i) {
        Vec2 p = edgePoint(stops[i]);
        // Corners come out exactly on the corner; snap away float noise.
        p.x = std::clamp(p.x, r.x, r.x + r.width);
        p.y = std::clamp(p.y, r.y, r.y + r.height);
        fan.points[fan.count++] = p;
    }
    assert(fan.count <= Fan::kMaxPoints);
    return fan;
}

} // namespace engine

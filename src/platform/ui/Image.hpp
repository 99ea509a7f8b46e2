#pragma once
// A sprite drawn in a UI rectangle, tinted by its colour, optionally filled part-way (a loading
// bar, a cooldown ring).

#include "platform/core/FieldCodec.hpp"
#include "platform/math/Rect.hpp"
#include "platform/ui/Graphic.hpp"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
    static constexpr std::pair<ImageType, std::string_view> values[] = {{ImageType::Simple, "Simple"},
                                                                        {ImageType::Filled, "Filled"}};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, std::string_view> values[] = {
        {FillMethod::Horizontal, "Horizontal"}, {FillMethod::Vertical, "Vertical"}, {FillMethod::Radial360, "Radial360"}};
};

class Image final : public Graphic {
public:
    std::string sprite; // a name from the sprite table; empty draws a plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
    // 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    static void Reflect(TypeBuilder<Image>& t);

    float fillAmount() const { return fillAmount_ < 0 ? 0 : (fillAmount_ > 1 ? 1 : fillAmount_); }
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

    // Sizes the rectangle to the sprite's pixel size; warns and keeps the size when the sprite
    // is not in the sprite table.
    void SetNativeSize();

    // --- geometry for the renderer, in the same space as `r` -----------------------------------
    // Where the sprite goes inside `r`: all of it, or letterboxed when preserving the aspect.
    Rect DrawRect(const Rect& r) const;
    // The part of `r` a horizontal or vertical fill covers (all of `r` when not filled).
    Rect FilledRect(const Rect& r) const;
    // A radial fill as a triangle fan: the centre, then points along the rectangle's edge from
    // the origin through the swept angle (the corners passed on the way among them). Empty when
    // nothing is filled. Held in place: a filled dial redrawn every frame allocates nothing.
    struct Fan {
        static constexpr size_t kMaxPoints = 7; // centre, origin, four corners, end
        std::array<Vec2, kMaxPoints> points{};
        size_t count = 0;
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const Vec2& operator[](size_t i) const { return points[i]; }
        operator std::span<const Vec2>() const { return {points.data(), count}; }
    };
    Fan RadialFan(const Rect& r) const;
    // Whether the image shows anything at its fill amount.
    bool showsAnything() const { return type != ImageType::Filled || fillAmount() > 0; }

private:
    float fillAmount_ = 1;
};

} // namespace engine

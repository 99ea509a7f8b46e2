/*
 * Looks a picture up by name in a table of drawing functions and turns it into tinted rectangles,
 * rounded rectangles and triangle fans in a UI batch. AddSpriteArt finds the entry, lays a card
 * first unless the name starts with "Mode", then builds a Painter that maps the picture's canvas
 * into the target rectangle and passes it to the entry's function. Those functions hold only
 * shapes in canvas units and keep nothing between calls. Shapes are listed back to front, so the
 * order of the calls is part of the picture.
 */
#include "frontends/desktop/SpriteArt.hpp"

#include "frontends/desktop/UiRenderer.hpp"
#include "platform/math/Mathf.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <initializer_list>

namespace ragdoll::desktop {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

// Draws in a canvas of its own units (x right, y up), fitted and centred in the target rect.
class Painter {
public:
    // `margin` is the share of the target left free on each side. The smaller of the two ratios
    // becomes the scale, so the whole canvas fits undistorted. A 100 x 56 canvas in a 200 x 200
    // target with margin 0.1 has 160 x 160 to fill: the scale is min(1.6, 2.86) = 1.6, the picture
    // is 160 x 89.6, and its origin lies 20 right of and 55.2 above the target's corner.
    Painter(UiBatch& batch, const Rect& target, float width, float height, Color tint, float margin)
        : batch_(batch), tint_(tint) {
        const float w = target.width * (1 - 2 * margin), h = target.height * (1 - 2 * margin);
        scale_ = std::min(w / width, h / height);
        origin_ = {target.x + (target.width - width * scale_) * 0.5f, target.y + (target.height - height * scale_) * 0.5f};
    }
    Vec2 At(float x, float y) const { return origin_ + Vec2{x, y} * scale_; }
    Color Tinted(Color c) const { return {c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a}; }

    void Box(float x, float y, float w, float h, Color c) {
        batch_.AddRect({At(x, y).x, At(x, y).y, w * scale_, h * scale_}, Tinted(c));
    }
    void Round(float x, float y, float w, float h, float r, Color c) {
        batch_.AddRoundedRect({At(x, y).x, At(x, y).y, w * scale_, h * scale_}, r * scale_, Tinted(c));
    }
    // The outlines are built on the stack: the pictures are drawn again every frame, and a
    // steady frame allocates nothing for them.
    void Circle(float cx, float cy, float r, Color c, int steps = 20) {
        // The fan takes the centre plus steps + 1 rim points, the last repeating the first to
        // close the circle. The default 20 steps make 22 points, and 22 steps are the most the
        // array holds.
        assert(steps >= 2 && static_cast<size_t>(steps) + 2 <= kMaxCorners);
        std::array<Vec2, kMaxCorners> fan;
        fan[0] = At(cx, cy);
        for (int i = 0; i <= steps; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(steps) * 2 * engine::Mathf::PI;
            fan[static_cast<size_t>(i) + 1] = At(cx + std::cos(a) * r, cy + std::sin(a) * r);
        }
        batch_.AddFan({fan.data(), static_cast<size_t>(steps) + 2}, Tinted(c));
    }
    // A convex polygon, its corners in order.
    void Poly(std::initializer_list<Vec2> corners, Color c) {
        assert(corners.size() <= kMaxCorners);
        std::array<Vec2, kMaxCorners> fan;
        size_t n = 0;
        for (Vec2 p : corners) fan[n++] = At(p.x, p.y);
        batch_.AddFan({fan.data(), n}, Tinted(c));
    }
    // A straight stroke of `width` from a to b.
    void Line(Vec2 a, Vec2 b, float width, Color c) {
        Vec2 d = b - a;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A stroke without length has no direction, and the division below would be by zero.
        if (len <= 0) return;
        // Half the width, at right angles to the stroke. From (0, 0) to (10, 0) with width 2 this
        // is (0, 1), giving the corners (0, 1), (10, 1), (10, -1), (0, -1).
        Vec2 n{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
        Poly({a + n, b + n, b - n, a - n}, c);
    }

private:
    static constexpr size_t kMaxCorners = 24; // a circle's centre and its 20 steps, closed
    UiBatch& batch_;
    Color tint_;
    float scale_ = 1;
    Vec2 origin_;
};

const Color kSteel{0.2f, 0.22f, 0.26f, 1}, kSteelLight{0.38f, 0.41f, 0.47f, 1}, kBlack{0.08f, 0.08f, 0.1f, 1};
const Color kWood{0.58f, 0.34f, 0.16f, 1}, kWoodDark{0.42f, 0.24f, 0.1f, 1}, kOlive{0.33f, 0.4f, 0.2f, 1};
const Color kOliveDark{0.23f, 0.29f, 0.14f, 1}, kOrange{0.95f, 0.55f, 0.15f, 1}, kSkin{0.96f, 0.76f, 0.6f, 1};
const Color kSkinDark{0.82f, 0.58f, 0.44f, 1}, kWhite{0.97f, 0.97f, 0.97f, 1}, kRed{0.86f, 0.18f, 0.16f, 1};
const Color kYellow{1.0f, 0.85f, 0.2f, 1}, kSilver{0.8f, 0.83f, 0.88f, 1};

// --- guns, in a 100 x 56 canvas, muzzle to the right ------------------------------------------

void Pistol(Painter& p) {
    p.Poly({{30, 6}, {44, 6}, {50, 30}, {36, 30}}, kSteel);   // grip
    p.Poly({{32, 10}, {42, 10}, {46, 26}, {36, 26}}, kBlack); // grip panel
    p.Round(28, 28, 52, 14, 2, kSteel);                       // slide
    p.Box(30, 38, 48, 2, kSteelLight);
    p.Box(78, 31, 6, 8, kBlack); // muzzle
    // The dark trigger guard goes down first so the light trigger shows against it.
    p.Round(48, 18, 14, 12, 5, kBlack);
    p.Box(52, 22, 3, 7, kSteelLight); // trigger
}

void PumpGun(Painter& p) {
    p.Poly({{2, 14}, {22, 22}, {22, 34}, {4, 30}}, kWood); // stock
    p.Round(20, 22, 26, 14, 2, kSteel);                    // receiver
    p.Box(44, 30, 54, 5, kSteel);                          // barrel
    p.Box(44, 23, 50, 5, kSteelLight);                     // magazine tube
    p.Round(56, 20, 22, 11, 3, kWoodDark);                 // pump
    // Five grooves, at x = 59, 63, 67, 71 and 75; the last ends at 76.5, still inside the pump,
    // which ends at 78.
    for (float x = 59; x < 76; x += 4) p.Box(x, 21, 1.5f, 9, kWood);
    p.Poly({{26, 22}, {34, 22}, {30, 10}, {24, 12}}, kWood); // grip
    p.Box(95, 35, 2, 3, kBlack);                             // bead sight
}

void MachineGun(Painter& p) {
    p.Poly({{2, 18}, {20, 24}, {20, 36}, {2, 34}}, kSteel); // stock
    p.Round(18, 22, 32, 16, 2, kSteel);                     // receiver
    p.Round(48, 25, 36, 10, 3, kSteelLight);                // barrel shroud
    // Five cooling holes, at x = 52 to 76. They are small enough for 10 steps to look round.
    for (float x = 52; x < 82; x += 6) p.Circle(x, 30, 1.6f, kBlack, 10);
    p.Box(84, 28, 14, 4, kSteel);                            // barrel
    p.Round(30, 6, 12, 17, 1, kBlack);                       // box magazine
    p.Poly({{20, 22}, {28, 22}, {24, 8}, {18, 10}}, kSteel); // grip
    p.Line({70, 25}, {62, 6}, 2, kSteel);                    // bipod
    p.Line({72, 25}, {80, 6}, 2, kSteel);
    p.Box(30, 38, 10, 4, kSteel); // carry handle
}

void Akm(Painter& p) {
    p.Poly({{2, 16}, {24, 26}, {24, 36}, {3, 28}}, kWood);      // stock
    p.Round(22, 26, 30, 12, 2, kSteel);                         // receiver
    p.Round(50, 27, 24, 9, 3, kWood);                           // handguard
    p.Box(74, 30, 24, 4, kSteel);                               // barrel
    p.Box(60, 35, 18, 3, kSteel);                               // gas tube
    p.Box(94, 34, 2, 4, kBlack);                                // front sight
    p.Poly({{40, 26}, {50, 26}, {46, 6}, {36, 10}}, kWoodDark); // curved magazine
    // Shares the edge (36, 10) to (46, 6) with the piece above; two convex quads make the bend
    // that a single convex one cannot.
    p.Poly({{36, 10}, {46, 6}, {44, 2}, {34, 5}}, kWoodDark);
    p.Poly({{26, 26}, {34, 26}, {30, 12}, {24, 14}}, kWoodDark); // grip
}

void Bazooka(Painter& p) {
    p.Poly({{2, 24}, {12, 22}, {12, 40}, {2, 38}}, kOliveDark); // back flare
    p.Round(10, 24, 76, 14, 6, kOlive);                         // tube
    // A translucent white strip along the tube, so it must follow the tube to lighten it.
    p.Box(10, 34, 76, 2, Color(1, 1, 1, 0.18f));
    p.Poly({{84, 22}, {98, 19}, {98, 43}, {84, 40}}, kOliveDark); // front flare
    p.Box(60, 24, 3, 14, kOliveDark);                             // bands
    p.Box(30, 24, 3, 14, kOliveDark);
    p.Poly({{42, 24}, {50, 24}, {47, 8}, {40, 10}}, kSteel); // grip
    p.Box(52, 38, 8, 6, kSteel);                             // sight
    p.Poly({{98, 24}, {100, 26}, {100, 36}, {98, 38}}, kOrange);
}

// --- mode icons, in a 60 x 60 canvas ----------------------------------------------------------

void Kick(Painter& p) {
    p.Round(6, 10, 50, 8, 3, kWhite);                                                                              // sole
    p.Poly({{8, 18}, {54, 18}, {52, 28}, {40, 32}}, kRed);                                                         // toe
    p.Poly({{8, 18}, {40, 32}, {30, 46}, {10, 48}}, kRed);                                                         // upper
    p.Round(8, 44, 22, 8, 2, kWhite);                                                                              // collar
    for (int i = 0; i < 3; ++i) p.Line({24.0f + i * 5, 36.0f - i * 2}, {32.0f + i * 5, 40.0f - i * 2}, 2, kWhite); // laces
}

void Punch(Painter& p) {
    p.Round(12, 8, 36, 14, 4, kSkinDark); // wrist
    p.Round(10, 16, 40, 28, 8, kSkin);    // fist
    // The circles are 9.5 apart and 10.4 across, so they overlap into one row of knuckles rising
    // above the fist's top edge at 44. The dark lines that follow fall close to where neighbours
    // meet.
    for (int i = 0; i < 4; ++i) p.Circle(16.0f + i * 9.5f, 42, 5.2f, kSkin);
    for (int i = 0; i < 3; ++i) p.Line({20.5f + i * 9.5f, 36}, {20.5f + i * 9.5f, 46}, 1.2f, kSkinDark);
    p.Round(8, 22, 22, 10, 5, kSkinDark); // thumb
    // One unit smaller on each side than the dark shape beneath, which is left showing as an
    // outline.
    p.Round(9, 23, 20, 8, 4, kSkin);
}

void Web(Painter& p) {
    const Color line{0.92f, 0.94f, 1.0f, 1};
    const Vec2 c{30, 30};
    constexpr int kSpokes = 8;
    for (int i = 0; i < kSpokes; ++i) {
        const float a = static_cast<float>(i) / kSpokes * 2 * engine::Mathf::PI;
        // Spokes of 27 from the centre at 30 stop 3 units short of the canvas edge.
        p.Line(c, c + Vec2{std::cos(a), std::sin(a)} * 27, 1.6f, line);
    }
    // Each ring is eight straight chords between neighbouring spokes. For the last one i + 1 is 8,
    // a full turn, which brings the ring back to its start.
    for (float r : {8.0f, 15.0f, 22.0f})
        for (int i = 0; i < kSpokes; ++i) {
            const float a0 = static_cast<float>(i) / kSpokes * 2 * engine::Mathf::PI;
            const float a1 = static_cast<float>(i + 1) / kSpokes * 2 * engine::Mathf::PI;
            p.Line(c + Vec2{std::cos(a0), std::sin(a0)} * r, c + Vec2{std::cos(a1), std::sin(a1)} * r, 1.2f, line);
        }
}

void Cannon(Painter& p) {
    p.Poly({{10, 24}, {46, 44}, {52, 34}, {16, 14}}, kBlack); // barrel, raised
    // Centred near the middle of the barrel's upper end, with a radius of about half that edge, so
    // it rounds off the muzzle.
    p.Circle(50, 40, 6, kBlack);
    p.Circle(20, 16, 12, kWood); // wheel
    p.Circle(20, 16, 8, kWoodDark);
    p.Circle(20, 16, 3, kSteelLight);
    p.Box(26, 4, 26, 5, kWoodDark); // trail
}

void Electric(Painter& p) {
    // The zigzag is not convex, so it is put together from three overlapping convex pieces of one
    // colour.
    p.Poly({{34, 58}, {12, 28}, {28, 28}, {40, 50}}, kYellow);
    p.Poly({{28, 32}, {48, 32}, {24, 2}, {20, 22}}, kYellow);
    p.Poly({{12, 28}, {48, 32}, {44, 26}, {16, 24}}, kYellow);
}

void Flame(Painter& p) {
    p.Circle(30, 20, 16, kOrange);
    p.Poly({{14, 22}, {46, 22}, {38, 46}, {30, 58}, {22, 42}}, kOrange);
    // The inner flame repeats the outer one's build, a disc with a tongue above it, smaller and on
    // top.
    p.Circle(30, 17, 9, kYellow);
    p.Poly({{21, 18}, {39, 18}, {33, 34}, {30, 40}, {26, 30}}, kYellow);
}

void Whip(Painter& p) {
    p.Line({6, 6}, {18, 20}, 6, kWoodDark); // handle
    p.Line({6, 6}, {9, 9.5f}, 7, kSteel);
    Vec2 prev{18, 20};
    // Fourteen short strokes follow a sine arch with a steady rise, starting at the handle's tip
    // (18, 20) and ending near (56, 22.3). The width tapers from about 3 to 1.
    for (int i = 1; i <= 14; ++i) {
        const float t = static_cast<float>(i) / 14;
        Vec2 next{18 + t * 38, 20 + std::sin(t * 3.6f) * 22 + t * 12};
        p.Line(prev, next, 3.2f - 2.2f * t, kWood);
        prev = next;
    }
}

void Knife(Painter& p) {
    p.Poly({{24, 24}, {56, 50}, {50, 38}, {30, 20}}, kSilver); // blade
    p.Line({26, 22}, {52, 44}, 1, Color(1, 1, 1, 0.7f));
    // Drawn after the blade to cover its base; the handle then covers the guard's middle.
    p.Line({18, 30}, {32, 16}, 4, kSteel); // guard
    p.Line({6, 6}, {24, 22}, 7, kBlack);   // handle
}

void Shuriken(Painter& p) {
    const Vec2 c{30, 30};
    // Four kite-shaped blades a quarter turn apart, the whole star turned by 0.3 radians. Each
    // runs from the centre past two shoulders at radius 9 to a tip at radius 28; the hub drawn
    // afterwards hides where they meet.
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * engine::Mathf::PI * 0.5f + 0.3f;
        const Vec2 tip = c + Vec2{std::cos(a), std::sin(a)} * 28;
        const Vec2 l = c + Vec2{std::cos(a + 0.8f), std::sin(a + 0.8f)} * 9;
        const Vec2 r = c + Vec2{std::cos(a - 0.8f), std::sin(a - 0.8f)} * 9;
        p.Poly({c, r, tip, l}, kSilver);
    }
    p.Circle(30, 30, 7, kSteelLight);
    p.Circle(30, 30, 3, kBlack);
}

// `gun` selects the 100 x 56 canvas over the 60 x 60 one, so it must match the units `draw` uses.
// Whether a card is drawn depends on the name instead: ModeGuns shares Pistol and its canvas but
// gets no card.
struct Art {
    std::string_view name;
    void (*draw)(Painter&);
    bool gun; // on a card, in the gun canvas
};

constexpr Art kArt[] = {
    {"Pistol", Pistol, true},   {"PumpGun", PumpGun, true},    {"MachineGun", MachineGun, true},  {"Akm", Akm, true},
    {"Bazooka", Bazooka, true}, {"ModeKick", Kick, false},     {"ModePunch", Punch, false},       {"ModeGuns", Pistol, true},
    {"ModeWeb", Web, false},    {"ModeCannon", Cannon, false}, {"ModeElectric", Electric, false}, {"ModeFlame", Flame, false},
    {"ModeWhip", Whip, false},  {"ModeKnife", Knife, false},   {"ModeShuriken", Shuriken, false},
};

// Names must match exactly, case included. The result points into the constant table, so it stays
// valid; null means an unknown name.
const Art* Find(std::string_view sprite) {
    for (const Art& a : kArt)
        if (a.name == sprite) return &a;
    return nullptr;
}

} // namespace

bool IsKnownSprite(std::string_view sprite) { return Find(sprite) != nullptr; }

bool AddSpriteArt(UiBatch& batch, std::string_view sprite, const Rect& rect, Color tint) {
    const Art* art = Find(sprite);
    // Nothing has been added to the batch yet, so an unknown name leaves it as it was.
    if (!art) return false;
    const bool icon = sprite.starts_with("Mode");
    if (!icon) {
        // The picture's card: the image's colour, a touch of shade at the bottom.
        const float radius = std::min(std::min(rect.width, rect.height) * 0.14f, 18.0f);
        // The corner radius is 14% of the shorter side, at most 18: a 100 x 80 card gets 11.2, a
        // 200 x 150 one 18 rather than 21.
        batch.AddRoundedRect(rect, radius, tint);
        batch.AddRoundedRect({rect.x, rect.y, rect.width, rect.height * 0.35f}, radius, Color(0, 0, 0, 0.06f * tint.a));
    }
    // On a card the tint's colour has gone into the card, and the gun takes only its alpha: with a
    // tint of (0.5, 0.5, 0.5, 1) the card turns grey while the gun keeps its own colours. An icon
    // has no card and takes the full tint.
    const Color shapes = icon ? tint : Color(1, 1, 1, tint.a);
    Painter p(batch, rect, art->gun ? 100.0f : 60.0f, art->gun ? 56.0f : 60.0f, shapes, icon ? 0.02f : 0.1f);
    art->draw(p);
    return true;
}

} // namespace ragdoll::desktop

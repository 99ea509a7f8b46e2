#pragma once
// A small scene built by code, without the game: a floor, a back wall, capsule figures standing
// in a grid and swaying, sparks, a line and a HUD label with a button. The window tests look for
// its colours in screenshots; desktop_demo shows it and measures the frame rate.

#include "platform/math/Color.hpp"

namespace engine {
class Button;
class Text;
class World;
} // namespace engine

namespace ragdoll::desktop {

struct SampleScene {
    static constexpr engine::Color kFloor{0.30f, 0.62f, 0.28f};
    static constexpr engine::Color kFigure{0.90f, 0.12f, 0.10f};
    static constexpr engine::Color kLabel{1, 1, 1};

    engine::Text* label = nullptr;    // "LEVEL 1" at the top of the screen
    engine::Button* button = nullptr; // "TAP" at the bottom
    int clicks = 0;                   // presses of the button that became clicks
};

// Builds the scene into `world` with `figures` figures of 11 pieces each. The world gets the
// input, UI and render systems it needs. `scene` must outlive the world's frames.
void BuildSampleScene(engine::World& world, int figures, SampleScene& scene);

} // namespace ragdoll::desktop

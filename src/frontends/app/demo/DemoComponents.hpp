#pragma once
// The demo scene's behaviours: a spawner that drops boxes at random spots (one more where the
// pointer taps the screen, or when its button is clicked), and a box that falls to the floor.
// Enough for the first run to show the clock, the seeded random source, input, UI and the log.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace ragdoll::demo {

class DemoBox final : public engine::Component {
public:
    float gravity = 9.81f;
    float floorHeight = 0.5f; // the box's centre rests this high above y = 0
    float bounce = 0.3f;      // share of the speed kept after hitting the floor

    static void Reflect(engine::TypeBuilder<DemoBox>& t) {
        t.Field("gravity", &DemoBox::gravity);
        t.Field("floorHeight", &DemoBox::floorHeight);
        t.Field("bounce", &DemoBox::bounce);
    }

    bool resting() const { return resting_; }
    void FixedUpdate() override;

private:
    float velocity_ = 0;
    bool resting_ = false;
};

class DemoSpawner final : public engine::Component {
public:
    int count = 8;           // boxes dropped on the timer
    float interval = 0.5f;   // game seconds between drops
    float spread = 3.0f;     // boxes land within +-spread on x and z
    float height = 5.0f;     // drop height

    static void Reflect(engine::TypeBuilder<DemoSpawner>& t) {
        t.Field("count", &DemoSpawner::count);
        t.Field("interval", &DemoSpawner::interval);
        t.Field("spread", &DemoSpawner::spread);
        t.Field("height", &DemoSpawner::height);
        t.Method("Drop", &DemoSpawner::Drop);
        t.Method("DropFromButton", &DemoSpawner::DropFromButton);
    }

    int dropped() const { return dropped_; } // on the timer
    int boxes() const { return boxes_; }     // timer and taps
    void Start() override;
    void Update() override;
    void Drop();           // the timer's box at a random spot
    void DropFromButton(); // one more box at a random spot

private:
    engine::Vec3 RandomSpot();
    void DropAt(engine::Vec3 position, const char* why);
    int dropped_ = 0;
    int boxes_ = 0;
};

void RegisterDemoTypes();

} // namespace ragdoll::demo

#pragma once
// The demo scene's behaviours: a spawner that drops copies of a box prototype at random spots
// (one more where the pointer taps the screen, or when its button is clicked), and a box that
// says when it lands and when it comes to rest. Enough for the first run to show the clock, the
// seeded random source, physics, input, UI and the log at work.

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace ragdoll::demo {

class DemoBox final : public engine::Component {
public:
    float restSpeed = 0.05f; // below this speed (m/s and rad/s) after landing the box is at rest

    static void Reflect(engine::TypeBuilder<DemoBox>& t) { t.Field("restSpeed", &DemoBox::restSpeed); }

    bool landed() const { return landed_; }
    bool resting() const { return resting_; }
    void OnCollisionEnter(const engine::Collision& collision) override;
    void FixedUpdate() override;

private:
    static constexpr int kRestSteps = 25; // slow for this many physics steps in a row: at rest
    bool landed_ = false;
    bool resting_ = false;
    int slowSteps_ = 0;
};

class DemoSpawner final : public engine::Component {
public:
    engine::Ref<engine::GameObject> prototype; // an inactive box to copy
    int count = 8;                             // boxes dropped on the timer
    float interval = 0.5f;                     // game seconds between drops
    float spread = 3.0f;                       // boxes land within +-spread on x and z
    float height = 5.0f;                       // drop height

    static void Reflect(engine::TypeBuilder<DemoSpawner>& t) {
        t.Field("prototype", &DemoSpawner::prototype);
        t.Field("count", &DemoSpawner::count);
        t.Field("interval", &DemoSpawner::interval);
        t.Field("spread", &DemoSpawner::spread);
        t.Field("height", &DemoSpawner::height);
        t.Method("Drop", &DemoSpawner::Drop);
        t.Method("DropFromButton", &DemoSpawner::DropFromButton);
    }

    int dropped() const { return dropped_; } // on the timer
    int boxes() const { return boxes_; }     // timer, taps and button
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

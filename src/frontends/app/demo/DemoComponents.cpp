#include "frontends/app/demo/DemoComponents.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/ui/UiSystem.hpp"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace ragdoll::demo {

namespace {
std::string Format(engine::Vec3 p) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return out.str();
}
} // namespace

void DemoBox::FixedUpdate() {
    if (resting_) return;
    const float dt = world().time().deltaTime;
    engine::Vec3 p = transform().position();
    velocity_ -= gravity * dt;
    p.y += velocity_ * dt;
    if (p.y <= floorHeight) {
        p.y = floorHeight;
        velocity_ = -velocity_ * bounce;
        if (std::abs(velocity_) < 0.5f) {
            velocity_ = 0;
            resting_ = true;
            engine::Log::Info("Demo: ", gameObject().name, " came to rest at ", Format(p));
        }
    }
    transform().SetPosition(p);
}

void DemoSpawner::Start() {
    if (count > 0) InvokeRepeating("Drop", interval, interval);
}

void DemoSpawner::Update() {
    auto* input = world().GetSystem<engine::InputSystem>();
    auto* ui = world().GetSystem<engine::UiSystem>();
    if (input && input->GetMouseButtonDown(0) && !(ui && ui->IsPointerOverUI())) {
        // Screen pixels to the floor: the screen's width spans the drop area.
        const engine::Vec2 tap = input->mousePosition();
        const float u = input->screenWidth() > 0 ? tap.x / static_cast<float>(input->screenWidth()) : 0.5f;
        engine::Vec3 at = transform().position();
        at.x += (u * 2 - 1) * spread;
        engine::Log::Info("Demo: tap at (", tap.x, ", ", tap.y, ")");
        DropAt(at, "tap");
    }
}

void DemoSpawner::Drop() {
    if (dropped_ >= count) {
        CancelInvoke("Drop");
        return;
    }
    ++dropped_;
    DropAt(RandomSpot(), "timer");
    if (dropped_ >= count) CancelInvoke("Drop");
}

void DemoSpawner::DropFromButton() { DropAt(RandomSpot(), "button"); }

engine::Vec3 DemoSpawner::RandomSpot() {
    auto& random = world().random();
    engine::Vec3 at = transform().position();
    at.x += random.Range(-spread, spread);
    at.z += random.Range(-spread, spread);
    at.y = height;
    return at;
}

void DemoSpawner::DropAt(engine::Vec3 position, const char* why) {
    ++boxes_;
    engine::GameObject& box = world().CreateObject("Box " + std::to_string(boxes_));
    box.transform().SetPosition(position);
    box.AddComponent<DemoBox>();
    engine::Log::Info("Demo: dropped ", box.name, " at ", Format(position), " (", why, ")");
}

void RegisterDemoTypes() {
    auto& types = engine::TypeRegistry::Global();
    types.Ensure<DemoBox>();
    types.Ensure<DemoSpawner>();
}

} // namespace ragdoll::demo

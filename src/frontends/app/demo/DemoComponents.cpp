/*
 * Drops copies of a prototype box and logs what becomes of them. The timer, a tap and the button
 * all end in DropAt, which makes, names and activates the copy; from then on the box follows
 * itself, first through OnCollisionEnter and then through FixedUpdate. Positions and tumbles come
 * from the world's random source, so extra drops shift the draws that follow.
 */
#include "frontends/app/demo/DemoComponents.hpp"

#include "frontends/app/demo/DemoHits.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/ui/UiSystem.hpp"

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

// Only the first contact counts, whether with the floor or another box. It also opens the way for
// the rest check in FixedUpdate.
void DemoBox::OnCollisionEnter(const engine::Collision& collision) {
    if (landed_) return;
    landed_ = true;
    engine::Log::Info("Demo: ", gameObject().name, " landed on ",
                      collision.gameObject ? collision.gameObject->name : std::string("something"));
}

void DemoBox::FixedUpdate() {
    // A box that has not landed is skipped, since it may be slow at the start of its fall without
    // being at rest.
    if (!landed_ || resting_) return;
    auto* body = gameObject().GetComponent<engine::Rigidbody>();
    if (!body) return;
    const bool slow = body->velocity().Length() < restSpeed && body->angularVelocity().Length() < restSpeed;
    // One fast step starts the count again: 24 slow steps and a jolt lead back to 0, and 25 more
    // are needed.
    slowSteps_ = slow ? slowSteps_ + 1 : 0;
    if (slowSteps_ >= kRestSteps) {
        resting_ = true;
        engine::Log::Info("Demo: ", gameObject().name, " came to rest at ", Format(transform().position()));
    }
}

void DemoSpawner::Start() {
    if (!prototype) engine::Log::Warning("Demo: ", gameObject().name, " has no box prototype; nothing will drop");
    // The first box falls after one interval, not at once: with 8 boxes and 0.5 s they come at 0.5
    // s to 4 s. The string must match the one CancelInvoke uses in Drop.
    if (count > 0) InvokeRepeating("Drop", interval, interval);
}

void DemoSpawner::Update() {
    auto* input = world().GetSystem<engine::InputSystem>();
    auto* ui = world().GetSystem<engine::UiSystem>();
    // A press on the UI is left out, or a click on the button would drop a second box as a tap.
    if (input && input->GetMouseButtonDown(0) && !(ui && ui->IsPointerOverUI())) {
        // Screen pixels to the floor: the screen's width spans the drop area.
        const engine::Vec2 tap = input->mousePosition();
        const float u = input->screenWidth() > 0 ? tap.x / static_cast<float>(input->screenWidth()) : 0.5f;
        engine::Vec3 at = transform().position();
        // Maps 0..1 to -spread..spread: a tap at x 405 on a 540 wide screen gives u = 0.75 and,
        // with spread 3, an offset of 1.5. An unknown width gives 0.5, the centre.
        at.x += (u * 2 - 1) * spread;
        at.y = height;
        engine::Log::Info("Demo: tap at (", tap.x, ", ", tap.y, ")");
        DropAt(at, "tap");
    }
}

// Counts attempts, so the timer ends after count calls even if no box could be made. The first
// test covers a call that comes once the count is already reached.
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
    engine::GameObject* source = prototype.get();
    if (!source) return;
    // A random tumble, so the boxes land on edges and corners and pile up.
    auto& random = world().random();
    const engine::Quat tumble =
        engine::Quat::Euler(random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f));
    engine::GameObject* box = world().Instantiate(*source, position, tumble);
    if (!box) return;
    // Raised only after a copy exists, so box numbers have no gaps.
    ++boxes_;
    box->name = "Box " + std::to_string(boxes_);
    box->SetActive(true);
    engine::Log::Info("Demo: dropped ", box->name, " at ", Format(position), " (", why, ")");
}

void RegisterDemoTypes() {
    auto& types = engine::TypeRegistry::Global();
    types.Ensure<DemoBox>();
    types.Ensure<DemoSpawner>();
    types.Ensure<DemoHits>();
}

} // namespace ragdoll::demo

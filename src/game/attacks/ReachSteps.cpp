/*
 * Stateless helpers for weapons whose pieces reach out and come back. The caller keeps the state:
 * it passes in its own readiness when it reads the pointer, and it repeats the homing step until
 * the answer is false.
 */
#include "game/attacks/ReachSteps.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/ui/UiSystem.hpp"

namespace game {

bool PointerOwnedByUi(engine::World& world) {
    auto* ui = world.GetSystem<engine::UiSystem>();
    return ui && ui->IsPointerOverUI();
}

PointerAsk AskOfPointer(engine::World& world, bool ready) {
    // A weapon that is not ready gets Nothing, so a release in that time is dropped and not saved
    // for later.
    if (!ready || PointerOwnedByUi(world)) return PointerAsk::Nothing;
    auto& input = world.System<engine::InputSystem>();
    if (input.GetMouseButtonUp(0)) return PointerAsk::Release;
    if (input.GetMouseButton(0)) return PointerAsk::Hold;
    return PointerAsk::Nothing;
}

bool StepHome(engine::Transform* piece, engine::Vec3 home, float maxStep) {
    // A null piece counts as home, which ends a caller's waiting loop. The piece may stop up to
    // 0.1 units short, so the caller sets the exact rest position itself.
    if (!piece || engine::Vec3::Distance(piece->position(), home) <= kHomeDistance) return false;
    piece->SetPosition(engine::Vec3::MoveTowards(piece->position(), home, maxStep));
    return true;
}

void StretchLine(engine::Transform& line, engine::Vec3 hand, engine::Vec3 target) {
    line.SetPosition(target);
    engine::Vec3 scale = line.localScale();
    // For example, a target 10 units away gives 0.238 - 0.0127 = 0.2253.
    scale.z = engine::Vec3::Distance(hand, target) * kLineScalePerUnit - kLineScaleOffset;
    line.SetLocalScale(scale);
}

void LogSoundCue(std::string_view soundName, float volume, bool debugMode) {
    if (debugMode) engine::Log::Info("Playing sound: ", soundName, " at volume: ", volume);
}

void DisableAnimatorsBelow(engine::Transform* target) {
    if (!target) return;
    if (auto* animator = target->gameObject().GetComponent<engine::Animator>()) {
        engine::Log::Info("Disabling Animator on: ", target->gameObject().name);
        animator->SetEnabled(false);
    }
    // The recursion goes on through children that have no animator of their own.
    for (engine::Transform* child : target->children()) DisableAnimatorsBelow(child);
}

} // namespace game

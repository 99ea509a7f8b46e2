#pragma once
// The small steps that the reaching and throwing weapons (the kick, the web, the whip, the thrown
// blades) take alike: what the pointer asks of a weapon this frame, a piece going home a step a
// frame, the diagnostic sound cue and the animators switched off by a scene binding.

#include "platform/math/Vec.hpp"

#include <string>
#include <string_view>

namespace engine {
class Transform;
class World;
} // namespace engine

namespace game {

// A weapon that is ready for a new aim acts on a release this frame, else on a held pointer. A
// touch that went down on the UI asks nothing of any weapon, from its press to its release.
enum class PointerAsk { Nothing, Release, Hold };
PointerAsk AskOfPointer(engine::World& world, bool ready);
bool PointerOwnedByUi(engine::World& world);

// A piece on its way back to `home` (a world point): while it is farther than kHomeDistance it
// moves toward home by at most `maxStep` and the answer is true; once there, false.
inline constexpr float kHomeDistance = 0.1f;
bool StepHome(engine::Transform* piece, engine::Vec3 home, float maxStep);

// The line the whip and the thrown weapons stretch from the hand while the pointer is held (the
// hand's first child): it is put at the aimed point, its local z scale d x 0.0238 - 0.0127 for the
// distance d from the hand (x and y unchanged).
inline constexpr float kLineScalePerUnit = 0.0238f;
inline constexpr float kLineScaleOffset = 0.0127f;
void StretchLine(engine::Transform& line, engine::Vec3 hand, engine::Vec3 target);

// A sound cue's name, for diagnostics only: it plays nothing; with `debugMode` it logs
// "Playing sound: <name> at volume: <volume>".
void LogSoundCue(std::string_view soundName, float volume, bool debugMode);

// The animator on `target` is disabled (logging "Disabling Animator on: <name>"), and so is every
// one below it.
void DisableAnimatorsBelow(engine::Transform* target);

} // namespace game

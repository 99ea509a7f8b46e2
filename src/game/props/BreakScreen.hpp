#pragma once
// A screen that cracks in up to three stages: each entry of something tagged "wall" into its
// trigger volume plays its sound and shows the next crack stage. Stages shown stay shown; entries
// after the third only sound. Entries of anything else are ignored.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class AudioSource;
class GameObject;
} // namespace engine

namespace game {

class BreakScreen final : public engine::Component {
public:
    static constexpr int kStages = 3;

    std::vector<engine::Ref<engine::GameObject>> BrokenScreen; // the crack stages, in order
    engine::Ref<engine::AudioSource> Sound;

    static void Reflect(engine::TypeBuilder<BreakScreen>& t);

    void OnTriggerEnter(engine::Collider& other) override;

    int stagesShown() const { return idx; }

private:
    int idx = 0; // the next stage
};

} // namespace game

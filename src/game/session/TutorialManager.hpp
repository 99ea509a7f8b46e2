#pragma once
// The first-run hint: a tap-to-shoot panel until the player's first hit, then the store button.
// Progress is the stored "Tutorial" counter; only a manager that starts with the counter at 0
// registers itself, so callers skip the update on every later run.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class TutorialManager final : public engine::Component {
public:
    engine::Ref<engine::GameObject> Store;
    engine::Ref<engine::GameObject> TapToShootPanel;

    static inline engine::Ref<TutorialManager> Instance;

    // Over "Tutorial".
    static int Tutorial();
    static void SetTutorial(int value);

    static void Reflect(engine::TypeBuilder<TutorialManager>& t);

    void UpdateTutorial();

    void Start() override;

private:
    void ShowStoreInGunsMode();
};

} // namespace game

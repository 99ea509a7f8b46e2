#pragma once
// The mode screen. Here: the unlock level of the guns mode, which the gun thresholds count
// from, and the unlock check the level flow runs at every level start; the cards, the screen
// and the mode configuration come with the mode-catalogue work.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace game {

class ModesManager final : public engine::Component {
public:
    // The unlock level of the card named "GunsMode".
    static inline int gunModeUnlockLevel = 0;

    static void Reflect(engine::TypeBuilder<ModesManager>& t) { t.Method("CheckUnlocked", &ModesManager::CheckUnlocked); }

    // `CurrentLevel`: the zero-based level now starting.
    void CheckUnlocked(int CurrentLevel) { checkedLevels_.push_back(CurrentLevel); }
    const std::vector<int>& checkedLevels() const { return checkedLevels_; }

private:
    std::vector<int> checkedLevels_;
};

} // namespace game

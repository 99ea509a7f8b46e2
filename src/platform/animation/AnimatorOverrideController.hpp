#pragma once
// A set with some of its clips replaced. Its override list has one entry per clip of the set,
// in the set's clip order: the set's own clip and the clip that plays instead (null = none).
// Wrapping an override controller starts from its list, so replacements stack.

#include "platform/animation/AnimationSet.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct ClipOverride {
    std::shared_ptr<const AnimationClip> original;
    std::shared_ptr<const AnimationClip> replacement; // null: the original plays
};

class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    // `base` must not be null.
    explicit AnimatorOverrideController(std::shared_ptr<const RuntimeAnimatorController> base);

    const AnimationSet& set() const override { return *set_; }
    const AnimationClip* clip(int index) const override;
    unsigned revision() const override { return revision_; }
    const std::string& name() const override { return name_; }

    // A copy of the list; change it and hand it to ApplyOverrides.
    std::vector<ClipOverride> GetOverrides() const { return overrides_; }
    int overridesCount() const { return static_cast<int>(overrides_.size()); }
    // Takes the replacements of a list read from GetOverrides. Entries are matched by their
    // original clip; a list of another set changes nothing. Returns the number applied.
    int ApplyOverrides(const std::vector<ClipOverride>& list);
    // Replaces the set's clip named `originalName`; false when the set has no such clip.
    bool Override(std::string_view originalName, std::shared_ptr<const AnimationClip> replacement);

private:
    std::shared_ptr<const RuntimeAnimatorController> base_;
    const AnimationSet* set_;
    std::string name_;
    std::vector<ClipOverride> overrides_;
    unsigned revision_ = 1;
};

} // namespace engine

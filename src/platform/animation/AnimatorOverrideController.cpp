/*
 * Lays replacement clips over a base controller's set without changing that set. Each override
 * entry shares its index with a clip of the set, so one index finds both. Lookup falls back to the
 * original, and edits that match a clip raise the revision.
 */
#include "platform/animation/AnimatorOverrideController.hpp"

#include <cassert>

namespace engine {

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const RuntimeAnimatorController> base)
    : base_(std::move(base)) {
    assert(base_);
    set_ = &base_->set();
    name_ = base_->name();
    overrides_.resize(set_->clips.size());
    auto* inner = dynamic_cast<const AnimatorOverrideController*>(base_.get());
    for (size_t i = 0; i < set_->clips.size(); ++i) {
        overrides_[i].original = set_->clips[i];
        // Copied once, so later edits to an override base do not show here.
        if (inner) overrides_[i].replacement = inner->overrides_[i].replacement;
    }
}

const AnimationClip* AnimatorOverrideController::clip(int index) const {
    // The index is not checked; it must lie within the set's clips.
    const ClipOverride& o = overrides_[static_cast<size_t>(index)];
    return o.replacement ? o.replacement.get() : o.original.get();
}

int AnimatorOverrideController::ApplyOverrides(const std::vector<ClipOverride>& list) {
    int applied = 0;
    for (const ClipOverride& entry : list)
        for (ClipOverride& own : overrides_)
            if (entry.original && own.original == entry.original) {
                // A null replacement brings the original back.
                own.replacement = entry.replacement;
                ++applied;
                break;
            }
    // One step per call, however many entries matched.
    if (applied) ++revision_;
    return applied;
}

bool AnimatorOverrideController::Override(std::string_view originalName, std::shared_ptr<const AnimationClip> replacement) {
    int i = set_->FindClip(originalName);
    if (i < 0) return false;
    overrides_[static_cast<size_t>(i)].replacement = std::move(replacement);
    ++revision_;
    return true;
}

} // namespace engine

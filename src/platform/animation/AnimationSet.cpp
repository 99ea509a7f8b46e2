/*
 * Hashes names and finds states, parameters, clips and layers by linear search. The searches
 * return the index of the first match, or -1 when there is none, so callers must check before
 * indexing.
 */
#include "platform/animation/AnimationSet.hpp"

#include <cstdint>

namespace engine {

int AnimatorHash(std::string_view name) {
    if (name.empty()) return 0;
    // Unsigned arithmetic lets the multiplication wrap with a defined result; the final cast may
    // give a negative int, which is still a valid hash.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    if (h == 0) h = 1; // 0 means "the current state" to Play
    return static_cast<int>(h);
}

int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Compares hashes only, so if two names in a layer shared a hash, the earlier state would be
// found.
int AnimatorLayer::FindStateByHash(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimationSet::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

int AnimationSet::FindClip(std::string_view clipName) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i]->name == clipName) return static_cast<int>(i);
    return -1;
}

int AnimationSet::FindLayer(std::string_view layerName) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

} // namespace engine

#pragma once
// An animation set (animator controller): parameters, clips and layers of states joined by
// transitions. Loaded from content/animations/<Name>.json by AnimationLibrary; immutable once
// loaded and shared by every animator that plays it. AnimatorOverrideController wraps a set and
// replaces some of its clips.

#include "platform/animation/AnimationClip.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationSet;

// 32-bit FNV-1a of a state or parameter name; 0 is never produced for a non-empty name.
int AnimatorHash(std::string_view name);

// What an animator plays: a set, or a set with some clips replaced.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    // Layers, states, transitions and parameters.
    virtual const AnimationSet& set() const = 0;
    // The clip that plays for the set's clip `index` (never null for a valid index).
    virtual const AnimationClip* clip(int index) const = 0;
    // Grows whenever clip() may answer differently (an override list was applied).
    virtual unsigned revision() const { return 0; }
    virtual const std::string& name() const = 0;
};

enum class ParameterType { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;
    bool defaultBool = false;
};

// One entry of a 1D blend tree: the clip plays fully when the parameter equals the threshold.
struct BlendMotion {
    int clip = -1;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int clip = -1;                    // the clip, or -1 for a blend tree or an empty state
    int blendParameter = -1;          // blend tree: index of its float parameter
    std::vector<BlendMotion> motions; // blend tree entries, by ascending threshold
    float speed = 1;

    bool isEmpty() const { return clip < 0 && motions.empty(); }
};

enum class ConditionMode {
    If,      // trigger set, or bool true
    IfNot,   // bool false
    Greater, // float > threshold
    Less,    // float < threshold
};

struct TransitionCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1; // state index, or -1 for any state
    int to = -1;
    float duration = 0.1f; // cross-fade seconds
    float exitTime = -1;   // normalized time the source must reach first; < 0 for none
    bool toSelf = false;   // an any-state transition may restart the state it leads to
    std::vector<TransitionCondition> conditions;
};

enum class LayerBlending {
    Override, // replaces the rotations of the bones its current state animates
    Additive, // rotates on top of the layers below: keys are turns away from the rest pose
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1;
    LayerBlending blending = LayerBlending::Override;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    int FindState(std::string_view stateName) const;
    int FindStateByHash(int hash) const;
};

class AnimationSet final : public RuntimeAnimatorController {
public:
    std::string setName;
    std::string source; // the file it was loaded from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    std::vector<AnimatorLayer> layers;

    const AnimationSet& set() const override { return *this; }
    const AnimationClip* clip(int index) const override { return clips[static_cast<size_t>(index)].get(); }
    const std::string& name() const override { return setName; }

    int FindParameter(std::string_view parameterName) const;
    int FindClip(std::string_view clipName) const;
    int FindLayer(std::string_view layerName) const;
};

} // namespace engine

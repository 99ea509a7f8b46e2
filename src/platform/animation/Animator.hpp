#pragma once
// Plays an animation set on the bones below its object. Bones are found by name (a clip's bone
// "." is the animator's own object). Every frame, in the world's animation phase, the animator
// advances its layers, takes the transitions whose conditions hold, blends the layers' poses
// onto the bones' local rotations and offsets, then runs the IK pass: components on the same
// object that implement AnimatorIKHandler get OnAnimatorIK, and the head look-at is applied.
//
// Bones the set animates but whose current states do not return to the rest pose they had
// when the animator first met them; bones the set never names are left alone.

#include "platform/animation/AnimationAssets.hpp"
#include "platform/animation/AnimationSet.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Animator;

// Components on an animator's object that take part in its IK pass.
class AnimatorIKHandler {
public:
    virtual ~AnimatorIKHandler() = default;
    // Runs every frame after the pose is written and before the look-at is applied; set the
    // look-at weight and position here.
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

struct AnimatorStateInfo {
    int nameHash = 0;
    float normalizedTime = 0; // 1 per full play; grows past 1 on looping states
    float length = 0;         // seconds of one play at speed 1
    bool loop = false;
    bool IsName(std::string_view name) const { return AnimatorHash(name) == nameHash; }
};

class Animator final : public Component {
public:
    // --- designer fields ---
    // The set (or override set) that plays. Assigning another one starts it from its default
    // states with its default parameter values.
    AnimatorControllerRef runtimeAnimatorController;
    float speed = 1;                         // 0 freezes the pose
    std::string headBone = "mixamorig:Head"; // the look-at turns these
    std::string neckBone = "mixamorig:Neck";
    std::string bodyBone = "mixamorig:Spine1";

    static void Reflect(TypeBuilder<Animator>& t);

    // Convenience for code: the set named `setName` from the library; false (and an error in
    // the log) when it cannot be loaded, leaving the current set.
    bool SetController(const std::string& setName);

    // --- parameters; an unknown name is warned about once and otherwise ignored ---
    void SetFloat(std::string_view name, float value);
    void SetFloat(int nameHash, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(int nameHash, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void SetTrigger(int nameHash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int nameHash);
    bool GetTrigger(std::string_view name) const; // still waiting to be consumed

    // --- layers and states ---
    int layerCount() const;
    int GetLayerIndex(std::string_view layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight); // the base layer always weighs 1
    // Jumps to a state: by name (or "Layer.State") or hash, on `layer` (-1: the first layer
    // that has it). Hash 0 is the layer's current state (layer -1: the base layer). Without a
    // normalized time the state starts from 0.
    static constexpr float kFromStart = -std::numeric_limits<float>::infinity();
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kFromStart);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = kFromStart);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    // --- head look-at, applied after OnAnimatorIK ---
    // weight scales all; bodyWeight turns the upper body, headWeight the neck and head;
    // clampWeight 0 lets the head turn all the way round, 1 not at all (0.5: up to 90°).
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float clampWeight = 0.5f);
    void SetLookAtPosition(Vec3 worldPosition);
    float lookAtWeight() const { return look_.weight; }
    Vec3 lookAtPosition() const { return look_.position; }

    // Re-finds the bones (after the hierarchy below changed).
    void Rebind();
    // Advances by `deltaTime` game seconds (times `speed`), writes the pose, runs the IK pass.
    // The animation system calls it every frame; tests may call it directly.
    void Evaluate(float deltaTime);
    // The transform a clip's bone name binds to, or null.
    Transform* FindBone(std::string_view boneName) const;

    // Bound by name for content: SetTrigger, ResetTrigger, Play (a state name), SetSpeed.
    void SetTriggerNamed(const std::string& name);
    void ResetTriggerNamed(const std::string& name);
    void PlayNamed(const std::string& state);
    void SetSpeed(float s);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct LayerState {
        int state = 0;
        float time = 0;    // normalized
        int previous = -1; // the state being faded out, or -1
        float previousTime = 0;
        float fade = 0; // seconds into the cross-fade
        float fadeDuration = 0;
        float weight = 1;
    };
    // A bound bone as every frame reads it, two to a cache line; what only some frames read
    // (the handle that tells whether it lives, its rest offset) is in SlotLink, by slot.
    struct Slot {
        Transform* bone = nullptr; // the handle's identity; written only while `live`
        Quat restRotation;
        bool rotates = false; // some clip keys its rotation
        bool moves = false;   // some clip keys its offset
        bool live = false;    // the bone was alive at liveStamp_ (see ComposePose)
    };
    struct SlotLink {
        Ref<Transform> bone;
        Vec3 restPosition;
    };
    struct Rest {
        Ref<Transform> bone;
        Quat rotation;
        Vec3 position;
    };
    struct LookAt {
        float weight = 0, body = 0, head = 1, clamp = 0.5f;
        Vec3 position;
    };

    bool Sync() const; // (re)initialises the runtime state for the current set
    void BuildSlots();
    void AddSlot(Transform& bone);
    int ParameterIndex(std::string_view name, ParameterType type, const char* what) const;
    int ParameterIndex(int hash, ParameterType type, const char* what) const;
    void Warn(const std::string& key, const std::string& text) const;
    float StateLength(const AnimatorState& s) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void AdvanceLayer(size_t layer, float dt);
    struct SlotPose;
    static std::span<SlotPose> PoseScratch(size_t slots);
    void SampleState(const AnimatorState& state, float time, float weight, SlotPose* pose);
    void ComposePose();
    void RunIK();
    void ApplyLookAt();

    // What every frame reads comes first, together (Evaluate, its layers, the pose, the IK
    // pass), so a frame visits a few lines of each animator; set-up state follows.
    // Runtime state, rebuilt when the controller changes (mutable so getters can sync).
    mutable std::shared_ptr<RuntimeAnimatorController> synced_;
    mutable std::vector<float> floats_;
    mutable std::vector<bool> bools_; // bools and triggers
    mutable std::vector<LayerState> layers_;
    unsigned slotsRevision_ = 0;
    const RuntimeAnimatorController* slotsFor_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<SlotLink> slotLinks_; // by slot
    uint64_t liveStamp_ = ~uint64_t{0};       // GameObject::HierarchyChangeCount() when `live` was set
    std::vector<std::vector<int>> clipSlots_; // per clip of the set: curve -> slot (or -1)
    LookAt look_;
    // The object's other components that take the IK pass, kept while no component anywhere
    // comes or goes; and, each frame, those of them switched on when the pass starts.
    uint64_t ikCandidatesSeen_ = ~uint64_t{0};
    std::vector<Ref<Component>> ikCandidates_;
    std::vector<Ref<Component>> ikHandlers_;

    mutable std::unordered_map<std::string, bool> warned_;
    std::shared_ptr<RuntimeAnimatorController> slotsHolder_; // keeps slotsFor_ from being reused
    std::vector<Rest> rests_;                                // every bone ever bound, with its first pose
    Ref<Transform> head_, neck_, body_;
    Vec3 headForwardLocal_ = Vec3::Forward(); // the face's direction in the head's frame at rest
    bool registered_ = false;
};

} // namespace engine

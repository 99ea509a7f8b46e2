#pragma once
// The muscle rig (puppet master) of a ragdoll: one muscle per physical bone, each a rigid body
// with the joint that hangs it from its parent bone, following an animated "target" skeleton.
// Every physics step, before the simulation:
//   - muscle weight drives each joint toward the relative rotation of its two target bones
//     (a spring-damper on the joint, strength muscleSpring per kg of the limb it carries);
//   - pin weight pulls each body toward its target bone's world position (a velocity change
//     that closes the gap over pinTime and cancels gravity), and turns the root body (the hips)
//     toward its target's world rotation.
// Pin 1 and muscle 1: the character stands and plays its animation. Pin 0 and a low muscle
// weight: a real ragdoll that keeps a little tone. Weights multiply: rig weight x muscle props.
//
// Muscles are listed in the ragdoll's bone order (see humanoid::kPhysicalBones). Content may
// list them; an empty list is filled when the rig wakes from the bodies named in the bone
// table below the rig's object, following the bones of `targetRoot` (by default the first
// sibling of the rig's object that carries an Animator).

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/InternedName.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class ConfigurableJoint;
class PhysicsSystem;
class Rigidbody;

// Per-muscle settings, each multiplying the rig's own.
struct MuscleProps {
    float pinWeight = 1;
    float muscleWeight = 1;
    float muscleDamper = 1;
};

// A muscle as content names it. What the rig takes from the rest pose and keeps from step to
// step lives in the rig, packed by muscle (see MuscleRig::rest). Every step reads a muscle's
// references and props, so a record is those and a name handle: one cache line.
struct alignas(64) Muscle {
    Ref<Rigidbody> rigidbody;
    Ref<ConfigurableJoint> joint; // null for the root muscle
    Ref<Transform> target;        // the animated bone this one follows
    MuscleProps props;
    InternedName name; // the physical bone's object name

    // Taken from the rest pose when the rig starts.
    struct Rest {
        Quat targetToBody;  // body rotation in its target's frame
        Quat jointFrame;    // the joint's axes in the body's frame
        Quat driveFrame;    // jointFrame^-1 * (parent body^-1 * body at rest)^-1: the drive's constant left half
        Vec3 bodyInTarget;  // body position in its target's frame
        float limbMass = 0; // this body and every body hanging from it
        int parent = -1;    // muscle whose body the joint connects to
        bool valid = false;
    };
};

// Content lists muscles as {"name": "mixamorig:LeftArm", "rigidbody": "#leftArm",
// "joint": "#leftArm", "target": "#animLeftArm", "props": {"pinWeight": 1, ...}}.
static_assert(sizeof(Muscle) == 64, "a muscle record is one cache line");

template <>
struct FieldCodec<Muscle> {
    static bool Read(const nlohmann::json& j, Muscle& out, FieldReadContext& ctx);
    static void Copy(const Muscle& src, Muscle& dst, const CloneMap& map);
    static nlohmann::json Write(const Muscle& m);
};

class MuscleRig final : public Component {
public:
    // --- designer fields ---
    float pinWeight = 1;             // 0..1, how hard bodies are pulled to the animated positions
    float muscleWeight = 1;          // 0..1, strength of the joint drives toward the animated pose
    float muscleSpring = 120;        // joint spring, N*m per radian per kg of limb, at weight 1
    float muscleDamper = 4;          // joint damper, N*m*s per radian per kg of limb
    float pinTime = 0.04f;           // seconds a full pin takes to close a gap
    bool internalCollisions = false; // whether the rig's own bodies collide with each other
    Ref<Transform> targetRoot;       // the animated skeleton's root
    std::vector<Muscle> muscles;

    static void Reflect(TypeBuilder<MuscleRig>& t);

    // Index of the muscle whose bone object is named `boneName`, or -1.
    int MuscleIndex(std::string_view boneName) const;
    // The muscle whose body is `body` or one of its colliders' objects, or -1.
    int MuscleIndexOf(const Transform& part) const;
    int muscleCount() const { return static_cast<int>(muscles.size()); }
    // An instantaneous push on one muscle's body (ignored for a missing or kinematic body).
    void AddMuscleImpulse(int muscle, Vec3 impulse);
    void SetMuscleWeights(int muscle, float pin, float muscleW, float damper);
    // Rebuilds the list from the bone table and takes the rest pose again.
    void Rebuild();
    // Set up (rest pose taken) and ready to drive.
    bool isReady() const { return ready_; }
    // What the rest pose gave muscle `muscle` (invalid before the rig is set up).
    const Muscle::Rest& rest(int muscle) const;

    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    void AutoFill();
    void TakeRest();
    void ApplyInternalCollisions();
    struct TargetPose {
        bool valid = false;
        Vec3 position;
        Quat rotation;
        Quat body; // rotation * rest.targetToBody: where the body would turn, also read by its children
    };
    // A muscle's body as this step found it, read for all muscles before any is driven.
    struct BodyState {
        Rigidbody* rb = nullptr; // null: no live, switched-on body, the muscle rests this step
        ConfigurableJoint* joint = nullptr; // null: no live, switched-on joint to drive
        int place = -1;                     // see Link::place
        Vec3 position;
        Vec3 velocity;
    };
    // A muscle's rest pose and what the steps keep of it: everything a step reads of the muscle
    // beyond its references and props, by muscle, in one packed array.
    struct MuscleState {
        Muscle::Rest rest;
        // For the pin's target velocity and to skip unchanged drive settings.
        Quat appliedTarget{0, 0, 0, 0}; // none yet
        Vec3 lastTargetPosition;
        float appliedSpring = -1, appliedDamper = -1;
        bool hasLastTarget = false;
    };
    // What a step uses of a muscle's references, resolved from them while nothing anywhere
    // was made, destroyed, switched on or off (GameObject::HierarchyChangeCount) and the
    // references still name the objects they were resolved from. A step then reads neither
    // the liveness table nor the components' switches, only the records it works on.
    struct Link {
        const Transform* targetId = nullptr; // the references' identities when resolved
        const Rigidbody* bodyId = nullptr;
        const ConfigurableJoint* jointId = nullptr;
        bool posed = false;  // a live target and a rest pose: its pose is read
        bool drives = false; // and a live, switched-on body: the muscle is driven
        bool joint = false;  // and a live joint, switched on
        int place = -1;      // the body's in the physics step list of placesRevision_, or -1
    };
    bool LinksCurrent() const;
    void ResolveLinks(uint64_t stamp);
    // `poses`: every muscle's target pose this step (the joint also reads its parent's).
    void DriveMuscle(const Muscle& m, MuscleState& s, ConfigurableJoint* joint, const TargetPose* poses, size_t index);
    void PinMuscle(const Muscle& m, MuscleState& s, const BodyState& body, const TargetPose& pose, float dt, Vec3 gravity);

    // This step's target poses and bodies, by muscle: scratch that every rig reuses, so it
    // stays in the closest cache from one rig to the next.
    struct StepScratch {
        std::vector<TargetPose> targets;
        std::vector<BodyState> bodies;
    };
    static StepScratch& Scratch(size_t muscles);
    std::vector<MuscleState> state_; // by muscle, as long as `muscles` once set up
    std::vector<Link> links_;        // by muscle, valid while linksStamp_ is current
    uint64_t linksStamp_ = ~uint64_t{0};
    uint64_t placesRevision_ = ~uint64_t{0}; // PhysicsSystem::stepListRevision() of the links' places
    bool ready_ = false;
    bool appliedInternalCollisions_ = true; // physics default: everything collides
    PhysicsSystem* physics_ = nullptr;      // the world's, once found (systems stay for the world's life)
};

} // namespace engine

#pragma once
// Builds the humanoid ragdoll character in code: the same structure as content's Ragdoll
// template, for tests, benchmarks and tools.
//
//   Ragdoll                          root (the game's character component goes here)
//     [0] Behaviours                 empty holder for behaviours
//     [1] PuppetMaster               MuscleRig; the 15 physical bones, side by side, each with
//                                    a Rigidbody, a collider and (but the hips) a
//                                    ConfigurableJoint to its parent bone; layer "Enemy",
//                                    tagged with its limb; children Web and Whip (inactive)
//         mixamorig:Hips/BodyCollider   the hips' collider, tagged "FakeTag"
//         mixamorig:Spine1/ElectricParticles, FireParticles; mixamorig:Hips/... likewise
//         mixamorig:Head/Eyes           the face: eyes, lids, mouth; the eye animator (blinking)
//     [2] Character                  Animator; the animated skeleton (no colliders, not drawn);
//                                    Body, the SkinnedMeshRenderer of the body ("HumanoidBody"
//                                    skinned to the 15 physical bones)
// The head renderer is a MeshRenderer on mixamorig:Head ("HumanoidHead").

#include "platform/core/Object.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;
class GameObject;
class MuscleRig;
class ParticleSystem;
class Renderer;
class Transform;
class World;

namespace humanoid {

enum class BodyShape { Box, Sphere, Capsule };

// One physical bone: its collider (in the bone's space), mass, tag and joint limits (degrees,
// about the joint's X = right, Y = up, Z = forward, measured from standing).
struct BoneBody {
    BodyShape shape;
    Vec3 center;
    Vec3 size;    // box
    float radius; // sphere, capsule
    float height; // capsule, along Y, end to end
    float mass;
    std::string_view tag;
    float lowX, highX, limitY, limitZ;
};

const BoneBody& PhysicalBone(int muscle);
// Where physical bone `muscle` stands at rest, relative to the feet-level root.
Vec3 PhysicalBoneRestPosition(int muscle);

struct RagdollOptions {
    std::string name = "Ragdoll";
    std::string animationSet = "Idle"; // empty: the animator starts without a set
    Vec3 position;
    Quat rotation;
    bool asTemplate = false; // build into template storage, for Instantiate
    bool renderers = true;   // body and head renderers, web and whip looks
    bool effects = true;     // electric and fire particle systems
    bool eyes = true;        // the blinking eyes and their animator
};

// What was built, by role.
struct RagdollParts {
    GameObject* root = nullptr;
    GameObject* behaviours = nullptr;
    MuscleRig* rig = nullptr;
    Animator* animator = nullptr;
    Animator* eyesAnimator = nullptr;
    std::array<GameObject*, 15> bones{}; // bone-table order
    std::array<GameObject*, 15> webItems{};
    std::array<GameObject*, 15> whipItems{};
    GameObject* bodyCollider = nullptr;
    std::vector<ParticleSystem*> electricParticles;
    std::vector<ParticleSystem*> fireParticles;
    Renderer* bodyRenderer = nullptr;
    Renderer* headRenderer = nullptr;
};

RagdollParts BuildRagdoll(World& world, const RagdollOptions& options = {});
// The parts of a ragdoll built by BuildRagdoll, a copy of one, or an instance of the template.
RagdollParts FindRagdollParts(GameObject& root);

} // namespace humanoid
} // namespace engine

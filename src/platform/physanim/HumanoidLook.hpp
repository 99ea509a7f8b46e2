#pragma once
// How the humanoid looks, as meshes made in code and named for content:
//   "HumanoidBody"  the body (neck to feet, hands included) skinned to the 15 physical bones in
//                   muscle order, blended capsules, in the body's colour (trousers and shoes
//                   darker)
//   "HumanoidBodyShadow"  the same, coarser, for casting the body's shadow
//   "HumanoidHead"  the head: skull, jaw, nose and ears, rigid, around the head's collider
//                   (kHeadDrop below its centre: the face on the Eyes object goes with it)
//   "HumanoidHeadCoarse"  the same, coarser, for its shadow and for a head small on the screen
//   "HumanoidSmile" the mouth, a small curved stroke for the face
//   "HumanoidSmileCoarse" the same, coarser, for a face small on the screen
// The physics colliders stay as they are; these are looks only.

#include "platform/math/Mat4.hpp"

#include <memory>
#include <vector>

namespace engine {

class Mesh;
struct BodyBone;

namespace humanoid {

// Registers the meshes above with the mesh library (made on first draw). Safe to call again.
void RegisterHumanoidMeshes();

// The bones of "HumanoidBody" at the pose it is made in: arms lowered halfway, legs a little
// apart, so nothing blends into what it should not.
std::vector<BodyBone> BodyBindPose();

// Grid sizes: detail against vertices (what a software renderer pays for most).
inline constexpr float kBodyCell = 0.03f;
inline constexpr float kShadowCell = 0.05f;
inline constexpr float kHeadDrop = -0.025f;

std::shared_ptr<Mesh> MakeBodyMesh(float cellSize = kBodyCell);
std::shared_ptr<Mesh> MakeHeadMesh(bool coarse = false);
std::shared_ptr<Mesh> MakeSmileMesh(bool coarse = false);

} // namespace humanoid
} // namespace engine

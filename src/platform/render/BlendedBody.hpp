#pragma once
// A smooth body made of round cones (capsules whose two ends may differ in radius), each carried
// by one bone, blended into one surface where they meet (a soft union, so a shoulder flows into
// the chest and an elbow has no seam), polygonised, and bound to its bones for skinning.
//
// The weights come from each vertex's distance to the bones' parts: a vertex follows the bone
// whose parts are nearest, and shares with that bone's parent and children the more the closer
// their parts come, so joints bend smoothly while a hand never pulls at the other hand.
//
// The mesh is made in the pose the bones are given in (`BodyBone::bind`); that pose should hold
// the parts apart wherever they must not blend (arms away from the sides).

#include "platform/math/Color.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/render/Mesh.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct BodyBone {
    Mat4 bind;       // the bone's transform in the mesh's space, at the pose the mesh is made in
    int parent = -1; // index of the parent bone, -1 for a root
};

struct BodyPart {
    int bone = 0;
    Vec3 a, b; // the ends of the axis, in the bone's space
    float radiusA = 0.05f, radiusB = 0.05f;
    // Scales the part along the bone's axes about `a` (a hand flatter than wide, a chest
    // shallower than broad); the ends given are where they end up.
    Vec3 squash{1, 1, 1};
    Color color = Color::White(); // vertex colour where this part is the nearest (shoes)
    float blend = -1;             // soft-union width with what came before; < 0: the body's
    bool carve = false;           // cut away (softly) instead of added (a mouth's groove)
};

struct BlendedBodySettings {
    float cellSize = 0.02f;    // metres per grid cube: detail against triangle count
    float blend = 0.03f;       // soft-union width where parts meet
    float weightReach = 0.05f; // how much farther than the nearest bone a neighbour may be and still pull
    float colorBlend = 0.008f; // how far parts' colours fade into each other
    float inset = 0;           // the surface this far inside the parts (a shadow stand-in that
                               // must not poke out of the body it stands for)
    bool skinned = true;       // false: one rigid mesh, no weights
};

// Signed distance (negative inside) from mesh-space point `p` to the body.
float BodyDistance(const std::vector<BodyBone>& bones, const std::vector<BodyPart>& parts, const BlendedBodySettings& s,
                   Vec3 p);

// A rigid body whose every point can be seen from `centre` (a head): a sphere of
// `segments` x `rings` quads around `centre` pushed out along its rays onto the blended parts.
// Far fewer vertices than the grid needs for the same smoothness; bumps (a nose, ears) come out
// as rounded as the sphere's spacing allows.
std::shared_ptr<Mesh> BuildRoundBody(std::string name, const std::vector<BodyPart>& parts, Vec3 centre, int segments, int rings,
                                     const BlendedBodySettings& settings = {});

std::shared_ptr<Mesh> BuildBlendedBody(std::string name, const std::vector<BodyBone>& bones, const std::vector<BodyPart>& parts,
                                       const BlendedBodySettings& settings = {});

} // namespace engine

// The blended, skinned body mesh: its surface, its weights, and how it follows its bones.
#include "RenderFixture.hpp"

#include "platform/core/Log.hpp"
#include "platform/render/BlendedBody.hpp"
#include "platform/render/MeshLibrary.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace engine;

namespace {

// An arm along +X: upper arm (bone 0), forearm (1, elbow at x = 0.3), hand (2, wrist at 0.55),
// and a ball (3) hanging from the upper arm just below the hand: near the hand, not joined to it.
constexpr float kElbow = 0.3f, kWrist = 0.55f;

// Bind matrices are in the mesh's space, not relative to the parent, so the hand sits at kWrist
// and not at kWrist - kElbow. The second value is the parent's index: it makes the ball a child of
// the upper arm, although it lies beside the hand.
std::vector<BodyBone> ArmBones() {
    std::vector<BodyBone> b(4);
    b[0].bind = Mat4::Identity();
    b[1] = {Mat4::TRS({kElbow, 0, 0}, Quat::Identity(), Vec3::One()), 0};
    b[2] = {Mat4::TRS({kWrist, 0, 0}, Quat::Identity(), Vec3::One()), 1};
    b[3] = {Mat4::TRS({kWrist, -0.14f, 0}, Quat::Identity(), Vec3::One()), 0};
    return b;
}

// b is given in the bone's own space, unlike the bind matrices: the forearm ends at 0.55 - 0.3 =
// 0.25 from the elbow. Both ends of a part get the same radius.
std::vector<BodyPart> ArmParts() {
    auto part = [](int bone, Vec3 b, float r) {
        BodyPart p;
        p.bone = bone;
        p.b = b;
        p.radiusA = p.radiusB = r;
        return p;
    };
    return {part(0, {kElbow, 0, 0}, 0.05f), part(1, {kWrist - kElbow, 0, 0}, 0.045f), part(2, {0.08f, 0, 0}, 0.04f),
            part(3, {0, 0, 0}, 0.04f)};
}

// The ball's centre is 0.14 below the wrist, so the gap to the forearm's end is 0.14 - 0.045 -
// 0.04 = 0.055. That is more than both blend and weightReach; raising either past the gap could
// join the ball to the arm or mix their weights.
BlendedBodySettings ArmSettings() {
    BlendedBodySettings s;
    s.cellSize = 0.01f;
    s.blend = 0.02f;
    s.weightReach = 0.04f;
    return s;
}

// Built on the first call and then handed out as one shared mesh for the rest of the run, so a
// test that wants to change it must work on a Clone().
const std::shared_ptr<Mesh>& Arm() {
    static const std::shared_ptr<Mesh> arm = BuildBlendedBody("Arm", ArmBones(), ArmParts(), ArmSettings());
    return arm;
}

// Looks through every slot, as a bone isn't tied to a fixed one, and gives 0 for a bone that has
// no hold on the vertex.
float Weight(const BoneWeight& w, int bone) {
    float sum = 0;
    for (int k = 0; k < BoneWeight::kSlots; ++k)
        if (w.bone[k] == bone) sum += w.weight[k];
    return sum;
}

} // namespace

TEST(BlendedBody, IsOneClosedSurfaceOnTheBlendedParts) {
    const Mesh& m = *Arm();
    ASSERT_TRUE(m.IsDrawable());
    ASSERT_TRUE(m.isSkinned());
    ASSERT_GT(m.vertexCount(), 100);
    // Closed: every edge is shared by two triangles, once each way round (consistent winding).
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // Edges keep their direction as map keys: triangle (a, b, c) adds a-b, b-c and c-a, the modulo
    // closing the loop. A hole leaves an edge without its reverse, and a flipped neighbour makes
    // the same direction count 2.
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3)
        for (int e = 0; e < 3; ++e) ++edges[{t[i + static_cast<size_t>(e)], t[i + static_cast<size_t>((e + 1) % 3)]}];
    int open = 0;
    for (const auto& [edge, count] : edges)
        if (count != 1 || !edges.count({edge.second, edge.first})) ++open;
    EXPECT_EQ(open, 0);
    // Clockwise seen from outside, as culling expects.
    int inward = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
        const auto& v = m.vertices();
        // The cross product has to point the same way as the sum of the three vertex normals; zero
        // or less counts as facing inward.
        Vec3 face = Vec3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        // The length of the cross product is twice the triangle's area, so the limit skips areas
        // under 5e-8, against 5e-5 for half a 0.01 cell. Such slivers have no dependable
        // direction.
        if (face.LengthSquared() < 1e-14f) continue; // vertices pulled onto one point: nothing to draw
        if (Vec3::Dot(face, m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]]) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
    // On the surface, facing out.
    for (int i = 0; i < m.vertexCount(); ++i) {
        const Vec3 p = m.vertices()[static_cast<size_t>(i)];
        ASSERT_NEAR(BodyDistance(ArmBones(), ArmParts(), ArmSettings(), p), 0.0f, 0.002f) << i;
        // A step of 0.01 outweighs the 0.002 error allowed above, so a vertex lying slightly
        // inside still has to come out on the positive side.
        const Vec3 out = p + m.normals()[static_cast<size_t>(i)] * 0.01f;
        ASSERT_GT(BodyDistance(ArmBones(), ArmParts(), ArmSettings(), out), 0.0f) << i;
    }
}

TEST(BlendedBody, WeightsSumToOneAndBindEachVertexToItsNearestBones) {
    const Mesh& m = *Arm();
    int elbowVertices = 0;
    for (int i = 0; i < m.vertexCount(); ++i) {
        const Vec3 p = m.vertices()[static_cast<size_t>(i)];
        const BoneWeight& w = m.boneWeights()[static_cast<size_t>(i)];
        float sum = 0;
        for (float x : w.weight) sum += x;
        ASSERT_NEAR(sum, 1.0f, 1e-5f) << i;
        // The ball spans y from -0.18 to -0.10 and the arm's radius is about 0.05, so this height
        // separates the two.
        if (p.y < -0.09f) {
            EXPECT_EQ(Weight(w, 3), 1.0f) << "the ball is only the ball's, at " << i;
            continue;
        }
        EXPECT_EQ(Weight(w, 3), 0.0f) << "the hand and forearm never pull at the ball beside them, at " << i;
        // The next three checks keep 0.09 away from each joint, where weights are mixed. One bone
        // must hold everything for x below 0.21, from 0.39 to 0.46, and past 0.64, with the hand's
        // tip near 0.67.
        if (p.x < kElbow - 0.09f) {
            EXPECT_EQ(Weight(w, 0), 1.0f) << "mid upper arm, at " << i;
        }
        if (p.x > kElbow + 0.09f && p.x < kWrist - 0.09f) {
            EXPECT_EQ(Weight(w, 1), 1.0f) << "mid forearm, at " << i;
        }
        if (p.x > kWrist + 0.09f) {
            EXPECT_EQ(Weight(w, 2), 1.0f) << "the hand's end, at " << i;
        }
        // A slice 0.012 wide around the elbow, little more than one cell of 0.01.
        if (std::fabs(p.x - kElbow) < 0.006f) {
            ++elbowVertices;
            EXPECT_GT(Weight(w, 0), 0.25f) << "the elbow shares its two bones, at " << i;
            EXPECT_GT(Weight(w, 1), 0.25f) << i;
        }
        // Past the joint the far bone holds less than the near one.
        if (p.x < kElbow - 0.02f) {
            EXPECT_GT(Weight(w, 0), Weight(w, 1)) << i;
        }
        if (p.x > kElbow + 0.04f && p.x < kWrist) {
            EXPECT_GT(Weight(w, 1), Weight(w, 0)) << i;
        }
    }
    // Without this, the checks on the elbow slice could pass simply because no vertex fell into
    // it.
    EXPECT_GT(elbowVertices, 8);
}

TEST_F(RenderFixture, ASkinnedMeshFollowsItsBonesAndBendsAtTheJoint) {
    // The arm's bones as objects, the forearm then turned 90 degrees up at the elbow.
    GameObject& root = world.CreateObject("Arm");
    root.transform().SetPosition({1, 2, 3});
    GameObject& upper = world.CreateObject("Upper", &root.transform());
    GameObject& fore = world.CreateObject("Fore", &upper.transform());
    // Local offsets rebuild the bind pose of ArmBones, 0.3 + 0.25 = 0.55 for the hand, so that the
    // forearm's turn further down is the only bend.
    fore.transform().SetLocalPosition({kElbow, 0, 0});
    GameObject& hand = world.CreateObject("Hand", &fore.transform());
    hand.transform().SetLocalPosition({kWrist - kElbow, 0, 0});
    GameObject& ball = world.CreateObject("Ball", &upper.transform());
    ball.transform().SetLocalPosition({kWrist, -0.14f, 0});
    auto& skin = root.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = Arm();
    // The order must match the bone numbers in the mesh's weights: 0 upper arm, 1 forearm, 2 hand,
    // 3 ball.
    skin.bones = {&upper.transform(), &fore.transform(), &hand.transform(), &ball.transform()};
    const Quat up = Quat::FromToRotation(Vec3::Right(), Vec3::Up());
    fore.transform().SetLocalRotation(up);
    skin.SetBoneEmission(1, Color(1, 0, 0, 1));

    // Collects directly, without stepping the world, so the list reflects the transforms just set.
    render.Collect();
    const RenderList& list = render.renderList();
    ASSERT_EQ(list.meshes.size(), 1u);
    const MeshDraw& d = list.meshes[0];
    ASSERT_EQ(d.boneCount, 4u);
    // What a front end does: the draw's bone matrices, then the draw's world.
    std::vector<Mat4> skinning;
    // boneStart is this draw's offset into arrays shared by the whole list. The matrices there
    // leave out the draw's world, which is therefore multiplied on from the left; SkinMatrices(),
    // compared below, already includes it.
    for (uint32_t b = 0; b < d.boneCount; ++b) skinning.push_back(d.world * list.boneMatrices[d.boneStart + b]);
    EXPECT_EQ(list.boneEmission[d.boneStart + 1], Color(1, 0, 0, 1)) << "the forearm's glow goes with its matrix";
    std::vector<Vec3> moved, normals;
    SkinVertices(*Arm(), skinning, moved, &normals);
    std::vector<Vec3> direct;
    SkinVertices(*Arm(), skin.SkinMatrices(), direct);

    const Vec3 elbow = fore.transform().position();
    const Mesh& m = *Arm();
    for (int i = 0; i < m.vertexCount(); ++i) {
        const size_t v = static_cast<size_t>(i);
        const Vec3 rest = m.vertices()[v];
        const BoneWeight& w = m.boneWeights()[v];
        ASSERT_LT(Vec3::Distance(moved[v], direct[v]), 1e-4f) << "render list and SkinMatrices agree";
        // The upper arm and the ball keep still; the forearm and the hand turn together.
        const float still = Weight(w, 0) + Weight(w, 3), turning = Weight(w, 1) + Weight(w, 2);
        if (still > 0.99999f) {
            // The root only moves by (1, 2, 3) and doesn't turn, so these vertices are simply
            // shifted.
            EXPECT_LT(Vec3::Distance(moved[v], rest + Vec3(1, 2, 3)), 1e-4f) << "the upper arm and the ball stay, at " << i;
        } else if (turning > 0.99999f) {
            // The offset from the elbow is rotated, then added to the elbow's world position. A
            // point at the wrist, (0.55, 0, 0), has offset (0.25, 0, 0), which turns into (0,
            // 0.25, 0) and ends at (1.3, 2.25, 3).
            const Vec3 turned = elbow + up * (rest - Vec3(kElbow, 0, 0));
            EXPECT_LT(Vec3::Distance(moved[v], turned), 1e-4f) << "the forearm and hand turn with the forearm, at " << i;
            EXPECT_LT(Vec3::Distance(normals[v], up * m.normals()[v]), 1e-3f) << "and so do their normals, at " << i;
        } else {
            // Shared by the two at the elbow: somewhere round the joint, never pulled far away.
            EXPECT_LT(Vec3::Distance(moved[v], elbow), 0.11f) << "a blended vertex stays by the joint, at " << i;
        }
    }
}

TEST(SkinnedMesh, WeightsForBonesWithoutBindPosesAreNotDrawable) {
    auto m = Arm()->Clone();
    ASSERT_TRUE(m->IsDrawable());
    std::vector<BoneWeight> w = m->boneWeights();
    // The arm has bind poses for bones 0 to 3 only, so bone 9 refers to none.
    w[0].bone[0] = 9;
    w[0].weight[0] = 1;
    m->SetBoneWeights(w);
    EXPECT_FALSE(m->IsDrawable());
    w.pop_back();
    m->SetBoneWeights(w);
    EXPECT_FALSE(m->IsDrawable()) << "one weight set per vertex";
}

TEST_F(RenderFixture, ASkinnedMeshWithTooFewBonesIsNotDrawnAndSaysSo) {
    GameObject& root = world.CreateObject("Arm");
    auto& skin = root.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = Arm();
    // One bone for a mesh whose weights refer to four: the renderer has to be skipped, as bones 1
    // to 3 have no transform to follow.
    skin.bones = {&root.transform()};
    ScopedLogCapture cap;
    render.Collect();
    render.Collect();
    EXPECT_TRUE(render.renderList().meshes.empty());
    EXPECT_EQ(cap->Count("needs 4 bones"), 1u) << "warned once";
}

TEST(MeshLibrary, NamedMeshesAreMadeOnTheFirstFrameThatIsGathered) {
    int made = 0;
    MeshLibrary::Global().Register("TestArm", [&made] {
        ++made;
        return Arm();
    });
    FieldReadContext ctx;
    std::shared_ptr<Mesh> mesh;
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Mesh>>::Read("TestArm", mesh, ctx)) << ctx.error;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 0) << "named in content, not made yet";
    EXPECT_EQ(made, 0);
    // The name survives a round trip even while the mesh is still empty.
    EXPECT_EQ(FieldCodec<std::shared_ptr<Mesh>>::Write(mesh), "TestArm");

    World world;
    // Collecting fills the Mesh object that was handed out earlier, so those who already hold the
    // pointer see the vertices without reading the field again.
    world.System<RenderSystem>().Collect();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mesh->vertexCount(), Arm()->vertexCount());
    EXPECT_TRUE(mesh->isSkinned());
    world.System<RenderSystem>().Collect();
    EXPECT_EQ(made, 1) << "made once";

    std::shared_ptr<Mesh> again;
    ASSERT_TRUE(FieldCodec<std::shared_ptr<Mesh>>::Read("TestArm", again, ctx));
    EXPECT_EQ(again, mesh) << "shared by everyone who names it";
}

// A run that draws makes them while the content that names them loads.
TEST(MeshLibrary, ARunThatDrawsMakesNamedMeshesAsTheyAreFound) {
    int made = 0;
    // Needs a name of its own: the library is global, and TestArm may already have been made by
    // the test above.
    MeshLibrary::Global().Register("TestArmMadeWhenFound", [&made] {
        ++made;
        return Arm();
    });
    MeshLibrary::Global().SetMakeWhenFound(true);
    FieldReadContext ctx;
    std::shared_ptr<Mesh> mesh;
    // The result is kept in a variable so that the global switch is off again before the first
    // ASSERT, which would leave the test early and let the setting leak into later ones.
    const bool read = FieldCodec<std::shared_ptr<Mesh>>::Read("TestArmMadeWhenFound", mesh, ctx);
    MeshLibrary::Global().SetMakeWhenFound(false);
    ASSERT_TRUE(read) << ctx.error;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mesh->vertexCount(), Arm()->vertexCount()) << "made before it was handed out";
    World world;
    world.System<RenderSystem>().Collect();
    EXPECT_EQ(made, 1) << "not made again on the first frame";
}

TEST_F(RenderFixture, ASkinnedDrawTakesItsMaterialsColourEachFrame) {
    // What a burning body's darkening and the colour sets rely on.
    GameObject& root = world.CreateObject("Arm");
    std::vector<Ref<Transform>> bones;
    // Their poses don't matter here; four are needed only because the mesh refers to four bones.
    for (int i = 0; i < 4; ++i) bones.push_back(&world.CreateObject("Bone", &root.transform()).transform());
    auto& skin = root.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = Arm();
    skin.bones = bones;
    skin.material().color = Color(0.8f, 0.2f, 0.2f, 1);
    render.Collect();
    ASSERT_EQ(render.renderList().meshes.size(), 1u);
    EXPECT_EQ(render.renderList().meshes[0].color, Color(0.8f, 0.2f, 0.2f, 1));
    // Changes the renderer's material between two collections, so the second draw must read the
    // colour afresh and not reuse the first.
    skin.material().color = Color(0.1f, 0.1f, 0.1f, 1);
    render.Collect();
    EXPECT_EQ(render.renderList().meshes[0].color, Color(0.1f, 0.1f, 0.1f, 1));
}

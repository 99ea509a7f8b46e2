// The window's CPU skinning against the engine's reference blend: the humanoid body bent by
// fifteen different bone matrices lands where SkinVertices puts it, normals pointing the same
// way, and each vertex glows with its bones' glows in the proportion of its weights.

#include "frontends/desktop/CpuSkinning.hpp"
#include "platform/physanim/HumanoidLook.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ragdoll::desktop;
using namespace engine;

namespace {

std::vector<Mat4> BentBones(size_t count) {
    std::vector<Mat4> bones;
    for (size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        bones.push_back(Mat4::TRS({0.1f * f, -0.05f * f, 0.02f * f}, Quat::Euler(7 * f, -11 * f, 5 * f), {1, 1 + 0.02f * f, 1}));
    }
    return bones;
}

TEST(CpuSkinning, PlacesTheBodyWhereTheReferenceBlendDoes) {
    auto body = humanoid::MakeBodyMesh(humanoid::kShadowCell);
    const std::vector<Mat4> bones = BentBones(body->bindposes().size());
    std::vector<Vec3> positions, normals;
    SkinVertices(*body, bones, positions, &normals);

    SkinSource source;
    source.Build(*body);
    ASSERT_EQ(source.size(), positions.size());
    ASSERT_LT(source.maxBone, static_cast<int>(bones.size()));
    std::vector<float> out;
    SkinStream(source, bones.data(), nullptr, static_cast<uint32_t>(bones.size()), out);
    ASSERT_EQ(out.size(), positions.size() * kSkinnedStreamFloats);
    for (size_t i = 0; i < positions.size(); ++i) {
        const float* v = &out[i * kSkinnedStreamFloats];
        ASSERT_NEAR(v[0], positions[i].x, 1e-4f) << "vertex " << i;
        ASSERT_NEAR(v[1], positions[i].y, 1e-4f) << "vertex " << i;
        ASSERT_NEAR(v[2], positions[i].z, 1e-4f) << "vertex " << i;
        const Vec3 n = Vec3{v[3], v[4], v[5]}.Normalized();
        ASSERT_GT(Vec3::Dot(n, normals[i]), 0.9999f) << "normal of vertex " << i;
        ASSERT_EQ(v[6] + v[7] + v[8], 0.0f) << "no glow given, none streamed";
    }
}

TEST(CpuSkinning, AVertexGlowsWithItsBonesByTheirWeights) {
    auto body = humanoid::MakeBodyMesh(humanoid::kShadowCell);
    const size_t count = body->bindposes().size();
    const std::vector<Mat4> bones(count, Mat4::Identity());
    std::vector<Color> glows(count, Color::Black());
    const int struck = 13; // a forearm
    glows[struck] = Color(1, 0.5f, 0.25f);
    SkinSource source;
    source.Build(*body);
    std::vector<float> out;
    SkinStream(source, bones.data(), glows.data(), static_cast<uint32_t>(count), out);
    int lit = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const BoneWeight& w = body->boneWeights()[i];
        float share = 0;
        for (int k = 0; k < BoneWeight::kSlots; ++k)
            if (w.bone[k] == struck) share += w.weight[k];
        const float* v = &out[i * kSkinnedStreamFloats];
        ASSERT_NEAR(v[6], share, 1e-5f) << "vertex " << i;
        ASSERT_NEAR(v[7], share * 0.5f, 1e-5f);
        ASSERT_NEAR(v[8], share * 0.25f, 1e-5f);
        if (share > 0.99f) ++lit;
    }
    EXPECT_GE(lit, 10) << "the forearm's own vertices glow in full";
}

// A mesh edit (a new version) is what makes the flat copy stale; the copy says which it took.
TEST(CpuSkinning, TheSourceRemembersTheMeshAndVersionItCopied) {
    auto body = humanoid::MakeBodyMesh(humanoid::kShadowCell);
    SkinSource source;
    source.Build(*body);
    EXPECT_EQ(source.meshId, body->id());
    EXPECT_EQ(source.version, body->version());
    body->MarkModified();
    EXPECT_NE(source.version, body->version());
}

} // namespace

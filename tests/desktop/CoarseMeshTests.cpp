// Which mesh a draw uses: its coarse one when a metre at its distance covers fewer than
// SceneRenderer::kCoarsePixelsPerMetre pixels of the viewport, so a standing body under about
// 260 px is drawn with a quarter of the triangles, and nearer (or bigger, or on a taller screen)
// with all of them.

#include "frontends/desktop/SceneRenderer.hpp"
#include "platform/physanim/HumanoidLook.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace ragdoll::desktop;
using namespace engine;

namespace {

// A camera at the origin looking along +Z with a 60 degree field of view over `height` pixels.
RenderView View(float height) {
    RenderView v;
    v.position = {0, 0, 0};
    v.forward = {0, 0, 1};
    v.projection = Mat4::Perspective(60, 540.0f / 960.0f, 0.1f, 100);
    v.pixelRect = {0, 0, height * 540.0f / 960.0f, height};
    return v;
}

// The distance at which a metre covers exactly the threshold's pixels up a `height` viewport.
float SwitchDistance(float height) {
    const float focal = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    return focal * height * 0.5f / SceneRenderer::kCoarsePixelsPerMetre;
}

MeshDraw Body(float distance, float scale = 1) {
    static const auto fine = humanoid::MakeBodyMesh(humanoid::kShadowCell);
    MeshDraw d;
    d.mesh = fine;
    d.coarseMesh = fine;
    d.world = Mat4::TRS({0, 0, distance}, Quat::Identity(), Vec3::One() * scale);
    return d;
}

TEST(CoarseMesh, IsDrawnOnlyWhereAMetreCoversFewPixels) {
    const float at = SwitchDistance(960);
    EXPECT_FALSE(SceneRenderer::DrawsCoarse(Body(at * 0.9f), View(960))) << "near: the fine mesh";
    EXPECT_TRUE(SceneRenderer::DrawsCoarse(Body(at * 1.1f), View(960))) << "far: the coarse mesh";
    EXPECT_FALSE(SceneRenderer::DrawsCoarse(Body(at * 1.1f), View(1920))) << "the same distance on a screen twice as tall";
    EXPECT_FALSE(SceneRenderer::DrawsCoarse(Body(at * 1.1f, 1.5f), View(960))) << "a body half again as big";

    MeshDraw plain = Body(at * 3);
    plain.coarseMesh = nullptr;
    EXPECT_FALSE(SceneRenderer::DrawsCoarse(plain, View(960))) << "without a coarse mesh, always the mesh";
}

// The threshold in the terms of the Crowd scene: the body, 1.66 m tall, switches at 260 px.
TEST(CoarseMesh, AStandingBodySwitchesAtAbout260Pixels) {
    const float bodyHeight = humanoid::MakeBodyMesh(humanoid::kShadowCell)->bounds().size().y;
    EXPECT_NEAR(bodyHeight * SceneRenderer::kCoarsePixelsPerMetre, 260, 8);
}

} // namespace

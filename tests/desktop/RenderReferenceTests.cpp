// The renderer against a stored picture: a still scene with a tiled floor, the sun's shadows,
// a prop of each surface kind and a skinned body is drawn in a small window and compared with
// tests/desktop/reference/still-scene.png. A broken shader, a lost shadow or a black frame
// changes many pixels; llvmpipe's small rounding differences change few, and little.
//
// To draw the reference anew (after a deliberate change to the look), run under the virtual
// server with RAGDOLL_UPDATE_REFERENCE=1:
//   RAGDOLL_UPDATE_REFERENCE=1 xvfb-run -a build/ci/tests/desktop/desktop_window_tests --gtest_filter='RenderReference.*'
// and look at the new picture before committing it.

#include "app/TestFolder.hpp"
#include "frontends/desktop/DesktopRunner.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/physanim/HumanoidLook.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/render/Render.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 135, kHeight = 240;

struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    static Rgb Load(const fs::path& file) {
        Rgb p;
        int n = 0;
        unsigned char* d = stbi_load(file.string().c_str(), &p.width, &p.height, &n, 3);
        if (!d) return p;
        p.data.assign(d, d + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
        stbi_image_free(d);
        return p;
    }
};

// Share of pixels whose channels differ from the reference's by more than `tolerance` (0-255).
double DifferingShare(const Rgb& a, const Rgb& b, int tolerance) {
    size_t differing = 0, pixels = a.data.size() / 3;
    for (size_t i = 0; i < pixels; ++i)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(static_cast<int>(a.data[i * 3 + k]) - static_cast<int>(b.data[i * 3 + k])) > tolerance) {
                ++differing;
                break;
            }
    return pixels ? static_cast<double>(differing) / static_cast<double>(pixels) : 1.0;
}

std::shared_ptr<Material> MakeMaterial(Color c, SurfaceKind surface = SurfaceKind::Plain, BlendMode blend = BlendMode::Opaque) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->surface = surface;
    m->blend = blend;
    return m;
}

void Piece(World& world, PrimitiveType shape, Vec3 pos, Vec3 scale, std::shared_ptr<Material> mat, Vec3 euler = {}) {
    GameObject& go = world.CreateObject("Piece");
    go.transform().SetPosition(pos);
    go.transform().SetLocalScale(scale);
    go.transform().SetEulerAngles(euler);
    go.AddComponent<MeshFilter>().sharedMesh = Mesh::GetPrimitive(shape);
    go.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
}

// Nothing moves: the same picture every frame on any machine.
void BuildStillScene(World& world) {
    world.System<RenderSystem>();
    World::LoadBatch batch(world);
    GameObject& cam = world.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0, 2.4f, -3.6f});
    cam.transform().LookAt({0, 0.5f, 1.5f});
    cam.AddComponent<Camera>().backgroundColor = Color(0.53f, 0.72f, 0.9f);
    GameObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 330, 0});
    sun.AddComponent<Light>().intensity = 1.1f;

    Piece(world, PrimitiveType::Cube, {0, -0.5f, 4}, {30, 1, 30}, MakeMaterial({0.5f, 0.54f, 0.46f}, SurfaceKind::Ground));
    Piece(world, PrimitiveType::Cube, {-1.6f, 0.5f, 2.0f}, {1, 1, 1}, MakeMaterial({0.72f, 0.5f, 0.28f}, SurfaceKind::Wood),
          {0, 25, 0});
    Piece(world, PrimitiveType::Cylinder, {1.5f, 0.7f, 2.5f}, {0.7f, 0.7f, 0.7f},
          MakeMaterial({0.6f, 0.62f, 0.66f}, SurfaceKind::Metal));
    Piece(world, PrimitiveType::Capsule, {0, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f}, MakeMaterial({0.9f, 0.15f, 0.12f}));
    Piece(world, PrimitiveType::Cube, {0.2f, 0.6f, -0.8f}, {0.8f, 1.2f, 0.12f},
          MakeMaterial({0.7f, 0.85f, 0.95f, 0.3f}, SurfaceKind::Glass, BlendMode::Transparent));

    // A skinned body on its fifteen bones, facing the camera with its right arm raised and bent:
    // broken skinning scatters or loses it.
    GameObject& figure = world.CreateObject("Figure");
    figure.transform().SetPosition({0.85f, 0, 0.9f});
    figure.transform().SetEulerAngles({0, 200, 0});
    std::vector<Ref<Transform>> bones;
    for (int i = 0; i < humanoid::kPhysicalBoneCount; ++i) {
        GameObject& bone = world.CreateObject("Bone", &figure.transform());
        bone.transform().SetLocalPosition(humanoid::PhysicalBoneRestPosition(i));
        bones.push_back(&bone.transform());
    }
    // The bones stand side by side, as a ragdoll's bodies do: each placed where its parent puts it.
    const Quat arm = Quat::Euler(0, 0, 150), forearm = Quat::Euler(0, 0, 110);
    bones[12]->SetLocalRotation(arm);
    bones[13]->SetLocalPosition(bones[12]->localPosition() + arm * Vec3(0, -0.28f, 0));
    bones[13]->SetLocalRotation(forearm);
    bones[14]->SetLocalPosition(bones[13]->localPosition() + forearm * Vec3(0, -0.26f, 0));
    bones[14]->SetLocalRotation(forearm);
    auto& skin = figure.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = humanoid::MakeBodyMesh();
    skin.bones = bones;
    skin.SetSharedMaterial(MakeMaterial({0.2f, 0.4f, 0.85f}));
    GameObject& head = world.CreateObject("Head", bones[8].get());
    head.transform().SetLocalPosition({0, 0.11f, 0.02f});
    head.AddComponent<MeshFilter>().sharedMesh = humanoid::MakeHeadMesh();
    head.AddComponent<MeshRenderer>().SetSharedMaterial(MakeMaterial({0.57f, 0.64f, 0.86f}));
}

fs::path ReferencePath() { return fs::path(RAGDOLL_TEST_REFERENCE_DIR) / "still-scene.png"; }

bool WindowRequired() {
    const char* need = std::getenv("RAGDOLL_NEED_WINDOW");
    return need && std::string(need) == "1";
}

// Draws the still scene in a window of the reference's size; empty when no window came up.
Rgb DrawStill(const fs::path& file, bool shadows, std::string& error) {
    World world;
    BuildStillScene(world);
    ragdoll::desktop::DesktopOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.resizable = false;
    o.frames = 3;
    o.shadows = shadows;
    o.screenshot = file;
    ragdoll::desktop::DesktopHooks hooks;
    hooks.frame = [&](double) { world.Step(1.0 / 60.0); };
    ragdoll::desktop::DesktopResult r = ragdoll::desktop::RunDesktop(world, o, hooks);
    // A loaded virtual X server now and then refuses a window: one more try before it counts.
    if (!r.opened) r = ragdoll::desktop::RunDesktop(world, o, hooks);
    error = r.error;
    if (!r.opened || !r.screenshotWritten) return {};
    return Rgb::Load(file);
}

#define DRAW_OR_SKIP(var, file, shadows)                                                                                         \
    std::string var##Error;                                                                                                      \
    Rgb var = DrawStill(file, shadows, var##Error);                                                                              \
    if (var.width == 0) {                                                                                                        \
        if (WindowRequired()) FAIL() << "no window: " << var##Error;                                                             \
        GTEST_SKIP() << "no window here: " << var##Error;                                                                        \
    }

// Up to 12 levels a channel is rounding; up to 1.5% of the pixels may differ by more (edges of
// shadows and silhouettes falling one pixel over).
constexpr int kChannelTolerance = 12;
constexpr double kDifferingShare = 0.015;

} // namespace

TEST(RenderReference, TheStillSceneMatchesItsStoredPicture) {
    apptest::TestFolder folder;
    DRAW_OR_SKIP(shot, folder / "still.png", true);
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    if (const char* update = std::getenv("RAGDOLL_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        fs::create_directories(ReferencePath().parent_path());
        fs::copy_file(folder / "still.png", ReferencePath(), fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference written to " << ReferencePath();
    }
    Rgb reference = Rgb::Load(ReferencePath());
    ASSERT_EQ(reference.width, kWidth) << "no reference picture at " << ReferencePath();
    ASSERT_EQ(reference.height, kHeight);
    double share = DifferingShare(shot, reference, kChannelTolerance);
    if (share >= kDifferingShare) {
        fs::path keep = fs::temp_directory_path() / "still-scene-actual.png";
        fs::copy_file(folder / "still.png", keep, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "the frame differs from " << ReferencePath() << " in " << share * 100
                      << "% of its pixels; the frame drawn is kept at " << keep;
    }
}

// The comparison is not blind: the scene without its shadows, or a black frame, is far outside it.
TEST(RenderReference, AFrameWithoutShadowsOrABlackFrameFailsTheComparison) {
    Rgb reference = Rgb::Load(ReferencePath());
    ASSERT_EQ(reference.width, kWidth) << "no reference picture at " << ReferencePath();
    apptest::TestFolder folder;
    DRAW_OR_SKIP(flat, folder / "flat.png", false);
    EXPECT_GT(DifferingShare(flat, reference, kChannelTolerance), kDifferingShare);
    Rgb black = reference;
    std::fill(black.data.begin(), black.data.end(), 0);
    EXPECT_GT(DifferingShare(black, reference, kChannelTolerance), 0.9);
}

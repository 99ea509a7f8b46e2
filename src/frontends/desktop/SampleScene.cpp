/*
 * Fills a world with a small demo: a camera, a light, some props, rows of swaying figures, a spark
 * emitter, a line and a canvas with a label and a button. BuildSampleScene creates everything
 * through the helpers above it, and afterwards only Sway and the button's listener run code from
 * here. The SampleScene passed in receives raw pointers to the label and the button, and the
 * listener counts clicks in it, so it has to outlive the button.
 */
#include "frontends/desktop/SampleScene.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/render/Render.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiSystem.hpp"

#include <cmath>

namespace ragdoll::desktop {

using namespace engine;

namespace {

// Turns and bobs a figure so the demo is never a still picture.
class Sway : public Component {
public:
    // Added to the world time in seconds, so figures with different phases are at different points
    // of the same motion.
    float phase = 0;
    Vec3 home;
    // The resting position is read once, when the component starts. Each update writes an absolute
    // position from it, so the bobbing never drifts, but a later move of the object from elsewhere
    // is overwritten.
    void Start() override { home = transform().position(); }
    void Update() override {
        float t = static_cast<float>(world().time().time) + phase;
        transform().SetPosition(home + Vec3{0, 0.05f * std::sin(t * 3.0f), 0});
        // The yaw swings by 25 degrees and the roll by 6. Their rates differ by a factor of 1.7,
        // and the bob runs at 3, so the three do not move in step.
        transform().SetEulerAngles({0, 25.0f * std::sin(t), 6.0f * std::sin(t * 1.7f)});
    }
};

std::shared_ptr<Material> MakeMaterial(Color c, BlendMode blend = BlendMode::Opaque) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->blend = blend;
    return m;
}

// Position, scale and angles are local to `parent`; the props pass nullptr and so are placed
// without one. The material is shared, not copied: changing it later alters each piece that was
// given it.
GameObject& Piece(World& world, const char* name, Transform* parent, std::shared_ptr<Mesh> mesh, Vec3 pos, Vec3 scale,
                  const std::shared_ptr<Material>& mat, Vec3 euler = {}) {
    GameObject& go = world.CreateObject(name, parent);
    go.transform().SetLocalPosition(pos);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    go.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
    go.AddComponent<MeshRenderer>().SetSharedMaterial(mat);
    return go;
}

// Builds one figure from capsules and a sphere under a single root. Only the root carries Sway, so
// the pieces keep their local places and move with it as one body. `at` is ground level, since the
// piece heights are measured up from it, from 0.22 for the lower legs to 1.70 for the head.
void Figure(World& world, Vec3 at, float phase, const std::shared_ptr<Material>& body, const std::shared_ptr<Material>& head) {
    GameObject& root = world.CreateObject("Figure");
    root.transform().SetPosition(at);
    root.AddComponent<Sway>().phase = phase;
    Transform* r = &root.transform();
    auto capsule = Mesh::GetPrimitive(PrimitiveType::Capsule);
    auto sphere = Mesh::GetPrimitive(PrimitiveType::Sphere);
    Piece(world, "Hips", r, capsule, {0, 0.95f, 0}, {0.34f, 0.16f, 0.22f}, body);
    Piece(world, "Chest", r, capsule, {0, 1.30f, 0}, {0.40f, 0.22f, 0.26f}, body);
    Piece(world, "Head", r, sphere, {0, 1.70f, 0}, {0.30f, 0.32f, 0.30f}, head);
    // One pass for each side: the sign mirrors both the x offset and the tilt, so the upper arms
    // sit at -0.30 and 0.30 and lean by -20 and 20 degrees.
    for (float side : {-1.0f, 1.0f}) {
        Piece(world, "UpperArm", r, capsule, {side * 0.30f, 1.36f, 0}, {0.11f, 0.16f, 0.11f}, body, {0, 0, side * 20.0f});
        Piece(world, "LowerArm", r, capsule, {side * 0.40f, 1.07f, 0}, {0.10f, 0.15f, 0.10f}, body, {0, 0, side * 10.0f});
        Piece(world, "UpperLeg", r, capsule, {side * 0.11f, 0.62f, 0}, {0.14f, 0.21f, 0.14f}, body);
        Piece(world, "LowerLeg", r, capsule, {side * 0.11f, 0.22f, 0}, {0.12f, 0.20f, 0.12f}, body);
    }
}

// Uses one point as both anchors and the pivot, so the rect does not stretch with its parent and
// `size` is its full size. With {0.5, 1} and an offset of {0, -40} the rect hangs 40 units below
// the parent's top centre.
RectTransform& UiRect(World& world, const char* name, Transform& parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& go = world.CreateObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

} // namespace

void BuildSampleScene(World& world, int figures, SampleScene& scene) {
    world.System<InputSystem>();
    world.System<UiSystem>();
    world.System<RenderSystem>();
    // Lives until the function returns, so all the objects below are created while the batch is
    // open.
    World::LoadBatch batch(world);

    GameObject& cam = world.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0, 3.4f, -7.5f});
    cam.transform().LookAt({0, 1.1f, 1.0f});
    cam.AddComponent<Camera>().backgroundColor = Color(0.42f, 0.62f, 0.86f);

    GameObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().intensity = 1.0f;

    Piece(world, "Floor", nullptr, Mesh::GetPrimitive(PrimitiveType::Plane), {0, 0, 4}, {2, 1, 2},
          MakeMaterial(SampleScene::kFloor));
    Piece(world, "Wall", nullptr, Mesh::GetPrimitive(PrimitiveType::Cube), {0, 2, 9}, {14, 4, 0.5f},
          MakeMaterial(Color(0.55f, 0.57f, 0.66f)));
    Piece(world, "Crate", nullptr, Mesh::GetPrimitive(PrimitiveType::Cube), {2.6f, 0.5f, 1.5f}, {1, 1, 1},
          MakeMaterial(Color(0.72f, 0.52f, 0.28f)), {0, 30, 0});
    Piece(world, "Barrel", nullptr, Mesh::GetPrimitive(PrimitiveType::Cylinder), {-2.6f, 0.6f, 1.8f}, {0.7f, 0.6f, 0.7f},
          MakeMaterial(Color(0.25f, 0.35f, 0.75f)));

    auto body = MakeMaterial(SampleScene::kFigure);
    auto head = MakeMaterial(Color(0.96f, 0.80f, 0.62f));
    const int perRow = 5;
    for (int i = 0; i < figures; ++i) {
        int row = i / perRow, col = i % perRow;
        int inRow = std::min(perRow, figures - row * perRow);
        // Centres each row on x = 0, a short last row included. With 7 figures the first row runs
        // from -2.2 to 2.2 in steps of 1.1, and the second holds two, at -0.55 and 0.55, 1.6
        // further back.
        float x = (static_cast<float>(col) - static_cast<float>(inRow - 1) * 0.5f) * 1.1f;
        Figure(world, {x, 0, 0.5f + static_cast<float>(row) * 1.6f}, static_cast<float>(i) * 0.7f, body, head);
    }

    GameObject& sparks = world.CreateObject("Sparks");
    // The same x and z as the crate, at a height of 1.05, so the sparks rise from its top.
    sparks.transform().SetPosition({2.6f, 1.05f, 1.5f});
    sparks.transform().SetEulerAngles({-90, 0, 0});
    auto& ps = sparks.AddComponent<ParticleSystem>();
    ps.startSpeed = MinMaxCurve(1.5f, 3.0f);
    ps.startLifetime = MinMaxCurve(0.6f, 1.2f);
    ps.startSize = MinMaxCurve(0.08f, 0.16f);
    ps.startColor = MinMaxGradient(Color(1, 0.85f, 0.2f), Color(1, 0.4f, 0.1f));
    ps.rateOverTime = 60;
    ps.gravityModifier = 0.6f;
    ps.alphaOverLifetimeEnd = 0;
    ps.material = MakeMaterial(Color::White(), BlendMode::Additive);

    GameObject& web = world.CreateObject("Web");
    auto& line = web.AddComponent<LineRenderer>();
    line.SetPositions({{-2.2f, 2.6f, 0.5f}, {0, 2.9f, 0.5f}, {2.2f, 2.6f, 0.5f}});
    line.SetWidth(0.05f, 0.05f);
    line.SetColors(Color(1, 1, 1, 0.9f), Color(0.8f, 0.9f, 1, 0.9f));

    GameObject& canvas = world.CreateObject("Canvas");
    auto& c = canvas.AddComponent<Canvas>();
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.AddComponent<RectTransform>();
    RectTransform& labelRect = UiRect(world, "LevelLabel", canvas.transform(), {0.5f, 1}, {0, -40}, {360, 70});
    auto& text = labelRect.gameObject().AddComponent<Text>();
    text.text = "LEVEL 1";
    text.fontSize = 48;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = SampleScene::kLabel;
    text.raycastTarget = false;
    scene.label = &text;

    RectTransform& buttonRect = UiRect(world, "TapButton", canvas.transform(), {0.5f, 0}, {0, 60}, {220, 80});
    auto& image = buttonRect.gameObject().AddComponent<Image>();
    image.sprite = "button";
    image.color = Color(0.98f, 0.75f, 0.15f);
    auto& button = buttonRect.gameObject().AddComponent<Button>();
    // Holds `scene` by reference: the caller's object must stay at the same address for as long as
    // the button can be clicked.
    button.onClick.AddListener([&scene] { ++scene.clicks; });
    scene.button = &button;
    RectTransform& tapRect = UiRect(world, "TapLabel", buttonRect.transform(), {0.5f, 0.5f}, {0, 0}, {220, 80});
    auto& tap = tapRect.gameObject().AddComponent<Text>();
    tap.text = "TAP";
    tap.fontSize = 36;
    tap.alignment = TextAnchor::MiddleCenter;
    tap.color = Color(0.2f, 0.12f, 0.05f);
    // This label covers the button's whole 220 x 80 rect, so it is kept out of raycasts and
    // touches are left to the image beneath it.
    tap.raycastTarget = false;
}

} // namespace ragdoll::desktop

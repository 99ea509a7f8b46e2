/*
 * Checks how scene components become the RenderList that a frame leaves behind: cameras become
 * views, mesh and skinned renderers become mesh draws, and lines and trails become line draws that
 * index one shared point array. A test builds its scene, steps the world where it needs a
 * collected list, and compares that list with the scene. Material and mesh copies are checked as
 * well, because the colours and versions in the draws come from them. Objects marked for
 * destruction go at the end of a frame, so tests that destroy something step twice before looking.
 */
#include "RenderFixture.hpp"

#include "platform/core/Log.hpp"

using namespace engine;

namespace {

using RenderListTest = RenderFixture;

// Returns the first draw with this colour, so a scene must give the object it looks for a colour
// of its own. The pointer refers into list.meshes and must not be kept across another frame; null
// means that nothing matched.
const MeshDraw* FindDraw(const RenderList& list, Color color) {
    for (const MeshDraw& d : list.meshes)
        if (d.color == color) return &d;
    return nullptr;
}

// Four renderers are set up but only Shown may reach the list: the others are a disabled
// component, a renderer on an inactive object and one on a template.
TEST_F(RenderListTest, HoldsTheCameraLightAndVisibleRenderersOnly) {
    Camera& cam = MakeCamera({0, 1, -5}, {0, 1, 0});
    GameObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 0, 0});
    auto& light = sun.AddComponent<Light>();
    light.intensity = 1.5f;
    light.color = Color(1, 0.9f, 0.8f);

    MakeBox("Shown", {0, 0.5f, 0}, Color::Red());
    MeshRenderer& disabled = MakeBox("Disabled", {1, 0, 0}, Color::Green());
    disabled.SetEnabled(false);
    MeshRenderer& hidden = MakeBox("InactiveObject", {2, 0, 0}, Color::Blue());
    hidden.gameObject().SetActive(false);
    GameObject& tpl = world.CreateTemplateObject("Template");
    tpl.AddComponent<MeshFilter>().sharedMesh = Mesh::GetPrimitive(PrimitiveType::Sphere);
    tpl.AddComponent<MeshRenderer>();
    Frame();

    const RenderList& list = render.renderList();
    ASSERT_EQ(list.views.size(), 1u);
    EXPECT_EQ(list.views[0].position, cam.transform().position());
    // Nothing here sets a screen size, so this is the size the render system starts with.
    EXPECT_EQ(list.views[0].pixelRect, Rect(0, 0, 540, 960));
    EXPECT_FLOAT_EQ(list.light.intensity, 1.5f);
    // For unit vectors a dot product of 1 means the same direction, so this compares the two
    // without matching each component.
    EXPECT_NEAR(Vec3::Dot(list.light.direction, sun.transform().forward()), 1.0f, 1e-5f);
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(list.meshes[0].color, Color::Red());
    // Row 1, column 3 is the y translation, which is 0.5 for Shown.
    EXPECT_NEAR(list.meshes[0].world(1, 3), 0.5f, 1e-6f) << "world matrix carries the position";
    // One cube: six faces of two triangles. A higher number would mean that a skipped renderer was
    // still being counted.
    EXPECT_EQ(render.stats().triangles, 12);

    disabled.SetEnabled(true);
    hidden.gameObject().SetActive(true);
    world.Destroy(&disabled.gameObject()); // gone at the end of this frame
    // The first frame still begins with the destroyed box in the world; the second is collected
    // after it has gone, leaving the red and blue ones.
    Frame();
    Frame();
    EXPECT_EQ(render.renderList().meshes.size(), 2u) << "shown + re-activated; the destroyed one is gone";
    EXPECT_NE(FindDraw(render.renderList(), Color::Blue()), nullptr);
}

TEST_F(RenderListTest, ChildrenDrawAtTheirWorldPose) {
    MeshRenderer& parent = MakeBox("Parent", {0, 0, 0}, Color::Red());
    MeshRenderer& child = MakeBox("Child", {0, 0, 0}, Color::Green(), &parent.transform());
    child.transform().SetLocalPosition({0, 2, 0});
    // The parent changes after the child is placed, so the child's world pose has to follow. Its
    // local y of 2 is doubled to 4 by the scale and the parent's x of 3 is added, giving (3, 4,
    // 0).
    parent.transform().SetPosition({3, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    Frame();
    const MeshDraw* d = FindDraw(render.renderList(), Color::Green());
    ASSERT_NE(d, nullptr);
    Vec3 p = d->world.MultiplyPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
}

// material() gives a renderer its own copy on first use, and sharedMaterial() returns that copy
// from then on. Assigning a shared material again drops the copy.
TEST_F(RenderListTest, MaterialInstanceTintsOneRendererOnly) {
    auto shared = std::make_shared<Material>();
    shared->color = Color::White();
    MeshRenderer& a = MakeBox("A", {0, 0, 0}, Color::White());
    MeshRenderer& b = MakeBox("B", {1, 0, 0}, Color::White());
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);

    a.material().color = Color::Black(); // burning one ragdoll
    EXPECT_EQ(shared->color, Color::White());
    EXPECT_NE(a.sharedMaterial(), shared);
    Material* instance = &a.material();
    EXPECT_EQ(&a.material(), instance) << "the copy is made once";

    a.SetSharedMaterial(shared); // the level colours it again
    EXPECT_NE(&a.material(), instance) << "a newly assigned shared material is copied again";
    EXPECT_EQ(b.sharedMaterial(), shared);

    b.sharedMaterials[0] = shared; // code writing the slot directly is not mistaken for an instance
    // If the slot were taken for b's own copy, red would be written into shared and the next check
    // would fail.
    b.material().color = Color::Red();
    EXPECT_EQ(shared->color, Color::White());
}

TEST_F(RenderListTest, EachSubMeshTakesItsMaterialAndTheLastCoversTheRest) {
    MeshRenderer& r = MakeBox("Multi", {0, 0, 0}, Color::Red());
    auto mesh = Mesh::Box();
    // Copied by value, so the iterators below don't point into the mesh that is being changed.
    std::vector<uint32_t> all = mesh->triangles();
    ASSERT_TRUE(
        mesh->SetSubMeshes({{all.begin(), all.begin() + 6}, {all.begin() + 6, all.begin() + 12}, {all.begin() + 12, all.end()}}));
    r.GetComponent<MeshFilter>()->sharedMesh = mesh;
    auto green = std::make_shared<Material>();
    green->color = Color::Green();
    // Slot 0 still holds the red material from MakeBox, so two materials serve three sub-meshes:
    // red, green, then green again for the one without a slot.
    r.sharedMaterials.push_back(green);
    Frame();
    const auto& draws = render.renderList().meshes;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].color, Color::Red());
    EXPECT_EQ(draws[1].color, Color::Green());
    EXPECT_EQ(draws[2].color, Color::Green());
}

TEST_F(RenderListTest, EditedMeshIsDrawnWithItsNewVersionAndBrokenOnesAreSkipped) {
    MeshRenderer& r = MakeBox("Prop", {0, 0, 0}, Color::Red());
    MeshFilter& f = *r.GetComponent<MeshFilter>();
    auto own = f.mesh();
    EXPECT_NE(own, Mesh::GetPrimitive(PrimitiveType::Cube)) << "mesh() makes the object's own copy";
    EXPECT_EQ(f.mesh(), own);
    // Also a copy: moving a vertex here has no effect until SetVertices hands the array back. The
    // draw must then carry the mesh's current version.
    auto verts = own->vertices();
    verts[0].y -= 0.2f;
    own->SetVertices(verts);
    Frame();
    ASSERT_EQ(render.renderList().meshes.size(), 1u);
    EXPECT_EQ(render.renderList().meshes[0].mesh->version(), own->version());

    // The triangles still index the cube's other vertices, so with three left the mesh can't be
    // drawn.
    verts.resize(3);
    own->SetVertices(verts);
    ScopedLogCapture cap;
    // Two frames, because a warning repeated every frame would only show up as a count of 2.
    Frame();
    Frame();
    EXPECT_TRUE(render.renderList().meshes.empty());
    EXPECT_EQ(cap->Count("not drawn"), 1u) << "warned once, not every frame";
}

TEST_F(RenderListTest, SkinnedRendererDrawsOnePiecePerBoneInOneColour) {
    GameObject& body = world.CreateObject("Body");
    GameObject& hips = world.CreateObject("Hips", &body.transform());
    GameObject& head = world.CreateObject("Head", &hips.transform());
    head.transform().SetLocalPosition({0, 1, 0});
    auto& skin = body.AddComponent<SkinnedMeshRenderer>();
    // bones, boneMeshes and boneOffsets are matched by index: entry 0 is the hips with a capsule
    // raised by 0.25, entry 1 the head with a sphere at its origin.
    skin.bones = {&hips.transform(), &head.transform()};
    skin.boneMeshes = {Mesh::GetPrimitive(PrimitiveType::Capsule), Mesh::GetPrimitive(PrimitiveType::Sphere)};
    skin.boneOffsets = {{0, 0.25f, 0}, {0, 0, 0}};
    skin.material().color = Color::Yellow();
    hips.transform().SetPosition({0, 1, 0});
    Frame();
    const auto& draws = render.renderList().meshes;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].color, Color::Yellow());
    EXPECT_EQ(draws[1].color, Color::Yellow());
    // The hips stand at y = 1, so the capsule lands at 1 + 0.25 = 1.25. The head is 1 above the
    // hips with no offset, so its sphere is at 2.
    EXPECT_NEAR(draws[0].world.MultiplyPoint({0, 0, 0}).y, 1.25f, 1e-5f);
    EXPECT_NEAR(draws[1].world.MultiplyPoint({0, 0, 0}).y, 2.0f, 1e-5f);

    // skin.bones keeps its two entries, so the piece has to be left out because its bone is gone,
    // while the hips' piece still draws.
    world.Destroy(&head);
    Frame();
    Frame();
    EXPECT_EQ(render.renderList().meshes.size(), 1u) << "a destroyed bone drops its piece";
}

TEST_F(RenderListTest, LinesInWorldOrLocalSpace) {
    GameObject& go = world.CreateObject("Web");
    go.transform().SetPosition({0, 0, 5});
    auto& line = go.AddComponent<LineRenderer>();
    line.SetPositionCount(2);
    line.SetPosition(0, {0, 0, 0});
    line.SetPosition(1, {0, 1, 0});
    line.SetWidth(0.05f, 0.02f);
    line.startColor = Color::Red();
    {
        ScopedLogCapture cap;
        // Index 2 is one past the end of two points. The call logs and leaves the line as it was,
        // which the point count of 2 confirms after the frame.
        line.SetPosition(2, {9, 9, 9});
        EXPECT_TRUE(cap->Contains("outside its 2 points"));
    }
    Frame();
    const RenderList& list = render.renderList();
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.lines[0].pointCount, 2u);
    EXPECT_FLOAT_EQ(list.lines[0].startWidth, 0.05f);
    EXPECT_EQ(list.lines[0].startColor, Color::Red());
    // pointStart is where this line begins in the shared array. In world space the object's z of 5
    // isn't added to the point.
    EXPECT_EQ(list.linePoints[list.lines[0].pointStart + 1], Vec3(0, 1, 0));

    line.useWorldSpace = false;
    Frame();
    // In local space the object's position is added, so (0, 1, 0) becomes (0, 1, 5). Plain index 1
    // works because this is the only line.
    EXPECT_EQ(render.renderList().linePoints[1], Vec3(0, 1, 5));

    line.SetPositionCount(1);
    Frame();
    EXPECT_TRUE(render.renderList().lines.empty()) << "one point draws nothing";
}

TEST_F(RenderListTest, TrailFollowsTheObjectAndFadesWithGameTime) {
    GameObject& knife = world.CreateObject("Knife");
    auto& trail = knife.AddComponent<TrailRenderer>();
    trail.time = 0.5f;
    trail.minVertexDistance = 0.1f;
    // Ten steps of 0.05 s last as long as trail.time, and each move of 0.5 is well over
    // minVertexDistance, so about one point per frame should be alive. The range of 9 to 11 leaves
    // room for points just at the edge of their lifetime.
    for (int i = 0; i < 10; ++i) {
        knife.transform().SetPosition({0, 0, 0.5f * static_cast<float>(i)});
        Frame(0.05);
    }
    EXPECT_GE(trail.positionCount(), 9);
    EXPECT_LE(trail.positionCount(), 11);
    ASSERT_EQ(render.renderList().lines.size(), 1u);
    // Twenty steps of 0.05 s are twice trail.time, so the old points run out. At most one remains,
    // too few for a line.
    for (int i = 0; i < 20; ++i) Frame(0.05); // standing still for a second
    EXPECT_LE(trail.positionCount(), 1);
    EXPECT_TRUE(render.renderList().lines.empty());
}

TEST_F(RenderListTest, CopiesShareMeshAndMaterialAndDrawOnTheirOwn) {
    GameObject& tpl = world.CreateTemplateObject("Barrel");
    tpl.AddComponent<MeshFilter>().sharedMesh = Mesh::GetPrimitive(PrimitiveType::Cylinder);
    auto& r = tpl.AddComponent<MeshRenderer>();
    auto mat = std::make_shared<Material>();
    mat->color = Color::Red();
    r.SetSharedMaterial(mat);
    GameObject* a = world.Instantiate(tpl, {0, 0, 0}, Quat::Identity());
    GameObject* b = world.Instantiate(tpl, {2, 0, 0}, Quat::Identity());
    Frame();
    ASSERT_EQ(render.renderList().meshes.size(), 2u);
    EXPECT_EQ(a->GetComponent<MeshFilter>()->sharedMesh, b->GetComponent<MeshFilter>()->sharedMesh);
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->sharedMaterial(), mat);
    // Splits off a copy for this instance only; the other one goes on using the red material set
    // on the template.
    a->GetComponent<MeshRenderer>()->material().color = Color::Black();
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->sharedMaterial()->color, Color::Red());
}

TEST_F(RenderListTest, ContentFieldsReachTheComponents) {
    const TypeInfo* type = TypeRegistry::Global().Find("MeshRenderer");
    ASSERT_NE(type, nullptr);
    GameObject& go = world.CreateObject("Floor");
    // Adds the component by its registered type and fills it from JSON, with no use of the C++
    // class until the cast below.
    Component* c = go.AddComponent(*type);
    ASSERT_NE(c, nullptr);
    const FieldInfo* f = type->FindField("materials");
    ASSERT_NE(f, nullptr);
    FieldReadContext ctx;
    ASSERT_TRUE(f->read(*c, nlohmann::json::parse(R"([{"name": "Floor", "color": [0.2, 0.6, 0.3], "blend": "Opaque"}])"), ctx))
        << ctx.error;
    auto* mr = static_cast<MeshRenderer*>(c);
    EXPECT_EQ(mr->sharedMaterial()->color, Color(0.2f, 0.6f, 0.3f));

    // A misspelt key or an unknown name makes read return false with a message that quotes it,
    // instead of being passed over.
    EXPECT_FALSE(f->read(*c, nlohmann::json::parse(R"([{"colour": [1, 0, 0]}])"), ctx));
    EXPECT_NE(ctx.error.find("unknown material property \"colour\""), std::string::npos) << ctx.error;
    EXPECT_FALSE(f->read(*c, nlohmann::json::parse(R"(["NoSuchMaterial"])"), ctx));
    EXPECT_NE(ctx.error.find("unknown material \"NoSuchMaterial\""), std::string::npos) << ctx.error;

    auto lib = std::make_shared<Material>();
    lib->name = "RagdollRed";
    lib->color = Color::Red();
    // The library is global, so the entry is cleared once the lookup is checked. The name has to
    // resolve to this very object, not to a copy.
    MaterialLibrary::Global().Add(lib);
    ASSERT_TRUE(f->read(*c, nlohmann::json::parse(R"(["RagdollRed"])"), ctx)) << ctx.error;
    EXPECT_EQ(mr->sharedMaterial(), lib);
    MaterialLibrary::Global().Clear();

    // These names are found because the fixture's constructor registers the render types.
    for (const char* name :
         {"Camera", "Light", "MeshFilter", "SkinnedMeshRenderer", "LineRenderer", "TrailRenderer", "ParticleSystem"})
        EXPECT_NE(TypeRegistry::Global().Find(name), nullptr) << name;
}

TEST_F(RenderListTest, SwitchedOffCollectionStillAdvancesParticles) {
    render.SetCollectEnabled(false);
    MakeBox("Box", {0, 0, 0}, Color::Red());
    GameObject& fx = world.CreateObject("Fx");
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.rateOverTime = 100;
    // At 100 a second, 0.1 s is worth about 10 particles. The empty mesh list shows that
    // collection really was off during the same step.
    Frame(0.1);
    EXPECT_TRUE(render.renderList().meshes.empty());
    EXPECT_GT(ps.particleCount(), 0);
}

} // namespace

/*
 * Builds a small world for gameplay tests: systems, a content loader, a floor, a player and a
 * session, without starting the whole app. The constructor sets up global state first and objects
 * after it, and the destructor lets go of the globals that would otherwise outlive the stage.
 * Tests then add ragdolls and HUD controls, and the session gets its level registry only with the
 * first ragdoll.
 */
#include "support/GameStage.hpp"

#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiSystem.hpp"

namespace teststage {

GameStage::GameStage(StageOptions options) {
    engine::RegisterPhysicsTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterPhysAnimTypes();
    engine::RegisterRenderTypes();
    game::RegisterRagdollTypes();
    // A global pointer to this stage's own store; the destructor sets it back to null so that it
    // does not dangle.
    game::Prefs::Use(store.get());
    game::GlobalThread::ResetStatics();
    game::PlayerController::ResetStatics();
    engine::Haptics::Install(haptics);
    engine::AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
    world.System<engine::PhysicsSystem>();
    world.System<engine::RenderSystem>();
    world.System<engine::InputSystem>();
    if (options.ui) world.System<engine::UiSystem>();
    if (options.tweens) world.System<engine::TweenSystem>();
    engine::AnimationSystem::Install(world);
    loader = &engine::ContentLoader::Install(world, std::make_shared<engine::ContentLibrary>(RAGDOLL_CONTENT_DIR));

    floor = &world.CreateObject("Floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and tests can give heights
    // from there.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>().SetSize({options.floorSize, 1, options.floorSize});

    engine::GameObject& playerObject = world.CreateObject("Player");
    player = &playerObject.AddComponent<game::PlayerController>();
    engine::GameObject& sessionObject = world.CreateObject("Session");
    session = &sessionObject.AddComponent<game::GamePlayManager>();
    session->_playerController = player;
    deathAudio = &sessionObject.AddComponent<engine::AudioSource>();
    session->sfxAudio = deathAudio;
    session->ragdollDie = {Clip("RagdollDie")};
    session->RagDollsData = nullptr; // no level yet: an empty registry would complete it

    sounds = &world.CreateObject("Sounds").AddComponent<game::SoundsManager>();
}

GameStage::~GameStage() {
    game::Prefs::Use(nullptr);
    game::PlayerController::ResetStatics();
    // Puts a fresh recorder in place of the stage's own, so later haptics no longer reach the one
    // this test looked at.
    engine::Haptics::Install(std::make_shared<engine::RecordingHaptics>());
}

engine::GameObject* GameStage::Template(const char* name) {
    std::string error;
    engine::GameObject* t = loader->Template(name, &error);
    // A missing template is recorded as a failure and null is returned, so callers have to check
    // before they use it.
    EXPECT_TRUE(t) << error;
    return t;
}

game::characterscript* GameStage::AddRagdoll(engine::Vec3 at, std::string name, int settleFrames, engine::Quat facing) {
    engine::GameObject* tmpl = Template("Ragdoll");
    if (!tmpl) return nullptr;
    engine::GameObject* root = world.Instantiate(*tmpl, at, facing);
    root->name = std::move(name);
    auto* c = root->GetComponent<game::characterscript>();
    // Comes before the session is pointed at the registry, which therefore has an entry by the
    // time the session first sees it. Later ragdolls join the same registry.
    registry.emplace_back(c);
    session->RagDollsData = &registry;
    // Runs whole frames of the stage, so everything else in the world moves on as well while the
    // new ragdoll settles.
    for (int i = 0; i < settleFrames; ++i) Frame();
    return c;
}

engine::GameObject& GameStage::AddHudControl(const char* name, engine::Vec2 corner, engine::Vec2 size) {
    // Asked for here too, so that a control works on a stage built without options.ui.
    world.System<engine::UiSystem>();
    engine::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    engine::GameObject& control = world.CreateObject(name, &canvas.transform());
    auto& r = control.AddComponent<engine::RectTransform>();
    // With anchors and pivot all at (0, 0), the position is that of the control's own lower
    // corner. A corner of {10, 20} and a size of {100, 50} cover x from 10 to 110 and y from 20 to
    // 70.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = size;
    r.anchoredPosition = corner;
    control.AddComponent<engine::Image>();
    return control;
}

} // namespace teststage

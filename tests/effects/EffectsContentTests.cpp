// The effect templates and the sound board as the game ships them in content.
#include "EffectsFixture.hpp"

#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/effects/automuzzleoff.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/content/ContentLoader.hpp"

using namespace engine;
using game::ParticleEffectManager;
using game::SoundsManager;

namespace {

// Runs the game's own content through the world: templates are fetched by name from the content
// folder and instantiated, so a broken or renamed asset fails here even when the code is sound.
struct EffectsContentTest : EffectsFixture {
    ContentLoader* loader = nullptr;

    EffectsContentTest() {
        // The clip library is global to the process, so the folder is read once, by the first test
        // to get here. Later tests reuse the stored result, and the check below the lambda fails
        // each of them if that load failed.
        static const bool clipsLoaded = [] {
            std::string error;
            bool ok = AudioClipLibrary::Global().LoadFolder(std::string(RAGDOLL_CONTENT_DIR) + "/audio", error);
            EXPECT_TRUE(ok) << error;
            return ok;
        }();
        EXPECT_TRUE(clipsLoaded);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));
    }

    GameObject* Spawn(const std::string& name) {
        std::string error;
        // EXPECT is used instead of ASSERT because a gtest ASSERT cannot return from a function
        // that yields a value. Callers get nullptr for a missing template and must check it.
        GameObject* t = loader->Template(name, &error);
        EXPECT_NE(t, nullptr) << error;
        return t ? world.Instantiate(*t) : nullptr;
    }
};

TEST_F(EffectsContentTest, EveryEffectTemplateBuildsAndHasParticles) {
    for (const char* name : {"Explosion", "HitParticles", "ImpactPuff", "MuzzleFlash", "FireEffect", "ElectricSparks"}) {
        SCOPED_TRACE(name);
        std::string error;
        GameObject* t = loader->Template(name, &error);
        ASSERT_NE(t, nullptr) << error;
        // Passing true also collects systems on switched-off children, which have to meet the same
        // rules.
        auto systems = t->GetComponentsInChildren<ParticleSystem>(true);
        ASSERT_FALSE(systems.empty());
        for (ParticleSystem* ps : systems) {
            EXPECT_TRUE(ps->material) << "coloured, not the default white";
            EXPECT_GT(ps->startColor.colorMax.a, 0.5f) << "reads clearly";
        }
    }
}

TEST_F(EffectsContentTest, TheSceneExplosionPoolServesAndTakesBackExplosions) {
    // Without a main camera a spawned copy is not returned to its pool, and the last two checks
    // would fail.
    MakeMainCamera();
    GameObject* pools = Spawn("ParticleEffects");
    ASSERT_NE(pools, nullptr);
    world.Step(1.0 / 60.0);
    auto* manager = ParticleEffectManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    // The pool size belongs to content, so the test remembers the count it finds instead of fixing
    // a number.
    const size_t ready = manager->AvailableCount("Explosion");
    EXPECT_GE(ready, 1u);

    Ref<GameObject> boom = manager->SpawnParticle("Explosion", {0, 1, 0}, Quat::Identity());
    ASSERT_TRUE(boom);
    world.Step(1.0 / 60.0);
    int particles = 0;
    // An explosion may be split over several child systems, so the burst is judged by their sum.
    for (ParticleSystem* ps : boom->GetComponentsInChildren<ParticleSystem>()) particles += ps->particleCount();
    EXPECT_GT(particles, 20) << "the burst is out";

    // The extra 0.1 s is six frames of margin past the moment the copy is due back.
    Run(ParticleEffectManager::ReturnDelay(*boom) + 0.1);
    EXPECT_FALSE(boom->activeSelf());
    EXPECT_EQ(manager->AvailableCount("Explosion"), ready);
}

TEST_F(EffectsContentTest, TheMuzzleFlashSwitchesItselfOff) {
    GameObject* flash = Spawn("MuzzleFlash");
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->GetComponent<game::automuzzleoff>()->timeToOff, 0.04f);
    Run(0.1);
    EXPECT_FALSE(flash->activeSelf());
}

TEST_F(EffectsContentTest, TheSoundBoardHasEverySourceAndClipAndLoopsItsWeaponSounds) {
    GameObject* root = Spawn("SoundBoard");
    ASSERT_NE(root, nullptr);
    auto* board = root->GetComponent<SoundsManager>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(SoundsManager::Instance.get(), board);

    const TypeInfo& type = board->GetType();
    // Walks the reflected fields and writes each to JSON, where null means unset. A field added to
    // the type later is covered without touching this test.
    for (const FieldInfo& f : type.fields) EXPECT_FALSE(f.write(*board).is_null()) << f.name << " is not set";

    // References point into the copy, and the loops carry their own clips.
    struct Loop {
        Ref<AudioSource> SoundsManager::*source;
        const char* clip;
    };
    for (Loop l : {Loop{&SoundsManager::machineGunSource, "MachineGunLoop"}, Loop{&SoundsManager::electricSource, "ElectricLoop"},
                   Loop{&SoundsManager::fireSource, "FireLoop"}}) {
        AudioSource* src = (board->*l.source).get();
        ASSERT_NE(src, nullptr);
        // A reference still aimed at the template's own child would have a different parent, so
        // this proves it was remapped to the instance.
        EXPECT_EQ(src->transform().parent(), &root->transform());
        EXPECT_TRUE(src->loop) << l.clip;
        ASSERT_TRUE(src->clip);
        EXPECT_EQ(src->clip->name, l.clip);
    }

    board->PlayfireSound(true);
    board->PlayKickSound();
    Run(2);
    EXPECT_TRUE(board->fireSource->isPlaying()) << "the flame loops past its clip's length";
    board->PlayfireSound(false);
    EXPECT_FALSE(board->fireSource->isPlaying());
}

} // namespace

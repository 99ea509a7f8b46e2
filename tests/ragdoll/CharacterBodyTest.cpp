// Grab preparation, pre-release weighting, the electric and fire effects, burning, the web and
// whip pieces and the animation replacement.

#include "CharacterFixture.hpp"

#include "game/ragdoll/BoneTable.hpp"
#include "game/ragdoll/CharacterSetup.hpp"
#include "game/ragdoll/Tagtype.hpp"
#include "game/ragdoll/animatorIl.hpp"
#include "platform/animation/AnimatorOverrideController.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

namespace ragdolltest {
namespace {

// Drives the character of the fixture through its public calls and reads the result from its
// bodies, joints, particle systems, material, bone pieces and animator. A grab gathers the bodies
// into rigidBodiessArr, and the weighting before release works on that same array, so the order of
// the two calls matters. Bone pieces are found by a position in the bone table that the web list,
// the whip list and the bones share. The last tests check that the references of a character made
// from the template, or built in code, point at the right parts.
TEST_F(CharacterTest, GrabPreparationMakesLightDampedBodiesAndProjectedJoints) {
    ScopedLogCapture log;
    // One body starts kinematic so that the check for non-kinematic bodies has something the grab
    // must undo.
    Body(3)->SetIsKinematic(true);
    // The second grab shows that the values are set and not accumulated, and that the lists are
    // filled anew: they stay at 15 and 14 instead of growing to 30 and 28.
    for (int grab = 1; grab <= 2; ++grab) {
        SCOPED_TRACE(grab);
        character->OnCharacterGrabbed(false);
        ASSERT_TRUE(character->rigidBodiessArr);
        EXPECT_EQ(character->rigidBodiessArr->size(), 15u);
        EXPECT_EQ(character->characterJointArr.size(), 14u);
        for (const auto& rb : *character->rigidBodiessArr) {
            EXPECT_FLOAT_EQ(rb->mass(), 0.5f) << rb->name();
            EXPECT_FLOAT_EQ(rb->drag(), 5);
            EXPECT_FLOAT_EQ(rb->angularDrag(), 5);
            EXPECT_FALSE(rb->isKinematic());
            EXPECT_EQ(rb->collisionDetectionMode(), CollisionDetectionMode::Continuous);
        }
        for (const auto& j : character->characterJointArr) {
            EXPECT_EQ(j->projectionMode(), JointProjectionMode::PositionAndRotation) << j->name();
            EXPECT_FLOAT_EQ(j->projectionDistance(), 0.1f);
            EXPECT_FLOAT_EQ(j->projectionAngle(), 180);
        }
    }
    EXPECT_EQ(log->Count("On Char Grabbed Called"), 2u);
    for (const auto& ps : character->ElectricDeathParticles) EXPECT_FALSE(ps->isPlaying()) << "not an electric grab";
}

// The second grab must not reuse the array of the first. With the hand switched off the count
// falls from 15 to 14, which also shows that inactive bodies are left out.
TEST_F(CharacterTest, GrabGathersTheBodiesAnew) {
    character->OnCharacterGrabbed(false);
    parts.bones[14]->SetActive(false); // the right hand is gone
    character->OnCharacterGrabbed(false);
    EXPECT_EQ(character->rigidBodiessArr->size(), 14u);
}

// Before a grab there is no array, so the call logs a message and leaves the masses alone. After a
// grab it rewrites the bodies the grab collected, without gathering them again.
TEST_F(CharacterTest, PreReleaseWeightingNeedsAGrabFirst) {
    ScopedLogCapture log;
    const float mass = Body(0)->mass();
    character->BeforeDeadForWeb();
    EXPECT_TRUE(log->Contains("rigidBodiessArr is null!"));
    EXPECT_FLOAT_EQ(Body(0)->mass(), mass);

    character->OnCharacterGrabbed(false);
    // Destroying at once, with no step in between, leaves an empty reference in the array, which
    // the call and the loop below both have to pass over.
    world.DestroyImmediate(parts.bones[14]); // a body lost between grab and release is skipped
    character->BeforeDeadForWeb();
    for (const auto& rb : *character->rigidBodiessArr) {
        if (!rb) continue;
        // The grab left mass 0.5 and both drags at 5, so these three values can come only from the
        // weighting.
        EXPECT_FLOAT_EQ(rb->mass(), 3.125f) << rb->name();
        EXPECT_FLOAT_EQ(rb->drag(), 0);
        EXPECT_FLOAT_EQ(rb->angularDrag(), 0);
    }
}

// An empty list gives false here. Entries are dereferenced unchecked, so each reference must be
// set.
bool AnyPlaying(const std::vector<Ref<ParticleSystem>>& systems) {
    for (const auto& ps : systems)
        if (ps->isPlaying()) return true;
    return false;
}
// An empty list gives false, or a character with no particle systems would pass the checks without
// playing anything.
bool AllPlaying(const std::vector<Ref<ParticleSystem>>& systems) {
    for (const auto& ps : systems)
        if (!ps->isPlaying()) return false;
    return !systems.empty();
}

// The two effects start separately, so after the electric grab the fire must still be off, while
// one call to DisableAllEffects ends both.
TEST_F(CharacterTest, ElectricAndFireEffectsGoOnAndOff) {
    ASSERT_FALSE(character->ElectricDeathParticles.empty());
    ASSERT_FALSE(character->FireDeathParticles.empty());
    EXPECT_FALSE(AnyPlaying(character->ElectricDeathParticles));
    EXPECT_FALSE(AnyPlaying(character->FireDeathParticles));

    // The argument selects the electric grab; the grab tests above pass false and expect these
    // systems to stay still.
    character->OnCharacterGrabbed(true);
    EXPECT_TRUE(AllPlaying(character->ElectricDeathParticles));
    EXPECT_FALSE(AnyPlaying(character->FireDeathParticles));
    character->OnCharacterFire();
    EXPECT_TRUE(AllPlaying(character->FireDeathParticles));
    // Lets the systems run for a while, so that the stop is tested on effects under way. It is
    // checked without another step and so has to be immediate.
    Run(0.2f);

    character->DisableAllEffects();
    EXPECT_FALSE(AnyPlaying(character->ElectricDeathParticles));
    EXPECT_FALSE(AnyPlaying(character->FireDeathParticles));
}

// Follows the fade on a simulated clock. At 0.95 s red is still 0.9. At 1.15 s the fade has run
// for about 0.15 s, so red has dropped but stays above 0.55. At 2.15 s it has run for more than a
// second, the colour is nearly black and the routine has ended.
TEST_F(CharacterTest, BurningDarkensTheCharactersOwnMaterialTowardBlack) {
    // Fetched before BodyMaterial() is called, so the comparison uses the material the renderer
    // had before it got its own copy.
    auto shared = character->bodyMesh->sharedMaterial();
    std::shared_ptr<Material> mat = character->BodyMaterial();
    ASSERT_TRUE(mat);
    EXPECT_NE(mat, shared) << "the renderer's own copy, not the shared colour set";
    mat->color = Color{0.9f, 0.6f, 0.3f, 1};
    RoutineHandle burn = character->StartRoutine(BurnMaterial(world, mat));

    Run(0.95f);
    EXPECT_FLOAT_EQ(mat->color.r, 0.9f) << "nothing happens in the first second";
    Run(0.2f);
    EXPECT_LT(mat->color.r, 0.9f);
    EXPECT_GT(mat->color.r, 0.55f) << "about one unit a second";
    EXPECT_LT(mat->color.g, mat->color.r);
    Run(1.0f);
    EXPECT_LT(mat->color.r, 0.1f);
    EXPECT_LT(mat->color.g, 0.1f);
    EXPECT_LT(mat->color.b, 0.1f);
    EXPECT_FALSE(world.routines().IsRunning(burn));
    // The shared material must not follow the fade, since burning one character would then darken
    // others drawn with it. The guard covers a mesh that has none.
    if (shared) {
        EXPECT_NE(shared->color, mat->color);
    }
}

// The web piece of a bone by its name; other names show nothing.
struct PieceCase {
    const char* bone;
    int index; // -1: none
};

// Each case runs as a test of its own with a new fixture, so no piece is left on from the case
// before.
class BonePieceTest : public CharacterTest, public ::testing::WithParamInterface<PieceCase> {};

// Returns the positions of all active pieces, so one comparison shows both that the right piece is
// on and that the others are off.
std::vector<int> ActivePieces(const std::vector<Ref<GameObject>>& pieces) {
    std::vector<int> on;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i]->activeSelf()) on.push_back(static_cast<int>(i));
    return on;
}

// The two calls take the same bone name but switch different lists: after the first the whip
// pieces must all still be off. An unknown name is expected to give an empty list in both.
TEST_P(BonePieceTest, ShowsThePieceOfThatBoneOnly) {
    const PieceCase& p = GetParam();
    ASSERT_EQ(character->WebItems.size(), 15u);
    ASSERT_EQ(character->WhipItems.size(), 15u);
    const std::vector<int> expected = p.index < 0 ? std::vector<int>{} : std::vector<int>{p.index};

    character->GiveBoneInfo(p.bone);
    EXPECT_EQ(ActivePieces(character->WebItems), expected);
    EXPECT_TRUE(ActivePieces(character->WhipItems).empty());

    character->GiveBoneInfoHunter(p.bone);
    EXPECT_EQ(ActivePieces(character->WhipItems), expected);

    character->OnCharacterDead(CharacterDeath::Grab());
    EXPECT_EQ(ActivePieces(character->WebItems), expected) << "pieces stay after death";
}

// Names match exactly. "mixamorig:head" and "Foot collider" differ from listed bones only in the
// case of one letter and show nothing.
INSTANTIATE_TEST_SUITE_P(Bones, BonePieceTest,
                         ::testing::Values(PieceCase{"mixamorig:Hips", 0}, PieceCase{"Foot Collider_L", 3},
                                           PieceCase{"Foot Collider", 6}, PieceCase{"mixamorig:Head", 8},
                                           PieceCase{"mixamorig:RightHand", 14}, PieceCase{"mixamorig:Neck", -1},
                                           PieceCase{"mixamorig:head", -1}, PieceCase{"Foot collider", -1}, PieceCase{"", -1}));

// The piece lists are indexed by these numbers, so reordering the table would show pieces on the
// wrong limbs. "mixamorig:Spine" is only the beginning of a listed name and gives -1.
TEST(BoneTable, MatchesTheMuscleOrder) {
    EXPECT_EQ(BoneIndex("mixamorig:Hips"), 0);
    EXPECT_EQ(BoneIndex("mixamorig:Spine1"), 7);
    EXPECT_EQ(BoneIndex("mixamorig:LeftForeArm"), 10);
    EXPECT_EQ(BoneIndex("mixamorig:RightForeArm"), 13);
    EXPECT_EQ(BoneIndex("mixamorig:Spine"), -1);
}

// Makes three calls in turn: no clip, an index past the end, and a valid swap. Only the first
// leaves the animator's controller untouched.
TEST_F(CharacterTest, ReplaceAnimationSwapsOneClipOfTheSet) {
    ScopedLogCapture log;
    // Keeps the original set alive and at hand, because the calls below put another controller in
    // its place.
    auto setBefore = character->anim->runtimeAnimatorController;
    ASSERT_TRUE(setBefore);
    const int clips = static_cast<int>(setBefore->set().clips.size());
    ASSERT_GT(clips, 0);
    auto replacement =
        AnimationLibrary::Global().LoadClip("Dancing/" + AnimationLibrary::Global().Load("Dancing")->clips[0]->name);
    ASSERT_TRUE(replacement);

    character->ReplaceAnimationInBlendTree(nullptr, 0);
    EXPECT_TRUE(log->Contains("Animator or AnimationClip is not assigned."));
    EXPECT_EQ(character->anim->runtimeAnimatorController, setBefore);

    // The count itself is the first invalid index: a set of 5 clips accepts 0 to 4.
    character->ReplaceAnimationInBlendTree(replacement, clips);
    EXPECT_TRUE(log->Contains("Invalid Blend Tree motion index: " + std::to_string(clips) + ". Available range: 0 to " +
                              std::to_string(clips - 1)));
    // The controller is replaced even though the index is refused, so a bad index still leaves an
    // override set, whose clips are the original ones.
    auto* wrapped = dynamic_cast<AnimatorOverrideController*>(character->anim->runtimeAnimatorController.get());
    ASSERT_TRUE(wrapped) << "the override set stays assigned";
    EXPECT_EQ(wrapped->clip(0), setBefore->clip(0));

    character->ReplaceAnimationInBlendTree(replacement, 0);
    auto* replaced = dynamic_cast<AnimatorOverrideController*>(character->anim->runtimeAnimatorController.get());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->clip(0), replacement.get());
    EXPECT_TRUE(
        log->Contains("Replaced Blend Tree animation at index 0: " + setBefore->clip(0)->name + " -> " + replacement->name));
    Run(0.1f); // the animator plays the new set
}

// References in a copy must lead to the copy's own parts. One still pointing into the template
// would make this character move the template's objects.
TEST_F(CharacterTest, TemplateInstanceRefersToItsOwnPartsTaggedByLimb) {
    EXPECT_FALSE(character->anim->gameObject().isTemplate());
    EXPECT_TRUE(character->affectedBone->IsChildOf(character->transform()));
    EXPECT_EQ(character->IKAnim->SelfAnimator.get(), character->anim.get());
    for (GameObject* bone : parts.bones) {
        // Each bone's tag must convert to a Tagtype, and bone 8, the head in the bone table, must
        // carry the head tag.
        Tagtype tag{};
        EXPECT_TRUE(TagFromName(bone->tag, tag)) << bone->name << " is tagged " << bone->tag;
    }
    EXPECT_EQ(parts.bones[8]->tag, TagName(Tagtype::head));
}

// Tests elsewhere build characters in code; they must be wired as the template is.
TEST_F(CharacterTest, CodeBuiltCharacterIsWiredLikeTheTemplate) {
    humanoid::RagdollOptions o;
    o.position = {4, 0, 0};
    characterscript& built = BuildCharacter(world, o);
    // Objects hold their name themselves, while components take it from their object; the
    // compile-time branch keeps only the access that fits the type. Unset references give "none",
    // so a part unset on both sides counts as equal.
    auto nameOf = [](const auto& ref) -> std::string {
        if (!ref) return "none";
        if constexpr (std::is_same_v<std::decay_t<decltype(*ref)>, GameObject>) return ref->name;
        else return ref->gameObject().name;
    };
    // Keeps the order, so two swapped entries make the comparison fail even when the same names
    // are present.
    auto namesOf = [&](const auto& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(nameOf(r));
        return out;
    };
    const characterscript& file = *character;
    EXPECT_EQ(nameOf(built.anim), nameOf(file.anim));
    EXPECT_EQ(nameOf(built.eyes_Anim), nameOf(file.eyes_Anim));
    EXPECT_EQ(nameOf(built.MuscleRig), nameOf(file.MuscleRig));
    EXPECT_EQ(nameOf(built.IKAnim), nameOf(file.IKAnim));
    EXPECT_EQ(nameOf(built.affectedBone), nameOf(file.affectedBone));
    EXPECT_EQ(namesOf(built.Ragdoll_Rb), namesOf(file.Ragdoll_Rb));
    EXPECT_EQ(namesOf(built.WebItems), namesOf(file.WebItems));
    EXPECT_EQ(namesOf(built.WhipItems), namesOf(file.WhipItems));
    EXPECT_EQ(built.ElectricDeathParticles.size(), file.ElectricDeathParticles.size());
    EXPECT_EQ(built.FireDeathParticles.size(), file.FireDeathParticles.size());
    EXPECT_EQ(nameOf(built.bodyMesh), nameOf(file.bodyMesh));
    EXPECT_EQ(nameOf(built.headMesh), nameOf(file.headMesh));
    // Piece i has to hang under bone i of the table. The index found from a bone's name picks the
    // piece directly, so a shifted list would light up a neighbouring limb.
    for (size_t i = 0; i < file.WebItems.size(); ++i) {
        EXPECT_EQ(file.WebItems[i]->transform().parent()->gameObject().name, kBoneTable[i]) << "web piece " << i;
        EXPECT_EQ(file.WhipItems[i]->transform().parent()->gameObject().name, kBoneTable[i]) << "whip piece " << i;
    }
}

} // namespace
} // namespace ragdolltest

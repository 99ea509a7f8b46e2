/*
 * Checks how a handle learns that its target is gone: a slot in LivenessTable carries a
 * generation, and a handle counts as live only while the two still match. The first test drives
 * the table directly through acquire, kill and release. The others go through World and Ref,
 * covering slot reuse, deferred destruction, copies and the end of the world itself.
 */
#include "Probe.hpp"

#include <gtest/gtest.h>

#include <utility>

using namespace engine;

TEST(Liveness, AReleasedSlotComesBackWithANewGeneration) {
    uint32_t slot = LivenessTable::Acquire();
    uint32_t first = LivenessTable::Generation(slot);
    EXPECT_NE(slot, LivenessTable::kNoSlot);
    EXPECT_TRUE(LivenessTable::IsCurrent(slot, first));

    // The kill, not the release, moves the generation on, so the object reads as dead while its
    // slot is still held and cannot yet be handed out.
    LivenessTable::Kill(slot, first);
    EXPECT_FALSE(LivenessTable::IsCurrent(slot, first));
    LivenessTable::Kill(slot, first); // a second death of the same object changes nothing more
    uint32_t afterKill = LivenessTable::Generation(slot);
    LivenessTable::Release(slot, first);
    EXPECT_EQ(LivenessTable::Generation(slot), afterKill);

    // The slot freed last is handed out next, and the old generation never matches it again.
    uint32_t again = LivenessTable::Acquire();
    ASSERT_EQ(again, slot);
    uint32_t second = LivenessTable::Generation(again);
    EXPECT_NE(second, first);
    EXPECT_FALSE(LivenessTable::IsCurrent(again, first));
    // Released without a kill this time, so the release itself has to retire the generation.
    LivenessTable::Release(again, second);
    EXPECT_FALSE(LivenessTable::IsCurrent(again, second));
}

TEST(Liveness, AHandleToADestroyedObjectStaysNullAfterItsSlotIsReused) {
    World world;
    GameObject& a = world.CreateObject("a");
    Ref<GameObject> oldObject(&a);
    Ref<Transform> oldTransform(&a.transform());
    // Kept only for comparison after the object is destroyed; it must not be dereferenced then.
    const GameObject* oldAddress = &a;

    uint32_t freeBefore = LivenessTable::freeCount();
    world.DestroyImmediate(&a);
    ASSERT_EQ(LivenessTable::freeCount(), freeBefore + 1); // the transform shares the object's slot
    GameObject& b = world.CreateObject("b");
    ASSERT_EQ(LivenessTable::freeCount(), freeBefore); // b took a's slot

    // The slot is live again under b, so only the generation tells the old handles that their own
    // target is gone.
    EXPECT_FALSE(oldObject);
    EXPECT_TRUE(oldObject == nullptr);
    EXPECT_FALSE(oldTransform);
    EXPECT_EQ(oldObject.Identity(), oldAddress);
    Ref<GameObject> fresh(&b);
    EXPECT_EQ(fresh.get(), &b);
    EXPECT_FALSE(oldObject == fresh);
    EXPECT_TRUE(IsAlive(&b.transform()));
}

TEST(Liveness, AComponentHandleDiesWithTheComponentNotWithALaterOne) {
    World world;
    GameObject& go = world.CreateObject("go");
    Ref<Probe> first(&go.AddComponent<Probe>());
    Ref<Component> asBase = first;
    world.Destroy(first.get());
    // Destroy only schedules the death, and the Step below carries it out; DestroyImmediate, used
    // in the other tests, needs no step.
    EXPECT_TRUE(first); // until the end of the frame
    world.Step(1.0 / 60);
    Probe& second = go.AddComponent<Probe>();

    EXPECT_FALSE(first);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(Ref<Probe>(&second));
    EXPECT_EQ(go.GetComponent<Probe>(), &second);
    // A handle converted from a dead one is empty, as one made from its raw pointer would be.
    Ref<Component> converted = first;
    EXPECT_EQ(converted.Identity(), nullptr);
}

TEST(Liveness, CopiesAndMovesFollowTheSameTarget) {
    World world;
    GameObject& go = world.CreateObject("go");
    Ref<GameObject> original(&go);
    Ref<GameObject> copy = original;
    Ref<GameObject> assigned;
    assigned = copy;
    Ref<GameObject> moved = std::move(copy);
    Ref<Object> base = original;
    Ref<GameObject> reset = original;
    reset.Reset();

    for (const Ref<GameObject>* r : {&original, &assigned, &moved}) EXPECT_EQ(r->get(), &go);
    EXPECT_EQ(base.get(), &go);
    EXPECT_FALSE(reset);
    // Reset forgets the address too, unlike a handle whose target died, which still reports it
    // through Identity.
    EXPECT_EQ(reset.Identity(), nullptr);
    EXPECT_TRUE(original == moved);

    world.DestroyImmediate(&go);
    for (const Ref<GameObject>* r : {&original, &assigned, &moved}) EXPECT_FALSE(*r);
    EXPECT_FALSE(base);
    EXPECT_TRUE(original == moved); // both null now
}

TEST(Liveness, EmptyHandlesAndHandlesThatOutliveTheirWorldAreNull) {
    Ref<GameObject> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(Ref<GameObject>(nullptr).get(), nullptr);

    // Declared outside the block so that they are tested after the world's destructor has run,
    // when asking them must no longer depend on the world.
    Ref<GameObject> object, asset;
    Ref<Probe> component;
    {
        World world;
        GameObject& go = world.CreateObject("go");
        object = &go;
        component = &go.AddComponent<Probe>();
        asset = &world.CreateTemplateObject("template");
        EXPECT_TRUE(object && component && asset);
    }
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_FALSE(asset);
}

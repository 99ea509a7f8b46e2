/*
 * Pins down when and in what order World calls component hooks, and how scene loads, delayed calls
 * and callback lists behave around them. Many tests attach a Probe that writes to a Journal,
 * advance the world with Step and then check the order or number of lines. Switching an object can
 * call its hooks at once, whereas Start and the updates wait for a Step and Destroy takes effect
 * at the end of one. The last tests use small component types of their own to check which hooks a
 * type receives and whether its active state stays consistent.
 */
#include "Probe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>

using namespace engine;

namespace {

// Delays below are counted in these frames: 30 make half a second and 60 make one second.
constexpr double kFrame = 1.0 / 60.0;

// The journal and label are set only after AddComponent returns, so a hook that fires during that
// call comes too early to be recorded under the label. Tests that check Awake therefore add the
// probe inside a batch or to an inactive object.
Probe& AddProbe(GameObject& go, Journal& j, std::string label) {
    auto& p = go.AddComponent<Probe>();
    p.journal = &j;
    p.label = std::move(label);
    return p;
}

} // namespace

TEST(Lifecycle, StartRunsBeforeFirstUpdateAfterEveryObjectOfTheLoadWasCreated) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    {
        // The batch ends with its destructor, so the inner braces decide when the held-back hooks
        // run.
        World::LoadBatch batch(world);
        GameObject& a = world.CreateObject("a");
        // Journals are attached before the batch ends: nothing runs while the batch is open.
        AddProbe(a, j, "a");
        EXPECT_TRUE(j.lines.empty());
        GameObject& b = world.CreateObject("b", &a.transform());
        AddProbe(b, j, "b");
        EXPECT_TRUE(j.lines.empty());
    }
    // Awake and OnEnable of the whole load, then nothing else until the frame.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    world.Step(kFrame);
    EXPECT_LT(j.IndexOf("b.OnEnable"), j.IndexOf("a.Start"));
    EXPECT_LT(j.IndexOf("a.Start"), j.IndexOf("a.Update"));
    EXPECT_LT(j.IndexOf("b.Start"), j.IndexOf("a.Update")); // every Start before any Update
    EXPECT_LT(j.IndexOf("a.Update"), j.IndexOf("a.LateUpdate"));
    world.Step(kFrame);
    // Two frames have passed: Start ran only in the first, Update in both.
    EXPECT_EQ(j.Count("a.Start"), 1);
    EXPECT_EQ(j.Count("a.Update"), 2);
}

TEST(Lifecycle, InactiveObjectWakesWhenFirstSwitchedOn) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject* level;
    {
        World::LoadBatch batch(world);
        level = &world.CreateObject("level");
        // Switched off before the batch closes, so the object has not been active by then and no
        // hook is due.
        level->SetActive(false);
        AddProbe(*level, j, "level");
    }
    world.Step(kFrame);
    EXPECT_TRUE(j.lines.empty());
    level->SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"level.Awake", "level.OnEnable"}));
    world.Step(kFrame);
    EXPECT_GE(j.IndexOf("level.Start"), 0);
    // Going off and on again repeats OnDisable and OnEnable but not Awake, which gives one Awake,
    // two OnEnable and one OnDisable in total.
    level->SetActive(false);
    level->SetActive(true);
    EXPECT_EQ(j.Count("level.Awake"), 1);
    EXPECT_EQ(j.Count("level.OnEnable"), 2);
    EXPECT_EQ(j.Count("level.OnDisable"), 1);
}

TEST(Lifecycle, ChildrenFollowTheParentsActiveFlag) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& parent = world.CreateObject("p");
    GameObject& child = world.CreateObject("c", &parent.transform());
    AddProbe(child, j, "c");
    parent.SetActive(false);
    // activeSelf is the child's own flag, which switching the parent leaves alone;
    // activeInHierarchy also depends on the parent.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(j.Count("c.OnDisable"), 1);
    world.Step(kFrame);
    EXPECT_EQ(j.Count("c.Update"), 0);
    parent.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
    world.Step(kFrame);
    EXPECT_EQ(j.Count("c.Update"), 1);
}

TEST(Lifecycle, DisabledComponentGetsNoUpdatesButKeepsItsObjectActive) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& go = world.CreateObject("go");
    Probe& p = AddProbe(go, j, "p");
    world.Step(kFrame);
    p.SetEnabled(false);
    world.Step(kFrame);
    // The frame run while the probe was disabled adds nothing, so the count stays at 1 and reaches
    // 2 only after it is enabled again.
    EXPECT_EQ(p.updates, 1);
    EXPECT_EQ(j.Count("p.OnDisable"), 1);
    p.SetEnabled(true);
    world.Step(kFrame);
    EXPECT_EQ(p.updates, 2);
}

TEST(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& go = world.CreateObject("victim");
    GameObject& child = world.CreateObject("child", &go.transform());
    AddProbe(go, j, "v");
    AddProbe(child, j, "c");
    // A Ref turns false once its object is destroyed, while the plain references go and child must
    // not be used after that point.
    Ref<GameObject> ref(&go);
    Ref<GameObject> childRef(&child);
    world.Step(kFrame);

    world.Destroy(&go);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    world.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(j.Count("v.OnDisable"), 1);
    EXPECT_EQ(j.Count("v.OnDestroy"), 1);
    EXPECT_EQ(j.Count("c.OnDestroy"), 1);
    EXPECT_LT(j.IndexOf("c.OnDisable"), j.IndexOf("v.OnDestroy")) << "all disabled before any destroyed";
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_EQ(world.Find("victim"), nullptr);
}

TEST(Lifecycle, DelayedDestroyWaitsForGameTime) {
    World world;
    GameObject& go = world.CreateObject("go");
    Ref<GameObject> ref(&go);
    world.Destroy(&go, 0.5f);
    // Half a second is 30 frames. After 29, about 0.483 s, the object must still exist; two more
    // bring the time to about 0.517 s, which leaves room for rounding.
    for (int i = 0; i < 29; ++i) world.Step(kFrame);
    EXPECT_TRUE(ref);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& go = world.CreateObject("go");
    Probe& p = AddProbe(go, j, "p");
    Ref<Probe> ref(&p);
    // Passing the component instead of its object removes only that component, so go can still be
    // used after the frame.
    world.Destroy(&p);
    world.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go.GetComponent<Probe>(), nullptr);
    EXPECT_EQ(j.Count("p.OnDestroy"), 1);
}

TEST(Lifecycle, ObjectDestroyingItselfInUpdateIsSafe) {
    struct SelfDestruct : Component {
        // The request is made while the world is running updates. Because destruction waits for
        // the end of the frame, the component is still alive when its own Update returns.
        void Update() override { world().Destroy(&gameObject()); }
    };
    World world;
    GameObject& go = world.CreateObject("go");
    go.AddComponent<SelfDestruct>();
    Ref<GameObject> ref(&go);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, SceneLoadKeepsPersistentObjects) {
    World world;
    int loads = 0;
    world.SetSceneLoader([&](World& w, const std::string& name, std::string&) {
        ++loads;
        // The scene's name goes into the object's name, so finding "from-Next" also shows that the
        // loader received the name given to LoadScene.
        w.CreateObject("from-" + name);
        return true;
    });
    GameObject& keeper = world.CreateObject("keeper");
    world.DontDestroyOnLoad(keeper);
    world.CreateObject("scene-object");
    world.LoadScene("Next");
    EXPECT_NE(world.Find("scene-object"), nullptr) << "the switch happens at the end of the frame";
    world.Step(kFrame);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.Find("scene-object"), nullptr);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_NE(world.Find("from-Next"), nullptr);
}

TEST(Lifecycle, AsyncSceneLoadFinishesInALaterFrame) {
    World world;
    world.SetSceneLoader([](World& w, const std::string&, std::string&) {
        w.CreateObject("loaded");
        return true;
    });
    auto op = world.LoadSceneAsync("Gameplay");
    EXPECT_FALSE(op->isDone());
    world.Step(kFrame);
    // One frame is not enough: the operation becomes done during the second Step, so a caller has
    // to check it across frames.
    EXPECT_FALSE(op->isDone());
    world.Step(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->succeeded());
    EXPECT_NE(world.Find("loaded"), nullptr);
}

TEST(Lifecycle, ApplicationPauseReachesActiveComponents) {
    struct Pausable : Component {
        std::vector<bool> calls;
        void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    };
    World world;
    auto& p = world.CreateObject("go").AddComponent<Pausable>();
    world.SetApplicationPaused(true);
    // Setting the state it already has reaches no component, so three calls arrive as two: true,
    // then false.
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    EXPECT_EQ(p.calls, (std::vector<bool>{true, false}));
}

TEST(Lifecycle, DelayedCallByNameRunsTheRegisteredMethod) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    Probe& p = AddProbe(world.CreateObject("go"), j, "p");
    p.Invoke("Ping", 0.1f);
    EXPECT_TRUE(p.IsInvoking("Ping"));
    // 0.1 s is six frames, and the seventh leaves room for rounding.
    for (int i = 0; i < 7; ++i) world.Step(kFrame);
    EXPECT_EQ(j.Count("p.Ping"), 1);
    // Without a name this asks about any pending call; a call made once is no longer pending after
    // it has run.
    EXPECT_FALSE(p.IsInvoking());

    ScopedLogCapture log;
    // A name with no registered method schedules nothing and is reported in the log, so the
    // capture has to exist before this call.
    p.Invoke("NoSuchMethod", 0.1f);
    EXPECT_FALSE(p.IsInvoking());
    EXPECT_TRUE(log->Contains("NoSuchMethod"));
}

TEST(Lifecycle, RepeatingCallAndCancel) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    Probe& p = AddProbe(world.CreateObject("go"), j, "p");
    p.InvokeRepeating("Ping", 0.0f, 0.25f);
    for (int i = 0; i < 60; ++i) world.Step(kFrame); // one second: at 0, .25, .5, .75, 1.0
    EXPECT_EQ(j.Count("p.Ping"), 5);
    // Four more calls would fall due in the next second, at 1.25, 1.5, 1.75 and 2.0, so an
    // unchanged count of 5 shows that the repetition stopped.
    p.CancelInvoke("Ping");
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_EQ(j.Count("p.Ping"), 5);
}

TEST(Lifecycle, CallbackListCallsBoundMethodsAndListeners) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& go = world.CreateObject("go");
    Probe& p = AddProbe(go, j, "p");
    CallbackList list;
    // The binding holds its target through a Ref, so the list can tell that the object is gone and
    // skip the call.
    list.bindings.push_back({Ref<Object>(&go), "Probe", "Ping", {}});
    int calls = 0;
    list.AddListener([&] { ++calls; });
    list.Invoke();
    EXPECT_EQ(j.Count("p.Ping"), 1);
    EXPECT_EQ(calls, 1);
    world.Destroy(&go);
    world.Step(kFrame);
    ScopedLogCapture log;
    list.Invoke(); // target gone: skipped with a warning, listeners still run
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log->Contains("missing"));
    (void)p;
}

TEST(Lifecycle, CallbackListRunsWhatItHeldWhenInvokedWhateverItsCallbacksDo) {
    Journal j;
    World world;
    GameObject& go = world.CreateObject("go");
    AddProbe(go, j, "p");
    CallbackList list, other;
    list.bindings.push_back({Ref<Object>(&go), "Probe", "Ping", {}});
    std::vector<std::string> order;
    // The first listener empties the list, adds to it and invokes another list, which invokes
    // this one again; the outer invocation still runs what it held when it started.
    bool nested = false;
    list.AddListener([&] {
        order.push_back("first");
        // This removes the listener that is running, which then goes on using its captures, so the
        // invocation has to keep the callable alive until it returns.
        list.RemoveAllListeners();
        list.bindings.clear();
        list.AddListener([&] { order.push_back("added"); });
        // The flag lets the other list be invoked only once, so the two lists cannot call each
        // other without end.
        if (!nested) {
            nested = true;
            other.Invoke();
        }
    });
    list.AddListener([&] { order.push_back("second"); });
    other.AddListener([&] {
        order.push_back("other");
        list.Invoke();
    });
    list.Invoke();
    // The outer call runs "first", which leaves only the new listener in the list and invokes the
    // other list. That one notes "other" and invokes this list again, which runs "added". Control
    // then returns to the outer call, which still holds "second".
    EXPECT_EQ(order, (std::vector<std::string>{"first", "other", "added", "second"}));
    EXPECT_EQ(j.Count("p.Ping"), 1) << "the binding ran once, before the list was emptied";
    order.clear();
    list.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"added"}));
}

TEST(Lifecycle, EventSubscribeAndUnsubscribe) {
    Event e;
    int a = 0, b = 0;
    // Only the first listener's token is kept. Unsubscribing with it leaves the second listener in
    // place, so after two invocations a is 1 and b is 2.
    auto ta = e.Subscribe([&] { ++a; });
    e.Subscribe([&] { ++b; });
    e.Invoke();
    e.Unsubscribe(ta);
    e.Invoke();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(Lifecycle, OnDestroyMayDestroyAnotherRootOutrightDuringAnUnload) {
    struct Releaser : Component {
        Ref<GameObject> other;
        void OnDestroy() override {
            // DestroyImmediate does not wait for the frame to end, so the other root can vanish
            // while the world is still working through its objects.
            if (other) world().DestroyImmediate(other.get());
        }
    };
    // The first pass removes both roots by loading a scene; the second skips that, so they are
    // still there when the world itself is destroyed.
    for (bool unloadByScene : {true, false}) {
        auto world = std::make_unique<World>();
        world->SetSceneLoader([](World&, const std::string&, std::string&) { return true; });
        GameObject& first = world->CreateObject("first");
        GameObject& second = world->CreateObject("second");
        first.AddComponent<Releaser>().other = &second;
        Ref<GameObject> secondRef(&second);
        if (unloadByScene) {
            world->LoadSceneNow("Empty");
            EXPECT_FALSE(secondRef);
            EXPECT_TRUE(world->roots().empty());
        }
        world.reset(); // the teardown meets the same case
        // The Ref outlives the world here, so asking it must not depend on the world still
        // existing.
        EXPECT_FALSE(secondRef);
    }
}

namespace {
// Hooks declared at different levels: the world calls exactly the ones a type has.
Journal* g_hookJournal = nullptr;
// These types have no journal field and write through g_hookJournal without a null check, so it
// must be set before the world steps.
struct OnlyFixed : Component {
    void FixedUpdate() override { g_hookJournal->Add("fixed.FixedUpdate"); }
};
struct Ticker : Component {
    std::string label;
    // The label is reflected so that a copy made by Instantiate writes the same text as its
    // original.
    static void Reflect(TypeBuilder<Ticker>& t) { t.Field("label", &Ticker::label); }
    void Update() override { g_hookJournal->Add(label + ".Update"); }
};
struct TickerChild : Ticker { // inherits its parent's Update
    // Inherit brings in Ticker's fields, which is how the label of a copied TickerChild is still
    // "b".
    static void Reflect(TypeBuilder<TickerChild>& t) { t.Inherit<Ticker>(); }
};
struct Idle : Component {};
} // namespace

TEST(Lifecycle, PerFrameHooksReachTheTypesThatDeclareThemInWakeOrder) {
    const TypeInfo& idle = TypeRegistry::Global().Ensure<Idle>();
    EXPECT_FALSE(idle.hasUpdate || idle.hasFixedUpdate || idle.hasLateUpdate);
    const TypeInfo& child = TypeRegistry::Global().Ensure<TickerChild>();
    // The flags count inherited hooks too: TickerChild declares no Update itself but has one
    // through Ticker.
    EXPECT_TRUE(child.hasUpdate);
    EXPECT_FALSE(child.hasFixedUpdate);

    Journal j;
    g_hookJournal = &j;
    {
        World world;
        GameObject& go = world.CreateObject("go");
        go.AddComponent<Idle>();
        auto& a = go.AddComponent<Ticker>();
        a.label = "a";
        go.AddComponent<OnlyFixed>();
        go.AddComponent<TickerChild>().label = "b";
        world.Step(0.02);
        // A step of 0.02 gives exactly one FixedUpdate, and it comes before the updates although
        // OnlyFixed was added after the first Ticker. The updates follow the order in which their
        // components were added.
        EXPECT_EQ(j.lines, (std::vector<std::string>{"fixed.FixedUpdate", "a.Update", "b.Update"}));

        // A copy's components join the lists too; a destroyed one leaves them.
        ASSERT_NE(world.Instantiate(go), nullptr);
        world.Destroy(&a);
        // A step of no time is enough to carry out the pending destruction. Its lines are cleared
        // afterwards, so the counts below cover a single frame.
        world.Step(0.0);
        j.lines.clear();
        world.Step(0.02);
        EXPECT_EQ(j.Count("a.Update"), 1); // the copy's
        // The original and the copy each still have a TickerChild and an OnlyFixed, hence two of
        // both.
        EXPECT_EQ(j.Count("b.Update"), 2);
        EXPECT_EQ(j.Count("fixed.FixedUpdate"), 2);
    }
    // Cleared only after the inner block has destroyed the world, so no hook of that world meets a
    // null journal and no pointer to the local Journal is left behind.
    g_hookJournal = nullptr;
}

namespace {
// Notes in OnEnable / OnDisable what a sibling reports at that moment.
struct SiblingWatcher : Component {
    // While this is null the hooks record false instead of following it.
    Component* sibling = nullptr;
    std::vector<bool> seen;
    void OnEnable() override { seen.push_back(sibling && sibling->isActiveAndEnabled()); }
    void OnDisable() override { seen.push_back(sibling && sibling->isActiveAndEnabled()); }
};
} // namespace

TEST(Lifecycle, ActiveAndEnabledFollowsEveryWayAnObjectOrComponentIsSwitched) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.transform());
    GameObject& off = world.CreateObject("off");
    off.SetActive(false);
    Component& p = parent.AddComponent<Idle>();
    Component& c = child.AddComponent<Idle>();
    Component& t = world.CreateTemplateObject("template").AddComponent<Idle>();
    // Works the answer out again from the component's own flag and the object's state in the
    // hierarchy, so an answer that has gone stale shows as a mismatch.
    auto consistent = [](const Component& x) {
        return x.isActiveAndEnabled() == (x.enabled() && x.gameObject().activeInHierarchy());
    };

    struct Case {
        const char* what;
        std::function<void()> act;
        bool parentOn, childOn;
    };
    // Each case starts from the state the previous one left, so their order matters. The child's
    // component, disabled while the parent is off, stays off when the parent returns and comes on
    // only once it is enabled itself.
    const Case cases[] = {
        {"created active", [] {}, true, true},
        {"parent switched off", [&] { parent.SetActive(false); }, false, false},
        {"child disabled under an inactive parent", [&] { c.SetEnabled(false); }, false, false},
        {"parent switched on", [&] { parent.SetActive(true); }, true, false},
        {"child enabled", [&] { c.SetEnabled(true); }, true, true},
        {"child moved under an inactive object", [&] { child.transform().SetParent(&off.transform()); }, true, false},
        {"child moved back", [&] { child.transform().SetParent(&parent.transform()); }, true, true},
        {"child switched off itself", [&] { child.SetActive(false); }, true, false},
        {"child switched on", [&] { child.SetActive(true); }, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.act();
        EXPECT_EQ(p.isActiveAndEnabled(), k.parentOn);
        EXPECT_EQ(c.isActiveAndEnabled(), k.childOn);
        EXPECT_TRUE(consistent(p) && consistent(c));
    }
    EXPECT_FALSE(t.isActiveAndEnabled());
    // A component added later takes on its object's state at once: inactive on the object that is
    // off, active on the child.
    EXPECT_FALSE(off.AddComponent<Idle>().isActiveAndEnabled());
    EXPECT_TRUE(child.AddComponent<Idle>().isActiveAndEnabled());

    // A copy keeps the disabled flag; a batch's objects are off until the batch ends.
    c.SetEnabled(false);
    Component* copy = nullptr;
    {
        World::LoadBatch batch(world);
        GameObject* clone = world.Instantiate(child);
        ASSERT_NE(clone, nullptr);
        // The child now has two Idle components. GetComponent finds the first, which is disabled,
        // while back() gives the enabled one added above. Inside the batch even the enabled one is
        // off; once the batch ends it comes on and the first stays off.
        copy = clone->GetComponent<Idle>();
        EXPECT_FALSE(clone->components().back()->isActiveAndEnabled());
    }
    EXPECT_FALSE(copy->isActiveAndEnabled());
    EXPECT_TRUE(copy->gameObject().components().back()->isActiveAndEnabled());

    // Siblings see the object's state already switched when their hooks run.
    GameObject& pair = world.CreateObject("pair");
    // Switched off while the components are added, so OnEnable cannot run before sibling is
    // assigned and seen holds only the two switches below.
    pair.SetActive(false);
    auto& watcher = pair.AddComponent<SiblingWatcher>();
    // The sibling is added after the watcher, so reading true in the watcher's OnEnable shows that
    // the state does not change component by component as the hooks run.
    watcher.sibling = &pair.AddComponent<Idle>();
    pair.SetActive(true);
    pair.SetActive(false);
    EXPECT_EQ(watcher.seen, (std::vector<bool>{true, false}));
}

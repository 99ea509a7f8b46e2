/*
 * Runs a game world: it owns the object tree, wakes and tears down components, copies and destroys
 * objects, swaps scenes and advances the frame. New objects become live through Place and
 * Activate, at once or, inside a load batch, when the outermost batch ends. Waking a component
 * files it in the per-hook update lists and the pending-start queue, which Step then walks in a
 * fixed order. Deferred destruction and scene changes are only recorded when asked for; Step
 * carries them out last, once the update passes are over. Handles are used wherever a hook may
 * destroy what is being walked.
 */
#include "platform/core/World.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefetch.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {

namespace {
// Shared by all worlds: set on construction, switched for the length of a Step, and cleared when
// the world it names is destroyed.
World* g_current = nullptr;
}

// Settings are copied as given, without the clamping the setters apply, so a caller must pass a
// positive fixed step. The newest world also takes over the log clock; that callback holds a bare
// pointer to it, which is why the destructor has to unhook it.
World::World(TimeSettings settings) {
    time_.fixedDeltaTime = settings.fixedDeltaTime;
    time_.maximumDeltaTime = settings.maximumDeltaTime;
    time_.timeScale = settings.timeScale;
    g_current = this;
    Log::SetClock([this](int64_t& frame, double& t) {
        frame = time_.frameCount;
        t = time_.unscaledTime;
    });
}

// Returns the old value, so the first system type asked for gets 0, the next 1. The counter is
// static, which gives a type the same slot in every world; atomic, since worlds on different
// threads may draw from it.
size_t World::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

World::~World() {
    // Tear down as a scene unload would, so OnDisable/OnDestroy run and no routine outlives us.
    // Handles, not pointers: an OnDestroy may destroy another root outright.
    std::vector<Ref<GameObject>> roots(roots_.begin(), roots_.end());
    // Templates are roots too and go the same way, but their components were never awoken, so no
    // OnDestroy runs for them.
    for (auto& r : roots)
        if (GameObject* o = r.get()) DestroyNow(*o);
    // Routines and delayed calls go before the objects they may refer to. Clearing objects ahead
    // of systems is deliberate as well: left to member order, systems_ would be destroyed first,
    // since it is declared later.
    routines_.Clear();
    invoker_.Clear();
    objects_.clear();
    systems_.clear();
    // A newer world may have replaced both the pointer and the log clock; those must then stay as
    // they are.
    if (g_current == this) {
        g_current = nullptr;
        Log::SetClock(nullptr);
    }
}

World* World::Current() { return g_current; }

template <class Fn>
void World::ForEachSystem(Fn&& fn) {
    // By index: a hook may add a system (its first component was created), which appends.
    for (size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
}

// Negative scales become 0, which stops scaled time, fixed steps and delayed destroys while the
// unscaled clock runs on.
void World::SetTimeScale(float scale) { time_.timeScale = std::max(0.0f, scale); }
// The floor keeps the step above zero; RunFixedSteps subtracts it in a loop that would not end
// with a step of 0.
void World::SetFixedDeltaTime(float dt) { time_.fixedDeltaTime = std::max(1e-4f, dt); }
void World::SetMaximumDeltaTime(float dt) { time_.maximumDeltaTime = std::max(1e-4f, dt); }

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& World::NewObject(std::string name, Transform* parent, bool isTemplate) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    // Being a template is inherited: anything created under a template's transform is one too,
    // even when a plain object was asked for.
    ref.isTemplate_ = isTemplate || (parent && parent->gameObject().isTemplate_);
    objects_.push_back(std::move(obj));
    AddRoot(ref);
    if (parent) ref.transform_.SetParent(parent, false);
    if (!ref.isTemplate_) {
        // Inside a batch the object stays unplaced, and Activate refuses unplaced objects, so its
        // components can be attached and filled before any Awake runs.
        if (loadDepth_ > 0) batchRoots_.push_back(&ref);
        else Place(ref);
    }
    return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) { return NewObject(std::move(name), parent, false); }

GameObject& World::CreateTemplateObject(std::string name, Transform* parent) { return NewObject(std::move(name), parent, true); }

void World::EndLoadBatch() {
    assert(loadDepth_ > 0);
    if (--loadDepth_ > 0) return;
    // Objects of the batch exist with all their fields; now wake them, parents first.
    std::vector<GameObject*> batch;
    // The list is emptied before anything wakes, because an Awake may open a batch of its own and
    // fill batchRoots_ again.
    batch.swap(batchRoots_);
    std::vector<Ref<GameObject>> refs(batch.begin(), batch.end());
    // All are marked placed before the first one wakes, so an Awake that switches on another
    // object of the batch finds it ready. An object already activated through its parent is passed
    // over by Place.
    for (auto& r : refs)
        if (GameObject* o = r.get()) o->placed_ = true;
    for (auto& r : refs)
        if (GameObject* o = r.get()) Place(*o);
}

void World::Place(GameObject& obj) {
    obj.placed_ = true;
    Transform* p = obj.transform_.parent();
    bool parentActive = !p || p->gameObject().activeInHierarchy_;
    if (obj.activeSelf_ && parentActive && !obj.activeInHierarchy_) Activate(obj);
}

void World::AwakeComponent(Component& c) {
    if (c.awoken_) return;
    // Set ahead of the call, so an Awake that leads back here does not run twice.
    c.awoken_ = true;
    updateList_.emplace_back(&c);
    // A component without type information goes on every list, as there is no telling which hooks
    // it overrides. With it, a type that only has Update costs nothing in the fixed and late
    // passes.
    if (!c.type_ || c.type_->hasFixedUpdate) fixedUpdateList_.emplace_back(&c);
    if (!c.type_ || c.type_->hasUpdate) frameUpdateList_.emplace_back(&c);
    if (!c.type_ || c.type_->hasLateUpdate) lateUpdateList_.emplace_back(&c);
    c.Awake();
}

// enableCalled_ pairs the hooks: OnDisable runs only after an OnEnable, and neither runs twice in
// a row. A component can be queued for Start more than once by being switched off and on;
// RunPendingStarts drops the repeats through started_.
void World::EnableComponent(Component& c) {
    if (c.enableCalled_ || !c.enabled_ || !c.awoken_) return;
    c.enableCalled_ = true;
    c.OnEnable();
    if (!c.started_) pendingStart_.emplace_back(&c);
}

void World::DisableComponent(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.OnDisable();
}

void World::Activate(GameObject& obj) {
    if (obj.isTemplate_ || !obj.placed_ || obj.activeInHierarchy_ || !obj.activeSelf_) return;
    Transform* p = obj.transform_.parent();
    if (p && !p->gameObject().activeInHierarchy_) return;
    // Set before any hook runs: a nested Activate of this object returns at once, and children can
    // pass their parent check.
    obj.SetActiveInHierarchy(true);
    Ref<GameObject> self(&obj);
    // Components may add components or switch the object off from Awake/OnEnable; re-check.
    for (size_t i = 0; i < obj.components_.size() && self && obj.activeInHierarchy_; ++i) {
        Component& c = *obj.components_[i];
        if (c.destroyPending_) continue;
        AwakeComponent(c);
        if (self && obj.activeInHierarchy_) EnableComponent(c);
    }
    if (!self || !obj.activeInHierarchy_) return;
    // The children as they are now (activating one may reparent others), on a stack shared by
    // the nested calls, so switching a pooled effect on does not allocate a list each time.
    const size_t base = activateStack_.size();
    // Indexed rather than iterated, since nested calls push onto the same vector and may move its
    // storage. Each level cuts it back to its own base, leaving the caller's entries as they were.
    for (Transform* t : obj.transform_.children()) activateStack_.push_back(t);
    const size_t end = activateStack_.size();
    for (size_t i = base; i < end; ++i) {
        GameObject& child = activateStack_[i]->gameObject();
        if (!IsAlive(&child)) continue;
        child.placed_ = child.placed_ || obj.placed_;
        Activate(child);
    }
    activateStack_.resize(base);
}

void World::Deactivate(GameObject& obj) {
    if (!obj.activeInHierarchy_) return;
    obj.SetActiveInHierarchy(false);
    for (size_t i = 0; i < obj.components_.size(); ++i) DisableComponent(*obj.components_[i]);
    // Comes after the OnDisable calls, so routines started from those hooks are stopped too.
    routines_.StopAllOwnedBy(&obj);
    // The children as they are now, on the stack Activate uses (see there).
    const size_t base = activateStack_.size();
    for (Transform* t : obj.transform_.children()) activateStack_.push_back(t);
    const size_t end = activateStack_.size();
    for (size_t i = base; i < end; ++i) Deactivate(activateStack_[i]->gameObject());
    activateStack_.resize(base);
}

// Copies the tree parents first, but not the designer fields: a field may refer to an object
// further on in the tree that has no copy yet. The caller copies fields from `comps` once `map` is
// complete. Must run inside a LoadBatch, or each object would be placed before its components are
// attached.
GameObject* World::CloneTree(const GameObject& src, Transform* parent, CloneMap& map,
                             std::vector<std::pair<const Component*, Component*>>& comps) {
    GameObject& dst = NewObject(src.name, parent, false);
    dst.tag = src.tag;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    // The pose is written straight into the fields, so the transform has to be marked dirty by
    // hand afterwards.
    dst.transform_.localPosition_ = src.transform_.localPosition_;
    dst.transform_.localRotation_ = src.transform_.localRotation_;
    dst.transform_.StoreLocalScale(src.transform_.localScale_);
    dst.transform_.MarkDirty();
    map[&src] = &dst;
    map[&src.transform_] = &dst.transform_;
    for (auto& c : src.components_) {
        if (c->destroyPending_) continue;
        if (!c->type_ || !c->type_->create) {
            Log::Warning("Instantiate: component type '", c->type_ ? c->type_->name : "?", "' on '", src.name,
                         "' cannot be copied");
            continue;
        }
        std::unique_ptr<Component> copy = c->type_->create();
        Component* raw = copy.get();
        // Set before attaching, so a component disabled in the source never gets an OnEnable in
        // the copy.
        raw->enabled_ = c->enabled_;
        dst.Attach(std::move(copy), *c->type_);
        map[c.get()] = raw;
        comps.emplace_back(c.get(), raw);
    }
    for (Transform* t : src.transform_.children()) CloneTree(t->gameObject(), &dst.transform_, map, comps);
    return &dst;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    if (!IsAlive(&original)) return nullptr;
    GameObject* root = nullptr;
    {
        // Declared first so that it is destroyed last: the copy wakes with names and fields
        // complete. Within an outer batch it wakes only when that one ends, so the caller may get
        // back an object that is still inactive.
        LoadBatch batch(*this);
        CloneMap map;
        std::vector<std::pair<const Component*, Component*>> comps;
        root = CloneTree(original, parent, map, comps);
        root->name = original.name + "(Clone)";
        for (auto& [src, dst] : comps)
            for (const FieldInfo& f : src->type_->fields) f.copy(*src, *dst, map);
    }
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    if (!IsAlive(&original)) return nullptr;
    GameObject* root = nullptr;
    {
        LoadBatch batch(*this);
        CloneMap map;
        std::vector<std::pair<const Component*, Component*>> comps;
        root = CloneTree(original, parent, map, comps);
        root->name = original.name + "(Clone)";
        // The pose is set before the batch closes, so Awake and OnEnable already see the requested
        // position.
        root->transform_.SetPositionAndRotation(position, rotation);
        for (auto& [src, dst] : comps)
            for (const FieldInfo& f : src->type_->fields) f.copy(*src, *dst, map);
    }
    return root;
}

// Queues the object and leaves it working until the end of the frame. The delay counts in scaled
// time: at time 10 a delay of 2.5 is due at 12.5, and a time scale of 0 holds it back. Zero or
// negative delays queue at once. Delayed requests do not set destroyPending_, so an earlier plain
// Destroy still goes through and the leftover entry is dropped once its target is dead.
void World::Destroy(GameObject* object, float delay) {
    if (!IsAlive(object) || object->isTemplate_) return;
    if (delay > 0) {
        timedDestroys_.push_back({Ref<Object>(object), time_.time + delay});
        return;
    }
    if (object->destroyPending_) return;
    object->destroyPending_ = true;
    destroyObjects_.emplace_back(object);
}

void World::Destroy(Component* component, float delay) {
    if (!IsAlive(component)) return;
    if (delay > 0) {
        timedDestroys_.push_back({Ref<Object>(component), time_.time + delay});
        return;
    }
    if (component->destroyPending_) return;
    // The component stays in its owner's list until the frame ends; meanwhile the flag makes
    // Activate and CloneTree pass over it.
    component->destroyPending_ = true;
    GameObject::NoteHierarchyChange();
    destroyComponents_.emplace_back(component);
}

void World::DestroyImmediate(GameObject* object) {
    if (IsAlive(object)) DestroyNow(*object);
}

// The flag goes on the root because LoadSceneNow looks at roots alone; the whole tree around the
// object therefore survives.
void World::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform_.root().gameObject();
    root.persistent_ = true;
}

void World::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* t : root.transform_.children()) CollectSubtree(t->gameObject(), out);
}

// Takes a subtree out in passes: every OnDisable, then every OnDestroy, then unlinking, marking
// dead and freeing. Hooks can thus still reach the other objects of the subtree, unless one of
// them destroys something outright.
void World::DestroyNow(GameObject& root) {
    auto lease = destroyScratch_.Take();
    DestroyScratch& scratch = *lease;
    std::vector<GameObject*>& subtree = scratch.subtree;
    std::vector<Ref<GameObject>>& refs = scratch.refs;
    subtree.clear();
    CollectSubtree(root, subtree);
    refs.assign(subtree.begin(), subtree.end());
    // Marks the whole subtree up front, so a Destroy called on any of it from a hook below is
    // ignored.
    for (GameObject* o : subtree) o->destroyPending_ = true;
    // Disable first, then destroy, as the object leaves the scene.
    for (auto& r : refs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy_) {
            o->SetActiveInHierarchy(false);
            for (size_t i = 0; i < o->components_.size(); ++i) DisableComponent(*o->components_[i]);
        }
    for (auto& r : refs)
        if (GameObject* o = r.get()) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                // Components that never awoke get no OnDestroy, and destroyCalled_ stops a second
                // call when destruction is nested.
                if (c.awoken_ && !c.destroyCalled_) {
                    c.destroyCalled_ = true;
                    c.OnDestroy();
                }
            }
            routines_.StopAllOwnedBy(o);
        }
    // A hook may have destroyed the root itself in a nested call, in which case the rest has been
    // done there.
    if (!IsAlive(&root)) return;
    Transform* parent = root.transform_.parent();
    if (parent) root.transform_.DetachFromParent();
    else RemoveRoot(root);
    std::vector<GameObject*>& dying = scratch.dying;
    dying.clear();
    for (auto& r : refs)
        if (GameObject* o = r.get()) {
            for (auto& c : o->components_) {
                invoker_.Cancel(*c);
                // Marked dead while the memory is still there, so handles read as empty before the
                // object is freed.
                c->MarkDead();
                compactLists_ = true;
            }
            o->MarkDead();
            dying.push_back(o);
        }
    // Sorted for the binary search: with 100 dying objects, each live one costs about 7
    // comparisons instead of up to 100.
    std::sort(dying.begin(), dying.end());
    const auto isDying = [&](const GameObject* o) { return std::binary_search(dying.begin(), dying.end(), o); };
    // An object destroyed inside a load batch (a failed load cleaning up) must not wake at its end.
    std::erase_if(batchRoots_, isDying);
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return isDying(o.get()); });
    refs.clear();
}

void World::ProcessDestruction() {
    for (size_t i = 0; i < timedDestroys_.size();) {
        if (!timedDestroys_[i].target) {
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
        } else if (timedDestroys_[i].due <= time_.time + 1e-7) {
            Object* o = timedDestroys_[i].target.get();
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
            if (auto* go = dynamic_cast<GameObject*>(o)) Destroy(go);
            else if (auto* c = dynamic_cast<Component*>(o)) Destroy(c);
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Ref<Component>> comps = std::move(destroyComponentsSpare_);
        comps.clear();
        // The queue is swapped out, so an OnDestroy that destroys more fills a fresh list instead
        // of the one being walked; the outer loop picks that up.
        comps.swap(destroyComponents_);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            GameObject& owner = c->gameObject();
            if (owner.activeInHierarchy_) DisableComponent(*c);
            if (c->awoken_ && !c->destroyCalled_) {
                c->destroyCalled_ = true;
                c->OnDestroy();
            }
            if (!IsAlive(c)) continue;
            routines_.StopAll(*c);
            invoker_.Cancel(*c);
            c->MarkDead();
            compactLists_ = true;
            // Frees the component, so `c` must not be used after this.
            std::erase_if(owner.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
            ++GameObject::componentChanges_;
            GameObject::NoteHierarchyChange();
        }
        comps.clear();
        destroyComponentsSpare_ = std::move(comps);
        std::vector<Ref<GameObject>> objs = std::move(destroyObjectsSpare_);
        objs.clear();
        objs.swap(destroyObjects_);
        for (auto& r : objs)
            if (GameObject* o = r.get()) DestroyNow(*o);
        objs.clear();
        destroyObjectsSpare_ = std::move(objs);
    }
    CompactLists();
}

// Until this runs, dead entries stay in the lists as empty handles that the passes skip. It must
// not run during a RunUpdates pass, which indexes up to a length taken at its start.
void World::CompactLists() {
    // Walking every list touches every component's lifetime: only after a death.
    if (!compactLists_) return;
    compactLists_ = false;
    auto dead = [](const Ref<Component>& r) { return !r; };
    std::erase_if(updateList_, dead);
    std::erase_if(fixedUpdateList_, dead);
    std::erase_if(frameUpdateList_, dead);
    std::erase_if(lateUpdateList_, dead);
    std::erase_if(pendingStart_, dead);
}

void World::AddRoot(GameObject& object) { roots_.push_back(&object); }

void World::RemoveRoot(GameObject& object) { std::erase(roots_, &object); }

// Scans in creation order and returns the first match. Objects of an open load batch are not
// active yet and are not found.
GameObject* World::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->isTemplate_ && o->name == name) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->isTemplate_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->isTemplate_ && o->tag == tag) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::LoadScene(std::string name) {
    // One request is held at a time; the latest replaces the one before it.
    pendingScene_ = std::move(name);
    pendingSceneOp_.reset();
    pendingSceneAsyncWaitFrame_ = false;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string name) {
    pendingScene_ = std::move(name);
    pendingSceneOp_ = std::make_shared<AsyncOperation>();
    pendingSceneAsyncWaitFrame_ = true;
    return pendingSceneOp_;
}

// The old scene is gone, and the name and load count have moved on, even when the load then fails.
// Template roots stay along with persistent ones. Whatever a failing loader leaves in the batch is
// still woken when it closes, so cleaning up is the loader's job.
bool World::LoadSceneNow(const std::string& name, std::string* error) {
    // Everything but the persistent objects leaves with the old scene.
    std::vector<Ref<GameObject>> roots(roots_.begin(), roots_.end());
    for (auto& r : roots)
        if (GameObject* o = r.get(); o && !o->persistent_ && !o->isTemplate_) DestroyNow(*o);
    ForEachSystem([&](WorldSystem& s) { s.OnSceneUnloaded(); });
    CompactLists();
    sceneName_ = name;
    ++sceneLoads_;
    if (!sceneLoader_) {
        if (error) *error = "no scene loader is set";
        return false;
    }
    std::string err;
    bool ok;
    {
        LoadBatch batch(*this);
        ok = sceneLoader_(*this, name, err);
    }
    if (!ok) {
        Log::Error("Scene '", name, "' could not be loaded: ", err);
        if (error) *error = err;
    }
    return ok;
}

void World::SwitchScene() {
    if (!pendingScene_) return;
    // Requested during frame 10, the load skips the end of that frame and runs at the end of frame
    // 11.
    if (pendingSceneAsyncWaitFrame_) { // an asynchronous load lands one frame later
        pendingSceneAsyncWaitFrame_ = false;
        return;
    }
    std::string name = std::move(*pendingScene_);
    // The request is cleared before loading, so an Awake in the new scene can ask for yet another
    // scene without having it wiped.
    pendingScene_.reset();
    auto op = std::move(pendingSceneOp_);
    std::string err;
    bool ok = LoadSceneNow(name, &err);
    if (op) op->Complete(ok, err);
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::RunPendingStarts() {
    // Starts may enable more components; run until none is pending.
    for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
        // The batch takes the spare storage, so a frame that starts something does not allocate.
        std::vector<Ref<Component>> batch = std::move(startBatch_);
        batch.clear();
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c || c->started_) continue;
            if (!c->enableCalled_) continue; // disabled before its Start; OnEnable queues it again
            c->started_ = true;
            c->Start();
        }
        batch.clear();
        startBatch_ = std::move(batch);
    }
}

// The list may grow and move while hooks run, hence the indexing and the fixed length. State is
// checked when a component's turn comes, so one disabled earlier in the pass is skipped, while one
// merely queued for destruction still updates.
void World::RunUpdates(const std::vector<Ref<Component>>& list, void (Component::*update)()) {
    // Components lie apart and each one's update is short: the one two places on is asked for
    // while this one runs (its first lines, where the base's flags and most of a behaviour's
    // own fields are). Components added during the pass start next time.
    constexpr size_t kAhead = 2;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) Prefetch(list[i + kAhead].Identity(), 4);
        if (Component* c = list[i].get(); c && c->started_ && c->enableCalled_) (c->*update)();
    }
}

// Turns frame time into whole steps and carries the remainder over. With a step of 0.02 and frames
// of 0.05, the first frame runs two steps and keeps 0.01; the second has 0.06 and runs three.
void World::RunFixedSteps() {
    time_.fixedStepsThisFrame = 0;
    fixedAccumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    float frameDelta = time_.deltaTime;
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        time_.inFixedStep = true;
        // Code reading deltaTime during a step sees the step length; the frame's own value is put
        // back after each one.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += step;
        RunPendingStarts();
        RunUpdates(fixedUpdateList_, &Component::FixedUpdate);
        ForEachSystem([&](WorldSystem& s) { s.OnFixedStep(time_.fixedDeltaTime); });
        routines_.ResumeFixedStepWaits(time_);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
        ++time_.fixedStepsThisFrame;
    }
}

void World::Step(double realSeconds) {
    World* previous = g_current;
    // Hooks that ask for the current world get the one being stepped, even when another was
    // created later.
    g_current = this;
    realSeconds = std::max(0.0, realSeconds);
    ++time_.frameCount;
    time_.unscaledDeltaTime = static_cast<float>(realSeconds);
    time_.unscaledTime += realSeconds;
    // The cap bounds how many fixed steps a long frame can cause. A frame of 0.5 s with a maximum
    // of 0.1 and a scale of 2 gives a deltaTime of 0.2, while unscaledDeltaTime stays 0.5.
    float capped = std::min(static_cast<float>(realSeconds), time_.maximumDeltaTime);
    time_.deltaTime = capped * time_.timeScale;
    time_.time += time_.deltaTime;

    RunPendingStarts();
    RunFixedSteps();
    ForEachSystem([&](WorldSystem& s) { s.OnInput(); });
    mainThread_.Drain(time_.unscaledTime);
    // Run again because fixed steps, input and queued work may have enabled components, which need
    // their Start before this frame's Update.
    RunPendingStarts();

    RunUpdates(frameUpdateList_, &Component::Update);

    routines_.ResumeFrameWaits(time_);
    invoker_.RunDue(time_.time);
    ForEachSystem([&](WorldSystem& s) { s.OnUpdate(); });

    RunUpdates(lateUpdateList_, &Component::LateUpdate);

    ForEachSystem([&](WorldSystem& s) { s.OnAnimate(); });
    ForEachSystem([&](WorldSystem& s) { s.OnRender(); });
    routines_.ResumeEndOfFrameWaits(time_);
    ForEachSystem([&](WorldSystem& s) { s.OnEndOfFrame(); });

    // Queued destroys finish before a scene switch. Anything queued while the new scene loads
    // waits for the end of the next frame.
    ProcessDestruction();
    SwitchScene();
    if (previous && previous != this) g_current = previous;
}

void World::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // updateList_ holds every awoken component whichever hooks it has, so this reaches those
    // without an Update too. Setting the same state again calls nothing.
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = updateList_[i].get(); c && c->enableCalled_) c->OnApplicationPause(paused);
}

} // namespace engine

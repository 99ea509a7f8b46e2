#pragma once
// A running game: the object tree, the clocks, the frame loop and the engine's systems.
//
// One frame, in order: time advances (scaled, capped); zero or more physics steps, each running
// FixedUpdate, the systems' physics step and fixed-step waits; input; queued main-thread work;
// pending Starts; Update; routines and due delayed calls; systems' update; LateUpdate;
// animation; rendering; end-of-frame waits; scene switch; deferred destruction.

#include "platform/core/GameObject.hpp"
#include "platform/core/Invoker.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/MainThreadQueue.hpp"
#include "platform/core/NestedScratch.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/RoutineScheduler.hpp"
#include "platform/core/Time.hpp"
#include "platform/core/WorldSystem.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// Result of an asynchronous load, polled by game code.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    bool succeeded() const { return succeeded_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    const std::string& error() const { return error_; }
    void Complete(bool ok, std::string error = {}) {
        done_ = true;
        succeeded_ = ok;
        error_ = std::move(error);
    }
    void SetProgress(float p) { progress_ = p; }

private:
    bool done_ = false;
    bool succeeded_ = false;
    float progress_ = 0;
    std::string error_;
};

// Builds a scene's objects into the world; returns false with `error` naming what was wrong.
using SceneLoader = std::function<bool(World& world, const std::string& sceneName, std::string& error)>;

class World {
public:
    explicit World(TimeSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that was created last and is still alive; for static facades of the game.
    static World* Current();

    // --- clocks -----------------------------------------------------------------------------
    const TimeState& time() const { return time_; }
    void SetTimeScale(float scale);
    float timeScale() const { return time_.timeScale; }
    void SetFixedDeltaTime(float dt);
    void SetMaximumDeltaTime(float dt);

    // Advances one frame by `realSeconds` of real time.
    void Step(double realSeconds);
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }

    // --- objects ----------------------------------------------------------------------------
    // A new active object at the root (or under `parent`, keeping the local pose at zero).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A template object: inactive, never updated or shown, a source for Instantiate.
    GameObject& CreateTemplateObject(std::string name, Transform* parent = nullptr);

    // Copies the object with its children, components and designer fields; references inside
    // the copy point into the copy. The copy is active if the original is active-self.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);

    // Takes effect at the end of the frame (or after `delay` game seconds, then at a frame end).
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    void DestroyImmediate(GameObject* object);
    void DontDestroyOnLoad(GameObject& object);

    GameObject* Find(std::string_view name) const;       // active objects, by name
    GameObject* FindWithTag(std::string_view tag) const; // active objects, by tag
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_)
            if (!o->isTemplate_ && (includeInactive || o->activeInHierarchy_))
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObjectOfType<T>([&](T* t) { out.push_back(t); }, includeInactive);
        return out;
    }
    // Calls f(T*) for what FindObjectsOfType would list, without building the list.
    template <class T, class F>
    void ForEachObjectOfType(F&& f, bool includeInactive = false) const {
        for (auto& o : objects_)
            if (!o->isTemplate_ && (includeInactive || o->activeInHierarchy_)) o->template ForEachComponent<T>(f);
    }

    // Objects created inside a batch are activated together when the outermost batch ends, so
    // every Awake of a load runs after all its objects exist and every Start after all Awakes.
    class LoadBatch {
    public:
        explicit LoadBatch(World& w) : world_(w) { ++world_.loadDepth_; }
        ~LoadBatch() { world_.EndLoadBatch(); }
        LoadBatch(const LoadBatch&) = delete;
        LoadBatch& operator=(const LoadBatch&) = delete;

    private:
        World& world_;
    };

    // --- scenes -----------------------------------------------------------------------------
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // Replaces the scene at the end of this frame. Persistent objects survive.
    void LoadScene(std::string name);
    // Replaces the scene in a later frame; the operation is done once the new scene is in.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    // Loads now (for start-up and tests); false with `error` when the loader refused.
    bool LoadSceneNow(const std::string& name, std::string* error = nullptr);
    const std::string& sceneName() const { return sceneName_; }
    int sceneLoadCount() const { return sceneLoads_; }

    // --- scheduling -------------------------------------------------------------------------
    Invoker& invoker() { return invoker_; }
    RoutineScheduler& routines() { return routines_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    Random& random() { return Random::Global(); }

    // --- systems ----------------------------------------------------------------------------
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        const size_t slot = SystemSlot<T>();
        if (slot >= systemBySlot_.size()) systemBySlot_.resize(slot + 1, nullptr);
        systemBySlot_[slot] = s.get();
        systems_.push_back(std::move(s));
        return ref;
    }
    // Game code asks for systems many times a frame: a lookup is an index, not a hash of the
    // type's name.
    template <class T>
    T* GetSystem() const {
        const size_t slot = SystemSlot<T>();
        return slot < systemBySlot_.size() ? static_cast<T*>(systemBySlot_[slot]) : nullptr;
    }
    // The system of type T, added on first use (T must be constructible from World&).
    template <class T>
    T& System() {
        if (T* s = GetSystem<T>()) return *s;
        return AddSystem<T>(*this);
    }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    GameObject& NewObject(std::string name, Transform* parent, bool isTemplate);
    void EndLoadBatch();
    void Place(GameObject& root);
    void Activate(GameObject& object);   // runs Awake / OnEnable where due, below `object`
    void Deactivate(GameObject& object); // runs OnDisable and stops routines, below `object`
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void AwakeComponent(Component& c);
    template <class Fn>
    void ForEachSystem(Fn&& fn);
    void RunPendingStarts();
    void RunFixedSteps();
    // Runs `update` on each started, enabled component of `list` (as long as it was when the pass began).
    void RunUpdates(const std::vector<Ref<Component>>& list, void (Component::*update)());
    void ProcessDestruction();
    void CompactLists();
    void DestroyNow(GameObject& object);
    void CollectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void SwitchScene();
    void RemoveRoot(GameObject& object);
    void AddRoot(GameObject& object);
    GameObject* CloneTree(const GameObject& src, Transform* parent, CloneMap& map,
                          std::vector<std::pair<const Component*, Component*>>& comps);

    TimeState time_;
    double fixedAccumulator_ = 0;
    bool paused_ = false;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Ref<Component>> updateList_; // awoken components, in wake order; dead ones compacted
    // The awoken components whose type overrides each per-frame hook, in wake order.
    std::vector<Ref<Component>> fixedUpdateList_, frameUpdateList_, lateUpdateList_;
    bool compactLists_ = false; // a component died since the lists were last compacted
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_; // RunPendingStarts' spare storage
    std::vector<GameObject*> batchRoots_;
    std::vector<Transform*> activateStack_; // Activate's children, level by level
    int loadDepth_ = 0;

    struct TimedDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    // ProcessDestruction's spare lists, and DestroyNow's scratch by depth (an OnDestroy may
    // destroy another tree outright inside it): destroying allocates nothing once they have room.
    std::vector<Ref<GameObject>> destroyObjectsSpare_;
    std::vector<Ref<Component>> destroyComponentsSpare_;
    struct DestroyScratch {
        std::vector<GameObject*> subtree;
        std::vector<Ref<GameObject>> refs;
        std::vector<GameObject*> dying; // sorted
    };
    NestedScratch<DestroyScratch> destroyScratch_;

    Invoker invoker_;
    RoutineScheduler routines_;
    MainThreadQueue mainThread_;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemBySlot_; // by SystemSlot<T>(); null where a type has none

    // A small number for each system type, the same in every world, handed out on first use.
    static size_t NextSystemSlot();
    template <class T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }

    SceneLoader sceneLoader_;
    std::string sceneName_;
    std::optional<std::string> pendingScene_;
    std::shared_ptr<AsyncOperation> pendingSceneOp_;
    bool pendingSceneAsyncWaitFrame_ = false;
    int sceneLoads_ = 0;
};

// Shorthands for game code.
inline const TimeState& Time(const Component& c) { return c.world().time(); }

} // namespace engine

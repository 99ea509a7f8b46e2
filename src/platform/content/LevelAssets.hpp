#pragma once
// Levels as assets loaded in the background: levels/<Name>.json (one root object, the shape of a
// template) is read and checked on a worker thread, built on the main thread as template
// storage, and handed to the caller's callback on the main thread in the next frame (the main
// thread waits for the worker if it is not done by then, so the frame is fixed). The game
// instantiates the loaded template into the scene and releases it when done.
//
// Loaded levels belong to the world, not to a scene: they stay loaded across scene loads until
// released.

#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class ContentLibrary;
class ContentLoader;
class GameObject;
class Transform;
class World;

class LevelAssets final : public WorldSystem {
public:
    // `level` is the loaded template's root (Instantiate it), or nullptr with `error` naming the
    // file and what was wrong (missing file, malformed JSON, a bad field...).
    using Callback = std::function<void(GameObject* level, const std::string& error)>;

    explicit LevelAssets(World& world);
    ~LevelAssets() override; // waits for running reads; their callbacks never run
    LevelAssets(const LevelAssets&) = delete;
    LevelAssets& operator=(const LevelAssets&) = delete;

    // Starts loading level `name`; `done` runs once, on the main thread, in a later frame. Loading a
    // level that is already loaded or loading calls back with that same template. Each load holds
    // the level until a matching Release. Needs the world's ContentLoader (ContentLoader::Install).
    void Load(const std::string& name, Callback done);

    // Reads level `name` as Load does, but builds it straight into the scene under `parent` (the
    // scene's root when null), as a copy of its template would be (named "<root>(Clone)"), and
    // keeps nothing: for a level played once, half the work on the main thread and half the
    // memory while one level replaces another. `done` gets the placed root, or nullptr with the
    // error (also when `parent` was destroyed meanwhile).
    void Place(const std::string& name, Transform* parent, Callback done);

    bool IsLoaded(const std::string& name) const;   // built and not released
    bool IsLoading(const std::string& name) const;  // asked for, not built yet
    GameObject* Get(const std::string& name) const; // the loaded template, or nullptr

    // Gives up one load's hold; the last one destroys the loaded template (copies made from it
    // stay), so one user letting go never pulls a level from under another. A load still running
    // when its last hold goes is abandoned: its callbacks get a failure. Nothing happens for a
    // name that is not loaded.
    void Release(const std::string& name);

private:
    struct Request {
        std::string name;
        std::vector<Callback> callbacks;
        bool released = false;
    };
    struct Entry {
        std::shared_ptr<Request> pending;
        Ref<GameObject> root;
        int holds = 0; // loads not released yet
    };
    struct ReadResult;
    static ReadResult ReadLevel(const ContentLibrary& library, const std::string& name, const std::vector<std::string>& built);

    // The world's ContentLoader, or nullptr after calling `done` back with why there is none.
    ContentLoader* Loader(const std::string& name, Callback& done);
    // Reads the level on a worker; `use` gets the result on the main thread in the next frame.
    void StartRead(ContentLoader& loader, const std::string& name, std::function<void(const ReadResult&)> use);
    void Finish(const std::shared_ptr<Request>& request, const ReadResult& result);
    void CallBackLater(Callback done, std::function<GameObject*()> level, std::string error);

    World& world_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // posted work checks it still exists
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::future<void>> workers_;
    // The built templates' names handed to each read, reused once no read holds them.
    std::vector<std::shared_ptr<std::vector<std::string>>> builtNames_;
    std::shared_ptr<std::vector<std::string>> BuiltNames(const ContentLoader& loader);
};

} // namespace engine

#pragma once
// Levels as assets loaded in the background: levels/<Name>.json (one root object, the shape of a
// template) is read and checked on the level reader's worker thread, built on the main thread as
// template storage, and handed to the caller's callback on the main thread in the next frame (the
// main thread waits for the worker if it is not done by then, so the frame is fixed). The game
// instantiates the loaded template into the scene and releases it when done.
//
// Loaded levels belong to the world, not to a scene: they stay loaded across scene loads until
// released.
//
// Asking for a level allocates nothing on the main thread once the reads in flight have their
// room: the reads go in jobs kept from one level to the next, and a callback is kept in place
// (its captures, a handle and an index say, fit InlineFunction's room).

#include "platform/content/LevelReader.hpp"
#include "platform/core/InlineFunction.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"

#include <functional>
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
    using Callback = InlineFunction<void(GameObject* level, const std::string& error)>;

    explicit LevelAssets(World& world);
    ~LevelAssets() override; // waits for the read running; no callback runs afterwards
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
    // A read in flight and what to do with it: a Load's request, or a Place's place and callback.
    struct Read : LevelReader::Job {
        std::shared_ptr<Request> request;
        Ref<Transform> place;
        bool hasParent = false;
        Callback done;
    };

    // The world's ContentLoader, or nullptr after calling `done` back with why there is none.
    ContentLoader* Loader(const std::string& name, Callback& done);
    // A job free for a read of `name`, with what the loader has built; it arrives next frame.
    Read& StartRead(ContentLoader& loader, const std::string& name);
    void Submit(Read& read);
    void Arrive(Read& read);
    void Finish(const std::shared_ptr<Request>& request, const LevelReader::Result& result);
    void Placed(Read& read);
    void CallBackLater(Callback done, std::function<GameObject*()> level, std::string error);

    World& world_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // posted work checks it still exists
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::unique_ptr<Read>> reads_; // kept for the next reads once arrived
    std::unique_ptr<LevelReader> reader_;      // gone before the jobs it reads into
};

} // namespace engine

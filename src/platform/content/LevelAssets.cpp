#include "platform/content/LevelAssets.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/ContentSchema.hpp"
#include "platform/core/FreeMemory.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

namespace engine {

struct LevelAssets::ReadResult {
    std::shared_ptr<const nlohmann::json> doc;
    std::string file;
    std::string error;
    std::vector<std::string> warmed; // template files left in the library's cache for the build
};

namespace {

// Runs `fn` on the main thread in a frame after `frame`, unless the token's owner is gone. The
// queue is drained once per frame and work posted while it drains waits for the next frame, so
// re-posting defers to the next frame.
void PostAfterFrame(World& world, std::weak_ptr<int> token, int64_t frame, std::function<void()> fn) {
    world.mainThread().Post([&world, token, frame, fn = std::move(fn)]() mutable {
        if (token.expired()) return;
        if (world.time().frameCount <= frame) {
            PostAfterFrame(world, token, frame, std::move(fn));
            return;
        }
        fn();
    });
}

} // namespace

// Worker thread: read and check the level, and warm the cache with the templates it uses that are
// not built yet (`built`, sorted: the main thread's when the load began).
LevelAssets::ReadResult LevelAssets::ReadLevel(const ContentLibrary& library, const std::string& name,
                                               const std::vector<std::string>& built) {
    ReadResult r;
    const std::string relative = "levels/" + name + ".json";
    r.file = library.DisplayName(relative);
    r.doc = library.Read(relative, r.error, /*keep=*/false); // built once into a template, then let go
    if (!r.doc) return r;
    if (!CheckDocument(*r.doc, DocumentKind::Level, r.file, r.error)) {
        r.doc.reset();
        return r;
    }
    std::vector<std::string> templates;
    CollectTemplateNames(*r.doc, templates);
    for (size_t i = 0; i < templates.size(); ++i) {
        if (!ContentLibrary::IsValidName(templates[i])) continue;
        if (std::binary_search(built.begin(), built.end(), templates[i])) continue; // and what it uses
        std::string file = "templates/" + templates[i] + ".json";
        std::string ignored; // the main thread reports what is wrong with a template
        if (auto t = library.Read(file, ignored)) {
            CollectTemplateNames(*t, templates);
            r.warmed.push_back(std::move(file));
        }
    }
    return r;
}

LevelAssets::LevelAssets(World& world) : world_(world) {}

LevelAssets::~LevelAssets() {
    alive_.reset();
    for (auto& w : workers_)
        if (w.valid()) w.wait();
}

void LevelAssets::CallBackLater(Callback done, std::function<GameObject*()> level, std::string error) {
    PostAfterFrame(world_, alive_, world_.time().frameCount,
                   [done = std::move(done), level = std::move(level), error = std::move(error)] {
                       GameObject* root = level ? level() : nullptr;
                       done(root, root ? std::string() : error);
                   });
}

ContentLoader* LevelAssets::Loader(const std::string& name, Callback& done) {
    std::erase_if(workers_, [](std::future<void>& w) {
        return !w.valid() || w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!ContentLibrary::IsValidName(name)) {
        CallBackLater(std::move(done), nullptr, "'" + name + "' is not a valid level name");
        return nullptr;
    }
    ContentLoader* loader = world_.GetSystem<ContentLoader>();
    if (!loader)
        CallBackLater(std::move(done), nullptr, "levels/" + name + ".json: no content loader in this world (ContentLoader::Install)");
    return loader;
}

std::shared_ptr<std::vector<std::string>> LevelAssets::BuiltNames(const ContentLoader& loader) {
    // A list only this object holds is free: its read has finished and its future was dropped
    // (the callable lives in the future's state, released on this thread).
    auto free = std::find_if(builtNames_.begin(), builtNames_.end(), [](const auto& names) { return names.use_count() == 1; });
    if (free == builtNames_.end()) free = builtNames_.insert(builtNames_.end(), std::make_shared<std::vector<std::string>>());
    loader.LoadedTemplateNames(**free);
    std::sort((*free)->begin(), (*free)->end());
    return *free;
}

void LevelAssets::StartRead(ContentLoader& loader, const std::string& name, std::function<void(const ReadResult&)> use) {
    std::shared_ptr<ContentLibrary> library = loader.sharedLibrary();
    std::shared_ptr<std::vector<std::string>> built = BuiltNames(loader);
    std::weak_ptr<int> token = alive_;
    // The result is taken in the next frame's drain, which waits for the worker if it is behind:
    // the frame a level arrives on never depends on how busy the machine is.
    auto result = std::make_shared<MainThreadQueue::Completion>(
        world_.mainThread().Expect(std::nextafter(world_.time().unscaledTime, std::numeric_limits<double>::infinity())));
    workers_.push_back(std::async(std::launch::async, [token, library, name, result, built = std::move(built), use = std::move(use)] {
        ReadResult read;
        try {
            read = ReadLevel(*library, name, *built);
        } catch (const std::exception& e) { // handed over as a failed load, never lost on this thread
            read = {};
            read.file = library->DisplayName("levels/" + name + ".json");
            read.error = read.file + ": could not be read: " + e.what();
        }
        result->Deliver([token, library, use, read = std::move(read)] {
            if (!token.expired()) use(read);
            // A template the build did not take (failed, or built meanwhile) is not kept either.
            for (const std::string& relative : read.warmed) library->Forget(relative);
        });
    }));
}

void LevelAssets::Load(const std::string& name, Callback done) {
    ContentLoader* loader = Loader(name, done);
    if (!loader) return;
    Entry& entry = entries_[name];
    ++entry.holds;
    if (entry.root) {
        Ref<GameObject> root = entry.root;
        CallBackLater(
            std::move(done), [root] { return root.get(); },
            loader->library().DisplayName("levels/" + name + ".json") + ": released before the callback ran");
        return;
    }
    if (entry.pending) {
        entry.pending->callbacks.push_back(std::move(done));
        return;
    }
    auto request = std::make_shared<Request>();
    request->name = name;
    request->callbacks.push_back(std::move(done));
    entry.pending = request;
    StartRead(*loader, name, [this, request](const ReadResult& read) { Finish(request, read); });
}

void LevelAssets::Place(const std::string& name, Transform* parent, Callback done) {
    ContentLoader* loader = Loader(name, done);
    if (!loader) return;
    StartRead(*loader, name,
              [this, name, place = Ref<Transform>(parent), hasParent = parent != nullptr, done = std::move(done)](const ReadResult& read) {
                  std::string error = read.error;
                  GameObject* root = nullptr;
                  ContentLoader* content = world_.GetSystem<ContentLoader>();
                  if (hasParent && !place) error = read.file + ": its place in the scene was destroyed before it finished loading";
                  else if (!content) error = read.file + ": no content loader in this world";
                  else if (read.doc)
                      root = content->BuildPlaced(*read.doc, DocumentKind::Level, read.file, name, place.get(), error);
                  done(root, root ? std::string() : error);
                  // What the level replaced goes at the end of this frame; the frame after, the
                  // heap gives its pages back.
                  PostAfterFrame(world_, alive_, world_.time().frameCount, ReturnFreeMemory);
              });
}

void LevelAssets::Finish(const std::shared_ptr<Request>& request, const ReadResult& result) {
    std::vector<Callback> callbacks = std::move(request->callbacks);
    request->callbacks.clear();
    if (request->released) {
        for (auto& cb : callbacks) cb(nullptr, result.file + ": released before it finished loading");
        return;
    }
    // The entry is ours: a last release would have marked the request.
    const int holds = entries_[request->name].holds;
    entries_.erase(request->name);
    std::string error = result.error;
    GameObject* built = nullptr;
    if (result.doc) {
        if (ContentLoader* loader = world_.GetSystem<ContentLoader>())
            built = loader->BuildTemplate(*result.doc, DocumentKind::Level, result.file, request->name, error);
        else error = result.file + ": no content loader in this world";
    }
    Ref<GameObject> root = built;
    if (built) entries_[request->name] = Entry{nullptr, root, holds};
    for (auto& cb : callbacks) {
        // An earlier callback may have released the level already.
        GameObject* now = root.get();
        cb(now, now ? std::string() : built ? result.file + ": released before the callback ran" : error);
    }
}

bool LevelAssets::IsLoaded(const std::string& name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.root;
}

bool LevelAssets::IsLoading(const std::string& name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.pending;
}

GameObject* LevelAssets::Get(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.root.get();
}

void LevelAssets::Release(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return;
    if (--it->second.holds > 0) return;
    if (it->second.pending) it->second.pending->released = true;
    if (GameObject* root = it->second.root.get()) world_.DestroyImmediate(root);
    entries_.erase(it);
}

} // namespace engine

#include "platform/content/LevelAssets.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/ContentSchema.hpp"
#include "platform/core/FreeMemory.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Templates built at once a read's list has room for before it grows (a level's worth and more).
constexpr size_t kBuiltRoom = 256;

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

LevelAssets::LevelAssets(World& world)
    : world_(world),
      reader_(std::make_unique<LevelReader>(world.mainThread(), [this](LevelReader::Job& job) { Arrive(static_cast<Read&>(job)); })) {}

LevelAssets::~LevelAssets() {
    alive_.reset();
    reader_.reset(); // the read running finishes; the jobs go after it
}

void LevelAssets::CallBackLater(Callback done, std::function<GameObject*()> level, std::string error) {
    // Shared: the queue's work is copyable, the callback is not. Only refusals and levels loaded
    // already come this way, never a frame that must not allocate.
    auto callback = std::make_shared<Callback>(std::move(done));
    PostAfterFrame(world_, alive_, world_.time().frameCount,
                   [callback, level = std::move(level), error = std::move(error)] {
                       GameObject* root = level ? level() : nullptr;
                       (*callback)(root, root ? std::string() : error);
                   });
}

ContentLoader* LevelAssets::Loader(const std::string& name, Callback& done) {
    if (!ContentLibrary::IsValidName(name)) {
        CallBackLater(std::move(done), nullptr, "'" + name + "' is not a valid level name");
        return nullptr;
    }
    ContentLoader* loader = world_.GetSystem<ContentLoader>();
    if (!loader)
        CallBackLater(std::move(done), nullptr, "levels/" + name + ".json: no content loader in this world (ContentLoader::Install)");
    return loader;
}

LevelAssets::Read& LevelAssets::StartRead(ContentLoader& loader, const std::string& name) {
    auto free = std::find_if(reads_.begin(), reads_.end(), [](const auto& r) { return !r->busy(); });
    if (free == reads_.end()) {
        free = reads_.insert(reads_.end(), std::make_unique<Read>());
        (*free)->built.reserve(kBuiltRoom);
    }
    Read& read = **free;
    read.library = loader.sharedLibrary();
    read.name.assign(name);
    loader.LoadedTemplateHashes(read.built);
    return read;
}

// The result is taken in the next frame's drain, which waits for the worker if it is behind: the
// frame a level arrives on never depends on how busy the machine is.
void LevelAssets::Submit(Read& read) {
    reader_->Submit(read, std::nextafter(world_.time().unscaledTime, std::numeric_limits<double>::infinity()));
}

void LevelAssets::Arrive(Read& read) {
    if (read.request) {
        std::shared_ptr<Request> request = std::move(read.request);
        read.request.reset();
        Finish(request, read.result);
    } else {
        Placed(read);
    }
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
    Read& read = StartRead(*loader, name);
    read.request = std::move(request);
    Submit(read);
}

void LevelAssets::Place(const std::string& name, Transform* parent, Callback done) {
    ContentLoader* loader = Loader(name, done);
    if (!loader) return;
    Read& read = StartRead(*loader, name);
    read.place = parent;
    read.hasParent = parent != nullptr;
    read.done = std::move(done);
    Submit(read);
}

void LevelAssets::Placed(Read& read) {
    // Taken out first: the callback may ask for the next level.
    Callback done = std::move(read.done);
    const LevelReader::Result& result = read.result;
    std::string error = result.error;
    GameObject* root = nullptr;
    ContentLoader* content = world_.GetSystem<ContentLoader>();
    if (read.hasParent && !read.place) error = result.file + ": its place in the scene was destroyed before it finished loading";
    else if (!content) error = result.file + ": no content loader in this world";
    else if (result.doc)
        root = content->BuildPlaced(*result.doc, DocumentKind::Level, result.file, read.name, read.place.get(), error);
    read.place = nullptr;
    done(root, root ? std::string() : error);
    // What the level replaced goes at the end of this frame; the frame after, the heap gives
    // its pages back.
    PostAfterFrame(world_, alive_, world_.time().frameCount, ReturnFreeMemory);
}

void LevelAssets::Finish(const std::shared_ptr<Request>& request, const LevelReader::Result& result) {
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

/*
 * Resolves set names to JSON files and caches both the built sets and their raw documents. Load
 * and LoadClip go through LoadWithStack, which reads the file, builds the set and caches it;
 * includes met on the way come back into LoadWithStack one level deeper. The raw documents are
 * kept because an include is answered with JSON, not with a built set.
 */
#include "platform/animation/AnimationLibrary.hpp"

#include "platform/core/JsonText.hpp"

#include "platform/animation/AnimationSetReader.hpp"
#include "platform/core/Log.hpp"

#include <cstdlib>
#include <fstream>

namespace engine {

namespace {
constexpr int kMaxIncludeDepth = 8;

// Splits at slashes and refuses empty, "." and ".." parts, so a name cannot climb out of the
// folder. The <= in the loop lets "a/" yield a last empty part and be refused.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}
} // namespace

AnimationLibrary& AnimationLibrary::Global() {
    static AnimationLibrary library;
    return library;
}

// Cached sets belong to the old folder, so a changed path drops them; the same names may mean
// other files in the new one.
void AnimationLibrary::SetDirectory(std::string directory) {
    if (directory != directory_) Clear();
    directory_ = std::move(directory);
}

// Replaces a set of the same name. No document is stored with it, and Includes refuses a set that
// has none.
void AnimationLibrary::Add(std::shared_ptr<AnimationSet> set) {
    if (set) sets_[set->setName] = std::move(set);
}

void AnimationLibrary::Clear() {
    sets_.clear();
    documents_.clear();
}

bool AnimationLibrary::LoadDocument(const std::string& name, nlohmann::json& document, std::string& file, std::string& error) {
    // The default folder is settled at the first load, so a directory set before then takes
    // precedence.
    if (directory_.empty()) {
        const char* env = std::getenv("RAGDOLL_CONTENT_DIR");
        directory_ = env && *env ? std::string(env) + "/animations" : std::string(RAGDOLL_ANIMATION_DIR);
    }
    if (!SafeName(name)) {
        error = Concat("'", name, "' is not a valid animation set name");
        return false;
    }
    file = directory_ + "/" + name + ".json";
    if (!std::ifstream(file)) {
        error = Concat(file, ": cannot open the animation set");
        return false;
    }
    auto parsed = ReadJsonFile(file, file, error);
    if (!parsed) return false;
    document = std::move(*parsed);
    return true;
}

// The returned loader captures this and must not outlive the library.
IncludeLoader AnimationLibrary::Includes(int depth) {
    return [this, depth](const std::string& other, nlohmann::json& out, std::string& why) {
        if (!LoadWithStack(other, why, depth)) return false;
        auto it = documents_.find(other);
        if (it == documents_.end()) {
            why = "it was added from code and has no document to include";
            return false;
        }
        out = it->second;
        return true;
    };
}

// A set enters the cache only after it is fully read, so one that includes itself misses the cache
// each time and recurses until the depth limit stops it. Load starts at 0, so depth 8 is still
// read and depth 9 is refused. Failed loads are not cached, and a later call tries the file again.
std::shared_ptr<AnimationSet> AnimationLibrary::LoadWithStack(const std::string& name, std::string& error, int depth) {
    if (auto it = sets_.find(name); it != sets_.end()) return it->second;
    if (depth > kMaxIncludeDepth) {
        error = Concat("'", name, "': includes nest too deep (a set includes itself?)");
        return nullptr;
    }
    nlohmann::json doc;
    std::string file;
    if (!LoadDocument(name, doc, file, error)) return nullptr;
    auto set = ReadAnimationSet(doc, name, file, error, Includes(depth + 1));
    if (!set) return nullptr;
    documents_[name] = std::move(doc);
    sets_[name] = set;
    return set;
}

std::shared_ptr<AnimationSet> AnimationLibrary::Load(const std::string& name, std::string* error) {
    std::string why;
    auto set = LoadWithStack(name, why, 0);
    if (!set && error) *error = why;
    return set;
}

// The result is not cached, though sets it includes are. Includes start at depth 1, as they do for
// a set loaded from a file.
std::shared_ptr<AnimationSet> AnimationLibrary::Parse(const nlohmann::json& document, const std::string& name,
                                                      std::string* error) {
    std::string why;
    auto set = ReadAnimationSet(document, name, name, why, Includes(1));
    if (!set && error) *error = why;
    return set;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::LoadClip(const std::string& setAndClip, std::string* error) {
    // Splitting at the last slash allows sub-folders: "Npc/Dancing/Dance" is clip "Dance" of set
    // "Npc/Dancing".
    size_t slash = setAndClip.rfind('/');
    if (slash == std::string::npos || slash + 1 >= setAndClip.size()) {
        if (error) *error = Concat("'", setAndClip, "' is not <Set>/<Clip>");
        return nullptr;
    }
    auto set = Load(setAndClip.substr(0, slash), error);
    if (!set) return nullptr;
    int i = set->FindClip(setAndClip.substr(slash + 1));
    if (i < 0) {
        if (error) *error = Concat(set->source, ": no clip named '", setAndClip.substr(slash + 1), "'");
        return nullptr;
    }
    return set->clips[static_cast<size_t>(i)];
}

} // namespace engine

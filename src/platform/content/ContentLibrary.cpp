/*
 * Finds JSON files under one root folder, parses them and shares the parsed documents between
 * callers. Read looks in the cache first, then goes to disk and through Parse, and stores the
 * result unless told not to. Documents are handed out as shared pointers to const, so Forget and
 * ClearCache drop only the cache's hold and a caller still using one keeps it.
 */
#include "platform/content/ContentLibrary.hpp"

#include "platform/core/JsonText.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

ContentLibrary::ContentLibrary(std::filesystem::path root) {
    root = root.lexically_normal();
    // filename() is empty for a path such as "game/content/", which would leave rootName_ without
    // the folder's name.
    if (!root.empty() && root.filename().empty()) root = root.parent_path(); // drop a trailing '/'
    root_ = std::move(root);
    rootName_ = root_.filename().string();
    if (rootName_.empty() || rootName_ == ".") rootName_ = "content";
}

std::string ContentLibrary::DisplayName(std::string_view relative) const { return rootName_ + "/" + std::string(relative); }

std::shared_ptr<const nlohmann::json> ContentLibrary::Parse(std::string_view text, const std::string& displayName,
                                                            std::string& error) {
    auto doc = ParseJsonText(text, displayName, error);
    return doc ? std::make_shared<const nlohmann::json>(std::move(*doc)) : nullptr;
}

// The lock covers only the lookup and the insertion, so a slow read or parse does not hold up
// other threads. Two threads may parse the same file at once; emplace keeps the first document and
// both get that one. With `keep` false a document already cached is still returned.
std::shared_ptr<const nlohmann::json> ContentLibrary::Read(const std::string& relative, std::string& error, bool keep) const {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(relative); it != cache_.end()) return it->second;
    }
    const std::string display = DisplayName(relative);
    const std::filesystem::path path = root_ / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = display + ": file not found";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = display + ": could not be read";
        return nullptr;
    }
    auto doc = Parse(text.str(), display, error);
    if (!doc) return nullptr;
    if (!keep) return doc;
    std::lock_guard lock(mutex_);
    auto [it, inserted] = cache_.emplace(relative, std::move(doc)); // another thread may have won
    return it->second;
}

bool ContentLibrary::Exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(root_ / relative, ec);
}

std::vector<std::string> ContentLibrary::List(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets `ec` and gives an end iterator, so the list comes back empty instead
    // of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(root_ / folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void ContentLibrary::Forget(const std::string& relative) {
    std::lock_guard lock(mutex_);
    cache_.erase(relative);
}

void ContentLibrary::ClearCache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

bool ContentLibrary::IsValidName(std::string_view name) {
    // Two dots in a row are refused anywhere, so "a..b" is invalid too, while "a.b" passes.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    return name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace engine

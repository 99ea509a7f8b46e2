#pragma once
// The content folder on disk: reads JSON files by their path inside the folder and keeps each
// parsed document, so a template used by ten scenes is read once. Safe to call from the level
// loader's worker thread.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class ContentLibrary {
public:
    // `root` is the content folder ("<repo>/content"); the app passes it at start.
    explicit ContentLibrary(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // How messages name a file: the folder's own name and the relative path,
    // "content/levels/Level3.json".
    std::string DisplayName(std::string_view relative) const;

    // The parsed document of root/relative ("scenes/Main.json"), or nullptr with `error` set to
    // "<file>: file not found" or "<file>:<line>:<column>: <what>" for malformed JSON. Successful
    // reads are cached, unless `keep` is false (a document read once and let go, such as a level:
    // a parsed document takes several times the file's size, and a cache of every level played
    // would grow for as long as new levels come); failed ones are tried again next time.
    std::shared_ptr<const nlohmann::json> Read(const std::string& relative, std::string& error, bool keep = true) const;
    bool Exists(const std::string& relative) const;

    // Names (without ".json") of the files in a folder of the content root, sorted.
    std::vector<std::string> List(const std::string& folder) const;

    // Forgets the cached document of one file, once what was built from it holds its content.
    void Forget(const std::string& relative);
    // Forgets every cached document (after content was edited on disk).
    void ClearCache();

    // Parses `text`; on failure sets `error` to "<displayName>:<line>:<column>: <what>".
    static std::shared_ptr<const nlohmann::json> Parse(std::string_view text, const std::string& displayName, std::string& error);

    // True when `name` can name a content file: not empty, no path separators, no "..".
    static bool IsValidName(std::string_view name);

private:
    std::filesystem::path root_;
    std::string rootName_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> cache_;
};

} // namespace engine

#include "platform/storage/DataFolder.hpp"

#include <cstdlib>
#include <system_error>

namespace engine {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Empty when the variable is unset.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::optional<std::filesystem::path> DefaultFolder(std::string* error) {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const std::filesystem::path xdg = Env("XDG_DATA_HOME");
    if (xdg.is_absolute()) return xdg / DataFolder::kAppFolderName;
    const std::filesystem::path home = Env("HOME");
    if (!home.is_absolute()) {
        if (error) *error = "cannot find a data folder: give --data-dir, or set XDG_DATA_HOME or HOME";
        return std::nullopt;
    }
    return home / ".local" / "share" / DataFolder::kAppFolderName;
}

} // namespace

std::optional<std::filesystem::path> DataFolder::Resolve(const std::optional<std::filesystem::path>& dataDirOption,
                                                         std::string* error) {
    std::filesystem::path folder;
    if (dataDirOption) {
        if (dataDirOption->empty()) {
            if (error) *error = "--data-dir: the folder name is empty";
            return std::nullopt;
        }
        folder = *dataDirOption;
    } else {
        auto fallback = DefaultFolder(error);
        if (!fallback) return std::nullopt;
        folder = std::move(*fallback);
    }

    std::error_code ec;
    folder = std::filesystem::absolute(folder, ec).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path(); // "dir/"
    if (ec) {
        if (error) *error = "data folder " + Quoted(folder) + ": " + ec.message();
        return std::nullopt;
    }
    // create_directories reports an error when a part of the path is a file, so the
    // is_directory check below only catches races and odd file systems.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        if (error) {
            *error = "cannot create the data folder " + Quoted(folder) + ": " + (ec ? ec.message() : std::string("not a folder"));
        }
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path DataFolder::StoreFile(const std::filesystem::path& dataFolder) { return dataFolder / kStoreFileName; }

} // namespace engine

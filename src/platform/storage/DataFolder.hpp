#pragma once
// Where the game keeps what it writes on this device: the store and the event files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DataFolder {
public:
    // File name of the key-value store inside the data folder.
    static constexpr std::string_view kStoreFileName = "prefs.sqlite";
    // Sub-folder of the user's data home ($XDG_DATA_HOME or ~/.local/share).
    static constexpr std::string_view kAppFolderName = "ragdoll";

    // The folder given on the command line when there is one, else $XDG_DATA_HOME/ragdoll
    // (when that variable holds an absolute path), else $HOME/.local/share/ragdoll. The folder is
    // created with its parents. Returns an absolute path, or nullopt with a message naming the
    // folder in *error (when error is not null) if it cannot be found or created.
    static std::optional<std::filesystem::path> Resolve(const std::optional<std::filesystem::path>& dataDirOption,
                                                        std::string* error);

    // "<dataFolder>/prefs.sqlite".
    static std::filesystem::path StoreFile(const std::filesystem::path& dataFolder);
};

} // namespace engine

#pragma once
// Opening the device store so that a bad file never keeps the game from starting: a corrupt or
// foreign store file is kept, moved aside beside the store under a name that says why and when,
// and the game starts on a fresh store. A store that cannot be used where it is (its folder is
// gone or read-only, a folder stands in its place) is still an error: moving it would not help.

#include "platform/storage/KeyValueStore.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct StoreOpening {
    std::unique_ptr<KeyValueStore> store; // null when the store could not be opened at all
    std::string error;                    // why, when store is null
    std::filesystem::path setAside;       // where a bad file went, when one was moved
    std::string note;                     // the line to log when one was moved: both files and why
};

// `now` names the moved file ("prefs.sqlite.corrupt-20261226T031500Z"); a name already taken
// gets a number after it.
StoreOpening OpenStoreSettingAsideBadFile(const std::filesystem::path& file,
                                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace engine

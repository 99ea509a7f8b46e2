#pragma once
// Reading the files the command line names, with messages that say which option, which file,
// where in it and what was wrong: "--input 'touch.json': line 3, column 9: ...".

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace ragdoll {

// Reads and parses a JSON file. `what` names where the file came from (an option such as
// "--input", or "scene"). False with `error` when the file cannot be read or is not JSON.
bool ReadJsonFile(const std::filesystem::path& file, std::string_view what, nlohmann::json& out, std::string& error);

// Checks, without creating anything, that `file` can be written at exit: its folder exists and
// is writable, and the file, if present, is a writable file.
bool CheckWritableFile(const std::filesystem::path& file, std::string_view what, std::string& error);

// "--input 'path'" for messages.
std::string FileLabel(std::string_view what, const std::filesystem::path& file);

} // namespace ragdoll

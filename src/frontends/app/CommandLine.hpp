#pragma once
// The command line of `ragdoll`. The option table is a contract with tests, benchmarks and
// people: keep names and formats stable, and keep the README in step.

#include "frontends/app/LaunchOptions.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ragdoll {

// Limits of the numeric options, checked with a message naming the option.
inline constexpr int kMaxFps = 100000;

// The content folder when --content is not given: the one in the source tree that built us.
std::filesystem::path DefaultContentDir();

// Parses the arguments after the program name. On a bad option returns false with `error`
// naming the option and what was wrong with it; `options` is then unspecified.
bool ParseCommandLine(const std::vector<std::string>& args, LaunchOptions& options, std::string& error);

// Parses a --pref value: an integer, a decimal number, else a string. False with `error` for a
// number out of range.
bool ParsePrefValue(std::string_view text, engine::KeyValueStore::Value& value, std::string& error);

// The --help text.
std::string UsageText();

} // namespace ragdoll

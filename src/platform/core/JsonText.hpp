#pragma once
// Reading JSON text from outside or from content, the one way the engine does it: every fault of
// the text comes back as a message, never as an exception or a crash.
//
//   - syntax errors name the line and column;
//   - a number past double range ("1e400") names the line and column of the number;
//   - nesting deeper than a limit is refused while parsing, before a deep tree exists, and the
//     message gives the JSON path where it went too deep ("/objects/0/children/0/...").
//
// Readers that then walk the document should catch nlohmann::json::exception around the walk
// (TypeMismatch below says it in the reader's words), so a field of the wrong type is a message.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Deeper than any content the game has (a scene is about 12 levels deep); well inside the stack.
inline constexpr int kMaxJsonDepth = 128;

// Parses text; on failure returns nothing and sets error to "<label>:<line>:<column>: <why>"
// ("<label>: <why>" where no position applies).
std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string_view label, std::string& error,
                                            int maxDepth = kMaxJsonDepth);

// Reads and parses a whole file; "<label>: cannot read the file" when it cannot be read.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string_view label, std::string& error,
                                           int maxDepth = kMaxJsonDepth);

// "<label>: <what nlohmann says, without its own prefix>", for a json::exception caught while a
// reader walks a parsed document (a field of the wrong type, a missing key read with at()).
std::string JsonFaultMessage(std::string_view label, const nlohmann::json::exception& e);

} // namespace engine

/*
 * Looks up values in JSON settings files by dotted key and checks their type before handing them
 * out. The typed getters share one path: Find walks to the node, the getter's predicate accepts or
 * refuses it, and only then is it converted. ApplyLayers stands apart and changes global state, so
 * it checks the whole layer file before it touches the layer table. Failures come back as an empty
 * result, with the reason sent through Report.
 */
#include "platform/content/Settings.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Log.hpp"

#include <array>
#include <set>

namespace engine {

namespace {

std::string Relative(std::string_view file) { return "settings/" + std::string(file) + ".json"; }

// A caller that passes a string takes over the reporting: the message goes there and nothing is
// logged.
void Report(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    else Log::Error(std::move(message));
}

} // namespace

Settings::Settings(std::shared_ptr<ContentLibrary> library) : library_(std::move(library)) {}

Settings Settings::Load(const std::filesystem::path& contentRoot) {
    return Settings(std::make_shared<ContentLibrary>(contentRoot));
}

// Takes one name off the front of the key per pass. For "unlock.pump" the first pass looks up
// "unlock" and leaves "pump"; the second finds no dot, looks up "pump" and ends the loop. An empty
// key returns the whole document, and a name that itself contains a dot cannot be reached.
const nlohmann::json* Settings::Find(std::string_view file, std::string_view key, std::string* error) const {
    std::string err;
    if (!ContentLibrary::IsValidName(file)) {
        Report(error, "'" + std::string(file) + "' is not a valid settings file name");
        return nullptr;
    }
    auto doc = library_->Read(Relative(file), err);
    if (!doc) {
        Report(error, err);
        return nullptr;
    }
    // The document stays alive in the library's cache, so pointing into it is safe.
    const nlohmann::json* node = doc.get();
    std::string_view rest = key;
    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string part(rest.substr(0, dot));
        // Only objects can be stepped into, so a key that goes on past a number or into an array,
        // such as "list.0", is reported as missing.
        auto it = node->is_object() ? node->find(part) : node->end();
        if (!node->is_object() || it == node->end()) {
            Report(error, library_->DisplayName(Relative(file)) + ": " + std::string(key) + ": missing");
            return nullptr;
        }
        node = &*it;
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    return node;
}

// The predicate has to run before the conversion, because the JSON library throws on a wrong type
// and quietly converts between number kinds. `expected` completes the message, as in "expected an
// integer".
template <class T>
std::optional<T> Settings::Get(std::string_view file, std::string_view key, std::string* error, const char* expected,
                               bool (*accepts)(const nlohmann::json&)) const {
    const nlohmann::json* v = Find(file, key, error);
    if (!v) return std::nullopt;
    if (!accepts(*v)) {
        Report(error, library_->DisplayName(Relative(file)) + ": " + std::string(key) + ": expected " + expected);
        return std::nullopt;
    }
    return v->get<T>();
}

std::optional<int> Settings::GetInt(std::string_view file, std::string_view key, std::string* error) const {
    return Get<int>(file, key, error, "an integer", [](const nlohmann::json& j) {
        // The range is checked in 64 bits, before the value is narrowed to int: 3000000000 is
        // refused, not wrapped. 3.0 is refused as well, being a floating-point number in JSON.
        return j.is_number_integer() && j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
    });
}

std::optional<float> Settings::GetFloat(std::string_view file, std::string_view key, std::string* error) const {
    // Integers pass too, so a file may say 3 where 3.0 is meant.
    return Get<float>(file, key, error, "a number", [](const nlohmann::json& j) { return j.is_number(); });
}

std::optional<bool> Settings::GetBool(std::string_view file, std::string_view key, std::string* error) const {
    return Get<bool>(file, key, error, "true or false", [](const nlohmann::json& j) { return j.is_boolean(); });
}

std::optional<std::string> Settings::GetString(std::string_view file, std::string_view key, std::string* error) const {
    return Get<std::string>(file, key, error, "a string", [](const nlohmann::json& j) { return j.is_string(); });
}

// Works in two stages: names are gathered and checked in a local array, then written to the table.
// Any new check belongs in the first stage, or a bad file could leave the table half changed.
bool Settings::ApplyLayers(std::string* error) const {
    const std::string relative = Relative("layers");
    if (!library_->Exists(relative)) return true;
    std::string err;
    auto doc = library_->Read(relative, err);
    const std::string file = library_->DisplayName(relative);
    auto fail = [&](std::string message) {
        Report(error, std::move(message));
        return false;
    };
    if (!doc) return fail(err);
    if (!doc->is_object() || !doc->contains("layers")) return fail(file + ": layers: missing");
    // A stray key fails the load, so a misspelt one beside "layers" does not go unnoticed.
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "layers") return fail(file + ": " + it.key() + ": unknown key (expected one of: layers)");
    const nlohmann::json& list = (*doc)["layers"];
    if (!list.is_array()) return fail(file + ": layers: expected an array of layer names");
    // Must come before the loop below, which indexes the fixed-size array by position in the list.
    if (list.size() > static_cast<size_t>(kLayerCount))
        return fail(file + ": layers: at most 32 names (found " + std::to_string(list.size()) + ")");
    std::array<std::string, kLayerCount> names;
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = file + ": layers[" + std::to_string(i) + "]: ";
        if (!list[i].is_string()) return fail(path + "expected a string");
        names[i] = list[i].get<std::string>();
        // Empty names skip the duplicate check, so ["Default", "", "Water", ""] passes, while
        // ["Default", "Default"] fails at layers[1].
        if (!names[i].empty() && !seen.insert(names[i]).second) return fail(path + "duplicate layer name '" + names[i] + "'");
    }
    // Covers the full table, not just the list's length: with three names given, layers 3 and up
    // get an empty name, which clears what they had.
    for (int i = 0; i < kLayerCount; ++i) LayerTable::Global().SetName(i, names[static_cast<size_t>(i)]);
    return true;
}

} // namespace engine

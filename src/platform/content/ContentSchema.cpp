/*
 * Walks a parsed JSON document from its top object down and stops at the first thing out of shape.
 * CheckDocument tests the top level, then hands each root to Checker::Node, which calls itself for
 * children and smaller checks for a node's keys. The checks share one convention: true means carry
 * on, while Fail writes the message and returns false, so calls chain with && and the first
 * message survives. CollectTemplateNames is separate: it gathers names from the same JSON without
 * validating it.
 */
#include "platform/content/ContentSchema.hpp"
#include "platform/content/ContentLibrary.hpp"
#include "platform/core/Layers.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace engine {

namespace {

using nlohmann::json;

// An empty path stands for the top of the document, so no dot is put in front: ("", "objects", 2)
// gives "objects[2]", and ("objects[2]", "children", 0) gives "objects[2].children[0]".
std::string Index(const std::string& path, const char* key, size_t i) {
    return path + (path.empty() ? "" : ".") + key + "[" + std::to_string(i) + "]";
}

std::string Member(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Holds references, so the file name and error string must outlive it. Use one per document: ids
// kept from an earlier document would count as duplicates.
class Checker {
public:
    Checker(const std::string& file, std::string& error) : file_(file), error_(error) {}

    bool Fail(const std::string& path, const std::string& what) {
        error_ = file_ + ": " + path + ": " + what;
        return false;
    }

    // The node must already be known to be an object, since it.key() throws on other JSON values.
    // An empty object passes; missing keys are left to the other checks.
    bool KnownKeys(const json& node, std::span<const char* const> keys, const std::string& path) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
            if (known) continue;
            std::string list;
            for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
            return Fail(Member(path, it.key()), "unknown key (expected one of: " + list + ")");
        }
        return true;
    }

    // An absent key passes unless required. An empty string passes when optional, so an override
    // may give an empty "path", which the builder takes as the instance itself.
    bool String(const json& node, const char* key, const std::string& path, bool required = false) {
        auto it = node.find(key);
        if (it == node.end()) return required ? Fail(Member(path, key), "missing") : true;
        if (!it->is_string()) return Fail(Member(path, key), "expected a string");
        if (required && it->get_ref<const std::string&>().empty()) return Fail(Member(path, key), "must not be empty");
        return true;
    }

    bool Bool(const json& node, const char* key, const std::string& path) {
        auto it = node.find(key);
        if (it != node.end() && !it->is_boolean()) return Fail(Member(path, key), "expected true or false");
        return true;
    }

    // Integers and fractions both count, so [0, 1.5, 2] passes while [0, 1] and [0, 1, "2"] fail.
    // DocumentBuilder::ApplyCommon skips a vector it cannot read, so a bad one has to be reported
    // here.
    bool Vec3(const json& node, const char* key, const std::string& path) {
        auto it = node.find(key);
        if (it == node.end()) return true;
        bool ok =
            it->is_array() && it->size() == 3 && std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); });
        return ok ? true : Fail(Member(path, key), "expected an array of 3 numbers");
    }

    bool Layer(const json& node, const std::string& path) {
        auto it = node.find("layer");
        if (it == node.end() || it->is_string()) return true; // names are checked against the layer table
        if (it->is_number_integer()) {
            auto v = it->get<int64_t>();
            if (v >= 0 && v < kLayerCount) return true;
            return Fail(Member(path, "layer"), "layer number must be 0 to 31");
        }
        return Fail(Member(path, "layer"), "expected a layer name or a number 0 to 31");
    }

    bool Id(const json& node, const std::string& path) {
        auto it = node.find("id");
        if (it == node.end()) return true;
        const std::string idPath = Member(path, "id");
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) return Fail(idPath, "expected a non-empty string");
        const std::string& id = it->get_ref<const std::string&>();
        // References such as "#id/Type" are split at the first '/', so an id containing one could
        // not be looked up.
        if (id.find('/') != std::string::npos) return Fail(idPath, "an id cannot contain '/'");
        // emplace leaves an existing entry alone and returns it, so a repeat can name the node
        // that claimed the id first. The table covers roots and nested children alike.
        auto [seen, fresh] = ids_.emplace(id, path);
        if (!fresh) return Fail(idPath, "duplicate id '" + id + "' (first used at " + seen->second + ")");
        return true;
    }

    bool Fields(const json& node, const std::string& path) {
        auto it = node.find("fields");
        if (it != node.end() && !it->is_object()) return Fail(Member(path, "fields"), "expected an object of field values");
        return true;
    }

    // KnownKeys runs before String, so a misspelt "type" is reported as an unknown key rather than
    // as a missing one.
    bool Component(const json& c, const std::string& path) {
        if (!c.is_object()) return Fail(path, "expected a component object");
        return KnownKeys(c, content_keys::kComponent, path) && String(c, "type", path, true) && Bool(c, "enabled", path) &&
               Fields(c, path);
    }

    bool Override(const json& o, const std::string& path) {
        if (!o.is_object()) return Fail(path, "expected an override object");
        return KnownKeys(o, content_keys::kOverride, path) && String(o, "path", path) && String(o, "type", path, true) &&
               Bool(o, "enabled", path) && Fields(o, path);
    }

    // Keys shared by plain objects and instances, all optional. Unknown keys go unnoticed here, so
    // Node runs KnownKeys beforehand with the list for its kind.
    bool Common(const json& node, const std::string& path) {
        return String(node, "name", path) && Id(node, path) && String(node, "tag", path) && Layer(node, path) &&
               Bool(node, "active", path) && Vec3(node, "position", path) && Vec3(node, "rotation", path) &&
               Vec3(node, "scale", path);
    }

    bool Node(const json& node, const std::string& path) {
        if (!node.is_object()) return Fail(path, "expected an object");
        // The mere presence of "template" selects the instance rules, whatever its value:
        // "components" or "children" beside it are then unknown keys, and changes to the copied
        // components go through "overrides".
        if (node.contains("template")) {
            if (!KnownKeys(node, content_keys::kInstance, path) || !String(node, "template", path, true)) return false;
            if (!ContentLibrary::IsValidName(node["template"].get_ref<const std::string&>()))
                return Fail(Member(path, "template"), "not a valid template name");
            if (!Common(node, path)) return false;
            if (auto it = node.find("overrides"); it != node.end()) {
                if (!it->is_array()) return Fail(Member(path, "overrides"), "expected an array");
                for (size_t i = 0; i < it->size(); ++i)
                    if (!Override((*it)[i], Index(path, "overrides", i))) return false;
            }
            return true;
        }
        if (!KnownKeys(node, content_keys::kObject, path) || !Common(node, path)) return false;
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) return Fail(Member(path, "components"), "expected an array");
            for (size_t i = 0; i < it->size(); ++i)
                if (!Component((*it)[i], Index(path, "components", i))) return false;
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) return Fail(Member(path, "children"), "expected an array");
            for (size_t i = 0; i < it->size(); ++i)
                if (!Node((*it)[i], Index(path, "children", i))) return false;
        }
        return true;
    }

private:
    const std::string& file_;
    std::string& error_;
    std::unordered_map<std::string, std::string> ids_; // id -> where it was first used
};

// A string starting with '@' counts wherever it stands in the document, and so does a "template"
// string in any object. Names already in out are skipped, including ones the caller put there; the
// linear search keeps the order of first use.
void CollectReferences(const json& v, std::vector<std::string>& out) {
    auto add = [&](std::string name) {
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    };
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // "@Crate/Lid" has its '/' at position 6, so the 5 characters from position 1 give
        // "Crate". Without a '/' the rest of the string is taken, and a lone "@" is skipped.
        if (s.size() > 1 && s[0] == '@') add(s.substr(1, s.find('/') == std::string::npos ? std::string::npos : s.find('/') - 1));
    } else if (v.is_object()) {
        // An instance names its template without '@', so the string branch would miss it when the
        // loop below reaches that value.
        if (auto it = v.find("template"); it != v.end() && it->is_string()) add(it->get<std::string>());
        for (const auto& e : v) CollectReferences(e, out);
    } else if (v.is_array()) {
        for (const auto& e : v) CollectReferences(e, out);
    }
}

} // namespace

bool CheckDocument(const json& doc, DocumentKind kind, const std::string& file, std::string& error) {
    Checker check(file, error);
    if (!doc.is_object()) {
        error = file + ": expected an object with an \"objects\" array";
        return false;
    }
    static constexpr const char* kTop[] = {"objects"};
    if (!check.KnownKeys(doc, kTop, "")) return false;
    auto objects = doc.find("objects");
    if (objects == doc.end()) return check.Fail("objects", "missing");
    if (!objects->is_array()) return check.Fail("objects", "expected an array");
    // A scene may have no roots at all; the other kinds are refused with 0 as well as with 2.
    if (kind != DocumentKind::Scene && objects->size() != 1)
        return check.Fail("objects", "a " + std::string(kind == DocumentKind::Level ? "level" : "template") +
                                         " file holds exactly one root object (found " + std::to_string(objects->size()) + ")");
    for (size_t i = 0; i < objects->size(); ++i)
        if (!check.Node((*objects)[i], Index("", "objects", i))) return false;
    return true;
}

void CollectTemplateNames(const json& doc, std::vector<std::string>& out) { CollectReferences(doc, out); }

} // namespace engine

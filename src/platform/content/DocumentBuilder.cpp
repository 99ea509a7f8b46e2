/*
 * Turns a checked JSON document into objects in a World. Build sends each root to CreateNode,
 * which adds components, calls itself for children and passes nodes with a "template" to
 * CreateInstance. On the way ids go into ids_ and field values into pending_; once the nodes
 * exist, ApplyFields works through pending_, and field reads come back to Resolve to turn
 * reference strings into objects. The first failure stops the work, and DestroyCreated removes the
 * roots made so far. JSON is read with at() and get_ref() on the strength of CheckDocument, so an
 * unchecked document may throw.
 */
#include "platform/content/DocumentBuilder.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/World.hpp"

#include <optional>

namespace engine {

namespace {

using nlohmann::json;

std::string Index(const std::string& path, const char* key, size_t i) { return path + "." + key + "[" + std::to_string(i) + "]"; }

// Compares the exact type name, so a base type's name does not match, and returns the first hit:
// with two components of one type on an object, the second cannot be reached by name.
Component* FindComponentNamed(GameObject& obj, const std::string& typeName) {
    for (auto& c : obj.components())
        if (c->GetType().name == typeName) return c.get();
    return nullptr;
}

// Codecs of lists report "[i]: what"; fold the index into the path: "fields.points[2]: what".
void FoldIndices(std::string& path, std::string& what) {
    // Each turn moves one index over, so "[1]: [2]: bad" on "fields.grid" ends as
    // "fields.grid[1][2]" and "bad". The + 1 keeps the ']' in the path, and the + 3 drops "]: "
    // from the message.
    while (!what.empty() && what[0] == '[') {
        size_t end = what.find("]: ");
        if (end == std::string::npos) break;
        path += what.substr(0, end + 1);
        what.erase(0, end + 3);
    }
}

} // namespace

DocumentBuilder::DocumentBuilder(ContentLoader& loader, std::string file, bool asTemplates, std::string defaultRootName)
    : loader_(loader), file_(std::move(file)), asTemplates_(asTemplates), defaultRootName_(std::move(defaultRootName)) {}

// Writes through error_, which Build points at the caller's string, so it must not run before
// Build has set it.
bool DocumentBuilder::Fail(const std::string& path, const std::string& what) {
    *error_ = file_ + ": " + path + ": " + what;
    return false;
}

// The document must stay alive and unchanged during the call, because pending_ points into it. New
// roots are appended to the caller's list on success and left out on failure. Use a builder for
// one document: created_, ids_ and pending_ keep their contents after a success.
bool DocumentBuilder::Build(const json& doc, std::vector<GameObject*>& roots, std::string& error) {
    error_ = &error;
    World& world = loader_.world();
    bool ok = true;
    {
        // Live objects wake together once all of them exist with their fields.
        std::optional<World::LoadBatch> batch;
        // The optional lets the batch start under a condition yet still end at the closing brace,
        // after the fields are set or the failed objects destroyed.
        if (!asTemplates_) batch.emplace(world);
        const json& objects = doc.at("objects");
        for (size_t i = 0; ok && i < objects.size(); ++i) {
            GameObject* obj = nullptr;
            ok = CreateNode(objects[i], "objects[" + std::to_string(i) + "]", nullptr, obj);
        }
        for (size_t i = 0; ok && i < pending_.size(); ++i) ok = ApplyFields(pending_[i]);
        if (!ok) DestroyCreated(); // before the batch ends, so nothing of a failed file ever wakes
    }
    if (ok) roots.insert(roots.end(), created_.begin(), created_.end());
    // Cleared on success and failure alike: the slot serves lookups during the build, and after a
    // failure it would point at a destroyed root.
    if (rootSlot_) *rootSlot_ = nullptr;
    return ok;
}

// Objects with a parent are not recorded, since they go when their root is destroyed. Call it
// right after creation, before any step that can fail, or a failed build would leave the root
// behind.
void DocumentBuilder::NoteRoot(GameObject& obj, Transform* parent) {
    if (parent) return;
    created_.push_back(&obj);
    if (rootSlot_ && created_.size() == 1) *rootSlot_ = &obj;
}

// ids_ and pending_ hold pointers into the destroyed objects, so they are emptied along with the
// list of roots.
void DocumentBuilder::DestroyCreated() {
    for (GameObject* o : created_) loader_.world().DestroyImmediate(o);
    created_.clear();
    pending_.clear();
    ids_.clear();
}

bool DocumentBuilder::CreateNode(const json& node, const std::string& path, Transform* parent, GameObject*& out) {
    if (node.contains("template")) return CreateInstance(node, path, parent, out);
    World& world = loader_.world();
    // The default name is for roots: with defaultRootName_ "Crate", an unnamed root becomes
    // "Crate" and an unnamed child "GameObject". Without a default, both become "GameObject".
    std::string name = node.value("name", parent || defaultRootName_.empty() ? std::string("GameObject") : defaultRootName_);
    GameObject& obj =
        asTemplates_ ? world.CreateTemplateObject(std::move(name), parent) : world.CreateObject(std::move(name), parent);
    NoteRoot(obj, parent);
    out = &obj;
    if (!ApplyCommon(node, path, obj)) return false;

    if (auto it = node.find("components"); it != node.end()) {
        for (size_t i = 0; i < it->size(); ++i) {
            const json& c = (*it)[i];
            const std::string cpath = Index(path, "components", i);
            const std::string& typeName = c.at("type").get_ref<const std::string&>();
            const TypeInfo* type = TypeRegistry::Global().Find(typeName);
            // A name missing from the registry and a registered type without a create function are
            // told apart, so the message shows whether the spelling is at fault.
            if (!type) return Fail(cpath + ".type", "unknown component type '" + typeName + "'");
            if (!type->create) return Fail(cpath + ".type", "component type '" + typeName + "' cannot be created");
            Component* component = obj.AddComponent(*type);
            if (!component) return Fail(cpath + ".type", "component type '" + typeName + "' cannot be created");
            if (auto e = c.find("enabled"); e != c.end()) component->SetEnabled(e->get<bool>());
            // Queued rather than read now, because a value may refer to an id that has not been
            // created yet. The entry stores the address of the JSON value, not a copy, plus the
            // path needed for a later message.
            if (auto f = c.find("fields"); f != c.end()) pending_.push_back({component, &*f, cpath + ".fields"});
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        for (size_t i = 0; i < it->size(); ++i) {
            GameObject* child = nullptr;
            if (!CreateNode((*it)[i], Index(path, "children", i), &obj.transform(), child)) return false;
        }
    }
    return true;
}

// Copies the loaded template first and then changes the copy, so the source stays as it is for
// other instances. Ids inside the template's own file are not added to ids_; this document reaches
// the copy's children through override paths.
bool DocumentBuilder::CreateInstance(const json& node, const std::string& path, Transform* parent, GameObject*& out) {
    World& world = loader_.world();
    const std::string& templateName = node.at("template").get_ref<const std::string&>();
    std::string err;
    GameObject* source = loader_.LoadTemplate(templateName, true, err);
    if (!source) return Fail(path + ".template", err);

    GameObject* instance = nullptr;
    if (asTemplates_ && !parent) {
        // A template root that is itself an instance: copy under a template holder so the copy is
        // template storage too, then lift it to the root.
        GameObject& holder = world.CreateTemplateObject("(instance holder)");
        instance = world.Instantiate(*source, &holder.transform());
        // Must come before the holder is destroyed, or the copy would go with it. The holder is
        // removed even when the copy failed, which is why the null check waits until afterwards.
        if (instance) instance->transform().SetParent(nullptr, false);
        world.DestroyImmediate(&holder);
    } else {
        instance = world.Instantiate(*source, parent);
    }
    if (!instance) return Fail(path + ".template", "template '" + templateName + "' could not be copied");
    NoteRoot(*instance, parent);
    out = instance;
    // Placed by content, the copy keeps the template's name rather than a "(Clone)" one.
    instance->name = node.value("name", source->name);
    // Runs after the copy, so keys in this node replace the template's values, while absent keys
    // leave what was copied.
    if (!ApplyCommon(node, path, *instance)) return false;
    if (auto it = node.find("overrides"); it != node.end())
        for (size_t i = 0; i < it->size(); ++i)
            if (!AddOverride((*it)[i], Index(path, "overrides", i), *instance, templateName)) return false;
    return true;
}

// Touches just the keys that are present, which lets it serve new objects and template copies
// alike. An unknown layer name is its one failure.
bool DocumentBuilder::ApplyCommon(const json& node, const std::string& path, GameObject& obj) {
    if (auto it = node.find("id"); it != node.end()) ids_[it->get<std::string>()] = &obj;
    if (auto it = node.find("tag"); it != node.end()) obj.tag = it->get<std::string>();
    if (auto it = node.find("layer"); it != node.end()) {
        if (it->is_string()) {
            int layer = LayerTable::Global().NameToLayer(it->get_ref<const std::string&>());
            if (layer < 0) return Fail(path + ".layer", "unknown layer '" + it->get<std::string>() + "'");
            obj.SetLayer(layer);
        } else {
            // CheckDocument has limited the number to 0 to 31, so it is not tested again.
            obj.SetLayer(it->get<int>());
        }
    }
    if (auto it = node.find("active"); it != node.end()) obj.SetActive(it->get<bool>());
    FieldReadContext ctx;
    Vec3 v;
    Transform& t = obj.transform();
    if (auto it = node.find("position"); it != node.end() && FieldCodec<Vec3>::Read(*it, v, ctx)) t.SetLocalPosition(v);
    // The file gives Euler angles, while the transform stores a quaternion. Like position and
    // scale, the value is local to the parent.
    if (auto it = node.find("rotation"); it != node.end() && FieldCodec<Vec3>::Read(*it, v, ctx))
        t.SetLocalRotation(Quat::Euler(v));
    if (auto it = node.find("scale"); it != node.end() && FieldCodec<Vec3>::Read(*it, v, ctx)) t.SetLocalScale(v);
    return true;
}

// Changes a component the copy already has and never adds one. An empty or absent path means the
// instance itself. Field values join the same queue, so they are written after the template's
// copied values and in file order.
bool DocumentBuilder::AddOverride(const json& o, const std::string& path, GameObject& instance, const std::string& templateName) {
    const std::string childPath = o.value("path", std::string());
    GameObject* target = &instance;
    if (!childPath.empty()) {
        Transform* t = instance.transform().Find(childPath);
        if (!t) return Fail(path + ".path", "template '" + templateName + "' has no child '" + childPath + "'");
        target = &t->gameObject();
    }
    const std::string& typeName = o.at("type").get_ref<const std::string&>();
    // Checked before the search so that a misspelt type is reported as unknown, not as a component
    // the object lacks.
    if (!TypeRegistry::Global().Find(typeName)) return Fail(path + ".type", "unknown component type '" + typeName + "'");
    Component* component = FindComponentNamed(*target, typeName);
    if (!component) return Fail(path + ".type", "'" + (childPath.empty() ? templateName : childPath) + "' has no " + typeName);
    if (auto e = o.find("enabled"); e != o.end()) component->SetEnabled(e->get<bool>());
    if (auto f = o.find("fields"); f != o.end()) pending_.push_back({component, &*f, path + ".fields"});
    return true;
}

// Stops at the first bad field, with earlier ones already written; Build then destroys the
// objects, so the half-filled component does not survive.
bool DocumentBuilder::ApplyFields(const PendingFields& p) {
    const TypeInfo& type = p.component->GetType();
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        std::string fpath = p.path + "." + it.key();
        const FieldInfo* field = type.FindField(it.key());
        if (!field) return Fail(fpath, "'" + type.name + "' has no field '" + it.key() + "'");
        // A new context for each field, so the error text belongs to this field alone. The
        // resolver lets the field's reader call back into Resolve for references.
        FieldReadContext ctx;
        ctx.resolver = this;
        if (!field->read(*p.component, it.value(), ctx)) {
            std::string what = ctx.error.empty() ? "invalid value" : ctx.error;
            FoldIndices(fpath, what);
            return Fail(fpath, what);
        }
    }
    return true;
}

// A null result comes with error filled in by this function or by LoadTemplate. Id lookups rely on
// the first pass being complete, which is what makes references to later objects work.
Object* DocumentBuilder::Resolve(const json& reference, std::string& error) {
    static const std::string kExpected = "expected a reference \"#id\", \"#id/Type\", \"@Template\" or null";
    if (!reference.is_string()) {
        error = kExpected;
        return nullptr;
    }
    const std::string& s = reference.get_ref<const std::string&>();
    if (s.size() < 2 || (s[0] != '#' && s[0] != '@')) {
        error = kExpected + ", got \"" + s + "\"";
        return nullptr;
    }
    size_t slash = s.find('/');
    // "#door/Hinge" has its '/' at position 5, so the key is the 4 characters "door" and the type
    // is "Hinge". Without a '/' the type stays empty and the object itself is returned.
    std::string key = s.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string typeName = slash == std::string::npos ? std::string() : s.substr(slash + 1);
    GameObject* obj = nullptr;
    if (s[0] == '#') {
        auto it = ids_.find(key);
        if (it == ids_.end()) {
            error = "no object with id '" + key + "' in this file";
            return nullptr;
        }
        obj = it->second;
    } else {
        obj = loader_.LoadTemplate(key, false, error);
        if (!obj) return nullptr;
    }
    if (typeName.empty()) return obj;
    if (!TypeRegistry::Global().Find(typeName)) {
        error = "unknown component type '" + typeName + "' in reference \"" + s + "\"";
        return nullptr;
    }
    Component* c = FindComponentNamed(*obj, typeName);
    // slash is a real position here, since a type name was found after it, so the message quotes
    // just the part before it: "#door" has no Hinge.
    if (!c) error = "\"" + s.substr(0, slash) + "\" has no " + typeName;
    return c;
}

} // namespace engine

/*
 * Runs lists of callbacks and reads, copies and writes them as component fields. A list holds
 * bindings, which name a target and method as data, and listeners, which are functions added in
 * code. Invoke runs the bindings first and then the listeners, from a copy taken at the start. The
 * codec functions handle bindings only, so listeners are neither loaded, cloned nor written.
 */
#include "platform/core/Event.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>

namespace engine {

namespace {

// What one invocation runs, copied at its start, kept per nesting depth and refilled in place: copying a binding into one kept from an earlier invocation reuses its
// strings' room, so a list invoked again and again allocates nothing.
struct CallbackSnapshot {
    std::vector<CallbackBinding> bound; // the first `boundCount` are this invocation's
    size_t boundCount = 0;
    // Shared ownership keeps a function alive until its turn, even if an earlier callback removes
    // it from the list.
    std::vector<std::shared_ptr<const std::function<void()>>> listeners;
};

} // namespace

// Callbacks may change this list or invoke it again while it runs. The copy keeps the loops
// steady, and each nested call leases a snapshot of its own.
void CallbackList::Invoke() const {
    thread_local NestedScratch<CallbackSnapshot> snapshots;
    auto lease = snapshots.Take();
    CallbackSnapshot& snapshot = *lease;
    // Grows but never shrinks: after a list of five, a list of two leaves three old bindings at
    // the end, which is why the loop stops at `boundCount`.
    if (snapshot.bound.size() < bindings.size()) snapshot.bound.resize(bindings.size());
    std::copy(bindings.begin(), bindings.end(), snapshot.bound.begin());
    snapshot.boundCount = bindings.size();
    snapshot.listeners.assign(listeners_.begin(), listeners_.end());
    for (size_t i = 0; i < snapshot.boundCount; ++i) {
        const CallbackBinding& b = snapshot.bound[i];
        Object* target = b.target.get();
        if (!target) {
            Log::Warning("Callback '", b.method, "' skipped: its target is missing");
            continue;
        }
        // A target that is itself a component is used directly, whatever type name the binding
        // holds. For an object, the first component whose type name matches exactly is taken; a
        // base type's name does not match.
        Component* component = dynamic_cast<Component*>(target);
        if (!component) {
            if (auto* go = detail::AsGameObject(target)) {
                for (auto& c : go->components())
                    if (c->GetType().name == b.component) {
                        component = c.get();
                        break;
                    }
            }
        }
        if (!component) {
            Log::Warning("Callback '", b.method, "' skipped: no ", b.component, " on its target");
            continue;
        }
        CallMethod(*component, b.method, b.arg);
    }
    for (const auto& fn : snapshot.listeners) (*fn)();
    snapshot.listeners.clear(); // the handlers may own what their captures point to
}

// Entries are built in a local list and moved over at the end, so a bad entry leaves `out` as it
// was.
bool FieldCodec<CallbackList>::Read(const nlohmann::json& j, CallbackList& out, FieldReadContext& ctx) {
    if (!j.is_array()) {
        ctx.error = "expected an array of {target, component, method, arg}";
        return false;
    }
    CallbackList result;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        auto fail = [&](const std::string& what) {
            // `what` may be ctx.error itself. The new text is complete before it is assigned, so
            // the inner reason survives behind its index, as in "[2]: ...".
            ctx.error = "[" + std::to_string(i) + "]: " + what;
            return false;
        };
        if (!e.is_object() || !e.contains("method") || !e["method"].is_string())
            return fail("expected an object with a \"method\" name");
        CallbackBinding b;
        b.method = e["method"].get<std::string>();
        if (e.contains("component")) {
            if (!e["component"].is_string()) return fail("\"component\" must be a type name");
            b.component = e["component"].get<std::string>();
        }
        // The target is optional here, but Invoke skips a binding that has none with a warning.
        if (e.contains("target")) {
            Object* o = detail::ResolveRef(e["target"], ctx);
            if (!o) return fail(ctx.error);
            b.target = o;
        }
        if (e.contains("arg")) {
            // The JSON type picks the argument's type: true becomes 1, 3 an int, 3.5 a float, and
            // an object is resolved as a reference. Integers must be tested before numbers in
            // general, which include them. Null leaves the default argument, and an array is
            // refused.
            const auto& a = e["arg"];
            if (a.is_boolean()) b.arg = a.get<bool>() ? 1 : 0;
            else if (a.is_number_integer()) b.arg = a.get<int>();
            else if (a.is_number()) b.arg = a.get<float>();
            else if (a.is_string()) b.arg = a.get<std::string>();
            else if (a.is_object() || a.is_null()) {
                if (!a.is_null()) {
                    Object* o = detail::ResolveRef(a, ctx);
                    if (!o) return fail(ctx.error);
                    b.arg = Ref<Object>(o);
                }
            } else {
                return fail("unsupported \"arg\"");
            }
        }
        // Fail at load, not at the click: the method must exist on the named type.
        if (!b.component.empty()) {
            // An entry that names no component skips this check, so its method is not verified at
            // load.
            const TypeInfo* t = TypeRegistry::Global().Find(b.component);
            if (!t) return fail("unknown component type '" + b.component + "'");
            if (!t->FindMethod(b.method)) return fail("'" + b.component + "' has no method '" + b.method + "'");
        }
        result.bindings.push_back(std::move(b));
    }
    out.bindings = std::move(result.bindings);
    return true;
}

// The plain copy still refers to the source's objects, so the target and an argument holding a
// reference both go through the clone map. Another kind of reference added to a binding would need
// the same step.
void FieldCodec<CallbackList>::Copy(const CallbackList& src, CallbackList& dst, const CloneMap& map) {
    dst.bindings = src.bindings;
    for (auto& b : dst.bindings) {
        b.target = Remap(b.target.get(), map);
        if (auto* r = std::get_if<Ref<Object>>(&b.arg)) *r = Remap(r->get(), map);
    }
}

// Gives just the component and method names; targets and arguments are not part of the output.
nlohmann::json FieldCodec<CallbackList>::Write(const CallbackList& list) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& b : list.bindings) a.push_back({{"component", b.component}, {"method", b.method}});
    return a;
}

} // namespace engine

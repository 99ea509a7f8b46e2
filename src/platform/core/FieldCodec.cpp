/*
 * Turns JSON values into floats, colours and object references for the field readers, and walks
 * from any object kind to its game object, transform or components. Reference lookups go through
 * the context's resolver, then the conversion helpers pick the part the field wants. Failures
 * leave a message in the read context and return false or null, so callers only pass the result
 * on.
 */
#include "platform/core/FieldCodec.hpp"
#include "platform/core/GameObject.hpp"

#include <cstdio>

namespace engine {

namespace detail {

// `out` must point at n consecutive floats. Elements are stored as they are checked, so a bad
// third entry leaves the first two already written.
bool ReadFloats(const nlohmann::json& j, float* out, int n, FieldReadContext& ctx) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        ctx.error = "expected an array of " + std::to_string(n) + " numbers";
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) {
            ctx.error = "expected an array of " + std::to_string(n) + " numbers";
            return false;
        }
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return true;
}

// A null result comes with ctx.error filled in: the resolver's own message, or a generic one
// quoting the JSON when it gave none.
Object* ResolveRef(const nlohmann::json& j, FieldReadContext& ctx) {
    if (!ctx.resolver) {
        ctx.error = "object references cannot be resolved here";
        return nullptr;
    }
    std::string err;
    Object* o = ctx.resolver->Resolve(j, err);
    if (!o) ctx.error = err.empty() ? "unresolved reference " + j.dump() : err;
    return o;
}

GameObject* AsGameObject(Object* o) {
    // A null `o` fails all three casts and comes out as nullptr, so callers need no check first.
    if (auto* g = dynamic_cast<GameObject*>(o)) return g;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    if (auto* t = dynamic_cast<Transform*>(o)) return &t->gameObject();
    return nullptr;
}

Transform* AsTransform(Object* o) {
    GameObject* g = AsGameObject(o);
    return g ? &g->transform() : nullptr;
}

Component* FindComponentOn(Object* o, Component* (*cast)(Component*)) {
    GameObject* g = AsGameObject(o);
    if (!g) return nullptr;
    for (auto& c : g->components())
        if (Component* hit = cast(c.get())) return hit;
    return nullptr;
}

} // namespace detail

bool FieldCodec<Color>::Read(const nlohmann::json& j, Color& c, FieldReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts opaque because the six-digit form never sets it: "#ff8000" scans as 255,
        // 128, 0 and becomes about (1, 0.5, 0, 1).
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok = false;
        if (s.size() == 7 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x", &r, &g, &b) == 3;
        else if (s.size() == 9 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
        if (!ok) {
            ctx.error = "expected a colour \"#rrggbb\" or [r, g, b(, a)]";
            return false;
        }
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                ctx.error = "expected colour components as numbers";
                return false;
            }
            v[i] = j[i].get<float>();
        }
        c = {v[0], v[1], v[2], v[3]};
        return true;
    }
    ctx.error = "expected a colour \"#rrggbb\" or [r, g, b(, a)]";
    return false;
}

} // namespace engine

/*
 * Maps each supported field type to a codec whose Read, Copy and Write share one shape, so
 * containers can call the codec of their element without knowing its kind. The type picks the
 * specialisation at compile time. Read checks the JSON kind first and reports through the context,
 * Copy receives the clone map so that references can move to the new objects, and Write produces
 * JSON. Vectors recurse into their element's codec, while references go through the resolver and
 * then a cast to the wanted type.
 */
#pragma once
// How each kind of designer field is read from content, copied by Instantiate and written out.
// Supported: bool, int, float, double, std::string, Vec2/3/4, Quat (Euler degrees), Color,
// enums with EnumNames<E>, Ref<GameObject>, Ref<Transform>, Ref<component>, LayerMask,
// CallbackList, and std::vector of any of these.

#include "platform/core/Object.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class Component;

// Original object (object, transform or component) to its copy, while Instantiate runs.
using CloneMap = std::unordered_map<const Object*, Object*>;

// An object missing from the map comes back unchanged, so a reference to something outside the
// copied tree still points at the same object after cloning. The const_cast is there because map
// values and references are non-const.
inline Object* Remap(const Object* o, const CloneMap& map) {
    if (!o) return nullptr;
    auto it = map.find(o);
    return it != map.end() ? it->second : const_cast<Object*>(o);
}

// Resolves object references written in content ("#id", "#id/Type", "@template").
class ObjectResolver {
public:
    virtual ~ObjectResolver() = default;
    // Returns a GameObject or a Component, or nullptr with `error` set.
    virtual Object* Resolve(const nlohmann::json& reference, std::string& error) = 0;
};

// Without a resolver, every reference except JSON null fails to read; the other codecs here don't
// touch it.
struct FieldReadContext {
    ObjectResolver* resolver = nullptr;
    std::string error; // set by a failing Read: what was wrong with the value
};

// Designers name enum values in content; a type opts in by specialising EnumNames.
//   template <> struct engine::EnumNames<GameMode> {
//       static constexpr std::pair<GameMode, std::string_view> values[] = {{GameMode::Guns, "Guns"}, ...};
//   };
template <class E>
struct EnumNames;

// A value absent from the table gives an empty view. When two entries share a value, the first one
// listed supplies the name.
template <class E>
std::string_view EnumName(E value) {
    for (auto& [v, n] : EnumNames<E>::values)
        if (v == value) return n;
    return {};
}

// The match is exact, including case, and `out` keeps its old value when no name fits.
template <class E>
bool EnumFromName(std::string_view name, E& out) {
    for (auto& [v, n] : EnumNames<E>::values)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

// The second parameter exists for partial specialisations: enums and references put an enable_if
// there, which removes them from the choice for other types.
template <class T, class = void>
struct FieldCodec; // no codec: the field type is not supported

namespace detail {
// For types that hold no object references: plain assignment is enough and the clone map goes
// unused, yet the signature matches the other Copy functions so vectors can call it.
template <class T>
struct PlainCopy {
    static void Copy(const T& src, T& dst, const CloneMap&) { dst = src; }
};
bool ReadFloats(const nlohmann::json& j, float* out, int n, FieldReadContext& ctx);
Object* ResolveRef(const nlohmann::json& j, FieldReadContext& ctx);
GameObject* AsGameObject(Object* o);
Transform* AsTransform(Object* o);
// Finds the first component on `o` (a GameObject or Component) that `cast` accepts.
Component* FindComponentOn(Object* o, Component* (*cast)(Component*));
} // namespace detail

template <>
struct FieldCodec<bool> : detail::PlainCopy<bool> {
    static bool Read(const nlohmann::json& j, bool& out, FieldReadContext& ctx) {
        if (j.is_boolean()) out = j.get<bool>();
        else if (j.is_number_integer()) out = j.get<int64_t>() != 0;
        else {
            ctx.error = "expected true or false";
            return false;
        }
        return true;
    }
    static nlohmann::json Write(bool v) { return v; }
};

template <>
struct FieldCodec<int> : detail::PlainCopy<int> {
    static bool Read(const nlohmann::json& j, int& out, FieldReadContext& ctx) {
        // Only JSON integers pass, so 3 is accepted while 3.0 is an error instead of being
        // truncated.
        if (!j.is_number_integer()) {
            ctx.error = "expected an integer";
            return false;
        }
        out = j.get<int>();
        return true;
    }
    static nlohmann::json Write(int v) { return v; }
};

template <>
struct FieldCodec<float> : detail::PlainCopy<float> {
    static bool Read(const nlohmann::json& j, float& out, FieldReadContext& ctx) {
        // Integers are numbers as well, so content may write 2 for 2.0.
        if (!j.is_number()) {
            ctx.error = "expected a number";
            return false;
        }
        out = j.get<float>();
        return true;
    }
    static nlohmann::json Write(float v) { return v; }
};

template <>
struct FieldCodec<double> : detail::PlainCopy<double> {
    static bool Read(const nlohmann::json& j, double& out, FieldReadContext& ctx) {
        if (!j.is_number()) {
            ctx.error = "expected a number";
            return false;
        }
        out = j.get<double>();
        return true;
    }
    static nlohmann::json Write(double v) { return v; }
};

template <>
struct FieldCodec<std::string> : detail::PlainCopy<std::string> {
    static bool Read(const nlohmann::json& j, std::string& out, FieldReadContext& ctx) {
        if (!j.is_string()) {
            ctx.error = "expected a string";
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static nlohmann::json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> : detail::PlainCopy<Vec2> {
    // Passing &v.x treats the vector as a float array, which relies on its members being adjacent
    // floats in x, y order. The larger vectors and the Euler angles below depend on the same
    // layout.
    static bool Read(const nlohmann::json& j, Vec2& v, FieldReadContext& ctx) { return detail::ReadFloats(j, &v.x, 2, ctx); }
    static nlohmann::json Write(Vec2 v) { return {v.x, v.y}; }
};

template <>
struct FieldCodec<Vec3> : detail::PlainCopy<Vec3> {
    static bool Read(const nlohmann::json& j, Vec3& v, FieldReadContext& ctx) { return detail::ReadFloats(j, &v.x, 3, ctx); }
    static nlohmann::json Write(Vec3 v) { return {v.x, v.y, v.z}; }
};

template <>
struct FieldCodec<Vec4> : detail::PlainCopy<Vec4> {
    static bool Read(const nlohmann::json& j, Vec4& v, FieldReadContext& ctx) { return detail::ReadFloats(j, &v.x, 4, ctx); }
    static nlohmann::json Write(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> : detail::PlainCopy<Quat> {
    static bool Read(const nlohmann::json& j, Quat& q, FieldReadContext& ctx) {
        Vec3 e;
        if (!detail::ReadFloats(j, &e.x, 3, ctx)) return false;
        // Assigned only after all three angles were read, so a failed read leaves the old rotation
        // in place.
        q = Quat::Euler(e);
        return true;
    }
    static nlohmann::json Write(Quat q) {
        Vec3 e = q.EulerAngles();
        return {e.x, e.y, e.z};
    }
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> : detail::PlainCopy<Color> {
    static bool Read(const nlohmann::json& j, Color& c, FieldReadContext& ctx);
    // Always writes four numbers, whichever form was read; Read takes the four-element array back.
    static nlohmann::json Write(Color c) { return {c.r, c.g, c.b, c.a}; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : detail::PlainCopy<E> {
    static bool Read(const nlohmann::json& j, E& out, FieldReadContext& ctx) {
        // An integer is cast directly, without a lookup in the name table; only strings go through
        // EnumFromName.
        if (j.is_number_integer()) {
            out = static_cast<E>(j.get<int>());
            return true;
        }
        if (j.is_string() && EnumFromName(j.get<std::string>(), out)) return true;
        ctx.error = "expected one of:";
        // Lists every accepted name, so a designer's typo yields a message such as "expected one
        // of: Guns ...".
        for (auto& [v, n] : EnumNames<E>::values) ctx.error += " " + std::string(n);
        return false;
    }
    static nlohmann::json Write(E v) { return std::string(EnumName(v)); }
};

// T must be a complete type wherever this is used, as is_base_of needs its definition; the forward
// declarations above are not enough for that.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Read(const nlohmann::json& j, Ref<T>& out, FieldReadContext& ctx) {
        // JSON null deliberately clears the reference and succeeds, even without a resolver,
        // whereas a reference that can't be resolved is an error.
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        Object* o = detail::ResolveRef(j, ctx);
        if (!o) return false;
        T* t = Cast(o);
        if (!t) {
            ctx.error = "the referenced object has no " + std::string(TargetName());
            return false;
        }
        out = t;
        return true;
    }
    // A reference into the copied tree is moved to the matching copy, and one to the outside is
    // kept. The dynamic_cast is needed since the map only knows Object pointers; an empty source
    // gives an empty destination.
    static void Copy(const Ref<T>& src, Ref<T>& dst, const CloneMap& map) {
        T* s = src.get();
        dst = s ? static_cast<T*>(dynamic_cast<T*>(Remap(s, map))) : nullptr;
    }
    static nlohmann::json Write(const Ref<T>& r) { return r ? nlohmann::json(r.get()->GetInstanceID()) : nlohmann::json(); }

private:
    static T* Cast(Object* o) {
        if constexpr (std::is_same_v<T, GameObject>) return detail::AsGameObject(o);
        else if constexpr (std::is_same_v<T, Transform>) return detail::AsTransform(o);
        else if constexpr (std::is_same_v<T, Object>) return o;
        else {
            // A reference straight to a component of type T wins, even if its object has another T
            // earlier in the list. Otherwise the first match on the same object is taken, so
            // naming a game object is enough. The lambda captures nothing and so converts to the
            // plain function pointer that FindComponentOn takes.
            if (auto* direct = dynamic_cast<T*>(o)) return direct;
            return static_cast<T*>(
                detail::FindComponentOn(o, [](Component* c) -> Component* { return dynamic_cast<T*>(c) ? c : nullptr; }));
        }
    }
    static std::string_view TargetName() {
        if constexpr (std::is_same_v<T, GameObject>) return "object";
        else if constexpr (std::is_same_v<T, Transform>) return "transform";
        else return "component of the expected type";
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const nlohmann::json& j, std::vector<T>& out, FieldReadContext& ctx) {
        if (!j.is_array()) {
            ctx.error = "expected an array";
            return false;
        }
        // Elements are read into a temporary, so one bad entry leaves `out` untouched.
        std::vector<T> result(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::Read(j[i], result[i], ctx)) {
                // Each level puts its index in front, giving a path from the outside in: a bad
                // number in a nested list reads "[2]: [0]: expected a number".
                ctx.error = "[" + std::to_string(i) + "]: " + ctx.error;
                return false;
            }
        }
        out = std::move(result);
        return true;
    }
    // Goes element by element instead of assigning the whole vector, because elements that are
    // references must each be remapped.
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneMap& map) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(src[i], dst[i], map);
    }
    static nlohmann::json Write(const std::vector<T>& v) {
        // Starting from an explicit array makes an empty vector write as [] and not null, which
        // Read would refuse.
        nlohmann::json a = nlohmann::json::array();
        for (const T& e : v) a.push_back(FieldCodec<T>::Write(e));
        return a;
    }
};

} // namespace engine

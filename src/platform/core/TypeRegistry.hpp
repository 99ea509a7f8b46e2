#pragma once
// The registry of component types: for each, its name, a factory, the designer fields that
// content can set and copies carry, and the methods that delayed calls, buttons and callback
// lists can call by name. One table per type, written in the type's static Reflect():
//
//   static void Reflect(TypeBuilder<Door>& t) {
//       t.Field("openAngle", &Door::openAngle);
//       t.Method("Open", &Door::Open);
//   }

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

// The argument a bound method receives: none, int, float, string or an object.
using MethodArg = std::variant<std::monostate, int, float, std::string, Ref<Object>>;
enum class MethodArgKind { None, Int, Float, String, Object };

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const nlohmann::json&, FieldReadContext&)> read;
    std::function<void(const Component& src, Component& dst, const CloneMap&)> copy;
    std::function<nlohmann::json(const Component&)> write;
};

struct MethodInfo {
    std::string name;
    MethodArgKind arg = MethodArgKind::None;
    std::function<void(Component&, const MethodArg&)> call;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create; // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Whether the type overrides the per-frame hooks; the world only calls those that do.
    bool hasFixedUpdate = true;
    bool hasUpdate = true;
    bool hasLateUpdate = true;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class V>
    TypeBuilder& Field(std::string_view name, V T::*member) {
        FieldInfo f;
        f.name = std::string(name);
        f.read = [member](Component& c, const nlohmann::json& j, FieldReadContext& ctx) {
            return FieldCodec<V>::Read(j, static_cast<T&>(c).*member, ctx);
        };
        f.copy = [member](const Component& src, Component& dst, const CloneMap& map) {
            FieldCodec<V>::Copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, map);
        };
        f.write = [member](const Component& c) { return FieldCodec<V>::Write(static_cast<const T&>(c).*member); };
        Replace(info_.fields, std::move(f));
        return *this;
    }

    TypeBuilder& Method(std::string_view name, void (T::*fn)()) {
        return AddMethod(name, MethodArgKind::None, [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); });
    }
    TypeBuilder& Method(std::string_view name, void (T::*fn)(int)) {
        return AddMethod(name, MethodArgKind::Int,
                         [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(ArgAs<int>(a)); });
    }
    TypeBuilder& Method(std::string_view name, void (T::*fn)(bool)) {
        return AddMethod(name, MethodArgKind::Int,
                         [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(ArgAs<int>(a) != 0); });
    }
    TypeBuilder& Method(std::string_view name, void (T::*fn)(float)) {
        return AddMethod(name, MethodArgKind::Float,
                         [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(ArgAs<float>(a)); });
    }
    TypeBuilder& Method(std::string_view name, void (T::*fn)(const std::string&)) {
        return AddMethod(name, MethodArgKind::String,
                         [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(ArgAs<std::string>(a)); });
    }
    template <class O>
    requires std::is_base_of_v<Object, O> TypeBuilder& Method(std::string_view name, void (T::*fn)(O*)) {
        return AddMethod(name, MethodArgKind::Object, [fn](Component& c, const MethodArg& a) {
            Object* o = std::holds_alternative<Ref<Object>>(a) ? std::get<Ref<Object>>(a).get() : nullptr;
            (static_cast<T&>(c).*fn)(dynamic_cast<O*>(o));
        });
    }

    // Takes over the fields and methods of a registered base type.
    template <class Base>
    requires std::is_base_of_v<Base, T> TypeBuilder& Inherit();

private:
    template <class A>
    static A ArgAs(const MethodArg& a) {
        if (auto* v = std::get_if<A>(&a)) return *v;
        if constexpr (std::is_same_v<A, int>) {
            if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
        } else if constexpr (std::is_same_v<A, float>) {
            if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
        }
        return A{};
    }
    TypeBuilder& AddMethod(std::string_view name, MethodArgKind kind, std::function<void(Component&, const MethodArg&)> call) {
        Replace(info_.methods, MethodInfo{std::string(name), kind, std::move(call)});
        return *this;
    }
    template <class E>
    static void Replace(std::vector<E>& list, E entry) {
        for (auto& e : list)
            if (e.name == entry.name) {
                e = std::move(entry);
                return;
            }
        list.push_back(std::move(entry));
    }
    TypeInfo& info_;
};

namespace detail {
std::string ShortTypeName(const std::type_info& t);
template <class T>
concept HasReflect = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};
template <class T>
concept HasTypeName = requires {
    T::kTypeName;
};
// A hook is overridden when T (or a base between it and Component) declares it; a hook that
// cannot be named from here (private, overloaded) counts as overridden.
template <class Hook>
inline constexpr bool kDeclaredBelowComponent = !std::is_same_v<Hook, void (Component::*)()>;
template <class T>
constexpr bool OverridesFixedUpdate() {
    if constexpr (requires { &T::FixedUpdate; }) return kDeclaredBelowComponent<decltype(&T::FixedUpdate)>;
    else return true;
}
template <class T>
constexpr bool OverridesUpdate() {
    if constexpr (requires { &T::Update; }) return kDeclaredBelowComponent<decltype(&T::Update)>;
    else return true;
}
template <class T>
constexpr bool OverridesLateUpdate() {
    if constexpr (requires { &T::LateUpdate; }) return kDeclaredBelowComponent<decltype(&T::LateUpdate)>;
    else return true;
}
} // namespace detail

class TypeRegistry {
public:
    static TypeRegistry& Global();

    // Registers T (once) and returns its entry. Types with a static Reflect() describe their
    // fields and methods there; the name is T::kTypeName when given, else the class name.
    template <class T>
    const TypeInfo& Ensure() {
        auto it = byType_.find(typeid(T));
        if (it != byType_.end()) return *it->second;
        auto info = std::make_unique<TypeInfo>();
        if constexpr (detail::HasTypeName<T>) info->name = std::string(T::kTypeName);
        else info->name = detail::ShortTypeName(typeid(T));
        info->type = typeid(T);
        info->hasFixedUpdate = detail::OverridesFixedUpdate<T>();
        info->hasUpdate = detail::OverridesUpdate<T>();
        info->hasLateUpdate = detail::OverridesLateUpdate<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info->create = [] { return std::unique_ptr<Component>(new T()); };
        TypeInfo& ref = *info;
        byType_[typeid(T)] = std::move(info);
        byName_[ref.name] = &ref;
        if constexpr (detail::HasReflect<T>) {
            TypeBuilder<T> builder(ref);
            T::Reflect(builder);
        }
        return ref;
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
};

template <class T>
template <class Base>
requires std::is_base_of_v<Base, T> TypeBuilder<T>
&TypeBuilder<T>::Inherit() {
    const TypeInfo& base = TypeRegistry::Global().Ensure<Base>();
    for (const FieldInfo& f : base.fields) Replace(info_.fields, FieldInfo(f));
    for (const MethodInfo& m : base.methods) Replace(info_.methods, MethodInfo(m));
    return *this;
}

// Calls a registered method by name; logs and returns false when the type has no such method.
bool CallMethod(Component& target, std::string_view method, const MethodArg& arg = {});

} // namespace engine

/*
 * Looks up component types by class name or C++ type, and their fields and methods by name, so
 * that content and callbacks can reach them through strings. The type table owns the entries,
 * while the name table only points into it.
 */
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/Log.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The result points into the vector, so adding fields later can invalidate it.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [k, v] : byType_) out.push_back(v.get());
    return out;
}

namespace detail {
std::string ShortTypeName(const std::type_info& t) {
    int status = 0;
    // The demangler allocates its result with malloc, hence the free deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && demangled ? demangled.get() : t.name();
    // Drop namespaces: content names types by their class name.
    size_t depth = 0, cut = 0;
    // Only a separator outside template brackets moves the cut: engine::Door gives Door, and
    // a::Box<b::C> gives Box<b::C>.
    for (size_t i = 0; i < full.size(); ++i) {
        char ch = full[i];
        if (ch == '<') ++depth;
        else if (ch == '>') --depth;
        else if (depth == 0 && ch == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
    }
    return full.substr(cut);
}
} // namespace detail

bool CallMethod(Component& target, std::string_view method, const MethodArg& arg) {
    const MethodInfo* m = target.GetType().FindMethod(method);
    if (!m) {
        Log::Error("Method '", method, "' not found on ", target.GetType().name);
        return false;
    }
    // True means the method was found, not that the argument fitted: the binding converts between
    // int and float and otherwise passes a default value.
    m->call(target, arg);
    return true;
}

} // namespace engine

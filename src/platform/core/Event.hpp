#pragma once
// Plain events that code subscribes to, and designer callback lists bound in content to
// methods by name (a button's click, an animation's end, a trigger's entry).

#include "platform/core/FieldCodec.hpp"
#include "platform/core/NestedScratch.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Parameterless event: Subscribe returns a token for Unsubscribe.
class Event {
public:
    using Token = uint64_t;
    Token Subscribe(std::function<void()> fn) {
        handlers_.push_back({next_, std::make_shared<const std::function<void()>>(std::move(fn))});
        return next_++;
    }
    void Unsubscribe(Token token) {
        std::erase_if(handlers_, [&](const Handler& h) { return h.token == token; });
    }
    void Clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }
    // Handlers may subscribe or unsubscribe while it runs: the ones there when it starts run,
    // from a snapshot whose storage each thread keeps per nesting depth (no allocation per call,
    // and safe when a handler ends the event's owner).
    void Invoke() const {
        thread_local NestedScratch<std::vector<std::shared_ptr<const std::function<void()>>>> snapshots;
        auto lease = snapshots.Take();
        auto& snapshot = *lease;
        snapshot.clear();
        for (const Handler& h : handlers_) snapshot.push_back(h.fn);
        for (const auto& fn : snapshot) (*fn)();
        snapshot.clear();
    }

private:
    struct Handler {
        Token token;
        std::shared_ptr<const std::function<void()>> fn;
    };
    std::vector<Handler> handlers_;
    Token next_ = 1;
};

// One designer binding: a method of a component on an object, with an optional argument.
struct CallbackBinding {
    Ref<Object> target;    // a GameObject or a Component
    std::string component; // type name of the component when the target is a GameObject
    std::string method;
    MethodArg arg;
};

class CallbackList {
public:
    std::vector<CallbackBinding> bindings;

    void AddListener(std::function<void()> fn) { listeners_.push_back(std::make_shared<const std::function<void()>>(std::move(fn))); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // Bound methods first, in content order, then code listeners. Missing targets are skipped
    // with a warning. A callback may change the list it came from or invoke lists itself: the
    // bindings and listeners there when the invocation starts are the ones that run.
    void Invoke() const;

private:
    std::vector<std::shared_ptr<const std::function<void()>>> listeners_;
};

// [{"target": "#door", "component": "Door", "method": "Open", "arg": 2}, ...]
template <>
struct FieldCodec<CallbackList> {
    static bool Read(const nlohmann::json& j, CallbackList& out, FieldReadContext& ctx);
    static void Copy(const CallbackList& src, CallbackList& dst, const CloneMap& map);
    static nlohmann::json Write(const CallbackList& list);
};

} // namespace engine

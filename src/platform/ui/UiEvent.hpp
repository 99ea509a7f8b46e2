#pragma once
// Code listeners that receive a value (a text input's text, a toggle's state). Designer
// bindings go in a CallbackList next to it.

#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    void AddListener(std::function<void(Args...)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // A listener may add listeners while it runs; they hear the next invocation.
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& fn : copy) fn(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

} // namespace engine

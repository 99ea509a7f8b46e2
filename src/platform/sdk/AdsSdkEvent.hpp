#pragma once
// A list of handlers an ad SDK calls back, in registration order. Registering the same handler
// twice makes it run twice, as the networks' event lists do. The list may be invoked from an SDK
// thread while the main thread registers: both sides take its lock, and handlers run on a copy.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class AdsSdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Add(Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    AdsSdkEvent& operator+=(Handler handler) {
        Add(std::move(handler));
        return *this;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    void Invoke(Args... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (auto& h : copy) h(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

} // namespace engine

#pragma once
// Delayed calls of a component's registered methods by name, in game time.

#include "platform/core/Object.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

class Invoker {
public:
    // Returns false (and schedules nothing) when the component's type has no such method.
    bool Schedule(Component& target, std::string_view method, double dueTime, float repeatInterval);
    void Cancel(const Component& target);
    void Cancel(const Component& target, std::string_view method);
    bool IsScheduled(const Component& target) const;
    bool IsScheduled(const Component& target, std::string_view method) const;
    // Runs every call due at `now` (earliest first); repeating calls are rescheduled.
    void RunDue(double now);
    size_t pendingCount() const { return calls_.size(); }
    void Clear() { calls_.clear(); }

private:
    struct Call {
        Ref<Component> target;
        const Component* identity;
        std::string method;
        double due;
        float interval; // < 0: one-shot
        uint64_t order;
        bool cancelled = false;
    };
    std::vector<Call> calls_;
    std::vector<size_t> due_; // RunDue's list, kept so that a frame with calls due does not allocate
    uint64_t nextOrder_ = 0;
};

} // namespace engine

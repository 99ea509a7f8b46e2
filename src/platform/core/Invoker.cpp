/*
 * Keeps delayed calls in one list and runs those whose time has come. Cancelling only marks an
 * entry, so the indices RunDue has gathered stay valid while the called methods cancel or
 * schedule; marked entries and those with a dead target are erased at the end of the run.
 */
#include "platform/core/Invoker.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>

namespace engine {

bool Invoker::Schedule(Component& target, std::string_view method, double dueTime, float repeatInterval) {
    if (!target.GetType().FindMethod(method)) {
        Log::Error("Trying to Invoke method: ", target.GetType().name, ".", method, " couldn't be called.");
        return false;
    }
    calls_.push_back(Call{Ref<Component>(&target), &target, std::string(method), dueTime, repeatInterval, nextOrder_++});
    return true;
}

void Invoker::Cancel(const Component& target) {
    for (auto& c : calls_)
        if (c.identity == &target) c.cancelled = true;
}

void Invoker::Cancel(const Component& target, std::string_view method) {
    for (auto& c : calls_)
        if (c.identity == &target && c.method == method) c.cancelled = true;
}

bool Invoker::IsScheduled(const Component& target) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return !c.cancelled && c.identity == &target && c.target; });
}

bool Invoker::IsScheduled(const Component& target, std::string_view method) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return !c.cancelled && c.identity == &target && c.method == method && c.target; });
}

void Invoker::RunDue(double now) {
    // A tiny tolerance so that accumulated frame times meet a deadline they reach on paper.
    constexpr double kSlack = 1e-7;
    std::vector<size_t>& due = due_;
    due.clear();
    for (size_t i = 0; i < calls_.size(); ++i)
        if (!calls_[i].cancelled && calls_[i].due <= now + kSlack) due.push_back(i);
    // Equal due times fall back to the order of scheduling, which makes the sequence of calls
    // repeatable.
    std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
        return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due : calls_[a].order < calls_[b].order;
    });
    // Each call runs at most once a frame; calls scheduled meanwhile wait for the next frame.
    for (size_t i : due) {
        if (calls_[i].cancelled) continue; // cancelled by an earlier call this frame
        // Copied out because the called method may schedule more, and growing the list would move
        // this entry.
        Ref<Component> target = calls_[i].target;
        std::string method = calls_[i].method;
        // Counting from the old due time keeps repeats from drifting, and the floor at now drops
        // missed ones instead of replaying them. Due 1.0 with interval 0.5: run at 1.1 the next is
        // 1.5, run at 3.0 it is 3.0. Zero or less means one-shot, marked before the call so the
        // method may schedule itself again.
        if (calls_[i].interval > 0) {
            calls_[i].due = std::max(calls_[i].due + calls_[i].interval, now);
        } else {
            calls_[i].cancelled = true;
        }
        if (Component* t = target.get()) CallMethod(*t, method);
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled || !c.target; });
}

} // namespace engine

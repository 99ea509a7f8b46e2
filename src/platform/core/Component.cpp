/*
 * Connects a component to its object and world: most calls are passed on to the owner or to the
 * world's invoker and routines. These reach through the owner without a check, so the component
 * must be attached first. SetEnabled is the exception and copes with having no owner.
 */
#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name; }

// Both flags are updated before the world is told, so code run by the enable or disable step
// already sees the new state.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    GameObject::NoteHierarchyChange();
    activeAndEnabled_ = enabled && owner_ && owner_->activeInHierarchy_;
    // Short of being attached, placed, active and awoken, the component only records the flag and
    // the world is not called.
    if (!owner_ || !owner_->placed_ || !owner_->activeInHierarchy_ || !awoken_) return;
    if (enabled) world().EnableComponent(*this);
    else world().DisableComponent(*this);
}

const TypeInfo& Component::GetType() const {
    assert(type_ && "component was not attached through AddComponent");
    return *type_;
}

void Component::Invoke(std::string_view method, float delay) {
    // A negative delay counts as zero. At game time 10 a delay of 2 schedules the call for 12. The
    // negative interval marks a single call; InvokeRepeating passes on only intervals above zero.
    world().invoker().Schedule(*this, method, world().time().time + std::max(0.0f, delay), -1.0f);
}

void Component::InvokeRepeating(std::string_view method, float delay, float interval) {
    if (interval <= 0) {
        Log::Warning("InvokeRepeating of ", method, " needs a positive interval; it runs once");
        Invoke(method, delay);
        return;
    }
    world().invoker().Schedule(*this, method, world().time().time + std::max(0.0f, delay), interval);
}

void Component::CancelInvoke() { world().invoker().Cancel(*this); }
void Component::CancelInvoke(std::string_view method) { world().invoker().Cancel(*this, method); }
bool Component::IsInvoking() const { return world().invoker().IsScheduled(*this); }
bool Component::IsInvoking(std::string_view method) const { return world().invoker().IsScheduled(*this, method); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return world().routines().Start(*this, std::move(routine), world().time());
}

// Takes the handle by reference to clear it, so the caller is not left holding one to a stopped
// routine.
void Component::StopRoutine(RoutineHandle& handle) {
    world().routines().Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() { world().routines().StopAll(*this); }

} // namespace engine

#pragma once
// A delayed call of one of a component's own methods, typed: a rename that breaks it breaks the
// build, where a call by name would only log at run time.
//
//     StartRoutine(After(0.7f, *this, &GamePlayManager::AddDelaytoCompletetheLevel));
//
// The wait is in game seconds, held while the time scale is 0, like a delayed call by name. It
// is a routine of `self`: it ends with its object's deactivation or destruction, and stopping the
// returned handle cancels the call. Calls by name (Component::Invoke) stay for what content binds.

#include "platform/core/Routine.hpp"

namespace game {

template <class C>
engine::Routine After(float gameSeconds, C& self, void (C::*method)()) {
    co_await engine::Wait::Seconds(gameSeconds);
    (self.*method)();
}

} // namespace game

/*
 * Schedules Run by name while the component is enabled and passes each run on to the wired calls.
 */
#include "game/props/RepeatingTask.hpp"

namespace game {

void RepeatingTask::Reflect(engine::TypeBuilder<RepeatingTask>& t) {
    t.Field("firstDelay", &RepeatingTask::firstDelay);
    t.Field("interval", &RepeatingTask::interval);
    t.Field("OnRepeat", &RepeatingTask::OnRepeat);
    t.Method("Run", &RepeatingTask::Run);
}

void RepeatingTask::OnEnable() {
    // With firstDelay 1 and interval 3, Run comes at 1, 4 and 7 s after enabling; a zero or
    // negative interval gives one run.
    if (interval > 0) InvokeRepeating("Run", firstDelay, interval);
    else Invoke("Run", firstDelay);
}

// Drops what is still pending, so enabling again starts from firstDelay instead of adding a second
// schedule.
void RepeatingTask::OnDisable() { CancelInvoke("Run"); }

void RepeatingTask::Run() { OnRepeat.Invoke(); }

} // namespace game

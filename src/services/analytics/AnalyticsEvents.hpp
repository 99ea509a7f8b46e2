#pragma once
// The events the game's analytics, progression and attribution SDKs have sent, in order: the
// simulated SDKs' event log (platform/sdk/EventLog.hpp), under the names tests use.

#include "platform/sdk/EventLog.hpp"

namespace game {

using AnalyticsEvent = engine::sdk::ServiceEvent;
using AnalyticsEvents = engine::sdk::EventLog;

} // namespace game

#include "services/analytics/ProgressionAnalytics.hpp"

#include "platform/core/Log.hpp"
#include "services/analytics/AnalyticsEvents.hpp"

namespace game {

namespace {
const char* StatusName(ProgressionStatus s) {
    switch (s) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
    }
    return "start";
}
} // namespace

void ProgressionAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression) {
    engine::Log::Info("Progression ", StatusName(status), ": ", progression);
    AnalyticsEvents::Record("progression", progression, {{"status", StatusName(status)}});
}

} // namespace game

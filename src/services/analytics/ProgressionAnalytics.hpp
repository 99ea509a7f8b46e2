#pragma once
// The progression-analytics service: level start and complete events, sent without any gate
// through the progression-analytics SDK of the running world.

#include <string>

namespace game {

enum class ProgressionStatus { Start, Complete, Fail };

class ProgressionAnalytics {
public:
    static void NewProgressionEvent(ProgressionStatus status, const std::string& progression);
};

} // namespace game

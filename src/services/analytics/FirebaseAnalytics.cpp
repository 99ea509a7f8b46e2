#include "services/analytics/FirebaseAnalytics.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "services/analytics/AnalyticsEvents.hpp"

namespace game {

void FirebaseAnalytics::Reflect(engine::TypeBuilder<FirebaseAnalytics>&) {}

void FirebaseAnalytics::Start() {
    if (Instance) return;
    Instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void FirebaseAnalytics::Event(const std::string& name, const std::string& parameterName, const std::string& parameterValue) {
    if (!Instance) return;
    EventDelay(name, parameterName, parameterValue);
}

void FirebaseAnalytics::EventDelay(const std::string& name, const std::string& parameterName, const std::string& parameterValue) {
    if (!isReady) return;
    AnalyticsEvents::Record("analytics", name, {{parameterName, parameterValue}});
}

} // namespace game

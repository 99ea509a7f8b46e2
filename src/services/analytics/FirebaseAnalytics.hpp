#pragma once
// The analytics component: the static entry points the game logs its events through. Events
// count only once the analytics service is ready; before that they are dropped.
//
// Here: the entry points and the ready flag. Initialising the SDK, messaging and its remote
// fetch come with the services work.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <string>

namespace game {

class FirebaseAnalytics final : public engine::Component {
public:
    static inline engine::Ref<FirebaseAnalytics> Instance;
    static inline bool isReady = false;
    static inline bool isInitialized = false;

    static void Reflect(engine::TypeBuilder<FirebaseAnalytics>& t);

    // Dropped without an Instance; otherwise EventDelay.
    static void Event(const std::string& name, const std::string& parameterName, const std::string& parameterValue);
    // Dropped while not ready; otherwise the event with its one string parameter is logged.
    static void EventDelay(const std::string& name, const std::string& parameterName, const std::string& parameterValue);

    void Start() override;
};

} // namespace game

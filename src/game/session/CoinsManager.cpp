/*
 * Writes the stored kill total into a HUD text, once on enabling and again at each UpdateRagdolls
 * event until disabled.
 */
#include "game/session/CoinsManager.hpp"

#include "game/progress/GlobalThread.hpp"
#include "platform/ui/Text.hpp"

namespace game {

void CoinsManager::Reflect(engine::TypeBuilder<CoinsManager>& t) {
    t.Field("gems", &CoinsManager::gems);
    t.Method("RefereshValues", &CoinsManager::RefereshValues);
}

void CoinsManager::OnEnable() {
    RefereshValues();
    // Zero stands for no subscription, so a repeated enable adds no second callback; OnDisable
    // resets it for the next one.
    if (subscription_ == 0) {
        engine::Ref<CoinsManager> self(this);
        subscription_ = GlobalThread::UpdateRagdolls.Subscribe([self] {
            if (CoinsManager* counter = self.get()) counter->RefereshValues();
        });
    }
}

void CoinsManager::OnDisable() {
    GlobalThread::UpdateRagdolls.Unsubscribe(subscription_);
    subscription_ = 0;
}

void CoinsManager::RefereshValues() {
    if (gems) gems->SetText(std::to_string(GlobalThread::KilledRagDolls()));
}

} // namespace game

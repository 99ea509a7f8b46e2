/*
 * Keeps one process-wide haptics service that can be swapped at run time.
 */
#include "platform/sdk/Haptics.hpp"
#include "platform/core/Log.hpp"

namespace engine {

namespace {

class DesktopHaptics final : public Haptics {
public:
    void PlaySoftImpact(bool, bool) override { Log::Info("Haptics: soft impact (this device has no vibration)"); }
};

std::shared_ptr<Haptics>& Slot() {
    static std::shared_ptr<Haptics> current = std::make_shared<DesktopHaptics>();
    return current;
}

} // namespace

Haptics& Haptics::Current() { return *Slot(); }

void Haptics::Install(std::shared_ptr<Haptics> haptics) {
    // Null brings back a logging service, so the slot is never left empty and Current can
    // dereference it.
    Slot() = haptics ? std::move(haptics) : std::make_shared<DesktopHaptics>();
}

} // namespace engine

#pragma once
// The haptics service: a single soft-impact pulse (with a plain vibration as fallback and a
// gamepad rumble request). Desktops have no vibration motor: the desktop service logs the pulse;
// tests install a recorder.

#include <memory>

namespace engine {

class Haptics {
public:
    virtual ~Haptics() = default;
    // The soft-impact pulse; `fallbackVibration` asks for a plain vibration where the device has
    // no haptic engine, `gamepadRumble` for a rumble on any controller.
    virtual void PlaySoftImpact(bool fallbackVibration, bool gamepadRumble) = 0;

    // The service the game uses; a logging one until a front end or test installs another.
    static Haptics& Current();
    static void Install(std::shared_ptr<Haptics> haptics);
};

// Counts pulses; for tests and the headless runner's summary.
class RecordingHaptics final : public Haptics {
public:
    void PlaySoftImpact(bool fallbackVibration, bool gamepadRumble) override {
        ++pulses;
        lastFallback = fallbackVibration;
        lastRumble = gamepadRumble;
    }
    int pulses = 0;
    bool lastFallback = false;
    bool lastRumble = false;
};

} // namespace engine

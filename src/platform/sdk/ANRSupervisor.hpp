#pragma once
// The platform-side watchdog for the app not responding. `create` makes the one supervisor,
// `start` starts its thread, which checks once a second that the main thread still finishes
// frames (SdkRuntime beats for it every frame) and logs a warning when none came for
// kLimitSeconds. `generateANROnMainThreadTEST` stalls the main thread past that limit to show it.
//
// A virtual clock cannot stall, and a warning that depends on how busy the machine is would make
// headless runs differ: headless (SetWatchEnabled(false)) `start` watches nothing and the test
// stall is skipped, both logged.

namespace engine::sdk {

class ANRSupervisor {
public:
    static constexpr int kLimitSeconds = 5;

    static void create();
    static void start();
    static void stop();
    static void generateANROnMainThreadTEST();

    // The main thread finished a frame.
    static void Heartbeat();
    // Desktop: true (the default); headless: false.
    static void SetWatchEnabled(bool enabled);
    static bool created();
    static bool watching();
    // Stalls reported so far.
    static int stallsReported();
};

} // namespace engine::sdk

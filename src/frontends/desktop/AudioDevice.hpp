#pragma once
// The sound device: the engine's software mix, queued to SDL each frame. No device, no sound,
// no error.

#include <cstdint>
#include <vector>

namespace engine {
class World;
}

namespace ragdoll::desktop {

class AudioDevice {
public:
    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default output; false (logged) when the machine has none.
    bool Open();
    bool isOpen() const { return device_ != 0; }
    // Takes what the world mixed this frame and queues it.
    void Pump(engine::World& world);

private:
    uint32_t device_ = 0;
    bool subsystemStarted_ = false;
};

} // namespace ragdoll::desktop

#pragma once
// The game's one exception type: a level reference asked to load while it is already loaded.
// Making one writes its message to the log. The level flow makes one for each refusal and hands
// the refusal back to its caller rather than throwing it.

#include <stdexcept>

namespace game {

class ZarnelException : public std::runtime_error {
public:
    static constexpr const char* kMessage =
        "<color=red><b>InvalidOperationException:</b> Object Reference Already loaded in Memory\n"
        "Generating New Reference While Releasing the Previous one..\n"
        "Thanks For Being Zarnel...</color>";

    ZarnelException();
};

} // namespace game

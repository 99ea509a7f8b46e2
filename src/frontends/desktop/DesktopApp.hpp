#pragma once
// The game in the window: runs a GameApp with the desktop front end. --frames and --seconds end
// the run (real time here), --screenshot takes the last frame; the overlay shows the stored level
// and its level jump goes through the game's own debug jump.

#include "frontends/desktop/DesktopRunner.hpp"

namespace ragdoll {

class GameApp;

namespace desktop {

// Options for the app's run from its launch options (window size and title stay the defaults).
DesktopOptions OptionsFor(const GameApp& app);

// Runs the app's frames in a window until it is closed or a limit is reached. When `opened` is
// false nothing has been stepped and the caller can run headless instead.
DesktopResult RunDesktop(GameApp& app, const DesktopOptions& options);
inline DesktopResult RunDesktop(GameApp& app) { return RunDesktop(app, OptionsFor(app)); }

} // namespace desktop
} // namespace ragdoll

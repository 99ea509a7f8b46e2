// desktop_demo: the sample scene in a window, without the game.
//   desktop_demo [--figures N] [--frames N] [--seconds S] [--uncapped] [--screenshot FILE] [--overlay]
// Prints the frames drawn and the average frame rate, for measuring the renderer.

#include "frontends/desktop/DesktopRunner.hpp"
#include "frontends/desktop/SampleScene.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/render/RenderSystem.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

// Exits with 2 for a bad command line, 1 when the window can't open or the run ends with an error,
// and 0 otherwise. The whole command line is read before the world is built.
int main(int argc, char** argv) {
    using namespace ragdoll::desktop;
    DesktopOptions options;
    int figures = 3;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` on to the value so the loop doesn't read it as an option: for `--figures 5`,
        // `i` goes from 1 to 2, and the loop continues at 3.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "desktop_demo: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--figures") figures = std::stoi(next());
            else if (a == "--frames") options.frames = std::stoll(next());
            else if (a == "--seconds") options.seconds = std::stod(next());
            else if (a == "--uncapped") options.frameRateCap = 0;
            else if (a == "--screenshot") options.screenshot = next();
            else if (a == "--overlay") options.showOverlay = true;
            else {
                std::cerr << "desktop_demo: unknown option " << a << "\n";
                return 2;
            }
        } catch (const std::exception&) {
            // Reached when std::stoi and its kin throw, for text that isn't a number or one out of
            // range. `a` still holds the option's name.
            std::cerr << "desktop_demo: " << a << " needs a number\n";
            return 2;
        }
    }
    engine::Log::AddSink(std::make_shared<engine::ConsoleLogSink>());
    engine::World world;
    SampleScene scene;
    BuildSampleScene(world, figures, scene);
    // No hooks are passed, so the runner steps the world itself.
    DesktopResult r = RunDesktop(world, options);
    if (!r.opened) {
        std::cerr << "desktop_demo: " << r.error << "\n";
        return 1;
    }
    // These counts come from the render system as the run left it, while the frame count and time
    // cover the whole run.
    const auto& stats = world.GetSystem<engine::RenderSystem>()->stats();
    std::printf("%lld frames in %.2f s: %.1f fps with %d figures (%d mesh draws, %d triangles, %d particles)\n",
                static_cast<long long>(r.frames), r.realSeconds, r.averageFps, figures, stats.meshDraws, stats.triangles,
                stats.particles);
    engine::Log::ClearSinks();
    // A window that opened can still leave an error, such as a screenshot that couldn't be
    // written.
    return r.error.empty() ? 0 : 1;
}

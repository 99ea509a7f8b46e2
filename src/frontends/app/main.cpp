// ragdoll: the game. In a window when a display exists (and the desktop front end is built),
// else headless on a virtual clock; `ragdoll --help` lists the options.

#include "frontends/app/CommandLine.hpp"
#include "frontends/app/GameApp.hpp"
#include "frontends/app/InputFiles.hpp"
#include "frontends/headless/HeadlessRunner.hpp"
#include "platform/core/Log.hpp"
#if RAGDOLL_HAVE_DESKTOP
#include "frontends/desktop/DesktopApp.hpp"
#endif

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

// Reads only the environment; whether a window really opens is learned from RunDesktop. A variable
// that is set but empty counts as absent. Builds without the desktop front end never call it,
// hence maybe_unused.
[[maybe_unused]] bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// For errors that prevent a run: the message goes straight to stderr, the log lets go of the sinks
// added so far, and the caller returns 2.
int Fail(const std::string& message) {
    std::cerr << "ragdoll: " << message << "\n";
    engine::Log::ClearSinks();
    return 2;
}

} // namespace

// Settles the options completely, creates the app from them, runs it in a window or headless, and
// shuts it down. Exit code 2 means the run could not be set up, 1 that it failed while drawing or
// shutting down, and 0 that it ended well.
int main(int argc, char** argv) {
    using namespace ragdoll;

    LaunchOptions options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return Fail(error + "\n(ragdoll --help lists the options)");
    // Answered before a sink or the app exists, so asking for help creates no files.
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }

    engine::Log::AddSink(std::make_shared<engine::ConsoleLogSink>());
    // Added before the app is created, so that it also counts what is logged during set-up;
    // DescribeRun reads it at the end.
    auto counter = std::make_shared<LogCounterSink>();
    engine::Log::AddSink(counter);
    if (options.logFile) {
        if (!CheckWritableFile(*options.logFile, "--log", error)) return Fail(error);
        try {
            // The sink's constructor can still throw after the check above has passed, so both
            // ways of failing end in the same kind of message.
            engine::Log::AddSink(std::make_shared<engine::JsonLinesLogSink>(options.logFile->string()));
        } catch (const std::runtime_error& e) {
            return Fail(std::string("--log: ") + e.what());
        }
    }

    bool desktop = false;
    if (!options.headless) {
#if RAGDOLL_HAVE_DESKTOP
        desktop = DisplayAvailable();
        if (!desktop) engine::Log::Info("No display found: running headless (--headless says so explicitly)");
#else
        engine::Log::Info("This build has no desktop front end: running headless");
#endif
    }
    options.platform = desktop ? engine::RuntimePlatform::Desktop : engine::RuntimePlatform::Headless;

    // Started plainly on a machine with no display (a server, a terminal): show the game working
    // by letting the bot play a minute of it, and say how many levels it won.
    const bool showcase =
        !desktop && !options.headless && !options.frames && !options.seconds && !options.autoplay && !options.inputFile;
    // Counts by watching log lines, so it counts only when it is added as a sink below, and the
    // prefix must match the text the game logs.
    auto levelsWon = std::make_shared<LinePrefixCounter>("Progression complete:");
    if (showcase) {
        options.autoplay = true;
        options.seconds = 60;
        engine::Log::AddSink(levelsWon);
        engine::Log::Info("No display: the bot plays one minute of the game headless");
    }

    // The platform and the showcase's changes have to be in options by now, because the app is
    // made from them.
    auto app = GameApp::Create(options, error);
    if (!app) return Fail(error);

    int status = 0;
#if RAGDOLL_HAVE_DESKTOP
    if (desktop) {
        desktop::DesktopResult r = desktop::RunDesktop(*app);
        // A window that opened and failed later is still reported as a desktop run, with status 1;
        // only one that never opened leads to the headless fallback.
        if (r.opened) {
            std::cout << "Desktop run: " << r.frames << " frames in " << r.realSeconds << " s (" << r.averageFps
                      << " fps on average)\n";
            std::cout << "Render time a frame by pass:";
            for (int p = 0; p < desktop::kRenderPassCount; ++p) {
                const double ms = r.passMs[static_cast<size_t>(p)];
                std::cout << (p ? ", " : " ") << desktop::RenderPassName(static_cast<desktop::RenderPass>(p)) << " ";
                // A negative time marks a pass without a measurement and prints as a dash.
                if (ms >= 0) std::cout << std::fixed << std::setprecision(2) << ms << std::defaultfloat << " ms";
                else std::cout << "-";
            }
            std::cout << std::fixed << std::setprecision(2) << "\nWork a frame: update " << r.updateMs << " ms, drawing "
                      << r.drawMs << " ms (the swap " << r.swapMs << " ms; the game thread's CPU " << r.threadCpuMs << " ms)\n"
                      << std::defaultfloat << std::setprecision(6);
            if (!r.error.empty()) {
                std::cerr << "ragdoll: " << r.error << "\n";
                status = 1;
            }
        } else {
            // The window did not come up: start again as a headless app, so that nothing is set
            // up for a window (the system browser, a sound mix nobody takes).
            engine::Log::Warning("No window (", r.error, "): running headless");
            // The first app is destroyed before the second is made, so the two never exist side by
            // side. Showcase was decided while a display was expected, so it stays false on this
            // path.
            app.reset();
            options.platform = engine::RuntimePlatform::Headless;
            app = GameApp::Create(options, error);
            if (!app) return Fail(error);
            desktop = false;
        }
    }
#endif
    // Tested again instead of using an else, because the fallback above clears desktop and then
    // needs this branch too.
    if (!desktop) {
        HeadlessResult result = RunHeadless(*app);
        std::cout << DescribeRun(*app, result, *counter) << std::flush;
        if (showcase)
            std::cout << "The bot won " << levelsWon->count() << " level" << (levelsWon->count() == 1 ? "" : "s") << " in "
                      << *options.seconds << " s of play (run with a display to play it yourself)\n"
                      << std::flush;
    }

    // Reached after a drawing error as well, so the app is still shut down in order; a failure
    // here sets status 1.
    if (!app->Shutdown(error)) {
        std::cerr << "ragdoll: " << error << "\n";
        status = 1;
    }
    // Destroyed before the sinks are cleared, so that messages logged during destruction still
    // have somewhere to go.
    app.reset();
    engine::Log::ClearSinks();
    return status;
}

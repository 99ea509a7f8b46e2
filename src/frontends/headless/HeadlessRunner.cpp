/*
 * Steps the game's world by a fixed time step without a window and reports how the run ended.
 * RunHeadless takes its frame count from the launch options and measures real time beside virtual
 * time; DescribeRun turns that result, the world's final state and the log counts into text. The
 * counting sink has to receive the log during the run for its numbers to cover it.
 */
#include "frontends/headless/HeadlessRunner.hpp"

#include "frontends/app/GameApp.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace ragdoll {

namespace {

// Counts t and everything below it: a root with two childless children gives 3. Activity is not
// tested.
int CountLive(const engine::Transform& t) {
    int n = 1;
    for (int i = 0; i < t.childCount(); ++i) n += CountLive(*t.GetChild(i));
    return n;
}

} // namespace

int64_t HeadlessFrameCount(const LaunchOptions& options) {
    // Rounds to the nearest frame: 2.5 s at 30 fps is 75 frames. With a limit of 50 frames given
    // as well, the run stops at 50.
    const auto fromSeconds = [&](double s) { return static_cast<int64_t>(std::llround(s * options.fps)); };
    if (options.frames && options.seconds) return std::min(*options.frames, fromSeconds(*options.seconds));
    if (options.frames) return *options.frames;
    if (options.seconds) return fromSeconds(*options.seconds);
    return fromSeconds(kDefaultHeadlessSeconds);
}

HeadlessResult RunHeadless(GameApp& app) {
    const LaunchOptions& options = app.options();
    if (options.screenshot)
        engine::Log::Warning("--screenshot ", options.screenshot->string(),
                             ": screenshots need the desktop front end; the headless run takes none");

    HeadlessResult result;
    result.fps = options.fps;
    const int64_t frames = HeadlessFrameCount(options);
    // Needs fps above 0.
    const double dt = 1.0 / options.fps;
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < frames; ++i) {
        app.Frame(dt);
        ++result.frames;
    }
    result.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read from the world's own clock, so it reports what the world counted, not frames times dt.
    result.virtualSeconds = app.world().time().unscaledTime;
    return result;
}

// The level's number is the index into three counters, so a further level needs a larger array.
// The counters are atomic, so threads may log at once.
void LogCounterSink::Write(const engine::LogRecord& record) { ++counts_[static_cast<size_t>(record.level)]; }

// Adds the counters one by one; lines logged meanwhile may or may not be included.
int64_t LogCounterSink::total() const {
    int64_t n = 0;
    for (auto& c : counts_) n += c.load();
    return n;
}

std::string DescribeRun(GameApp& app, const HeadlessResult& result, const LogCounterSink& log) {
    engine::World& world = app.world();
    std::ostringstream out;
    out << std::fixed << std::setprecision(2);
    out << "Headless run: " << result.frames << " frames at " << result.fps << " fps, " << result.virtualSeconds
        << " s of virtual time in " << result.realSeconds << " s of real time\n";

    std::vector<const engine::GameObject*> roots;
    int objects = 0;
    for (const engine::GameObject* root : world.roots()) {
        if (!engine::IsAlive(root) || root->isTemplate()) continue;
        roots.push_back(root);
        // Covers every root kept, including those beyond the listing limit.
        objects += CountLive(root->transform());
    }
    out << "Scene " << world.sceneName() << ": " << objects << " objects";
    constexpr size_t kListed = 16;
    if (!roots.empty()) out << ", where the top-level ones ended:";
    out << "\n";
    for (size_t i = 0; i < roots.size() && i < kListed; ++i) {
        const engine::GameObject& o = *roots[i];
        engine::Vec3 p = o.transform().position();
        // setw holds for the next item only, but left stays set until right undoes it.
        out << "  " << std::left << std::setw(20) << o.name << std::right << " (" << p.x << ", " << p.y << ", " << p.z << ")"
            << (o.activeInHierarchy() ? "" : " inactive") << "\n";
    }
    // With 20 roots, 16 are listed and 4 reported as more; the test keeps the unsigned subtraction
    // from wrapping.
    if (roots.size() > kListed) out << "  ... and " << roots.size() - kListed << " more\n";

    out << "Log: " << log.total() << " lines (" << log.count(engine::LogLevel::Info) << " info, "
        << log.count(engine::LogLevel::Warning) << " warnings, " << log.count(engine::LogLevel::Error) << " errors)";
    if (app.options().logFile) out << ", all in " << app.options().logFile->string();
    out << "\n";
    return out.str();
}

} // namespace ragdoll

// ragdoll-bench: the game's figures in one run, as a table and (with --json FILE) one JSON object.
//
//   taskset -c 2 ./build/dev/bench/game/ragdoll-bench --json /tmp/figures.json
//
// Every figure of the game itself comes from a child process of its own (fork), so that each
// starts cold as the game does and its memory is its own: start-up, bot play in a typical and in
// the heaviest level, a hundred levels of bot play for memory growth and store syncs, and steady
// kicking frames for allocations. The engine-over-Bullet ratios come from ragdoll_bench's scenes
// (BM_RagdollEngineOverBare), run in this process after the children.
//
// Allocations are counted by replacing the global operator new of this executable, per thread:
// the figure is the main thread's, where the frame runs (the store's writer and the level
// loader allocate on their own threads, on a schedule of their own).

#include "frontends/app/GameApp.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physics/PhysicsSystem.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

// ---- allocation counter ----

namespace {
thread_local uint64_t tAllocations = 0;

void* CountedAlloc(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++tAllocations;
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(align)), size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
double StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1);
    return 0;
}

// Runs `work` in a child process and returns what it returned; {"error": ...} when it failed.
json InChild(const std::function<json()>& work) {
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {{"error", "pipe failed"}};
    pid_t pid = fork();
    if (pid < 0) return {{"error", "fork failed"}};
    if (pid == 0) {
        close(fds[0]);
        json out;
        try {
            out = work();
        } catch (const std::exception& e) {
            out = {{"error", e.what()}};
        }
        std::string text = out.dump();
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (text.empty()) return {{"error", "the child ended with status " + std::to_string(status)}};
    return json::parse(text, nullptr, false);
}

// A fresh data folder for one child, removed when it ends.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ragdoll-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

ragdoll::LaunchOptions BotOptions(const std::filesystem::path& data) {
    ragdoll::LaunchOptions o;
    o.headless = true;
    o.autoplay = true;
    o.seed = 1;
    o.contentDir = RAGDOLL_CONTENT_DIR;
    o.dataDir = data;
    o.scene = "Gameplay";
    o.prefs = {{"FirstUse", 1}};
    return o;
}

std::unique_ptr<ragdoll::GameApp> MakeApp(const ragdoll::LaunchOptions& o) {
    std::string error;
    auto app = ragdoll::GameApp::Create(o, error);
    if (!app) throw std::runtime_error("the game did not start: " + error);
    return app;
}

// From launch to the end of the first frame, on the default start scene.
json Startup() {
    TempFolder folder;
    ragdoll::LaunchOptions o;
    o.headless = true;
    o.seed = 1;
    o.contentDir = RAGDOLL_CONTENT_DIR;
    o.dataDir = folder.path;
    Clock::time_point start = Clock::now();
    auto app = MakeApp(o);
    app->Frame(kDt);
    double seconds = SecondsSince(start);
    return {{"seconds", seconds}};
}

// Bot play of `seconds` of game time from level `levelIndex` (kicking, the default mode), after
// `warmUp` seconds: frame time over the physics step's, game time over real time, peak memory.
// The frame figure is that of the frames of play: a frame that builds a level (over 100 object
// trees changed: the next level's objects instantiated, the last one's destroyed) is a load, not
// a frame of play, and is left out of both sides; "frame_over_physics_all" keeps every frame.
json LevelPlay(int levelIndex, double warmUp, double seconds) {
    TempFolder folder;
    auto o = BotOptions(folder.path);
    o.prefs.push_back({"LevelNum", levelIndex});
    auto app = MakeApp(o);
    for (double t = 0; t < warmUp; t += kDt) app->Frame(kDt);
    auto& physics = app->world().System<engine::PhysicsSystem>();
    physics.ResetStepTimes();
    auto stepSeconds = [&] {
        const engine::PhysicsStepTimes& st = physics.stepTimes();
        return st.sync + st.simulate + st.writeBack + st.events;
    };
    constexpr uint64_t kLoadChanges = 100;
    const int64_t frames = static_cast<int64_t>(seconds / kDt);
    double real = 0, loadReal = 0, loadStep = 0;
    int loads = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const uint64_t changes = engine::GameObject::HierarchyChangeCount();
        const double step0 = stepSeconds();
        Clock::time_point start = Clock::now();
        app->Frame(kDt);
        const double frame = SecondsSince(start);
        real += frame;
        if (engine::GameObject::HierarchyChangeCount() - changes > kLoadChanges) {
            ++loads;
            loadReal += frame;
            loadStep += stepSeconds() - step0;
        }
    }
    const double step = stepSeconds();
    const int64_t steps = physics.stepTimes().steps;
    std::string error;
    app->Shutdown(error);
    const double playStep = step - loadStep;
    return {{"frame_over_physics", playStep > 0 ? (real - loadReal) / playStep : 0},
            {"frame_over_physics_all", step > 0 ? real / step : 0},
            {"level_builds", loads},
            {"level_build_share", real > 0 ? loadReal / real : 0},
            {"game_seconds_per_second", real > 0 ? static_cast<double>(frames) * kDt / real : 0},
            {"physics_steps", steps},
            {"peak_rss_mib", StatusKiB("VmHWM") / 1024}};
}

// Web-shooter bot play (the mode that wins fastest) until the store counts 100 levels won:
// resident memory when the 10th and the 100th level are won, and the main thread's waits on the
// disk.
json HundredLevels() {
    TempFolder folder;
    auto o = BotOptions(folder.path);
    o.prefs = {{"FirstUse", 1}, {"Web Shooter", 1}, {"Web ShooterC", 1}, {"SelectedMode", 2}};
    auto app = MakeApp(o);
    // Levels won, as the store counts them: the first pass's level index, then the random
    // phase's count (which starts at the number of levels).
    auto won = [&] {
        engine::KeyValueStore& store = app->store();
        return store.GetInt("AllLevelCompleted") ? store.GetInt("AfterGameCompleteLevelNum") : store.GetInt("LevelNum");
    };
    const uint64_t syncs0 = app->store().OwnerThreadSyncs();
    double rss10 = 0, rss100 = 0, t = 0;
    constexpr double kLimit = 1200; // game seconds
    while (won() < 100 && t < kLimit) {
        app->Frame(kDt);
        t += kDt;
        if (rss10 == 0 && won() >= 10) rss10 = StatusKiB("VmRSS");
    }
    if (won() >= 100) rss100 = StatusKiB("VmRSS");
    const uint64_t syncs = app->store().OwnerThreadSyncs() - syncs0;
    const int levels = won();
    std::string error;
    app->Shutdown(error);
    json out = {{"levels_won", levels}, {"game_seconds", t}, {"syncs_per_minute", static_cast<double>(syncs) / (t / 60)}};
    if (rss10 > 0 && rss100 > 0) out["rss_growth"] = rss100 / rss10;
    return out;
}

// Allocations per frame of steady kicking bot play: 600 frames after 5 s of warm-up, leaving
// out a level's build (a frame that changes over 100 object trees: the next level's objects
// instantiated) and the 2 s after it, as the level starts; and the mean over every frame played.
json KickAllocations() {
    TempFolder folder;
    auto o = BotOptions(folder.path);
    o.prefs.push_back({"LevelNum", 4});
    auto app = MakeApp(o);
    for (double t = 0; t < 5; t += kDt) app->Frame(kDt);
    constexpr int kFrames = 600, kSettleFrames = 120, kLoadChanges = 100;
    uint64_t worst = 0, steadyWorst = 0, total = 0, steady = 0;
    int played = 0, counted = 0, settling = 0, loads = 0;
    while (counted < kFrames && played < 10 * kFrames) {
        const uint64_t before = tAllocations;
        const uint64_t changes = engine::GameObject::HierarchyChangeCount();
        app->Frame(kDt);
        const uint64_t n = tAllocations - before;
        ++played;
        total += n;
        worst = std::max(worst, n);
        if (engine::GameObject::HierarchyChangeCount() - changes > kLoadChanges) {
            settling = kSettleFrames;
            ++loads;
        } else if (settling > 0) {
            --settling;
        } else {
            steady += n;
            steadyWorst = std::max(steadyWorst, n);
            ++counted;
        }
    }
    std::string error;
    app->Shutdown(error);
    return {{"per_frame", counted > 0 ? static_cast<double>(steady) / counted : -1},
            {"steady_worst_frame", steadyWorst},
            {"per_frame_all", static_cast<double>(total) / played},
            {"worst_frame", worst},
            {"level_builds", loads}};
}

// The engine-over-Bullet ratios of ragdoll_bench's standing ragdolls, 1, 10 and 50 of them,
// with the counters that say where a ratio comes from and how busy the machine was.
struct Overhead {
    double ratio = -1;
    double bareMsPerStep = -1; // bare Bullet's step: it moves with the machine's load
    double ownShare = -1;      // the engine's own work over a bare step
    double bulletRatio = -1;   // Bullet's step inside the engine over the bare one
};

class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, Overhead> runs;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& reported) override {
        for (const Run& r : reported) {
            auto counter = [&](const char* key) {
                auto it = r.counters.find(key);
                return it != r.counters.end() ? it->second.value : -1.0;
            };
            if (counter("ratio") < 0) continue;
            runs[r.benchmark_name()] = {counter("ratio"), counter("bareMsPerStep"), counter("ownShare"), counter("bulletRatio")};
        }
    }
};

std::map<int, Overhead> OverheadRatios(double minTime) {
    std::string filterFlag = "--benchmark_filter=BM_RagdollEngineOverBare/(1|10|50)$";
    std::string timeFlag = "--benchmark_min_time=" + std::to_string(minTime);
    std::string name = "ragdoll-bench";
    std::vector<char*> argv = {name.data(), filterFlag.data(), timeFlag.data()};
    int argc = static_cast<int>(argv.size());
    benchmark::Initialize(&argc, argv.data());
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<int, Overhead> out;
    for (auto& [benchName, overhead] : reporter.runs) {
        // "BM_RagdollEngineOverBare/10/min_time:2.000"
        size_t slash = benchName.find('/');
        if (slash != std::string::npos) out[std::atoi(benchName.c_str() + slash + 1)] = overhead;
    }
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Number(const json& j, const char* key) { return j.is_object() && j.contains(key) ? j[key].get<double>() : -1; }

void Usage() {
    std::cout << "ragdoll-bench [--json FILE] [--quick] [--only PARTS]\n"
                 "  PARTS: a comma-separated list of startup, levels, hundred, kick, overhead (default: all)\n";
}

} // namespace

int main(int argc, char** argv) {
    std::string jsonFile;
    bool quick = false;
    std::string only; // the parts to run, comma-separated; empty: all
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json" && i + 1 < argc) jsonFile = argv[++i];
        else if (a == "--quick") quick = true;
        else if (a == "--only" && i + 1 < argc) only = "," + std::string(argv[++i]) + ",";
        else {
            Usage();
            return a == "--help" ? 0 : 2;
        }
    }

    auto runs = [&](const char* part) { return only.empty() || only.find("," + std::string(part) + ",") != std::string::npos; };
    json figures = json::object();
    json notes = json::object();
    auto note = [&](const char* what, const json& j) {
        if (j.is_object() && j.contains("error")) {
            std::cerr << "ragdoll-bench: " << what << ": " << j["error"].get<std::string>() << "\n";
            notes[what] = j["error"];
        }
    };

    std::vector<double> startups;
    for (int i = 0; runs("startup") && i < (quick ? 3 : 7); ++i) {
        json s = InChild(Startup);
        note("startup", s);
        if (Number(s, "seconds") >= 0) startups.push_back(Number(s, "seconds"));
    }
    if (runs("startup")) figures["startup_seconds_headless"] = Median(startups);

    std::vector<double> overPhysics, overPhysicsAll, buildShare, speedTypical, speedHeaviest, peak;
    std::vector<double> builds;
    for (int i = 0; runs("levels") && i < (quick ? 1 : 3); ++i) {
        // Level 5 (index 4): five ragdolls, the size most levels have.
        json typical = InChild([] { return LevelPlay(4, 2, 20); });
        note("typical level", typical);
        if (Number(typical, "frame_over_physics") > 0) {
            overPhysics.push_back(Number(typical, "frame_over_physics"));
            overPhysicsAll.push_back(Number(typical, "frame_over_physics_all"));
            builds.push_back(Number(typical, "level_builds"));
            buildShare.push_back(Number(typical, "level_build_share"));
            speedTypical.push_back(Number(typical, "game_seconds_per_second"));
            peak.push_back(Number(typical, "peak_rss_mib"));
        }
        // Level 15 (index 14): the most ragdolls among the most props.
        json heaviest = InChild([] { return LevelPlay(14, 2, 10); });
        note("heaviest level", heaviest);
        if (Number(heaviest, "game_seconds_per_second") > 0) speedHeaviest.push_back(Number(heaviest, "game_seconds_per_second"));
    }
    if (runs("levels")) {
        figures["frame_over_physics_typical"] = Median(overPhysics);
        figures["game_seconds_per_second_typical"] = Median(speedTypical);
        figures["game_seconds_per_second_heaviest"] = Median(speedHeaviest);
        figures["peak_rss_mib_level"] = Median(peak);
    }

    json hundred = json::object();
    if (runs("hundred")) {
        hundred = InChild(HundredLevels);
        note("hundred levels", hundred);
        figures["rss_growth_level10_to_level100"] = hundred.contains("rss_growth") ? hundred["rss_growth"] : json(nullptr);
        figures["main_thread_store_syncs_per_minute"] = Number(hundred, "syncs_per_minute");
        if (hundred.contains("levels_won") && hundred["levels_won"].get<int>() < 100)
            notes["hundred levels"] = "the bot won only " + hundred["levels_won"].dump() + " levels";
    }

    json kick = json::object();
    if (runs("kick")) {
        kick = InChild(KickAllocations);
        note("kick allocations", kick);
        figures["allocations_per_frame_kick"] = Number(kick, "per_frame");
    }

    Overhead at50;
    if (runs("overhead")) {
        std::map<int, Overhead> overheads = OverheadRatios(quick ? 0.5 : 2.0);
        for (int n : {1, 10, 50}) figures["frame_overhead_vs_bullet_" + std::to_string(n)] = overheads.count(n) ? overheads[n].ratio : -1;
        if (overheads.count(50)) at50 = overheads[50];
    }

    struct Row {
        const char* key;
        const char* goal;
    };
    const Row rows[] = {{"frame_overhead_vs_bullet_1", ""},
                        {"frame_overhead_vs_bullet_10", "<= 1.10"},
                        {"frame_overhead_vs_bullet_50", "<= 1.10"},
                        {"frame_over_physics_typical", "<= 1.15"},
                        {"game_seconds_per_second_typical", ""},
                        {"game_seconds_per_second_heaviest", ""},
                        {"startup_seconds_headless", "<= 0.05"},
                        {"peak_rss_mib_level", ""},
                        {"rss_growth_level10_to_level100", "<= 1.05"},
                        {"allocations_per_frame_kick", "0"},
                        {"main_thread_store_syncs_per_minute", "0"}};
    std::cout << std::left << std::setw(36) << "figure" << std::setw(12) << "value"
              << "goal\n";
    for (const Row& r : rows) {
        std::cout << std::left << std::setw(36) << r.key << std::setw(12);
        const json v = figures.value(r.key, json(nullptr));
        if (v.is_number()) {
            std::ostringstream s;
            s << std::fixed << std::setprecision(3) << v.get<double>();
            std::cout << s.str();
        } else {
            std::cout << "n/a";
        }
        std::cout << r.goal << "\n";
    }
    if (runs("overhead") && at50.ratio >= 0)
        std::cout << "(50 ragdolls: bare Bullet's step " << std::fixed << std::setprecision(2) << at50.bareMsPerStep
                  << " ms, which moves with the machine's load; the engine's own work " << std::setprecision(3) << at50.ownShare
                  << " of it, Bullet's step inside the engine " << at50.bulletRatio << " of the bare one)\n";
    if (runs("kick"))
        std::cout << "(kick frames: " << kick.value("steady_worst_frame", 0) << " allocations in the worst steady one; "
                  << std::fixed << std::setprecision(1) << kick.value("per_frame_all", 0.0) << " a frame over every frame played, "
                  << kick.value("level_builds", 0) << " level builds among them, the worst " << kick.value("worst_frame", 0) << ")\n";
    if (runs("hundred"))
        std::cout << "(hundred levels: " << hundred.value("levels_won", 0) << " won in " << std::fixed << std::setprecision(0)
                  << hundred.value("game_seconds", 0.0) << " s of game time)\n";
    if (runs("levels") && !overPhysics.empty())
        std::cout << "(typical level: " << std::fixed << std::setprecision(3) << Median(overPhysicsAll)
                  << " frame over physics with the frames that build a level, " << std::setprecision(0) << Median(builds)
                  << " such frames taking " << std::setprecision(1) << Median(buildShare) * 100 << " % of the time)\n";
    for (auto& [k, v] : notes.items()) std::cout << "note: " << k << ": " << v.dump() << "\n";

    if (!jsonFile.empty()) {
        std::ofstream out(jsonFile);
        out << figures.dump(2) << "\n";
        if (!out) {
            std::cerr << "ragdoll-bench: could not write " << jsonFile << "\n";
            return 1;
        }
    }
    return 0;
}

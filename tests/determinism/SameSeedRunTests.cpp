// Two headless bot runs with the same seed, started side by side while a neighbour keeps the
// machine busy, say and store the same things on the same frames: nothing a run does may depend
// on how fast the machine is (level loads on worker threads land on frames fixed by the clock).

#include "app/TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct BotRun {
    apptest::ProcessResult result;
    std::string prefs;
    std::vector<std::string> lines; // frame, level and text of each log line
};

// The log without its `time` field, which is real time and differs from run to run, and with
// the run's own folder (named in its first line) written as <folder>.
std::vector<std::string> FrameLevelText(const std::string& log, const std::string& folder) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        std::string text = j.at("text").get<std::string>();
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), "<folder>");
        out.push_back(std::to_string(j.at("frame").get<int64_t>()) + " [" + j.at("level").get<std::string>() + "] " + text);
    }
    return out;
}

// Keeps `threads` cores busy until destroyed.
class BusyNeighbour {
public:
    explicit BusyNeighbour(int threads) {
        for (int i = 0; i < threads; ++i)
            burners_.emplace_back([this] {
                volatile uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1442695040888963407ull;
            });
    }
    ~BusyNeighbour() {
        stop_ = true;
        for (auto& t : burners_) t.join();
    }
    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> burners_;
};

TEST(SameSeedRuns, TwoBotRunsSideBySideOnABusyMachineLogAndStoreTheSame) {
    apptest::TestFolder folder;
    BotRun runs[2];
    {
        BusyNeighbour neighbour(2);
        std::vector<std::thread> players;
        for (int i = 0; i < 2; ++i)
            players.emplace_back([&, i] {
                const std::string n = std::to_string(i);
                runs[i].result = apptest::RunProcess(
                    RAGDOLL_BINARY,
                    {"--headless", "--autoplay", "--seconds", "40", "--seed", "5", "--data-dir", (folder / ("data" + n)).string(),
                     "--log", (folder / ("log" + n + ".jsonl")).string(), "--events",
                     (folder / ("events" + n + ".jsonl")).string(), "--prefs-out", (folder / ("prefs" + n + ".json")).string()});
            });
        for (auto& p : players) p.join();
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(runs[i].result.exitCode, 0) << "run " << i << ": " << runs[i].result.err;
        const std::string n = std::to_string(i);
        runs[i].lines = FrameLevelText(apptest::ReadFile(folder / ("log" + n + ".jsonl")), (folder / ("data" + n)).string());
        runs[i].prefs = apptest::ReadFile(folder / ("prefs" + n + ".json"));
    }
    ASSERT_FALSE(runs[0].lines.empty());
    const size_t common = std::min(runs[0].lines.size(), runs[1].lines.size());
    for (size_t k = 0; k < common; ++k) ASSERT_EQ(runs[0].lines[k], runs[1].lines[k]) << "the runs part at log line " << k + 1;
    EXPECT_EQ(runs[0].lines.size(), runs[1].lines.size());
    EXPECT_EQ(nlohmann::json::parse(runs[0].prefs), nlohmann::json::parse(runs[1].prefs));
    EXPECT_GT(nlohmann::json::parse(runs[0].prefs).value("KilledRagdolls", 0), 0) << "the bot played";
}

// The dent range: cannon balls dent steel plates, and every dent writes its line.
TEST(SameSeedRuns, TwoRunsOfTheDentRangeLogTheSame) {
    apptest::TestFolder folder;
    std::vector<std::string> lines[2];
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        const auto result = apptest::RunProcess(RAGDOLL_BINARY, {"--headless", "--scene", "DentRange", "--seconds", "2", "--seed", "5",
                                                                 "--data-dir", (folder / ("data" + n)).string(), "--log",
                                                                 (folder / ("log" + n + ".jsonl")).string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        lines[i] = FrameLevelText(apptest::ReadFile(folder / ("log" + n + ".jsonl")), (folder / ("data" + n)).string());
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_GE(std::count_if(lines[0].begin(), lines[0].end(), [](const std::string& l) { return l.ends_with("ms"); }), 3)
        << "the plates were dented";
}

} // namespace

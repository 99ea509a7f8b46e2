#pragma once
// A fresh folder for one test, removed with everything in it when the test ends; and running a
// program with its output captured.

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes `text` to a file in the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);

struct ProcessResult {
    int exitCode = -1; // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
};

// Runs `program` with `args`, stdin from /dev/null, DISPLAY and WAYLAND_DISPLAY unset, then the
// "NAME=value" entries of `env` set.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

// The path of `name` on PATH, or empty.
std::string FindOnPath(const std::string& name);

} // namespace apptest

/*
 * Checks how the data folder is chosen and created: a path given by the caller is taken as it is,
 * and without one XDG_DATA_HOME and then HOME decide. Each test works inside its own TempDir, and
 * the table test changes both variables through ScopedEnv, so later tests see the old environment
 * again. A failure must show as an empty result together with a message that helps the user.
 */
#include "platform/storage/DataFolder.hpp"
#include "storage/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using engine::DataFolder;
using storage_test::TempDir;

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The pointer from getenv can go stale once setenv or unsetenv runs, so the old value is
        // copied first. If the variable was not set, old_ stays empty and the destructor unsets it
        // again.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolder, TheCommandLineFolderIsCreatedWithItsParents) {
    TempDir dir;
    std::string error;
    const auto folder = DataFolder::Resolve(dir / "a" / "b" / "data", &error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(*folder, dir / "a" / "b" / "data");
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_EQ(DataFolder::StoreFile(*folder), dir / "a" / "b" / "data" / "prefs.sqlite");

    // An existing folder is fine too, and a trailing separator makes no difference.
    const auto again = DataFolder::Resolve(std::filesystem::path((dir / "a" / "b" / "data").string() + "/"), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *folder);
}

TEST(DataFolder, ARelativeFolderBecomesAbsolute) {
    TempDir dir;
    const auto relative = std::filesystem::relative(dir / "rel", std::filesystem::current_path());
    std::string error;
    const auto folder = DataFolder::Resolve(relative, &error);
    ASSERT_TRUE(folder) << error;
    EXPECT_TRUE(folder->is_absolute());
    // The relative path may spell the folder differently, for example through a symlink, so this
    // compares the folders on disk and not the path text.
    EXPECT_TRUE(std::filesystem::equivalent(*folder, dir / "rel"));
}

// Where the folder goes without --data-dir, by environment.
struct EnvCase {
    const char* name;
    std::optional<std::string> xdg; // relative to the temp folder unless it starts with '!'
    bool home;
    const char* expected; // relative to the temp folder; nullptr for an error
};

class DataFolderDefault : public ::testing::TestWithParam<EnvCase> {};

TEST_P(DataFolderDefault, FollowsXdgThenHome) {
    const EnvCase& c = GetParam();
    TempDir dir;
    std::optional<std::string> xdg;
    // "xdg" becomes a path inside the temp folder, "!relative/xdg" is passed on as "relative/xdg",
    // and "!" alone gives an empty variable. Reading the first character needs a table string that
    // is not empty.
    if (c.xdg) xdg = (*c.xdg)[0] == '!' ? c.xdg->substr(1) : (dir / *c.xdg).string();
    ScopedEnv xdgEnv("XDG_DATA_HOME", xdg);
    ScopedEnv homeEnv("HOME", c.home ? std::optional<std::string>((dir / "home").string()) : std::nullopt);

    std::string error;
    const auto folder = DataFolder::Resolve(std::nullopt, &error);
    if (!c.expected) {
        EXPECT_FALSE(folder);
        // With neither variable usable the message has to name the option that gets the user out
        // of it.
        EXPECT_NE(error.find("--data-dir"), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(*folder, dir / c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

INSTANTIATE_TEST_SUITE_P(Table, DataFolderDefault,
                         ::testing::Values(EnvCase{"Xdg", std::string("xdg"), true, "xdg/ragdoll"},
                                           EnvCase{"XdgWithoutHome", std::string("xdg"), false, "xdg/ragdoll"},
                                           EnvCase{"NoXdg", std::nullopt, true, "home/.local/share/ragdoll"},
                                           EnvCase{"EmptyXdg", std::string("!"), true, "home/.local/share/ragdoll"},
                                           EnvCase{"RelativeXdgIsIgnored", std::string("!relative/xdg"), true,
                                                   "home/.local/share/ragdoll"},
                                           EnvCase{"Nothing", std::nullopt, false, nullptr}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DataFolder, AFolderThatCannotBeCreatedIsAnErrorNamingIt) {
    TempDir dir;
    std::ofstream(dir / "file") << "not a folder";
    // The first path is itself a regular file and the second has one as its parent, so neither can
    // become a folder.
    for (const auto& bad : {dir / "file", dir / "file" / "data"}) {
        std::string error;
        EXPECT_FALSE(DataFolder::Resolve(bad, &error));
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    }
    std::string error;
    // An empty path is still a given path: unlike nullopt it must not fall back to the
    // environment.
    EXPECT_FALSE(DataFolder::Resolve(std::filesystem::path(), &error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

} // namespace

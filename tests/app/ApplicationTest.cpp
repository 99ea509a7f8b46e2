/*
 * Checks the application's settings, its key-value store and the way web addresses are opened.
 * Headless, OpenURL logs and records the address and returns false; on the desktop it passes the
 * address to an opener function, whose result it returns and whose error text it logs.
 * SystemBrowser is tested apart from Application: it first checks that the address is a web
 * address, then starts a program with it. The tests give it small files in a temporary folder in
 * place of a real browser and read back what the program recorded.
 */
#include "platform/app/Application.hpp"
#include "app/TestFolder.hpp"
#include "platform/app/SystemBrowser.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using engine::Application;
using engine::NetworkReachability;
using engine::RuntimePlatform;
using engine::SystemBrowser;
namespace fs = std::filesystem;

TEST(Application, StartsWithTheDefaultsAndTakesChanges) {
    engine::World world;
    // Asked for without settings, the application runs as Headless.
    Application& app = world.System<Application>();
    EXPECT_EQ(app.identifier(), "com.studio.ragdoll");
    EXPECT_EQ(app.platform(), RuntimePlatform::Headless);
    EXPECT_EQ(app.targetFrameRate(), 60);
    EXPECT_EQ(app.sleepTimeout(), engine::SleepTimeout::SystemSetting);
    EXPECT_EQ(app.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(app.isOnline());

    // isOnline follows the reachability: it is false only for NotReachable, and both the local
    // network and carrier data count as online.
    app.SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_FALSE(app.isOnline());
    app.SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(app.isOnline());
    app.SetTargetFrameRate(30);
    app.SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(app.targetFrameRate(), 30);
    EXPECT_EQ(app.sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST(Application, UsesTheStoreItIsGivenElseOneInMemory) {
    engine::World world;
    Application& app = world.System<Application>();
    ASSERT_TRUE(app.store().SetInt("coins", 3));
    EXPECT_EQ(app.store().File(), ":memory:");

    auto device = engine::KeyValueStore::InMemory();
    // SetStore gets a plain pointer and the test keeps ownership. Nothing is carried over from the
    // in-memory store, so "coins" is gone.
    app.SetStore(device.get());
    EXPECT_FALSE(app.store().HasKey("coins"));
    app.store().SetInt("level", 2);
    // Written through the application and read from the device store directly, which shows that
    // both are the same store.
    EXPECT_EQ(device->GetInt("level"), 2);
}

TEST(Application, HeadlessOpenUrlOnlyLogs) {
    engine::ScopedLogCapture log;
    engine::World world;
    Application& app = world.System<Application>();
    EXPECT_FALSE(app.OpenURL("https://example.com/privacy"));
    EXPECT_TRUE(log->Contains("https://example.com/privacy"));
    ASSERT_EQ(app.requestedUrls().size(), 1u);
    EXPECT_EQ(app.requestedUrls()[0], "https://example.com/privacy");
}

TEST(Application, DesktopOpenUrlGoesToTheOpenerAndLogsFailures) {
    engine::ScopedLogCapture log;
    engine::World world;
    engine::ApplicationSettings settings;
    settings.platform = RuntimePlatform::Desktop;
    // Added with its own settings, since the default application would be headless and would not
    // call the opener.
    Application& app = world.AddSystem<Application>(world, settings);
    std::vector<std::string> opened;
    // Succeeds only for addresses containing "good" but fills in the error each time; the returned
    // value decides whether the call failed.
    app.SetUrlOpener([&](const std::string& address, std::string& error) {
        opened.push_back(address);
        error = "no browser here";
        return address.find("good") != std::string::npos;
    });
    EXPECT_TRUE(app.OpenURL("https://good.example"));
    EXPECT_FALSE(app.OpenURL("https://bad.example"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://good.example", "https://bad.example"}));
    EXPECT_TRUE(log->Contains("no browser here"));
}

TEST(SystemBrowser, AcceptsOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool web;
    } cases[] = {
        {"https://example.com", true},
        {"http://example.com/a?b=c&d=e#f", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://play.example/store?id=com.studio.ragdoll", true},
        {"https://", false},
        {"http:/example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"--help", false},
        {"", false},
        {"https://example.com/\nsecond line", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemBrowser::IsWebAddress(c.address), c.web) << c.address;
}

// A stand-in for xdg-open that records how many arguments it got and the first one.
fs::path WriteRecorder(const apptest::TestFolder& folder) {
    fs::path record = folder / "record.txt";
    // The script writes to a .tmp file and then renames it, so record.txt appears only when it is
    // complete. WaitForFile relies on this, as it waits just for the file to exist.
    fs::path script =
        folder.Write("fake-xdg-open", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" + record.string() + ".tmp\"\nmv \"" +
                                          record.string() + ".tmp\" \"" + record.string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Looks every 10 ms, at most 1000 times, so it gives up after about 10 s and reads the file
// anyway. The wait is needed because the program runs as a separate process.
std::string WaitForFile(const fs::path& file) {
    for (int i = 0; i < 1000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return apptest::ReadFile(file);
}

TEST(SystemBrowser, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    apptest::TestFolder folder;
    SystemBrowser browser(WriteRecorder(folder).string());
    // Everything a shell would act on: spaces, quotes, separators, substitutions.
    const fs::path marker = folder / "pwned";
    // The marker file would be created by the command after the semicolon, by the $( ) or by the
    // backticks, so any one of them being run shows up.
    const std::string address = "https://example.com/a b?q='x'\"y\";touch " + marker.string() + "&$(touch " + marker.string() +
                                ")`touch " + marker.string() + "`|cat";
    std::string error;
    ASSERT_TRUE(browser.Open(address, error)) << error;
    // The first line is the argument count. Had the address been split at its spaces, the count
    // would be above 1 and the second line would stop at the first space.
    EXPECT_EQ(WaitForFile(folder / "record.txt"), "1\n" + address);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(SystemBrowser, RefusesOtherAddressesBeforeStartingAnything) {
    apptest::TestFolder folder;
    SystemBrowser browser(WriteRecorder(folder).string());
    for (const char* address : {"file:///etc/passwd", "--version", "javascript:alert(1)"}) {
        std::string error;
        EXPECT_FALSE(browser.Open(address, error));
        EXPECT_NE(error.find("only http and https"), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(folder / "record.txt"));
}

TEST(SystemBrowser, ReportsAProgramThatCannotStart) {
    apptest::TestFolder folder;
    std::string error;
    EXPECT_FALSE(SystemBrowser((folder / "missing").string()).Open("https://example.com", error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;

    // Executable but not a program: exec itself fails, and the child says why.
    fs::path bogus = folder.Write("bogus", "not a program\n");
    ::chmod(bogus.c_str(), 0755);
    // Cleared so that the check below cannot match text left from the first failure.
    error.clear();
    EXPECT_FALSE(SystemBrowser(bogus.string()).Open("https://example.com", error));
    // The word comes from the system's message for a file it cannot execute, "Exec format error".
    EXPECT_NE(error.find("format"), std::string::npos) << error;
}

} // namespace

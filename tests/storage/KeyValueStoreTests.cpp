/*
 * Exercises a typed key-value store, in memory or in a SQLite file, from plain reads and writes to
 * refused files. The store's own reads see a write at once, while a background writer brings it to
 * the file later. Tests that check what reached the file therefore call Flush or Save first, or
 * close the store by leaving a scope, and then look with SqliteProbe or a second store. Two tables
 * drive the reads across types and the files that Open must turn down.
 */
#include "platform/storage/KeyValueStore.hpp"
#include "storage/SqliteProbe.hpp"
#include "storage/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

namespace {

using engine::KeyValueStore;
using storage_test::SqliteProbe;
using storage_test::TempDir;

// Records a failure but still returns null, since a fatal ASSERT cannot be used in a function that
// returns a value. A test that goes on to use the store needs its own ASSERT_NE to stop before
// dereferencing null.
std::unique_ptr<KeyValueStore> OpenOrFail(const std::filesystem::path& file) {
    std::string error;
    auto store = KeyValueStore::Open(file, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

// Binary mode keeps the comparison exact to the byte. A file that cannot be opened reads as an
// empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so the
// bytes are in place for whatever opens the file next.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

class KeyValueStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir, because members are initialised in order and this one uses it. Stores
    // opened in a test body are destroyed before the fixture, so the file is closed by the time
    // the folder is removed.
    std::filesystem::path file = dir / "prefs.sqlite";
};

TEST_F(KeyValueStoreTest, EveryTypeIsKeptAcrossCloseAndReopen) {
    // The length is given because the constructor without one would stop at the zero byte and keep
    // just "a".
    const std::string withZeroByte("a\0b", 3);
    const std::string large(200000, 'x');
    {
        // There is no Flush in this block: closing the store at its end has to write out whatever
        // is still pending.
        auto store = OpenOrFail(file);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->SetInt("LevelNum", 12));
        EXPECT_TRUE(store->SetInt("min", std::numeric_limits<int>::min()));
        EXPECT_TRUE(store->SetInt("max", std::numeric_limits<int>::max()));
        EXPECT_TRUE(store->SetFloat("volume", 0.1f));
        EXPECT_TRUE(store->SetFloat("negative", -1234.5678f));
        EXPECT_TRUE(store->SetFloat("infinite", std::numeric_limits<float>::infinity()));
        EXPECT_TRUE(store->SetFloat("tiny", std::numeric_limits<float>::denorm_min()));
        EXPECT_TRUE(store->SetString("name", "Zoë ☺"));
        EXPECT_TRUE(store->SetString("empty", ""));
        EXPECT_TRUE(store->SetString("zero byte", withZeroByte));
        EXPECT_TRUE(store->SetString("mode_config_json", large));
        EXPECT_TRUE(store->SetInt("", 5)); // the empty key is a key like any other
    }
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("LevelNum"), 12);
    EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(store->GetFloat("volume"), 0.1f); // bit-exact, not just close
    EXPECT_EQ(store->GetFloat("negative"), -1234.5678f);
    EXPECT_EQ(store->GetFloat("infinite"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->GetString("name"), "Zoë ☺");
    EXPECT_TRUE(store->HasKey("empty"));
    // The default differs from the stored value, so a stored empty string cannot be mistaken for
    // an absent key.
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetString("zero byte"), withZeroByte);
    EXPECT_EQ(store->GetString("mode_config_json"), large);
    EXPECT_EQ(store->GetInt(""), 5);
    EXPECT_EQ(store->LastError(), "");
}

TEST_F(KeyValueStoreTest, ValuesAreStoredAsTheirSqliteTypes) {
    {
        auto store = OpenOrFail(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("i", 1);
        store->SetFloat("f", 1.0f);
        store->SetString("s", "1");
    }
    // The values 1, 1.0f and "1" look alike, so the column type is what tells them apart after a
    // reopen. The whole float in particular must stay a real and not turn into an integer.
    SqliteProbe probe(file);
    EXPECT_EQ(probe.Text("SELECT typeof(value) FROM prefs WHERE key = 'i'"), "integer");
    EXPECT_EQ(probe.Text("SELECT typeof(value) FROM prefs WHERE key = 'f'"), "real");
    EXPECT_EQ(probe.Text("SELECT typeof(value) FROM prefs WHERE key = 's'"), "text");
}

TEST(KeyValueStore, AbsentKeysReadAsTheDefault) {
    auto store = KeyValueStore::InMemory();
    EXPECT_FALSE(store->HasKey("isSoundon"));
    EXPECT_EQ(store->GetInt("isSoundon"), 0);
    EXPECT_EQ(store->GetInt("isSoundon", 1), 1);
    EXPECT_EQ(store->GetFloat("speed"), 0.0f);
    EXPECT_EQ(store->GetFloat("speed", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("name"), "");
    EXPECT_EQ(store->GetString("name", "guest"), "guest");
    EXPECT_FALSE(store->HasKey("isSoundon")); // reading a default does not store it
    EXPECT_EQ(store->LastError(), "");
}

// What each typed read returns for a key stored with each type.
struct CrossRead {
    const char* name;
    std::function<void(KeyValueStore&)> set;
    // Expected results of the three reads. A value of -1, -1.0f or "def" means that the read gave
    // back its default because the stored type does not fit.
    int asInt;
    float asFloat;
    std::string asString;
};

class KeyValueStoreCrossRead : public ::testing::TestWithParam<CrossRead> {};

TEST_P(KeyValueStoreCrossRead, ReadsOfAnotherTypeGiveTheDefault) {
    const CrossRead& c = GetParam();
    auto store = KeyValueStore::InMemory();
    c.set(*store);
    // The defaults differ from what the table stores, so a converted value cannot pass for a
    // default. After SetFloat("k", 3.0f), for example, the int read must give -1 and not 3,
    // although 3.0 is whole.
    EXPECT_EQ(store->GetInt("k", -1), c.asInt);
    EXPECT_EQ(store->GetFloat("k", -1.0f), c.asFloat);
    EXPECT_EQ(store->GetString("k", "def"), c.asString);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyValueStoreCrossRead,
                         ::testing::Values(
                             // An int widens to float; nothing else converts.
                             CrossRead{"Int", [](KeyValueStore& s) { s.SetInt("k", 7); }, 7, 7.0f, "def"},
                             CrossRead{"Float", [](KeyValueStore& s) { s.SetFloat("k", 2.75f); }, -1, 2.75f, "def"},
                             CrossRead{"WholeFloat", [](KeyValueStore& s) { s.SetFloat("k", 3.0f); }, -1, 3.0f, "def"},
                             CrossRead{"NumericString", [](KeyValueStore& s) { s.SetString("k", "42"); }, -1, -1.0f, "42"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheValue) {
    {
        auto store = OpenOrFail(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("CurrentGun", 3);
        store->SetString("CurrentGun", "Cannon");
        EXPECT_EQ(store->GetInt("CurrentGun", -1), -1);
        EXPECT_EQ(store->GetString("CurrentGun"), "Cannon");
        store->SetFloat("CurrentGun", 0.5f);
        EXPECT_EQ(store->GetString("CurrentGun", "none"), "none");
    }
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    // Comparing the whole snapshot shows that the three sets left one row, the last one, and not
    // one row for each type.
    const std::vector<KeyValueStore::Entry> expected = {{"CurrentGun", 0.5f}};
    EXPECT_EQ(store->Snapshot(), expected);
}

TEST_F(KeyValueStoreTest, DeletedKeysAreGoneAfterReopen) {
    {
        auto store = OpenOrFail(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetInt("c", 3);
        EXPECT_TRUE(store->DeleteKey("b"));
        // Deleting an absent key counts as success, so callers need not ask HasKey first.
        EXPECT_TRUE(store->DeleteKey("never set"));
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetInt("b", 9), 9);
    }
    {
        auto store = OpenOrFail(file);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "c"}));
        EXPECT_TRUE(store->DeleteAll());
        EXPECT_TRUE(store->Keys().empty());
        EXPECT_TRUE(store->SetInt("after", 1)); // still usable after clearing
    }
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"after"});
}

TEST(KeyValueStore, SnapshotListsEveryKeyWithItsTypeInKeyOrder) {
    auto store = KeyValueStore::InMemory();
    // The keys are set out of order, so the sorted lists below cannot simply be the order of
    // insertion.
    store->SetString("b", "text");
    store->SetFloat("a", 1.5f);
    store->SetInt("c", 4);
    store->Set("d", KeyValueStore::Value{std::string("via Set")});
    const std::vector<KeyValueStore::Entry> expected = {
        {"a", 1.5f}, {"b", std::string("text")}, {"c", 4}, {"d", std::string("via Set")}};
    EXPECT_EQ(store->Snapshot(), expected);
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(KeyValueStore, NaNIsRefusedAndTheOldValueKept) {
    auto store = KeyValueStore::InMemory();
    store->SetFloat("speed", 2.0f);
    // SQLite turns a NaN into NULL when it is bound, so the number could not be read back. The
    // store has to refuse it up front and leave the earlier 2.0 alone.
    EXPECT_FALSE(store->SetFloat("speed", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(store->GetFloat("speed"), 2.0f);
    EXPECT_NE(store->LastError().find("\"speed\""), std::string::npos) << store->LastError();
    EXPECT_NE(store->LastError().find("NaN"), std::string::npos) << store->LastError();
}

TEST_F(KeyValueStoreTest, SaveLeavesEverythingInTheMainFile) {
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    store->SetInt("RateUsShown", 1);
    store->SetString("mode", "guns");
    // Save has to go further than making the writes durable: rows that sat only in the log would
    // be absent from the copy made below.
    ASSERT_TRUE(store->Save()) << store->LastError();
    // A copy of prefs.sqlite alone, without its log, taken while the store is still open.
    const auto copy = dir / "copy.sqlite";
    std::filesystem::copy_file(file, copy);
    auto copied = OpenOrFail(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetInt("RateUsShown"), 1);
    EXPECT_EQ(copied->GetString("mode"), "guns");
}

TEST_F(KeyValueStoreTest, AnotherConnectionsLockHoldsUpTheWriterNotTheCaller) {
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    SqliteProbe other(file);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's writer cannot commit until
    // this connection does.
    other.Exec("BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('other', 1)");
    // The write is accepted and reads back while the other side still holds the lock.
    EXPECT_TRUE(store->SetInt("mine", 2));
    EXPECT_EQ(store->GetInt("mine"), 2);
    // The last ticket belongs to the newest accepted write and the durable one to what has reached
    // the file, so the gap shows that "mine" is still pending. After the Flush below both must be
    // equal.
    EXPECT_LT(store->DurableTicket(), store->LastTicket());
    // The delay gives Flush time to start waiting before the lock goes. The thread uses `other` by
    // reference and must be joined before the test returns, so the check in between is an EXPECT:
    // an ASSERT that returned early would destroy a joinable thread and end the process.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.Exec("COMMIT");
    });
    EXPECT_TRUE(store->Flush()) << store->LastError(); // waits for the writer, which waited for the lock
    release.join();
    EXPECT_EQ(store->DurableTicket(), store->LastTicket());
    // Both rows must be there: the delayed write may not undo what the other connection committed.
    EXPECT_EQ(SqliteProbe(file).Text("SELECT group_concat(key || '=' || value, ',') FROM (SELECT * FROM prefs ORDER BY key)"),
              "mine=2,other=1");
}

TEST_F(KeyValueStoreTest, WritesReachTheDiskInOrderWithoutTheCallerWaiting) {
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    // All 200 writes go to one key, so the file shows 199 at the end only if the last write wins.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(store->SetInt("LevelNum", i));
    store->DeleteKey("gone");
    // Delete and set hit the same key, so swapping them on the way to the disk would leave no row.
    store->SetString("gone", "back");
    // Counts the times the calling thread had to wait for the writer; queueing the writes above
    // must not add to it.
    EXPECT_EQ(store->OwnerThreadSyncs(), 0u);
    ASSERT_TRUE(store->Flush());
    const uint64_t waits = store->OwnerThreadSyncs(); // 0 when the writer was already done
    // Whether Flush waits depends on how far the writer has come, so both 0 and 1 are right and an
    // exact number would make the test flaky.
    EXPECT_LE(waits, 1u);
    EXPECT_TRUE(store->Flush()); // nothing pending: no wait
    EXPECT_EQ(store->OwnerThreadSyncs(), waits);
    EXPECT_EQ(SqliteProbe(file).Text("SELECT value FROM prefs WHERE key = 'LevelNum'"), "199");
    EXPECT_EQ(SqliteProbe(file).Text("SELECT value FROM prefs WHERE key = 'gone'"), "back");
}

TEST_F(KeyValueStoreTest, HeldWritesCanBeDiscardedLeavingTheFileUntouched) {
    {
        auto store = OpenOrFail(file);
        store->SetInt("LevelNum", 3);
        ASSERT_TRUE(store->Save());
    }
    // Taken after the store is closed, so nothing of the first block is still on its way to the
    // file.
    const std::string before = ReadBytes(file);
    {
        auto store = OpenOrFail(file);
        // From here on writes change what the store reads but stay out of the file, until Discard
        // drops them or Release lets them through.
        store->Hold();
        store->SetInt("LevelNum", 9);
        store->SetString("fresh", "x");
        // Deletes a key that is in the file, so Discard has to bring back a stored value (3) as
        // well as forget the new key.
        store->DeleteKey("LevelNum");
        EXPECT_FALSE(store->HasKey("LevelNum"));
        store->Discard();
        EXPECT_EQ(store->GetInt("LevelNum"), 3);
        EXPECT_FALSE(store->HasKey("fresh"));
        EXPECT_TRUE(store->Flush());
    }
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // database files.
    EXPECT_TRUE(ReadBytes(file) == before) << "a discarded start changed the file";
    {
        auto store = OpenOrFail(file);
        store->Hold();
        store->SetInt("LevelNum", 4);
        // Lets the held write go to the file and ends the hold, so "after" below takes the normal
        // path. Both must be found after the reopen.
        store->Release();
        store->SetInt("after", 1);
        EXPECT_TRUE(store->Flush());
    }
    auto reopened = OpenOrFail(file);
    EXPECT_EQ(reopened->GetInt("LevelNum"), 4);
    EXPECT_EQ(reopened->GetInt("after"), 1);
}

TEST_F(KeyValueStoreTest, AWriteTheDiskRefusesIsReportedByFlush) {
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    // A trigger stands in for a full disk: the table refuses this one key.
    SqliteProbe(file).Exec("CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    // RAISE(ABORT) backs out the failing statement alone and keeps earlier changes of its
    // transaction, so "good" can survive even if both writes share one.
    store->SetInt("good", 1);
    store->SetInt("bad", 2);
    EXPECT_EQ(store->GetInt("bad"), 2); // the run reads what it wrote
    EXPECT_FALSE(store->Flush());
    EXPECT_NE(store->LastError().find("\"bad\""), std::string::npos) << store->LastError();
    // Taking the failure also clears it, so the second call gives an empty string.
    EXPECT_NE(store->TakeWriteFailure().find("no room"), std::string::npos);
    EXPECT_EQ(store->TakeWriteFailure(), "");
    EXPECT_TRUE(store->Flush()); // reported once
    EXPECT_EQ(SqliteProbe(file).Text("SELECT value FROM prefs WHERE key = 'good'"), "1");
}

TEST_F(KeyValueStoreTest, AnEmptyFileBecomesAnEmptyStore) {
    WriteBytes(file, ""); // what a crash right after creating the file leaves
    auto store = OpenOrFail(file);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(store->SetInt("k", 1));
}

// A file Open must refuse, with a message naming it, without changing a byte of it.
struct BadFile {
    const char* name;
    // Makes the bad file in the given folder and returns the path to open.
    std::function<std::filesystem::path(const std::filesystem::path&)> make;
    const char* reason; // part of the message
};

class KeyValueStoreBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(KeyValueStoreBadFile, IsRefusedWithAMessageNamingTheFile) {
    const BadFile& c = GetParam();
    TempDir dir;
    const auto file = c.make(dir.Path());
    // The folder and the missing path have no bytes to compare, so the check for an unchanged file
    // is left out for them.
    const bool isFile = std::filesystem::is_regular_file(file);
    const std::string before = isFile ? ReadBytes(file) : "";

    std::string error;
    EXPECT_EQ(KeyValueStore::Open(file, &error), nullptr);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    if (isFile) {
        EXPECT_TRUE(ReadBytes(file) == before) << "the file was changed";
    }
    EXPECT_EQ(KeyValueStore::Open(file, nullptr), nullptr); // no message wanted: still no crash
}

// Builds a real store of several pages and then damages one page in the middle. The header on the
// first page stays intact, so the file still passes for a SQLite database and Open has to find the
// damage further in.
std::filesystem::path MakeCorruptStore(const std::filesystem::path& dir) {
    const auto file = dir / "prefs.sqlite";
    {
        auto store = KeyValueStore::Open(file, nullptr);
        // 500 values of 100 characters make at least 50,000 bytes, well over the 12,288 that the
        // size check below asks for. The store closes at the end of the block, before the raw
        // bytes are read.
        for (int i = 0; i < 500; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    // Scribble over the second page, a page of the table's tree.
    std::string bytes = ReadBytes(file);
    EXPECT_GT(bytes.size(), 3 * 4096u);
    // Overwrites offsets 4096 to 8191 with the low byte of i * 7: offset 4096 gets 0, 4097 gets 7,
    // 4098 gets 14. The pattern is fixed, so each run damages the file in the same way.
    for (size_t i = 4096; i < 2 * 4096 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteBytes(file, bytes);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueStoreBadFile,
    ::testing::Values(BadFile{"Text",
                              [](const auto& dir) {
                                  // The padding makes the file longer than SQLite's 100-byte
                                  // header, so it is refused for its content and not for being too
                                  // short.
                                  WriteBytes(dir / "prefs.sqlite", "LevelNum=3\nisSoundon=1\n" + std::string(2000, '#'));
                                  return dir / "prefs.sqlite";
                              },
                              "not a database"},
                      BadFile{"Folder",
                              [](const auto& dir) {
                                  std::filesystem::create_directory(dir / "prefs.sqlite");
                                  return dir / "prefs.sqlite";
                              },
                              "folder"},
                      BadFile{"MissingFolder", [](const auto& dir) { return dir / "missing" / "prefs.sqlite"; },
                              "unable to open"},
                      BadFile{"AnotherProgramsDatabase",
                              [](const auto& dir) {
                                  // A sound SQLite file, but with a table that is not the store's.
                                  // Open must leave it alone and not add its own table.
                                  SqliteProbe(dir / "prefs.sqlite").Exec("CREATE TABLE scores (name TEXT, points INTEGER)");
                                  return dir / "prefs.sqlite";
                              },
                              "another program"},
                      BadFile{"NewerFormat",
                              [](const auto& dir) {
                                  // Open creates a proper store and reset closes it at once, so
                                  // that the raised version number is the one thing wrong with the
                                  // file.
                                  KeyValueStore::Open(dir / "prefs.sqlite", nullptr).reset();
                                  SqliteProbe(dir / "prefs.sqlite").Exec("PRAGMA user_version = 99");
                                  return dir / "prefs.sqlite";
                              },
                              "newer version"},
                      BadFile{"Corrupt", MakeCorruptStore, "corrupt"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace

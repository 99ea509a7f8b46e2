#pragma once
// The device key-value store: string keys holding an int, a float or a string, kept in SQLite.
//
// Every Set*, DeleteKey and DeleteAll is its own committed transaction, written through to the
// disk before it returns (write-ahead log, synchronous=FULL): a crash or a power cut afterwards
// loses nothing and never leaves a corrupt file.
//
// A key holds exactly one type at a time; setting another type replaces the value. Reads:
//   GetInt    - the value when the key holds an int, else the default.
//   GetFloat  - the value when the key holds a float; an int key reads as that int converted to
//               float (so "--pref speed=2" works for a float setting); else the default.
//   GetString - the value when the key holds a string, else the default.
// A number is never parsed from a string key, and a float never truncated to an int.
//
// Threads: one store belongs to the thread that opened it (the main thread); debug builds assert it.
//
// Failures after a successful Open (disk full, I/O errors, another process holding the file
// locked beyond the busy timeout) never throw: writes return false, reads return the default,
// and LastError() says what went wrong, naming the file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
public:
    using Value = std::variant<int, float, std::string>;

    struct Entry {
        std::string key;
        Value value;
        bool operator==(const Entry&) const = default;
    };

    // How long a write waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 2000;

    // Opens the store at file, creating an empty one when the file does not exist (its folder
    // must). Returns nullptr and a message naming the file in *error (when error is not null) if
    // the file cannot be read or written, is not a database, is corrupt or belongs to another
    // program.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file, std::string* error);

    // A store that lives only as long as the object, for tests and tools.
    static std::unique_ptr<KeyValueStore> InMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Each returns true once the value is on disk, false (and LastError) if it could not be
    // written; the key then keeps its previous value. SetFloat refuses NaN, which SQLite cannot
    // hold as a number.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool Set(std::string_view key, const Value& value);

    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    std::string GetString(std::string_view key, std::string def = "") const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key); // true also when the key was absent
    bool DeleteAll();

    // Writes are durable when they return, so there is nothing left to flush. Save folds the
    // write-ahead log into the main file, so that prefs.sqlite alone holds everything, and
    // returns false (and LastError) if that failed; the data stays safe in the log either way.
    bool Save();

    // Every key, in byte order.
    std::vector<std::string> Keys() const;
    // Every key with its typed value, in byte order; for dumping the store at exit.
    std::vector<Entry> Snapshot() const;

    // What the last failure was; empty when nothing has failed.
    const std::string& LastError() const { return lastError_; }
    // The file behind the store; ":memory:" for an in-memory store.
    const std::filesystem::path& File() const { return file_; }

private:
    KeyValueStore(sqlite3* db, std::filesystem::path file);

    bool Prepare(std::string* error);
    bool Write(sqlite3_stmt* statement, std::string_view what, std::optional<std::string_view> key);
    // Steps the lookup of key; onRow gets the statement positioned on the row. False when absent.
    template <class OnRow>
    bool Lookup(std::string_view what, std::string_view key, OnRow&& onRow) const;
    // Records "store "<file>": <what> "<key>": <message>" as the last error.
    void Fail(std::string_view what, std::optional<std::string_view> key, std::string_view message) const;
    void AssertOwnerThread() const;

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::thread::id owner_;
    // Prepared once, reset and re-bound for every call.
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* listAll_ = nullptr;
    mutable std::string lastError_;
};

} // namespace engine

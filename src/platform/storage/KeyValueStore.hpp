#pragma once
// The device key-value store: string keys holding an int, a float or a string, kept in SQLite.
//
// Reads and writes are served on the calling thread from a copy of the store held in memory, so
// a frame never waits on the disk. Every accepted write gets a ticket, in order, and goes to a
// writer thread that commits it (write-ahead log, synchronous=FULL; the writes queued together
// in one transaction). The promise: once DurableTicket() has reached a write's ticket, or a
// Flush() has returned true after it, that write survives a crash or a power cut; the file is
// never left corrupt. A write not yet durable when the process dies may be lost, never half
// written. The owner flushes at the moments a device may end the process (app paused, exit).
//
// A key holds exactly one type at a time; setting another type replaces the value. Reads:
//   GetInt    - the value when the key holds an int, else the default.
//   GetFloat  - the value when the key holds a float; an int key reads as that int converted to
//               float (so "--pref speed=2" works for a float setting); else the default.
//   GetString - the value when the key holds a string, else the default.
// A number is never parsed from a string key, and a float never truncated to an int.
//
// Threads: one store belongs to the thread that opened it (the main thread); debug builds assert
// it. Only DurableTicket() may be asked from anywhere.
//
// Failures after a successful Open (disk full, I/O errors, another process holding the file
// locked beyond the busy timeout) never throw: a write refused up front (NaN) returns false; a
// commit that fails on the writer thread makes the next Flush() or Save() return false and
// TakeWriteFailure() say what went wrong, naming the file. The in-memory copy keeps the value,
// so the game reads what it wrote for the rest of the run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory_resource>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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

    // Why Open refused a file: it cannot be used where it is (a folder, no permission, a missing
    // folder); it is damaged (not a database, corrupt); or it is a sound database that is not a
    // store we can read (another program's, a newer game's). The last two can be set aside
    // (StoreRecovery.hpp); the first cannot.
    enum class OpenFailure { None, Unusable, Corrupt, Foreign };

    // Opens the store at file, creating an empty one when the file does not exist (its folder
    // must). Returns nullptr and a message naming the file in *error (when error is not null) if
    // the file cannot be read or written, is not a database, is corrupt or belongs to another
    // program; the file is then left exactly as it was.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file, std::string* error,
                                               OpenFailure* failure = nullptr);

    // A store that lives only as long as the object, for tests and tools.
    static std::unique_ptr<KeyValueStore> InMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Each returns true once the write is accepted: the value reads back at once and is on its
    // way to the disk (see DurableTicket). SetFloat refuses NaN, which SQLite cannot hold as a
    // number; the key then keeps its previous value.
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

    using Ticket = uint64_t;
    // The ticket of the last accepted write (0 before any).
    Ticket LastTicket() const { return issued_; }
    // Every write with a ticket up to this one is on the disk. Safe from any thread.
    Ticket DurableTicket() const { return durable_.load(std::memory_order_acquire); }
    // Waits until every accepted write is on the disk; false if one of them failed (see
    // TakeWriteFailure). Returns at once when nothing is pending.
    bool Flush();
    // Flush, then fold the write-ahead log into the main file, so that prefs.sqlite alone holds
    // everything; false (and LastError) if either failed. The data stays safe in the log either way.
    bool Save();

    // Writes from Hold() on stay in memory; Release() sends them to the disk, Discard() forgets
    // them and the store reads as it did at Hold(). A start that is refused leaves the file's
    // bytes as they were.
    void Hold();
    void Release();
    void Discard();

    // A commit that failed on the writer thread since the last call, as a message naming the
    // file; empty when none did. For the owner to log.
    std::string TakeWriteFailure();

    // How many times the owner's thread waited for the disk (Flush or Save with writes pending):
    // 0 in steady play, which is what keeps a frame free of syncs.
    uint64_t OwnerThreadSyncs() const { return ownerSyncs_; }

    // Every key, in byte order.
    std::vector<std::string> Keys() const;
    // Every key with its typed value, in byte order; for dumping the store at exit.
    std::vector<Entry> Snapshot() const;

    // What the last failure was; empty when nothing has failed.
    const std::string& LastError() const { return lastError_; }
    // The file behind the store; ":memory:" for an in-memory store.
    const std::filesystem::path& File() const { return file_; }

private:
    enum class Op : uint8_t { Upsert, Delete, DeleteAll, Checkpoint };
    struct Write {
        Op op;
        std::string key;
        Value value;
        Ticket ticket;
    };
    struct Less {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    using Map = std::pmr::map<std::string, Value, Less>;
    // New keys a run may write before the store's nodes need more memory (the game's unlocks,
    // a few a level at most).
    static constexpr int kRoomForNewKeys = 64;
    // Room for a queued write's key, kept from write to write (the game's longest are 25).
    static constexpr size_t kKeyRoom = 32;

    KeyValueStore(sqlite3* db, std::filesystem::path file);

    bool Prepare(std::string* error);
    bool LoadCopy(std::string* error);
    void StartWriter();
    // Leaves room in the node pool for kRoomForNewKeys keys beyond those held now.
    void KeepRoomForNewKeys();
    void WriterLoop();
    // Commits a batch in one transaction on whichever thread owns the connection now.
    void Commit(std::span<const Write> batch);
    // Adds a write to the writer's queue; mutex_ held.
    void QueueLocked(Op op, std::string_view key, Value value, Ticket ticket);
    bool Apply(const Write& write, std::string* error);
    // Records "store "<file>": <what> "<key>": <message>" as the last error.
    void Fail(std::string_view what, std::optional<std::string_view> key, std::string_view message) const;
    void AssertOwnerThread() const;
    bool Accept(Op op, std::string_view key, Value value);

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::thread::id owner_;
    // Prepared once, reset and re-bound for every call; used by the writer only once it runs.
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* listAll_ = nullptr;
    mutable std::string lastError_;

    // The owner's copy of the store, and the copy at Hold() with the writes held since. The
    // copy's nodes come from a pool that keeps what is freed and has room for new keys, so the
    // first write of a key (a mode unlocked as a level ends) allocates nothing in the frame.
    std::pmr::unsynchronized_pool_resource nodes_;
    Map values_{&nodes_};
    std::optional<Map> heldBase_;
    std::vector<Write> held_;
    Ticket issued_ = 0;
    uint64_t ownerSyncs_ = 0;

    // Shared with the writer thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;   // the writer: work or stop
    std::condition_variable done_;   // the owner: a batch was committed
    std::vector<Write> queue_;       // the first queued_ wait; the rest keep their room for the next
    size_t queued_ = 0;
    Ticket processed_ = 0;           // committed or failed
    std::string writeFailure_;       // since the last TakeWriteFailure
    bool failedSinceFlush_ = false;
    bool stop_ = false;
    std::atomic<Ticket> durable_{0};
    std::thread writer_;             // none for an in-memory store: it commits on the caller
};

} // namespace engine

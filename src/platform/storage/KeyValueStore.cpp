#include "platform/storage/KeyValueStore.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// "RDLL" in the database header tells our store apart from any other SQLite file.
constexpr int kApplicationId = 0x52444C4C;
constexpr int kSchemaVersion = 1;

// The value column has no declared type, so SQLite keeps each value in the storage class it was
// bound with (INTEGER, REAL or TEXT) and the type of a key is the type of its value.
constexpr const char* kCreateSchema = "CREATE TABLE IF NOT EXISTS prefs ("
                                      " key TEXT PRIMARY KEY NOT NULL,"
                                      " value NOT NULL CHECK (typeof(value) IN ('integer', 'real', 'text'))"
                                      ") WITHOUT ROWID";

constexpr const char* kUpsert = "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
                                " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kListAll = "SELECT key, value FROM prefs ORDER BY key";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Resets a statement when the call that stepped it ends, so no read stays open (an open read
// would pin the write-ahead log and stop checkpoints).
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit() { sqlite3_reset(statement_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    // SQLITE_STATIC: the key outlives the step that uses it.
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Runs a statement that yields at most one text column and returns its first row ("" if none).
bool QueryText(sqlite3* db, const char* sql, std::string* result) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        *result = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        result->clear();
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// PRAGMA quick_check: "ok", or its first few findings on one line.
bool QuickCheck(sqlite3* db, std::string* result) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &statement, nullptr) != SQLITE_OK) return false;
    std::string text;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* row = sqlite3_column_text(statement, 0);
        if (!text.empty()) text += '\n';
        text += row ? reinterpret_cast<const char*>(row) : "";
    }
    sqlite3_finalize(statement);
    // Findings come as lines, headed by "*** in database main ***".
    result->clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line.rfind("***", 0) != 0) *result += (result->empty() ? "" : "; ") + line;
        start = end + 1;
    }
    return rc == SQLITE_DONE;
}

bool QueryInt(sqlite3* db, const char* sql, long long* result) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    const int rc = sqlite3_step(statement);
    *result = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW;
}

enum class FileKind { Empty, Store, Other };

// Looks at the file without changing it, so a file that is not ours is left exactly as it was.
bool Inspect(sqlite3* db, FileKind* kind, std::string* problem) {
    long long applicationId = 0, version = 0, objects = 0;
    if (!QueryInt(db, "PRAGMA application_id", &applicationId) || !QueryInt(db, "PRAGMA user_version", &version) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_schema", &objects)) {
        *problem = sqlite3_errmsg(db);
        return false;
    }
    if (applicationId == 0 && version == 0 && objects == 0) {
        *kind = FileKind::Empty;
    } else if (applicationId != kApplicationId) {
        *kind = FileKind::Other;
        *problem = "this SQLite database belongs to another program, not a key-value store";
        return false;
    } else if (version > kSchemaVersion) {
        *kind = FileKind::Other;
        *problem = "written by a newer version of the game (store format " + std::to_string(version) + ")";
        return false;
    } else {
        *kind = FileKind::Store;
    }
    return true;
}

// Creates the table of a new store. One transaction, so a crash leaves the file either empty or
// complete.
bool CreateSchema(sqlite3* db, std::string* problem) {
    const std::string init = std::string("BEGIN IMMEDIATE; ") + kCreateSchema +
                             "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
    if (sqlite3_exec(db, init.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        *problem = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

} // namespace

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)), owner_(std::this_thread::get_id()) {}

KeyValueStore::~KeyValueStore() {
    AssertOwnerThread();
    if (writer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join(); // the writer commits what is queued before it stops
    }
    for (sqlite3_stmt* statement : {upsert_, delete_, deleteAll_, listAll_}) {
        sqlite3_finalize(statement);
    }
    // Closing the last connection checkpoints the log into the main file and removes it.
    sqlite3_close(db_);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file, std::string* error,
                                                   OpenFailure* failure) {
    OpenFailure ignored;
    OpenFailure& why = failure ? *failure : ignored;
    why = OpenFailure::Unusable;
    const auto fail = [&](std::string_view message) {
        if (error) *error = "cannot open the store " + Quoted(file.string()) + ": " + std::string(message);
        return nullptr;
    };
    const auto damaged = [&](std::string_view message, OpenFailure kind = OpenFailure::Corrupt) {
        why = kind;
        return fail(message);
    };
    sqlite3* db = nullptr;
    // SQLite's words for the common cases are terse; say what they mean for the player's file.
    const auto failSqlite = [&] {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        switch (db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM) {
        case SQLITE_NOTADB: return damaged("the file is not a database");
        case SQLITE_CORRUPT: return damaged("the file is corrupt (" + message + ")");
        default: return fail(message);
        }
    };
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return fail("it is a folder, not a file");

    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // From here on the store owns the connection, also when opening fails.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, file));
    if (rc != SQLITE_OK) return failSqlite();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) return fail("the file cannot be written");

    // The store is small, so a full structural check on open is cheap, and a damaged file is
    // reported now rather than as odd values later.
    std::string check;
    if (!QuickCheck(db, &check)) return failSqlite();
    if (check != "ok") return damaged("the file is corrupt (" + check + ")");

    FileKind kind = FileKind::Other;
    std::string problem;
    if (!Inspect(db, &kind, &problem)) {
        const int code = sqlite3_errcode(db) & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return failSqlite();
        return kind == FileKind::Other ? damaged(problem, OpenFailure::Foreign) : fail(problem);
    }

    // The write-ahead log with synchronous=FULL syncs the log on every commit, so a commit that
    // returned survives a power cut; the log also never overwrites the main file in place before
    // the data is safe, so an interrupted write cannot corrupt it. (With a rollback journal FULL
    // is not enough: the journal's deletion must be synced too.)
    std::string mode;
    if (!QueryText(db, "PRAGMA journal_mode = WAL", &mode)) return failSqlite();
    if (mode != "wal") return fail("cannot use a write-ahead log here (journal mode " + mode + ")");
    if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failSqlite();
    }

    if (kind == FileKind::Empty && !CreateSchema(db, &problem)) return fail(problem);
    if (!store->Prepare(&problem) || !store->LoadCopy(&problem)) return damaged(problem);
    why = OpenFailure::None;
    store->KeepRoomForNewKeys();
    store->StartWriter();
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, ":memory:"));
    std::string problem;
    // Only running out of memory makes these fail; there is no sensible way on from there.
    const bool ready = rc == SQLITE_OK && CreateSchema(db, &problem) && store->Prepare(&problem);
    assert(ready && "cannot create an in-memory store");
    (void)ready;
    // No disk behind it, so no writer thread: its commits run on the caller and cost no sync.
    store->KeepRoomForNewKeys();
    return store;
}

void KeyValueStore::KeepRoomForNewKeys() {
    // Nodes made and freed go back to the pool, which hands them out again.
    Map room(&nodes_);
    for (int i = 0; i < kRoomForNewKeys; ++i) room.emplace(std::to_string(i), 0);
}

bool KeyValueStore::Prepare(std::string* error) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&upsert_, kUpsert}, {&delete_, kDelete}, {&deleteAll_, kDeleteAll}, {&listAll_, kListAll}};
    for (const auto& [statement, sql] : statements) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            *error = std::string("the store's table is damaged (") + sqlite3_errmsg(db_) + ")";
            return false;
        }
    }
    return true;
}

namespace {

bool FitsInt(long long value) { return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max(); }

std::string ColumnString(sqlite3_stmt* row, int column) {
    // Text may hold zero bytes, so take its length from SQLite rather than looking for the end.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column))) : std::string();
}

} // namespace

bool KeyValueStore::LoadCopy(std::string* error) {
    ResetOnExit reset(listAll_);
    int rc;
    while ((rc = sqlite3_step(listAll_)) == SQLITE_ROW) {
        std::string key = ColumnString(listAll_, 0);
        switch (sqlite3_column_type(listAll_, 1)) {
        case SQLITE_INTEGER: {
            const long long value = sqlite3_column_int64(listAll_, 1);
            // Only an outside tool can store a wider integer; keep it as a number.
            if (FitsInt(value)) values_.emplace(std::move(key), static_cast<int>(value));
            else values_.emplace(std::move(key), static_cast<float>(value));
            break;
        }
        case SQLITE_FLOAT: values_.emplace(std::move(key), static_cast<float>(sqlite3_column_double(listAll_, 1))); break;
        case SQLITE_TEXT: values_.emplace(std::move(key), ColumnString(listAll_, 1)); break;
        default: break; // the table's check forbids other types
        }
    }
    if (rc != SQLITE_DONE) {
        *error = std::string("the store's table cannot be read (") + sqlite3_errmsg(db_) + ")";
        return false;
    }
    return true;
}

void KeyValueStore::StartWriter() {
    // From here on the connection is the writer's alone, until the destructor joins it.
    writer_ = std::thread([this] { WriterLoop(); });
}

void KeyValueStore::WriterLoop() {
    std::unique_lock lock(mutex_);
    // The two lists trade places and keep their writes, so the queue keeps its storage and its
    // keys' room, and a write on the main thread does not allocate.
    std::vector<Write> batch;
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || queued_ > 0; });
        if (queued_ == 0) return; // stopping, and everything is committed
        batch.swap(queue_);
        const size_t count = std::exchange(queued_, 0);
        lock.unlock();
        Commit({batch.data(), count});
        lock.lock();
    }
}

void KeyValueStore::Commit(std::span<const Write> batch) {
    std::string failure;
    const auto note = [&](const std::string& message) {
        if (!failure.empty()) failure += "; ";
        failure += message;
    };
    // One transaction for whatever queued up together: one sync for the lot. A write that fails
    // alone (too big, say) is reported and the others still commit.
    const bool checkpoint = std::any_of(batch.begin(), batch.end(), [](const Write& w) { return w.op == Op::Checkpoint; });
    bool inTransaction = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!inTransaction) note(std::string("begin: ") + sqlite3_errmsg(db_));
    for (const Write& write : batch) {
        std::string error;
        if (inTransaction && write.op != Op::Checkpoint && !Apply(write, &error)) note(error);
    }
    if (inTransaction && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        note(std::string("commit: ") + sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction = false;
    }
    if (checkpoint && file_ != ":memory:") {
        // PASSIVE never waits for other connections; what it cannot copy now stays safe in the log.
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK) {
            note(std::string("Save: ") + sqlite3_errmsg(db_));
        }
    }
    const Ticket last = batch.back().ticket;
    {
        std::lock_guard lock(mutex_);
        processed_ = last;
        if (failure.empty() && inTransaction) {
            durable_.store(last, std::memory_order_release);
        } else {
            failedSinceFlush_ = true;
            const std::string message = "store " + Quoted(file_.string()) + ": " + failure;
            writeFailure_ += (writeFailure_.empty() ? "" : "\n") + message;
            // Writes before a failed batch stay durable; later good batches move it on again.
        }
    }
    done_.notify_all();
}

bool KeyValueStore::Apply(const Write& write, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    const char* what = "";
    switch (write.op) {
    case Op::Upsert:
        statement = upsert_;
        BindKey(statement, write.key);
        if (const int* i = std::get_if<int>(&write.value)) {
            what = "SetInt";
            sqlite3_bind_int(statement, 2, *i);
        } else if (const float* f = std::get_if<float>(&write.value)) {
            what = "SetFloat";
            sqlite3_bind_double(statement, 2, static_cast<double>(*f));
        } else {
            what = "SetString";
            const std::string& text = std::get<std::string>(write.value);
            sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        break;
    case Op::Delete:
        statement = delete_;
        what = "DeleteKey";
        BindKey(statement, write.key);
        break;
    case Op::DeleteAll:
        statement = deleteAll_;
        what = "DeleteAll";
        break;
    case Op::Checkpoint: return true;
    }
    ResetOnExit reset(statement);
    if (sqlite3_step(statement) != SQLITE_DONE) {
        *error = std::string(what) + (write.op == Op::DeleteAll ? "" : " " + Quoted(write.key)) + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

void KeyValueStore::AssertOwnerThread() const {
    assert(std::this_thread::get_id() == owner_ && "KeyValueStore used from a thread that does not own it");
}

void KeyValueStore::Fail(std::string_view what, std::optional<std::string_view> key, std::string_view message) const {
    lastError_ = "store " + Quoted(file_.string()) + ": " + std::string(what);
    if (key) lastError_ += " " + Quoted(*key);
    lastError_ += ": " + std::string(message);
}

bool KeyValueStore::Accept(Op op, std::string_view key, Value value) {
    AssertOwnerThread();
    switch (op) {
    case Op::Upsert: {
        auto it = values_.find(key);
        if (it == values_.end()) values_.emplace(std::string(key), value);
        else it->second = value;
        break;
    }
    case Op::Delete: {
        auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
        break;
    }
    case Op::DeleteAll: values_.clear(); break;
    case Op::Checkpoint: break;
    }
    const Ticket ticket = ++issued_;
    if (heldBase_) {
        held_.push_back(Write{op, std::string(key), std::move(value), ticket});
        return true;
    }
    if (!writer_.joinable()) {
        const Write write{op, std::string(key), std::move(value), ticket};
        Commit({&write, 1});
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        QueueLocked(op, key, std::move(value), ticket);
    }
    wake_.notify_one();
    return true;
}

void KeyValueStore::QueueLocked(Op op, std::string_view key, Value value, Ticket ticket) {
    if (queued_ == queue_.size()) queue_.emplace_back().key.reserve(kKeyRoom);
    Write& write = queue_[queued_++];
    write.op = op;
    write.key.assign(key); // into the room an earlier write's key left
    write.value = std::move(value);
    write.ticket = ticket;
}

bool KeyValueStore::SetInt(std::string_view key, int value) { return Accept(Op::Upsert, key, value); }

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    AssertOwnerThread();
    if (std::isnan(value)) {
        // SQLite turns a NaN into NULL; refuse rather than store something that reads back
        // as another type.
        Fail("SetFloat", key, "NaN cannot be stored");
        return false;
    }
    return Accept(Op::Upsert, key, value);
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    return Accept(Op::Upsert, key, std::string(value));
}

bool KeyValueStore::Set(std::string_view key, const Value& value) {
    if (const float* f = std::get_if<float>(&value)) return SetFloat(key, *f);
    return Accept(Op::Upsert, key, value);
}

int KeyValueStore::GetInt(std::string_view key, int def) const {
    AssertOwnerThread();
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : def;
}

float KeyValueStore::GetFloat(std::string_view key, float def) const {
    AssertOwnerThread();
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string def) const {
    AssertOwnerThread();
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : def;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    AssertOwnerThread();
    return values_.find(key) != values_.end();
}

bool KeyValueStore::DeleteKey(std::string_view key) { return Accept(Op::Delete, key, 0); }

bool KeyValueStore::DeleteAll() { return Accept(Op::DeleteAll, {}, 0); }

bool KeyValueStore::Flush() {
    AssertOwnerThread();
    std::unique_lock lock(mutex_);
    if (processed_ < issued_ - held_.size()) {
        ++ownerSyncs_;
        const Ticket target = issued_ - held_.size();
        done_.wait(lock, [&] { return processed_ >= target; });
    }
    const bool ok = !failedSinceFlush_;
    failedSinceFlush_ = false;
    if (!ok) lastError_ = writeFailure_.empty() ? "store " + Quoted(file_.string()) + ": a write failed" : writeFailure_;
    return ok;
}

bool KeyValueStore::Save() {
    AssertOwnerThread();
    if (file_ == ":memory:") return Flush();
    Accept(Op::Checkpoint, {}, 0);
    return Flush();
}

void KeyValueStore::Hold() {
    AssertOwnerThread();
    if (!heldBase_) heldBase_ = values_;
}

void KeyValueStore::Release() {
    AssertOwnerThread();
    if (!heldBase_) return;
    heldBase_.reset();
    std::vector<Write> writes = std::move(held_);
    held_.clear();
    if (writes.empty()) return;
    if (!writer_.joinable()) {
        Commit(writes);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (Write& write : writes) QueueLocked(write.op, write.key, std::move(write.value), write.ticket);
    }
    wake_.notify_one();
}

void KeyValueStore::Discard() {
    AssertOwnerThread();
    if (!heldBase_) return;
    values_ = std::move(*heldBase_);
    heldBase_.reset();
    // The forgotten writes hold the newest tickets, none of them sent: hand them out again.
    issued_ -= held_.size();
    held_.clear();
}

std::string KeyValueStore::TakeWriteFailure() {
    AssertOwnerThread();
    std::lock_guard lock(mutex_);
    return std::exchange(writeFailure_, {});
}

std::vector<KeyValueStore::Entry> KeyValueStore::Snapshot() const {
    AssertOwnerThread();
    std::vector<Entry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

std::vector<std::string> KeyValueStore::Keys() const {
    AssertOwnerThread();
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

} // namespace engine
